// A benchmark main that also prints the time of one benchmark as a ratio to a reference
// measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Runs the registered benchmarks; `ours` and `reference` are name prefixes, and `format`
// takes the ratio ours / reference as its one %f.
inline int RunWithRatio(int argc, char** argv, const char* ours, const char* reference, const char* format) {
  benchmark::Initialize(&argc, argv);
  struct Ratio : benchmark::ConsoleReporter {
    std::string oursPrefix, referencePrefix;
    double oursTime = 0, referenceTime = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& run : runs) {
        if (run.benchmark_name().rfind(referencePrefix, 0) == 0) referenceTime = run.GetAdjustedRealTime();
        if (run.benchmark_name().rfind(oursPrefix, 0) == 0) oursTime = run.GetAdjustedRealTime();
      }
    }
  } reporter;
  reporter.oursPrefix = ours;
  reporter.referencePrefix = reference;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.referenceTime > 0 && reporter.oursTime > 0) std::printf(format, reporter.oursTime / reporter.referenceTime);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
