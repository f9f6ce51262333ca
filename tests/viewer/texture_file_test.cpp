// Real texture files, made by our VTF writer, through the real texture library into the
// display's textures: size limits, decode targets, the volume slice clamp, odd-width uploads.
#include <GL/gl.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "gl_context.h"
#include "gl_target.h"
#include "renderer.h"
#include "texlib.h"
#include "texture_doc.h"
#include "view3d.h"
#include "vtf_writer.h"

using namespace viewer;

namespace {

struct DocState {
  uint32_t Image = 0;
  int32_t Format = 0, DestFormat = 0, Width = 0, Height = 0, Frame = 0, FrameCount = 0, Face = 0, FaceCount = 0;
  int32_t Mip = 0, MipCount = 0, Slice = 0, Depth = 0, Zoom = 0;
  bool Loaded = false, Zooming = false, Dragging = false;
};

// Counts what reaches the display's textures, keeping the last 2D upload's pixels.
struct Keeping : Uploader {
  TextureStore* store;
  std::vector<uint8_t> last;
  int w = 0, h = 0, faces = 0;
  bool rgba = false;
  explicit Keeping(TextureStore* s) : store(s) {}
  void upload2D(const uint8_t* p, int width, int height, bool withAlpha) override {
    last.assign(p, p + size_t(width) * height * (withAlpha ? 4 : 3));
    w = width, h = height, rgba = withAlpha;
    store->upload2D(p, width, height, withAlpha);
  }
  void beginCube() override { store->beginCube(); }
  void uploadCubeFace(int f, const uint8_t* p, int width, int height, bool withAlpha) override {
    ++faces;
    store->uploadCubeFace(f, p, width, height, withAlpha);
  }
  void endCube() override { store->endCube(); }
};

}  // namespace

class TextureFileTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  DocState st;
  std::unique_ptr<TextureStore> store;

  std::string write(const vtftest::VtfSpec& spec, const char* name) {
    const std::string path = dir.filePath(name).toStdString();
    const auto file = vtftest::writeVtf(spec).file;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
  }
  bool open(const std::string& path) {
    Bytes buffer;
    return openTexture(VTFLibProcs, st, path, buffer).status == OpenOutcome::Loaded;
  }

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("OpenGL tests run on xcb only");
    QVERIFY2(VTFLib_LoadFrom(MORVANE_DATA_DIR "/libvtflib.so"), "the texture library did not load");
    QVERIFY(VTFLibProcs.vlCreateImage(&st.Image));
    store = std::make_unique<TextureStore>();
    QVERIFY(store->create());
  }
  void cleanupTestCase() {
    store.reset();
    if (VTFLib_Loaded()) VTFLibProcs.vlDeleteImage(st.Image);
    VTFLib_Free();
  }

  void sizeLimit_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("opens");
    QTest::newRow("4096 wide") << 4096 << 4 << true;
    QTest::newRow("4097 wide") << 4097 << 4 << false;
    QTest::newRow("4097 high") << 4 << 4097 << false;
  }
  void sizeLimit() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, opens);
    vtftest::VtfSpec spec;
    spec.width = uint16_t(width);
    spec.height = uint16_t(height);
    spec.format = 13;  // DXT1 keeps the file small
    QCOMPARE(open(write(spec, "limit.vtf")), opens);
    QCOMPARE(st.Loaded, opens);
    // A refused texture's data is released: nothing is left to decode.
    QCOMPARE(VTFLibProcs.vlImageGetData(0, 0, 0, 0) != nullptr, opens);
  }

  // The decode buffer is not cleared first, so every conversion the library accepts must write
  // each byte of it, for every source format, both decode targets and partial 4 x 4 blocks.
  void conversionsWriteEveryByte() {
    int converted = 0;
    for (int32_t format = 0; format < 39; ++format)
      for (auto [w, h] : {std::pair{1u, 1u}, std::pair{5u, 3u}, std::pair{8u, 4u}, std::pair{13u, 7u}}) {
        const uint64_t size = vtftest::imageSize(format, w, h);
        if (size == 0) continue;
        const vtftest::Bytes source = vtftest::pattern(size_t(size), uint32_t(format));
        for (int32_t target : {0, 2}) {
          const size_t bytes = size_t(w) * h * (target == 0 ? 4 : 3);
          std::vector<uint8_t> zeros(bytes, 0x00), ones(bytes, 0xFF);
          const bool a = VTFLibProcs.vlImageConvert(source.data(), zeros.data(), w, h, format, target) == 1;
          const bool b = VTFLibProcs.vlImageConvert(source.data(), ones.data(), w, h, format, target) == 1;
          QCOMPARE(a, b);
          if (!a) continue;
          ++converted;
          QVERIFY2(zeros == ones, qPrintable(QString("format %1 %2x%3 to %4").arg(format).arg(w).arg(h).arg(target)));
        }
      }
    QVERIFY(converted > 100);  // the sweep reached the formats the viewer shows
  }

  // 3 x 3 RGB888 with its 1 x 1 level: 9-byte rows decoded and uploaded as they are.
  void oddWidthRgbDecodesAndDraws() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 3;
    spec.format = 2;
    spec.mipmaps = 2;
    vtftest::Bytes data(vtftest::imageDataSize(spec));
    const uint64_t top = vtftest::subImageOffset(spec, 0, 0, 0, 0);
    for (int i = 0; i < 27; ++i) data[top + i] = uint8_t(20 + 9 * i);
    data[vtftest::subImageOffset(spec, 0, 0, 0, 1) + 0] = 7;
    spec.imageData = data;
    QVERIFY(open(write(spec, "odd.vtf")));
    QCOMPARE(st.DestFormat, 2);
    Keeping up(store.get());
    QVERIFY(getTexture(VTFLibProcs, st, false, up));
    QCOMPARE(up.w, 3);
    QCOMPARE(up.last, std::vector<uint8_t>(data.begin() + top, data.begin() + top + 27));
    st.Mip = 1;
    getTexture(VTFLibProcs, st, false, up);
    QCOMPARE(up.w, 1);
    QCOMPARE(int(up.last[0]), 7);
  }

  // The alpha flags alone choose RGBA: a DXT5 without them is drawn opaque.
  void alphaFlagsChooseTheDecode() {
    for (uint32_t flags : {0u, 0x2000u}) {
      vtftest::VtfSpec spec;
      spec.width = spec.height = 8;
      spec.format = 15;
      spec.flags = flags;
      QVERIFY(open(write(spec, "dxt5.vtf")));
      Keeping up(store.get());
      getTexture(VTFLibProcs, st, false, up);
      QCOMPARE(up.rgba, flags != 0);
      QCOMPARE(up.last.size(), size_t(8 * 8 * (flags ? 4 : 3)));
    }
  }

  void volumeSliceClampsAtSmallerLevels() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 8;
    spec.depth = 4;
    spec.mipmaps = 3;
    QVERIFY(open(write(spec, "volume.vtf")));
    QCOMPARE(st.Depth, 4);
    st.Slice = 3;
    st.Mip = 1;
    Keeping up(store.get());
    getTexture(VTFLibProcs, st, false, up);
    QCOMPARE(st.Depth, 2);
    QCOMPARE(st.Slice, 1);
    st.Mip = 0;
    getTexture(VTFLibProcs, st, false, up);
    QCOMPARE(st.Slice, 1);
    QCOMPARE(up.w, 8);
  }

  // Each face of the file lands on its own target: a sphere mirrors +Z at its centre, +X and
  // -X to the right and left, +Y and -Y above and below (eye space, y up) and -Z near its rim.
  void cubeMapUploadsSixFaces() {
    vtftest::VtfSpec spec;
    spec.width = spec.height = 8;
    spec.format = 2;  // RGB888
    spec.flags = 0x4000;  // environment map
    spec.storedFaces = 6;
    const QColor colours[6] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    vtftest::Bytes data(vtftest::imageDataSize(spec));
    for (uint32_t face = 0; face < 6; ++face) {
      const uint64_t at = vtftest::subImageOffset(spec, 0, face, 0, 0);
      for (int i = 0; i < 64; ++i)
        for (int c = 0; c < 3; ++c) data[at + i * 3 + c] = uint8_t((colours[face].rgb() >> (16 - 8 * c)) & 0xFF);
    }
    spec.imageData = data;
    QVERIFY(open(write(spec, "cube.vtf")));
    QCOMPARE(st.FaceCount, 6);
    Keeping up(store.get());
    getTexture(VTFLibProcs, st, true, up);
    QCOMPARE(up.faces, 6);
    QVERIFY(store->textures().cubeSupported);

    // 1024 x 1024: the sphere's outline lies 209 pixels from the centre.
    viewer_test::Target t(1024, 1024);
    viewer::FrameState s = viewer_test::frame3D(viewer::ShapeSphere, 8, 8);
    s.faceCount = 6;
    QVERIFY(t.paint(s, store->textures()));
    const QImage img = t.image();
    struct Probe { const char* face; int dx, dy; int index; } probes[] = {
        {"+X", 152, 0, 0}, {"-X", -152, 0, 1}, {"+Y", 0, -152, 2},
        {"-Y", 0, 152, 3}, {"+Z", 0, 0, 4},    {"-Z", 204, 0, 5}};
    for (const Probe& p : probes) {
      const QRgb got = img.pixel(512 + p.dx, 512 + p.dy);
      QVERIFY2(viewer_test::near(got, colours[p.index], 8),
               qPrintable(QString("%1 shows %2").arg(p.face, viewer_test::show(got))));
    }
  }
};

int main(int argc, char** argv) {
  qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  prepareApplicationForGL();
  QApplication app(argc, argv);
  TextureFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "texture_file_test.moc"
