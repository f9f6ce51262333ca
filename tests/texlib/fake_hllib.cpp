// A stand-in package library that counts initialisations, shutdowns and deleted packages.
#include "hllib_entries.h"

// The definitions here are strong, so they replace the weak zero-returning defaults of
// fake_defaults.cpp, and the exported counters can be found by name with dlsym.
#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int fake_shutdown_calls = 0;
}
extern "C" {
__attribute__((visibility("default"))) int fake_deleted_package = 0;
}
extern "C" {
__attribute__((visibility("default"))) int fake_initialize_calls = 0;
}

EXPORT hlBool hlInitialize(void) {
  ++fake_initialize_calls;
  return 1;
}
EXPORT void hlShutdown(void) { ++fake_shutdown_calls; }
// Keeps only the latest id.
EXPORT void hlDeletePackage(hlUInt package) { fake_deleted_package = static_cast<int>(package); }
