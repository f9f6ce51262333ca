// Opening what declares or holds far more than it needs: a 350 KB texture followed by 2 GB of
// zeros, against the same texture alone; a package entry declaring 4 GB in a 3 KB cache file,
// against an honest entry of the same package kind. Both ratios should stay near 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "browser.h"
#include "pkgwriter.h"
#include "ratio_main.h"
#include "texlib.h"
#include "texture_file.h"
#include "vtf_writer.h"

namespace {

struct Files {
  QTemporaryDir dir;
  std::string plainTexture, paddedTexture;
  QString plainPackage, declaredPackage;
  bool ok = false;

  Files() {
    if (!VTFLib_LoadFrom(MORVANE_DATA_DIR "/libvtflib.so") || !HLLib_LoadFrom(MORVANE_DATA_DIR "/libhllib.so")) return;
    vtftest::VtfSpec spec;
    spec.width = spec.height = 256;
    spec.mipmaps = 9;
    const auto texture = vtftest::writeVtf(spec).file;
    plainTexture = save("plain.vtf", texture);
    paddedTexture = save("padded.vtf", texture);
    if (truncate(paddedTexture.c_str(), static_cast<off_t>(texture.size() + (uint64_t{2} << 30))) != 0) return;
    const pkgw::Bytes data(3000, 'v');
    pkgw::CacheLayout layout;
    pkgw::Bytes gcf = pkgw::writeGcf({{"big.vtf", data}}, {}, &layout);
    plainPackage = QString::fromStdString(save("plain.gcf", gcf));
    pkgw::put32(gcf, layout.nodesOffset + 28 + 4, 0xFFFFFFFFu);
    declaredPackage = QString::fromStdString(save("declared.gcf", gcf));
    ok = true;
  }
  std::string save(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.filePath(name).toStdString();
    pkgw::saveFile(path, bytes);
    return path;
  }
};

Files& files() {
  static Files f;
  return f;
}

void openTexture(benchmark::State& state, bool padded) {
  Files& f = files();
  if (!f.ok) return state.SkipWithError("no libraries");
  vlUInt image = 0;
  VTFLibProcs.vlCreateImage(&image);
  for (auto _ : state) {
    platform::ByteBuffer bytes;
    VTF_ReadFile(padded ? f.paddedTexture : f.plainTexture, bytes, VTFLibProcs.vlImageComputeImageSize);
    VTFLibProcs.vlBindImage(image);
    benchmark::DoNotOptimize(VTFLibProcs.vlImageLoadLump(bytes.data(), vlUInt(bytes.size()), 0));
  }
  VTFLibProcs.vlDeleteImage(image);
}

void readEntry(benchmark::State& state, bool declared) {
  Files& f = files();
  if (!f.ok) return state.SkipWithError("no libraries");
  BrowserRows rows;
  if (!ZIP_Open(declared ? f.declaredPackage : f.plainPackage) || !ZIP_ListFolder(ZIP_ROOT, rows, true) || rows.size() < 2)
    return state.SkipWithError("the package does not open");
  HLItem* item = HLLibProcs.hlFolderGetItem(Package.Folder, static_cast<hlUInt>(rows[1].ItemIndex));
  for (auto _ : state) {
    platform::ByteBuffer bytes;
    benchmark::DoNotOptimize(ZIP_ReadFile(item, bytes));
  }
  ZIP_ClosePackage();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("texture/plain", openTexture, false);
  benchmark::RegisterBenchmark("texture/2GB_after", openTexture, true);
  benchmark::RegisterBenchmark("entry/plain", readEntry, false);
  benchmark::RegisterBenchmark("entry/declares_4GB", readEntry, true);
  return bench::RunWithRatioTable(
      argc, argv,
      {{"350 KB texture and 2 GB after it, x the texture alone", "texture/2GB_after", "texture/plain", 2},
       {"entry declaring 4 GB in a 3 KB package, x an honest one", "entry/declares_4GB", "entry/plain", 2}});
}
