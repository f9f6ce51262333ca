// Conversion of one level to RGBA8888 (and to RGB888, the viewer's target without alpha), on one
// core and on all, against a one-thread memcpy of the 64 MB output, against BGRA8888 on the same
// bytes, and against libsquish decoding the same blocks. Prints each ratio with its limit.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <squish.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "formats.h"
#include "ratio_main.h"
#include "vtf_writer.h"
#include "vtflib.h"

namespace {

constexpr uint32_t kSide = 4096;
constexpr size_t kOutputBytes = size_t(kSide) * kSide * 4;

const char* const kNames[] = {
    "RGBA8888", "ABGR8888", "RGB888", "BGR888", "RGB565", "I8", "IA88", "P8", "A8", "RGB888_BLUESCREEN",
    "BGR888_BLUESCREEN", "ARGB8888", "BGRA8888", "DXT1", "DXT3", "DXT5", "BGRX8888", "BGR565", "BGRX5551",
    "BGRA4444", "DXT1_ONEBITALPHA", "BGRA5551", "UV88", "UVWQ8888", "RGBA16161616F", "RGBA16161616", "UVLX8888",
    "R32F", "RGB323232F", "RGBA32323232F", "", "", "", "", "", "", "", "ATI2N", "ATI1N"};

// Every format measured, in the order of the table.
const std::vector<int64_t> kFormats = {24, 37, 16, 26, 12, 4, 17, 18, 19, 21, 9, 10, 13, 15, 14, 38, 0, 1, 2,
                                       3, 5, 6, 8, 11, 22, 23, 25, 27, 28, 29};

struct Buffers {
  // Random bytes: every bit pattern of the wide formats occurs, and no decoder can lean on runs.
  std::vector<uint8_t> source = vtftest::pattern(size_t(kSide) * kSide * 16, 1);
  std::vector<uint8_t> output = std::vector<uint8_t>(kOutputBytes, 1);  // touched, so no run pays for first-use faults
  std::vector<uint8_t> copy = std::vector<uint8_t>(kOutputBytes, 2);
};
Buffers& buffers() {
  static Buffers b;
  return b;
}

void Copy(benchmark::State& state) {
  Buffers& b = buffers();
  for (auto _ : state) {
    std::memcpy(b.output.data(), b.copy.data(), kOutputBytes);
    benchmark::ClobberMemory();
  }
}

// Arguments: format, side, threads (1 = one core, 0 = all the process may use).
void convert(benchmark::State& state, int32_t target) {
  const int32_t format = int32_t(state.range(0));
  const uint32_t side = uint32_t(state.range(1));
  vtf::setMaxConversionThreads(unsigned(state.range(2)));
  Buffers& b = buffers();
  for (auto _ : state) {
    if (!vlImageConvert(b.source.data(), b.output.data(), side, side, format, target)) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  }
  vtf::setMaxConversionThreads(0);
}
void Decode(benchmark::State& state) { convert(state, 0); }
void DecodeToRGB888(benchmark::State& state) { convert(state, 2); }

// libsquish parallelises with OpenMP; its thread count is set through the OpenMP runtime it loads.
void squishThreads(int threads) {
  using SetThreads = void (*)(int);
  static auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(threads);
}

void Squish(benchmark::State& state) {
  const int32_t format = int32_t(state.range(0));
  squishThreads(state.range(1) ? int(state.range(1)) : int(std::thread::hardware_concurrency()));
  Buffers& b = buffers();
  const int flags = format == 13 ? squish::kDxt1 : squish::kDxt5;
  for (auto _ : state) {
    squish::DecompressImage(b.output.data(), kSide, kSide, b.source.data(), flags);
    benchmark::ClobberMemory();
  }
}

void options(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK(Copy)->Apply(options);
BENCHMARK(Decode)->ArgsProduct({kFormats, {kSide}, {1}})->Apply(options);
BENCHMARK(Decode)->ArgsProduct({{24, 37, 13, 15, 12}, {kSide}, {0}})->Apply(options);
BENCHMARK(Decode)->ArgsProduct({{24}, {512}, {1, 0}})->Apply(options);
BENCHMARK(DecodeToRGB888)->ArgsProduct({{24, 13, 15, 12}, {kSide}, {1, 0}})->Apply(options);
BENCHMARK(Squish)->ArgsProduct({{13, 15}, {1, 0}})->Apply(options);

// The formats whose one-core time has a limit against a copy.
constexpr int64_t kHeldToACopy[] = {24, 37, 4, 17, 18, 19, 21, 9, 10, 15};

std::string decode(int64_t format, uint32_t side, int threads) {
  return "Decode/" + std::to_string(format) + "/" + std::to_string(side) + "/" + std::to_string(threads) + "/real_time";
}

std::vector<bench::RatioRow> rows() {
  const std::string copy = "Copy/real_time";
  auto name = [](int64_t format) { return std::string(kNames[format]); };
  std::vector<bench::RatioRow> r = {
      {"RGBA16161616F 4096x4096, one core, x a copy", decode(24, kSide, 1), copy, 3.0},
      {"RGBA16161616F 4096x4096, all cores, x a copy", decode(24, kSide, 0), copy, 1.5},
      {"RGBA16161616F 512x512, all cores, x one core", decode(24, 512, 0), decode(24, 512, 1), 0},
      {"ATI2N 4096x4096, one core, x a copy", decode(37, kSide, 1), copy, 4.0},
      // The same shuffle loop as BGRA8888: what is left of a difference is the machine's noise.
      {"BGRX8888, one core, x BGRA8888 (within 5%)", decode(16, kSide, 1), decode(12, kSide, 1), 1.05},
      {"UVLX8888, one core, x BGRA8888 (within 5%)", decode(26, kSide, 1), decode(12, kSide, 1), 1.05},
  };
  for (int64_t format : {4, 17, 18, 19, 21, 9, 10})
    r.push_back({name(format) + " 4096x4096, one core, x a copy", decode(format, kSide, 1), copy, 2.5});
  r.push_back({"DXT5 4096x4096, one core, x a copy", decode(15, kSide, 1), copy, 2.5});
  for (int64_t format : {13, 15, 12, 37})
    r.push_back({name(format) + " 4096x4096, all cores, x a copy", decode(format, kSide, 0), copy, 1.0});
  for (int64_t format : {13, 15})
    for (int threads : {1, 0})
      r.push_back({name(format) + (threads ? ", one core" : ", all cores") + std::string(", x libsquish"),
                   decode(format, kSide, threads), "Squish/" + std::to_string(format) + "/" + std::to_string(threads) + "/real_time",
                   1.0});
  for (int64_t format : kFormats)
    if (!std::count(std::begin(kHeldToACopy), std::end(kHeldToACopy), format))
      r.push_back({name(format) + " 4096x4096, one core, x a copy", decode(format, kSide, 1), copy, 0});
  for (int64_t format : {24, 13, 15, 12})
    for (int threads : {1, 0})
      r.push_back({name(format) + (threads ? " to RGB888, one core" : " to RGB888, all cores") + std::string(", x a copy"),
                   "DecodeToRGB888/" + std::to_string(format) + "/" + std::to_string(kSide) + "/" + std::to_string(threads) +
                       "/real_time",
                   copy, 0});
  return r;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatioTable(argc, argv, rows()); }
