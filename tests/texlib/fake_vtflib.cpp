// A stand-in texture library whose initialisation answers FAKE_INIT_RESULT and which counts
// its initialisations and shutdowns.
#include "vtflib_entries.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int fake_shutdown_calls = 0;
}

extern "C" {
__attribute__((visibility("default"))) int fake_initialize_calls = 0;
}

EXPORT vlBool vlInitialize(void) {
  ++fake_initialize_calls;
  return FAKE_INIT_RESULT;
}
EXPORT void vlShutdown(void) { ++fake_shutdown_calls; }
