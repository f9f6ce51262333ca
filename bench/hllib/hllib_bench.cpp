// Opening and walking a generated VPK directory of 200,000 files in 5,000 folders, and the
// real Portal 2 directory, each against the floor of reading the directory file once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "hllib.h"
#include "pkgwriter.h"

namespace {

const std::string kPortal2 = std::string(MORVANE_FIXTURES_DIR) + "/vpk/vpk-plumber/v1/portal2/pak01_dir.vpk";

const std::string& generatedPackage() {
  static const std::string path = [] {
    std::vector<pkgw::VpkFile> files;
    files.reserve(200000);
    for (int folder = 0; folder < 5000; ++folder)
      for (int i = 0; i < 40; ++i)
        files.push_back({"materials/set" + std::to_string(folder % 50) + "/group" + std::to_string(folder) +
                             "/texture_" + std::to_string(i * 7919 % 1000) + "_" + std::to_string(i) +
                             (i % 4 ? ".vtf" : ".vmt"),
                         pkgw::Bytes(i % 4 ? 0 : 24, 'k'), static_cast<uint16_t>(i % 4 ? 0 : 24),
                         static_cast<uint16_t>(folder % 30)});
    std::string p = (std::filesystem::temp_directory_path() / "hllib-bench-200k_dir.vpk").string();
    pkgw::saveFile(p, pkgw::writeVpk(files, 2).dir);
    return p;
  }();
  return path;
}

void readOnce(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(std::filesystem::file_size(path));
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
}

size_t walk(HLItem* folder) {
  size_t n = 0;
  hlUInt count = hlFolderGetCount(folder);
  for (hlUInt i = 0; i < count; ++i) {
    HLItem* item = hlFolderGetItem(folder, i);
    benchmark::DoNotOptimize(hlItemGetName(item));
    n += hlItemGetType(item) == HL_ITEM_FOLDER ? walk(item) : hlFileGetSize(item) > 0 ? 1 : 1;
  }
  return n;
}

void openAndWalk(benchmark::State& state, const std::string& path) {
  size_t files = 0;
  for (auto _ : state) {
    hlUInt id = 0;
    hlCreatePackage(HL_PACKAGE_VPK, &id);
    hlBindPackage(id);
    if (hlPackageOpenFile(path.c_str(), HL_MODE_READ) != 1) {
      state.SkipWithError("package did not open");
      break;
    }
    files = walk(hlPackageGetRoot());
    hlDeletePackage(id);
  }
  state.counters["files"] = static_cast<double>(files);
}

// Keeps each run's time per iteration so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;  // every benchmark here reports in ms
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string& generated = generatedPackage();
  benchmark::RegisterBenchmark("generated/read_once", readOnce, generated)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("generated/open_walk", openAndWalk, generated)->Unit(benchmark::kMillisecond);
  bool havePortal2 = std::filesystem::exists(kPortal2);
  if (havePortal2) {
    benchmark::RegisterBenchmark("portal2/read_once", readOnce, kPortal2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("portal2/open_walk", openAndWalk, kPortal2)->Unit(benchmark::kMillisecond);
  } else {
    std::printf("no fixtures folder: the Portal 2 directory is not measured\n");
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& s = reporter.ms;
  if (s.count("generated/read_once") && s.count("generated/open_walk"))
    std::printf("generated 200,000 files: open+walk %.2f ms = %.2fx reading the file once (goal 5x)\n",
                s["generated/open_walk"], s["generated/open_walk"] / s["generated/read_once"]);
  if (s.count("portal2/read_once") && s.count("portal2/open_walk"))
    std::printf("portal2 29,657 files: open+walk %.2f ms (goal 20 ms) = %.2fx reading the file once\n",
                s["portal2/open_walk"], s["portal2/open_walk"] / s["portal2/read_once"]);
  std::filesystem::remove(generated);
  return 0;
}
