// A benchmark main that also prints the time of one benchmark as a ratio to a reference
// measured in the same run, or a table of such ratios (and of counted figures) against limits.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

// One line of a ratio table: the fastest repetition of benchmark `ours` over the fastest of
// `reference` (full names as printed, without "/repeats:"), held against `limit` when it is above 0.
struct RatioRow {
  std::string label, ours, reference;
  double limit = 0;
};

// A figure that is no time (bytes per entry, say): user counter `counter` of the fastest
// repetition of benchmark `benchmark`, held against `limit`.
struct FigureRow {
  std::string label, benchmark, counter;
  double limit = 0;
};

// Runs the registered benchmarks with their repetitions interleaved at random (nine of 0.1 s each
// unless the command line says otherwise), so that load on the machine falls on both sides of a
// ratio alike, then prints one line per row whose two benchmarks ran, and one per figure that
// was counted.
inline int RunWithRatioTable(int argc, char** argv, const std::vector<RatioRow>& rows,
                             const std::vector<FigureRow>& figures = {}) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=9";
  static char minTime[] = "--benchmark_min_time=0.1";
  args.insert(args.begin() + (argc ? 1 : 0), {interleave, repetitions, minTime});  // later flags win
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  struct Fastest : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    std::map<std::string, benchmark::UserCounters> counters;
    // Shows each benchmark's median; keeps the fastest repetition for the table.
    void ReportRuns(const std::vector<Run>& runs) override {
      std::vector<Run> shown;
      for (const Run& run : runs)
        if (run.repetitions <= 1 || run.aggregate_name == "median") shown.push_back(run);
      if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
      for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        std::string name = run.benchmark_name();
        const size_t repeats = name.find("/repeats:");
        if (repeats != std::string::npos) name.erase(repeats, name.find('/', repeats + 1) - repeats);
        const double t = run.GetAdjustedRealTime();
        auto [it, added] = seconds.emplace(name, t);
        if (added || t <= it->second) counters[name] = run.counters;
        if (!added) it->second = std::min(it->second, t);
      }
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%-50s %10s %10s %8s %7s\n", "", "time", "ref time", "ratio", "limit");
  for (const RatioRow& row : rows) {
    const auto ours = reporter.seconds.find(row.ours), reference = reporter.seconds.find(row.reference);
    if (ours == reporter.seconds.end() || reference == reporter.seconds.end()) continue;
    const double ratio = ours->second / reference->second;
    std::printf("%-50s %10.2f %10.2f %8.2f", row.label.c_str(), ours->second, reference->second, ratio);
    if (row.limit > 0)
      std::printf(" %7.2f %s\n", row.limit, ratio <= row.limit ? "ok" : "OVER");
    else
      std::printf(" %7s\n", "-");
  }
  for (const FigureRow& row : figures) {
    const auto counters = reporter.counters.find(row.benchmark);
    if (counters == reporter.counters.end() || !counters->second.count(row.counter)) continue;
    const double figure = counters->second.at(row.counter).value;
    std::printf("%-50s %10s %10s %8.2f %7.2f %s\n", row.label.c_str(), "-", "-", figure, row.limit,
                figure <= row.limit ? "ok" : "OVER");
  }
  return 0;
}

}  // namespace bench
