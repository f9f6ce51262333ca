// Conversion of one 4096 x 4096 level to RGBA8888, on one core and on all, against the floor of
// a memcpy of the output and against libsquish decoding the same blocks. Prints the ratios.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <squish.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formats.h"
#include "vtf_writer.h"
#include "vtflib.h"

namespace {

constexpr uint32_t kSide = 4096;
constexpr size_t kOutputBytes = size_t(kSide) * kSide * 4;

struct Buffers {
  std::vector<uint8_t> dxt1, dxt5, bgra, output, copy;
  Buffers()
      : dxt1(vtftest::pattern(vtftest::imageSize(13, kSide, kSide), 1)),
        dxt5(vtftest::pattern(vtftest::imageSize(15, kSide, kSide), 2)),
        bgra(vtftest::pattern(kOutputBytes, 3)),
        output(kOutputBytes, 1),  // touched, so no run pays for first-use page faults
        copy(kOutputBytes, 2) {}
};
Buffers& buffers() {
  static Buffers b;
  return b;
}

const std::vector<uint8_t>& source(int32_t format) {
  return format == 13 ? buffers().dxt1 : format == 15 ? buffers().dxt5 : buffers().bgra;
}

// libsquish parallelises with OpenMP; its thread count is set through the OpenMP runtime it loads.
void squishThreads(int threads) {
  using SetThreads = void (*)(int);
  static auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(threads);
}

void BM_Memcpy(benchmark::State& state) {
  Buffers& b = buffers();
  for (auto _ : state) {
    std::memcpy(b.output.data(), b.copy.data(), kOutputBytes);
    benchmark::ClobberMemory();
  }
}

void BM_Ours(benchmark::State& state) {
  const int32_t format = int32_t(state.range(0));
  vtf::setMaxConversionThreads(unsigned(state.range(1)));
  Buffers& b = buffers();
  for (auto _ : state) {
    if (!vlImageConvert(source(format).data(), b.output.data(), kSide, kSide, format, 0)) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  }
  vtf::setMaxConversionThreads(0);
}

// The viewer's target for textures without alpha flags.
void BM_OursToRGB888(benchmark::State& state) {
  const int32_t format = int32_t(state.range(0));
  vtf::setMaxConversionThreads(unsigned(state.range(1)));
  Buffers& b = buffers();
  for (auto _ : state) {
    if (!vlImageConvert(source(format).data(), b.output.data(), kSide, kSide, format, 2)) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  }
  vtf::setMaxConversionThreads(0);
}

void BM_Squish(benchmark::State& state) {
  const int32_t format = int32_t(state.range(0));
  squishThreads(state.range(1) ? int(state.range(1)) : int(std::thread::hardware_concurrency()));
  Buffers& b = buffers();
  const int flags = format == 13 ? squish::kDxt1 : squish::kDxt5;
  for (auto _ : state) {
    squish::DecompressImage(b.output.data(), kSide, kSide, source(format).data(), flags);
    benchmark::ClobberMemory();
  }
}

// The fastest of five runs: other work on the machine only ever slows a run down.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }
void options(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("min", fastest);
}

// Second argument: 1 = one core, 0 = all cores.
BENCHMARK(BM_Memcpy)->Apply(options);
BENCHMARK(BM_Ours)->ArgsProduct({{13, 15, 12}, {1, 0}})->Apply(options);
BENCHMARK(BM_OursToRGB888)->ArgsProduct({{13, 15, 12}, {1, 0}})->Apply(options);
BENCHMARK(BM_Squish)->ArgsProduct({{13, 15}, {1, 0}})->Apply(options);

// Keeps the fastest time of each benchmark, by name, for the ratios.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "min") {
        std::string name = run.run_name.str();
        const size_t repeats = name.find("/repeats:");
        if (repeats != std::string::npos) name.erase(repeats, name.find('/', repeats + 1) - repeats);
        seconds[name] = run.GetAdjustedRealTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto& t = collector.seconds;
  const std::string memcpyName = "BM_Memcpy/real_time";
  if (!t.count(memcpyName)) return 0;
  std::printf("\n%-10s %-6s %10s %14s %14s\n", "format", "cores", "ms", "x memcpy", "x libsquish");
  for (int32_t format : {13, 15, 12}) {
    for (int threads : {1, 0}) {
      const std::string suffix = "/" + std::to_string(format) + "/" + std::to_string(threads) + "/real_time";
      if (!t.count("BM_Ours" + suffix)) continue;
      const double ours = t["BM_Ours" + suffix];
      const char* name = format == 13 ? "DXT1" : format == 15 ? "DXT5" : "BGRA8888";
      std::printf("%-10s %-6s %10.2f %14.2f", name, threads ? "one" : "all", ours, ours / t[memcpyName]);
      if (t.count("BM_Squish" + suffix))
        std::printf(" %14.2f", ours / t["BM_Squish" + suffix]);
      else
        std::printf(" %14s", "-");
      if (t.count("BM_OursToRGB888" + suffix)) std::printf("   to RGB888 %.2f ms", t["BM_OursToRGB888" + suffix]);
      std::printf("\n");
    }
  }
  return 0;
}
