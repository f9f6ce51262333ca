// A batch of 200 textures made from the sample textures, converted to TGA by the batch run,
// against ImageMagick converting the same images from uncompressed DDS to TGA in one process.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "batch.h"
#include "convert.h"
#include "texlib.h"
#include "vtf_state.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBatchSize = 200;

struct Corpus {
  std::string failure;
  fs::path root;
  QList<BatchListItem> rows;  // the 200 textures
  int images = 0;             // the image files one conversion of the batch writes
  ~Corpus() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
};

// Copies the sample textures the library reads into a folder, round-robin up to 200, and
// writes each one's images as DDS for ImageMagick.
Corpus& corpus() {
  static Corpus c = [] {
    Corpus made;
    if (!VTFLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libvtflib.so") ||
        VTFLibProcs.vlCreateImage(&ConvertImage) != 1) {
      made.failure = "the texture library did not load";
      return made;
    }
    std::vector<fs::path> samples;
    for (const char* folder : {"vtf/pillow", "vtf/srctools", "vtf/galaco", "vtf/vtf-rs"}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(fs::path(MORVANE_FIXTURES_DIR) / folder, error))
        if (entry.path().extension() == ".vtf" && entry.path().filename() != "rust_rgb_8.vtf")
          samples.push_back(entry.path());
    }
    std::sort(samples.begin(), samples.end());
    std::string pattern = (fs::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (samples.empty() || !mkdtemp(pattern.data())) {
      made.failure = "no sample textures";
      return made;
    }
    made.root = pattern;
    fs::create_directories(made.root / "vtf");
    fs::create_directories(made.root / "dds");
    for (int i = 0; i < kBatchSize; ++i) {
      const fs::path& sample = samples[size_t(i) % samples.size()];
      const std::string base = "t" + std::to_string(i) + "_" + sample.stem().string();
      const fs::path copy = made.root / "vtf" / (base + ".vtf");
      fs::copy_file(sample, copy);
      if (!VC_ConvertVTF(copy.string(), (made.root / "dds").string(), base, OutputDDS)) continue;
      made.rows.append({QString(), QString::fromStdString(copy.string())});
    }
    for (const auto& entry : fs::directory_iterator(made.root / "dds")) {
      (void)entry;
      ++made.images;
    }
    return made;
  }();
  return c;
}

double imageMagickSeconds = 0;

void BM_ImageMagickDdsToTga(benchmark::State& state) {
  Corpus& c = corpus();
  if (!c.failure.empty()) {
    state.SkipWithError(c.failure.c_str());
    return;
  }
  const fs::path out = c.root / "im";
  fs::create_directories(out);
  const std::string command = "cd '" + (c.root / "dds").string() + "' && mogrify -path '" + out.string() +
                              "' -format tga *.dds 2>/dev/null";
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ImageMagick's mogrify failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  imageMagickSeconds = total / double(state.iterations());
  state.counters["files_per_s"] = double(c.images) / imageMagickSeconds;
}
BENCHMARK(BM_ImageMagickDdsToTga)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BatchToTga(benchmark::State& state) {
  Corpus& c = corpus();
  if (!c.failure.empty()) {
    state.SkipWithError(c.failure.c_str());
    return;
  }
  const QString out = QString::fromStdString((c.root / "tga").string());
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BatchRun run({c.rows, out, OutputTGA}, VC_ConvertRow);
    while (!run.finished()) run.step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (!run.failures().isEmpty()) state.SkipWithError("a texture of the batch failed");
  }
  const double mean = total / double(state.iterations());
  state.counters["textures_per_s"] = double(c.rows.size()) / mean;
  state.counters["files_per_s"] = double(c.images) / mean;
  if (imageMagickSeconds > 0) state.counters["x_imagemagick"] = imageMagickSeconds / mean;
}
BENCHMARK(BM_BatchToTga)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
