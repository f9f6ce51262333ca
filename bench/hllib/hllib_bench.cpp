// Opening a VPK directory and walking every item, held against reading the directory file
// once: 200,000 entries warm and with memory fresh from the system, the memory the open
// package keeps, the time per entry from 10,000 to 1,000,000 entries, and the real Portal 2
// directory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "hllib.h"
#include "pkgwriter.h"
#include "ratio_main.h"

namespace {

const std::string kPortal2 = std::string(MORVANE_FIXTURES_DIR) + "/vpk/vpk-plumber/v1/portal2/pak01_dir.vpk";
constexpr size_t kEntries = 200000;
constexpr size_t kGrowth[] = {10000, 100000, 1000000};

// The shape of a game's texture package: 40 files to a folder, a hundred folders to a set,
// names in no order, a quarter of them materials with preload bytes, the data in 30 archives.
class GeneratedPackages {
 public:
  ~GeneratedPackages() {
    for (const auto& entry : paths_) std::filesystem::remove(entry.second);
  }
  const std::string& path(size_t entries) {
    std::string& p = paths_[entries];
    if (p.empty()) p = write(entries);
    return p;
  }

 private:
  static std::string write(size_t entries) {
    const size_t folders = entries / 40, sets = std::max<size_t>(1, folders / 100);
    std::vector<pkgw::VpkFile> files;
    files.reserve(entries);
    for (size_t folder = 0; folder < folders; ++folder)
      for (size_t i = 0; i < 40; ++i)
        files.push_back({"materials/set" + std::to_string(folder % sets) + "/group" + std::to_string(folder) +
                             "/texture_" + std::to_string(i * 7919 % 1000) + "_" + std::to_string(i) +
                             (i % 4 ? ".vtf" : ".vmt"),
                         pkgw::Bytes(i % 4 ? 0 : 24, 'k'), static_cast<uint16_t>(i % 4 ? 0 : 24),
                         static_cast<uint16_t>(folder % 30)});
    std::string p = (std::filesystem::temp_directory_path() /
                     ("hllib-bench-" + std::to_string(entries) + "-" + std::to_string(::getpid()) + "_dir.vpk"))
                        .string();
    pkgw::saveFile(p, pkgw::writeVpk(files, 2).dir);
    return p;
  }
  std::map<size_t, std::string> paths_;
};

GeneratedPackages& generated() {
  static GeneratedPackages g;
  return g;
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

// Every item's name, type and size, as the browser asks for them.
size_t walk(HLItem* folder) {
  size_t files = 0;
  hlUInt count = hlFolderGetCount(folder);
  for (hlUInt i = 0; i < count; ++i) {
    HLItem* item = hlFolderGetItem(folder, i);
    benchmark::DoNotOptimize(hlItemGetName(item));
    if (hlItemGetType(item) == HL_ITEM_FOLDER) {
      files += walk(item);
    } else {
      benchmark::DoNotOptimize(hlFileGetSize(item));
      ++files;
    }
  }
  return files;
}

hlUInt open(const std::string& path) {
  hlUInt id = 0;
  hlCreatePackage(HL_PACKAGE_VPK, &id);
  hlBindPackage(id);
  if (hlPackageOpenFile(path.c_str(), HL_MODE_READ) == 1) return id;
  hlDeletePackage(id);
  return 0;
}

// Opens, walks and deletes the package `rounds` times an iteration. freshMemory: the heap is
// given back to the system before each iteration, so that the open pays for its pages as the
// first open in a process does.
void openAndWalk(benchmark::State& state, const std::string& path, bool freshMemory, size_t rounds) {
  size_t files = 0;
  for (auto _ : state) {
    if (freshMemory) {
      state.PauseTiming();
      malloc_trim(0);
      state.ResumeTiming();
    }
    for (size_t round = 0; round < rounds; ++round) {
      hlUInt id = open(path);
      if (!id) {
        state.SkipWithError("package did not open");
        return;
      }
      files = walk(hlPackageGetRoot());
      hlDeletePackage(id);
    }
  }
  state.counters["files"] = static_cast<double>(files);
}

// The process's resident memory once the heap has given back what it does not use: the
// library maps its big arrays itself, which the heap's own counts do not see.
size_t residentBytes() {
  malloc_trim(0);
  size_t pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// What the open package keeps in memory, per entry.
void memoryWhileOpen(benchmark::State& state, const std::string& path) {
  double perEntry = 0;
  for (auto _ : state) {
    size_t before = residentBytes();
    hlUInt id = open(path);
    if (!id) {
      state.SkipWithError("package did not open");
      break;
    }
    size_t files = walk(hlPackageGetRoot());
    perEntry = (static_cast<double>(residentBytes()) - static_cast<double>(before)) / static_cast<double>(files);
    hlDeletePackage(id);
  }
  state.counters["bytes_per_entry"] = perEntry;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string& big = generated().path(kEntries);
  benchmark::RegisterBenchmark("vpk200k/read_once", readOnce, big)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vpk200k/open_walk", openAndWalk, big, false, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vpk200k/open_walk_fresh_memory", openAndWalk, big, true, 1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vpk200k/memory", memoryWhileOpen, big)->Iterations(1)->Unit(benchmark::kMillisecond);
  // Each iteration opens a million entries in all, so that the times compare per entry; in
  // milliseconds they read as nanoseconds per entry.
  for (size_t entries : kGrowth)
    benchmark::RegisterBenchmark(("growth/" + std::to_string(entries)).c_str(), openAndWalk,
                                 generated().path(entries), false, kGrowth[2] / entries)
        ->Unit(benchmark::kMillisecond);
  if (std::filesystem::exists(kPortal2)) {
    benchmark::RegisterBenchmark("portal2/read_once", readOnce, kPortal2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("portal2/open_walk", openAndWalk, kPortal2, false, 1)->Unit(benchmark::kMillisecond);
  } else {
    std::printf("no fixtures folder: the Portal 2 directory is not measured\n");
  }
  return bench::RunWithRatioTable(
      argc, argv,
      {{"200,000-entry VPK v2, open + walk, x reading once", "vpk200k/open_walk", "vpk200k/read_once", 10},
       {"same, memory fresh from the system", "vpk200k/open_walk_fresh_memory", "vpk200k/read_once", 10},
       {"1M entries as 10 of 100,000, x as 100 of 10,000", "growth/100000", "growth/10000", 1.5},
       {"1M entries as one package, x as 100 of 10,000", "growth/1000000", "growth/10000", 1.5},
       {"Portal 2's 29,657 entries, open + walk, x reading", "portal2/open_walk", "portal2/read_once", 10}},
      {{"200,000 entries, resident bytes per entry when open", "vpk200k/memory/iterations:1", "bytes_per_entry", 80}});
}
