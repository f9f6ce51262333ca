// Opening a 4096 x 4096 DXT5 texture to its first drawn frame, step by step: reading the
// file, loading it into the library, decoding the top level, uploading it with its mipmap
// chain, drawing one frame. The upload is measured against GLU's own mipmap builder, the
// reference our halving replaces, and a texture with odd sides against the power-of-two one;
// the ratios are printed at the end.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "gl_context.h"
#include "gl_upload.h"
#include "renderer.h"
#include "texlib.h"
#include "texture_doc.h"
#include "vtf_writer.h"

namespace {

constexpr int kSide = 4096;

struct DocState {
  uint32_t Image = 0;
  int32_t Format = 0, DestFormat = 0, Width = 0, Height = 0, Frame = 0, FrameCount = 0, Face = 0, FaceCount = 0;
  int32_t Mip = 0, MipCount = 0, Slice = 0, Depth = 0, Zoom = 100;
  bool Loaded = false, Zooming = false, Dragging = false;
};

struct Fixture {
  QTemporaryDir dir;
  std::string path;
  DocState st;
  std::unique_ptr<viewer::TextureStore> store;
  std::vector<uint8_t> rgba;
  bool ok = false;

  Fixture() {
    if (!VTFLib_LoadFrom(MORVANE_DATA_DIR "/libvtflib.so")) return;
    vtftest::VtfSpec spec;
    spec.width = spec.height = kSide;
    spec.format = 15;  // DXT5
    spec.flags = 0x2000;
    spec.mipmaps = 13;
    path = dir.filePath("big.vtf").toStdString();
    const auto file = vtftest::writeVtf(spec).file;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    VTFLibProcs.vlCreateImage(&st.Image);
    store = std::make_unique<viewer::TextureStore>();
    if (!store->create()) return;
    viewer::Bytes bytes;
    viewer::openTexture(VTFLibProcs, st, path, bytes);
    rgba.resize(size_t(kSide) * kSide * 4);
    const auto* data = VTFLibProcs.vlImageGetData(0, 0, 0, 0);
    ok = st.Loaded && data && VTFLibProcs.vlImageConvert(data, rgba.data(), kSide, kSide, st.Format, 0);
  }
};

std::unique_ptr<Fixture> theFixture;
Fixture& fixture() {
  if (!theFixture) theFixture = std::make_unique<Fixture>();
  return *theFixture;
}

std::map<std::string, double> seconds;


void BM_Read(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  for (auto _ : state) {
    viewer::Bytes bytes;
    benchmark::DoNotOptimize(viewer::readRegularFile(f.path, bytes));
  }
}

void BM_LoadLump(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  viewer::Bytes bytes;
  viewer::readRegularFile(f.path, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(viewer::loadLump(VTFLibProcs, f.st, bytes));
  f.st.Loaded = true;
}

void BM_Decode(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  for (auto _ : state) {
    const auto* data = VTFLibProcs.vlImageGetData(0, 0, 0, 0);
    benchmark::DoNotOptimize(VTFLibProcs.vlImageConvert(data, f.rgba.data(), kSide, kSide, f.st.Format, 0));
  }
}

void BM_UploadOurs(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  for (auto _ : state) {
    f.store->upload2D(f.rgba.data(), kSide, kSide, true);
    viewer::TextureStore::Current c(*f.store);
    glFinish();
  }
}

// A texture one texel short each way: every level has odd sides and is averaged with three
// taps a side instead of two.
void BM_UploadOddSides(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  for (auto _ : state) {
    f.store->upload2D(f.rgba.data(), kSide - 1, kSide - 1, true);
    viewer::TextureStore::Current c(*f.store);
    glFinish();
  }
}

// Our share of the upload: computing the levels alone.
void BM_Halve(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  std::vector<uint8_t> half(size_t(kSide / 2) * (kSide / 2) * 4);
  for (auto _ : state) {
    viewer::halveImage(f.rgba.data(), kSide, kSide, 4, half.data());
    benchmark::DoNotOptimize(half.data());
  }
}

void BM_UploadGlu(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  viewer::TextureStore::Current c(*f.store);
  for (auto _ : state) {
    glBindTexture(GL_TEXTURE_2D, f.store->textures().image2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    glFinish();
  }
}

void BM_Draw(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no texture library or context");
  viewer::TextureStore::Current c(*f.store);
  QOpenGLFramebufferObject fbo(1024, 768, QOpenGLFramebufferObject::CombinedDepthStencil);
  fbo.bind();
  viewer::FrameState s;
  s.loaded = true;
  s.destFormat = 0;
  s.width = s.height = kSide;
  s.geom = {100, 512 - kSide / 2, 384 - kSide / 2, kSide, kSide};
  for (auto _ : state) {
    viewer::paintFrame(s, f.store->textures(), 1024, 768);
    glFinish();
  }
  fbo.release();
}

// Keeps each step's mean time for the closing ratio.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadLump)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Halve)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UploadGlu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UploadOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UploadOddSides)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  viewer::prepareApplicationForGL();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = seconds["BM_UploadOurs/iterations:3"], glu = seconds["BM_UploadGlu/iterations:3"];
  double total = 0;
  for (const char* step : {"BM_Read/iterations:5", "BM_LoadLump/iterations:5", "BM_Decode/iterations:5",
                           "BM_UploadOurs/iterations:3", "BM_Draw/iterations:5"})
    total += seconds[step];
  if (ours > 0 && glu > 0) {
    std::printf("upload with our mipmaps / with gluBuild2DMipmaps: %.3f\n", ours / glu);
    const double odd = seconds["BM_UploadOddSides/iterations:3"];
    if (odd > 0) std::printf("upload of 4095 x 4095 / of 4096 x 4096: %.3f\n", odd / ours);
    for (const char* step : {"BM_Read/iterations:5", "BM_LoadLump/iterations:5", "BM_Decode/iterations:5",
                             "BM_UploadOurs/iterations:3", "BM_Draw/iterations:5"})
      std::printf("%-28s %5.1f %% of the open\n", step, 100 * seconds[step] / total);
  }
  std::fflush(stdout);
  theFixture.reset();  // its GL objects go while the application still stands
  benchmark::Shutdown();
  return 0;
}
