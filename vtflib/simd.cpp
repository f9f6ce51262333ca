#include "simd.h"

#include <cpuid.h>

#include <atomic>

namespace vtf {
namespace {

std::atomic<bool> allowed{true};

// Not every compiler's __builtin_cpu_supports knows F16C; the AVX2 check also covers the
// operating system's saving of the wide registers.
bool hasF16c() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C);
}

}  // namespace

void setSimd(bool enabled) { allowed.store(enabled, std::memory_order_relaxed); }

bool useSse2() { return allowed.load(std::memory_order_relaxed); }

bool useSsse3() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported && useSse2();
}

bool useAvx2F16c() {
  static const bool supported = __builtin_cpu_supports("avx2") && hasF16c();
  return supported && useSse2();
}

}  // namespace vtf
