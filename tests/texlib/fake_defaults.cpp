// Every entry point of both libraries, answering zero; the fakes override the few they need.
#include <type_traits>

#include "hllib_entries.h"
#include "vtflib_entries.h"

namespace {
template <class T>
T zero() {
  if constexpr (!std::is_void_v<T>) return T{};
}
}  // namespace

#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
#define FAKE_DEFAULT(result, name, params, called) \
  __attribute__((weak, visibility("default"))) result name params { return zero<result>(); }
#ifdef FAKE_VTFLIB
VTFLIB_ENTRY_POINTS(FAKE_DEFAULT)
#else
HLLIB_ENTRY_POINTS(FAKE_DEFAULT)
#endif
}
