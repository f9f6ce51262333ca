// How conversions spread over threads: by the bytes of work, within the CPUs the process may run
// on. Each case runs in a fresh process, so no earlier test has started threads in it.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>
#include <vector>

#include "formats.h"
#include "parallel.h"
#include "vtf_writer.h"
#include "vtflib.h"

namespace {

unsigned processThreads() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return unsigned(std::distance(begin(tasks), end(tasks)));
}

// Keeps the first `count` CPUs of the calling thread's affinity.
void keepCpus(unsigned count) {
  cpu_set_t set, kept;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  CPU_ZERO(&kept);
  for (int cpu = 0; cpu < CPU_SETSIZE && unsigned(CPU_COUNT(&kept)) < count; ++cpu)
    if (CPU_ISSET(cpu, &set)) CPU_SET(cpu, &kept);
  ASSERT_EQ(sched_setaffinity(0, sizeof kept, &kept), 0);
}

// Half floats to RGBA8888: 8 bytes read and 4 written per pixel.
void convertHalfFloats(uint32_t side) {
  const vtftest::Bytes source = vtftest::pattern(size_t(side) * side * 8, side);
  vtftest::Bytes out(size_t(side) * side * 4);
  if (vlImageConvert(source.data(), out.data(), side, side, 24, IMAGE_FORMAT_RGBA8888) != 1)
    std::exit(10);
}

void exitWith(bool ok, const char* what, unsigned threads) {
  if (!ok) std::fprintf(stderr, "%s: %u threads\n", what, threads);
  std::exit(ok ? 0 : 1);
}

class ConvertThreadsDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ConvertThreadsDeathTest, OneCpuStartsNoThread) {
  EXPECT_EXIT(
      {
        keepCpus(1);
        convertHalfFloats(1024);  // 12 MB of work
        exitWith(processThreads() == 1 && vtf::poolThreads() == 0, "one CPU", processThreads());
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConvertThreadsDeathTest, WorkOfAFewMegabytesUsesEveryCpuItMay) {
  EXPECT_EXIT(
      {
        const unsigned cpus = std::min(3u, vtf::usableCpus());
        keepCpus(cpus);
        convertHalfFloats(64);  // 48 KB: not worth a second thread
        if (processThreads() != 1) exitWith(false, "64x64", processThreads());
        convertHalfFloats(512);  // 3 MB
        exitWith(processThreads() == cpus, "512x512", processThreads());
      },
      ::testing::ExitedWithCode(0), "");
}

// Callers on several threads at once share the pool or go without it; each gets its own image.
TEST(ConvertThreads, CallersOnSeveralThreadsEachGetTheirImage) {
  const uint32_t side = 700;
  std::vector<vtftest::Bytes> sources, expected;
  for (uint32_t i = 0; i < 4; ++i) {
    sources.push_back(vtftest::pattern(size_t(side) * side * 8, 40 + i));
    expected.emplace_back(size_t(side) * side * 4);
    vtf::setMaxConversionThreads(1);
    ASSERT_EQ(vlImageConvert(sources[i].data(), expected[i].data(), side, side, 24, IMAGE_FORMAT_RGBA8888), 1);
    vtf::setMaxConversionThreads(0);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (uint32_t i = 0; i < 4; ++i)
    callers.emplace_back([&, i] {
      vtftest::Bytes out(size_t(side) * side * 4);
      for (int round = 0; round < 8; ++round) {
        std::fill(out.begin(), out.end(), 0xCD);
        if (vlImageConvert(sources[i].data(), out.data(), side, side, 24, IMAGE_FORMAT_RGBA8888) != 1 || out != expected[i])
          ++wrong;
      }
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
