// Draws into a framebuffer of a context shared with the upload context and reads the pixels
// back. Runs on xcb only (under xvfb in CI), with Mesa's software renderer.
#include <GL/gl.h>
#include <GL/glu.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QtTest>
#include <memory>
#include <random>

#include "display_widget.h"
#include "gl_context.h"
#include "gl_upload.h"
#include "navigator.h"
#include "renderer.h"
#include "texture_doc.h"
#include "view3d.h"
#include "fake_vtflib.h"

#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif

using namespace viewer;

namespace {

// A drawing target in its own context, sharing the store's textures like the display does.
class Target {
 public:
  Target(int w, int h) : w_(w), h_(h) {
    surface_.setFormat(displayFormat());
    surface_.create();
    ctx_.setFormat(displayFormat());
    ctx_.setShareContext(QOpenGLContext::globalShareContext());
    ctx_.create();
    ctx_.makeCurrent(&surface_);
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(w, h, QOpenGLFramebufferObject::CombinedDepthStencil);
    fill(QColor(1, 2, 3));
  }
  ~Target() {
    ctx_.makeCurrent(&surface_);
    fbo_.reset();
    ctx_.doneCurrent();
  }
  void fill(QColor c) {
    begin();
    glClearColor(c.redF(), c.greenF(), c.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void begin() {
    ctx_.makeCurrent(&surface_);
    fbo_->bind();
  }
  bool paint(const FrameState& s, const GLTextures& t) {
    begin();
    const bool drawn = paintFrame(s, t, w_, h_);
    glFinish();
    return drawn;
  }
  // Top-down image of the framebuffer.
  QImage image() {
    begin();
    return fbo_->toImage().convertToFormat(QImage::Format_RGB32);
  }
  GLenum error() {
    begin();
    return glGetError();
  }

 private:
  int w_, h_;
  QOffscreenSurface surface_;
  QOpenGLContext ctx_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

bool near(QRgb a, QColor b, int tol = 2) {
  return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
         std::abs(qBlue(a) - b.blue()) <= tol;
}

QString show(QRgb c) { return QString("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

#define EXPECT_PIXEL(img, x, y, color, tol)                                                    \
  QVERIFY2(near((img).pixel(x, y), color, tol),                                                \
           qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y).arg(show((img).pixel(x, y)))))

std::vector<uint8_t> solid(int w, int h, std::initializer_list<uint8_t> px) {
  std::vector<uint8_t> out;
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), px);
  return out;
}

FrameState frame2D(int texW, int texH, int zoom, int W, int H, bool rgba) {
  FrameState s;
  s.loaded = true;
  s.width = texW;
  s.height = texH;
  s.destFormat = rgba ? 0 : 2;
  ViewGeom g;
  resetView(g, texW, texH, W, H);
  g.zoom = zoom;
  g.dispW = texW * zoom / 100;
  g.dispH = texH * zoom / 100;
  recenter(g, W, H);
  s.geom = g;
  return s;
}

}  // namespace

class GLTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TextureStore> store;

 private slots:
  void init() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("OpenGL tests run on xcb only");
    store = std::make_unique<TextureStore>();
    QVERIFY2(store->create(), "no rendering context");
  }
  void cleanup() { store.reset(); }

  // A 2x2 RGB888 image has 6-byte rows: it must upload without skew in a fresh context.
  void rgbRowsUploadWithoutSkew() {
    const uint8_t px[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    store->upload2D(px, 2, 2, false);
    Target t(200, 200);
    QVERIFY(t.paint(frame2D(2, 2, 1000, 200, 200, false), store->textures()));
    const QImage img = t.image();
    // 20 x 20 drawn, centred: top-left red, top-right green, bottom-left blue, bottom-right yellow.
    EXPECT_PIXEL(img, 95, 95, QColor(255, 0, 0), 0);
    EXPECT_PIXEL(img, 105, 95, QColor(0, 255, 0), 0);
    EXPECT_PIXEL(img, 95, 105, QColor(0, 0, 255), 0);
    EXPECT_PIXEL(img, 105, 105, QColor(255, 255, 0), 0);
    QCOMPARE(t.error(), GLenum(GL_NO_ERROR));
  }

  // Odd width: 9-byte rows, scaled by GLU to a power of two; the bottom row stays blue.
  void oddWidthRgbAndTinyMips() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) px.insert(px.end(), {uint8_t(y == 0 ? 255 : 0), uint8_t(y == 1 ? 255 : 0), uint8_t(y == 2 ? 255 : 0)});
    store->upload2D(px.data(), 3, 3, false);
    Target t(300, 300);
    t.paint(frame2D(3, 3, 6000, 300, 300, false), store->textures());
    const QImage img = t.image();
    // 180 px drawn from row 60 down to row 240.
    EXPECT_PIXEL(img, 150, 65, QColor(255, 0, 0), 0);
    EXPECT_PIXEL(img, 150, 235, QColor(0, 0, 255), 0);
    for (int w : {1, 2}) {
      const auto tiny = solid(w, w, {10, 20, 30});
      store->upload2D(tiny.data(), w, w, false);
      t.paint(frame2D(w, w, 5000, 300, 300, false), store->textures());
      EXPECT_PIXEL(t.image(), 150, 150, QColor(10, 20, 30), 0);
    }
  }

  // Our halving of power-of-two levels gives exactly what GLU gives.
  void mipmapsMatchGlu() {
    std::mt19937 rng(7);
    // 1024 x 1024 is halved in bands on several cores.
    for (auto [w, h] : {std::pair{64, 32}, std::pair{16, 1}, std::pair{1, 8}, std::pair{8, 8}, std::pair{1024, 1024}}) {
      for (bool rgba : {false, true}) {
        const int c = rgba ? 4 : 3;
        std::vector<uint8_t> px(size_t(w) * h * c);
        for (auto& b : px) b = uint8_t(rng());
        TextureStore::Current cur(*store);
        GLuint names[2];
        glGenTextures(2, names);
        glBindTexture(GL_TEXTURE_2D, names[0]);
        QVERIFY(buildMipmaps(GL_TEXTURE_2D, px.data(), w, h, rgba));
        glBindTexture(GL_TEXTURE_2D, names[1]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, c, w, h, rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int level = 0, lw = w, lh = h;; ++level, lw = std::max(1, lw / 2), lh = std::max(1, lh / 2)) {
          std::vector<uint8_t> ours(size_t(lw) * lh * c), glus(ours.size());
          glBindTexture(GL_TEXTURE_2D, names[0]);
          glGetTexImage(GL_TEXTURE_2D, level, rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, ours.data());
          glBindTexture(GL_TEXTURE_2D, names[1]);
          glGetTexImage(GL_TEXTURE_2D, level, rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, glus.data());
          QVERIFY2(ours == glus, qPrintable(QString("%1x%2 level %3").arg(w).arg(h).arg(level)));
          if (lw == 1 && lh == 1) break;
        }
        glDeleteTextures(2, names);
      }
    }
  }

  void filtersFollowTheMode() {
    const auto px = solid(4, 4, {1, 2, 3});
    struct Case { bool mode3D, smooth; GLint mag, min; } cases[] = {
        {true, true, GL_LINEAR, GL_LINEAR},
        {false, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {false, false, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST}};
    for (const auto& c : cases) {
      store->setFilters(filtersFor(c.mode3D, c.smooth));
      store->upload2D(px.data(), 4, 4, false);
      store->setFilters(filtersFor(!c.mode3D, !c.smooth));  // no decode: nothing changes
      TextureStore::Current cur(*store);
      glBindTexture(GL_TEXTURE_2D, store->textures().image2D);
      GLint mag = 0, min = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
      QCOMPARE(mag, c.mag);
      QCOMPARE(min, c.min);
    }
  }

  void clearColourIsNotSwapped() {
    const auto px = solid(2, 2, {0, 0, 0});
    store->upload2D(px.data(), 2, 2, false);
    Target t(64, 64);
    FrameState s = frame2D(2, 2, 100, 64, 64, false);
    s.clear = tcolorToRgb(0x00336699);
    t.paint(s, store->textures());
    EXPECT_PIXEL(t.image(), 2, 2, QColor(0x99, 0x66, 0x33), 0);
  }

  void nothingLoadedDrawsNothing() {
    Target t(64, 64);
    t.fill(QColor(7, 77, 177));
    FrameState s = frame2D(2, 2, 100, 64, 64, false);
    s.loaded = false;
    QVERIFY(!t.paint(s, store->textures()));
    s.loaded = true;
    s.mode3D = true;
    Target flat(64, 0 + 1);
    QVERIFY(!paintFrame(s, store->textures(), 64, 0));
    EXPECT_PIXEL(t.image(), 32, 32, QColor(7, 77, 177), 0);
  }

  // Transparent texels show 8-pixel checker cells anchored at the image's top-left corner.
  void checkerShowsThroughAlpha() {
    const auto clear = solid(64, 64, {255, 0, 0, 0});
    store->upload2D(clear.data(), 64, 64, true);
    Target t(200, 200);
    FrameState s = frame2D(64, 64, 200, 200, 200, true);  // 128 drawn at (36,36)
    t.paint(s, store->textures());
    QImage img = t.image();
    const int left = s.geom.panX, top = 200 - s.geom.panY - s.geom.dispH;
    EXPECT_PIXEL(img, left + 3, top + 3, QColor(204, 204, 204), 0);
    EXPECT_PIXEL(img, left + 11, top + 3, QColor(255, 255, 255), 0);
    EXPECT_PIXEL(img, left + 11, top + 11, QColor(204, 204, 204), 0);
    // The cells move with the pan.
    s.geom.panX += 8;
    t.paint(s, store->textures());
    img = t.image();
    EXPECT_PIXEL(img, left + 11, top + 3, QColor(204, 204, 204), 0);
    // Half transparent: the texture over the cell, blended.
    const auto half = solid(64, 64, {0, 0, 255, 128});
    store->upload2D(half.data(), 64, 64, true);
    s.geom.panX -= 8;
    t.paint(s, store->textures());
    img = t.image();
    EXPECT_PIXEL(img, left + 3, top + 3, QColor(102, 102, 230), 3);
    // An opaque decode has no checker behind it.
    const auto rgb = solid(64, 64, {0, 0, 255});
    store->upload2D(rgb.data(), 64, 64, false);
    t.paint(frame2D(64, 64, 200, 200, 200, false), store->textures());
    EXPECT_PIXEL(t.image(), left + 3, top + 3, QColor(0, 0, 255), 0);
  }

  // Dragging at 400 %: the shown window keeps its colour, the rest of the box is darkened.
  void navigatorDarkensOutsideTheWindow() {
    const auto px = solid(128, 128, {200, 200, 200});
    store->upload2D(px.data(), 128, 128, false);
    const int W = 256, H = 256;
    Target t(W, H);
    FrameState s = frame2D(128, 128, 400, W, H, false);
    s.dragging = true;
    s.alphaChannel = false;
    t.paint(s, store->textures());
    const QImage img = t.image();
    const NavBox box = navigatorBox(128, 128, W);
    const int bx = box.x0, byTop = H - box.y0 - box.bh;  // box's top-left in image rows
    // The display shows the middle half each way: box pixels at the centre and near a corner.
    EXPECT_PIXEL(img, bx + box.bw / 2, byTop + box.bh / 2, QColor(200, 200, 200), 2);
    EXPECT_PIXEL(img, bx + 5, byTop + 5, QColor(120, 120, 120), 3);
    // Without the drag there is no box.
    s.dragging = false;
    t.paint(s, store->textures());
    EXPECT_PIXEL(t.image(), bx + 5, byTop + 5, QColor(200, 200, 200), 0);
  }

  // Each shape shows its front from the start camera and, with culling, no inside; box, wall
  // and cylinder leave their bottom open with the ground on.
  void shapesWindAndCloseTheirBottoms() {
    const auto px = solid(8, 8, {0, 200, 0});
    store->setFilters(filtersFor(true, false));
    store->upload2D(px.data(), 8, 8, false);
    Target t(128, 128);
    for (int shape = ShapeBox; shape <= ShapeWall; ++shape) {
      FrameState s = frame2D(8, 8, 100, 128, 128, false);
      s.mode3D = true;
      s.lighting = false;
      s.ground = false;
      s.shape = shape;
      if (shape == ShapeFloor) s.rotX = 60;  // look down onto it
      QVERIFY(t.paint(s, store->textures()));
      EXPECT_PIXEL(t.image(), 64, 64, QColor(0, 200, 0), 2);
    }
    for (int shape : {int(ShapeBox), int(ShapeWall), int(ShapeCylinder)}) {
      for (bool ground : {false, true}) {
        t.begin();
        applyBaseState();
        glViewport(0, 0, 128, 128);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 1, 0.1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -6);
        glRotatef(-90, 1, 0, 0);  // from straight below
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, store->textures().image2D);
        glColor4f(1, 1, 1, 1);
        drawShape(shape, ground, 8, 8);
        glDisable(GL_CULL_FACE);
        glFinish();
        const QRgb c = t.image().pixel(64, 64);
        QVERIFY2(ground ? qGreen(c) == 0 : qGreen(c) > 150, qPrintable(QString("shape %1 ground %2: %3").arg(shape).arg(ground).arg(show(c))));
      }
    }
  }

  // With light 0 the box's front face is lit by its own normal.
  void lightingUsesTheNormals() {
    const auto px = solid(8, 8, {255, 255, 255});
    store->upload2D(px.data(), 8, 8, false);
    Target t(128, 128);
    FrameState s = frame2D(8, 8, 100, 128, 128, false);
    s.mode3D = true;
    s.ground = false;
    s.lighting = true;
    t.paint(s, store->textures());
    // Ambient 1.9 x 0.2, plus diffuse 0.8 x n.l with n = (0,0,1), l = (6,10,5)/|.|, plus 0.04.
    const double lit = 0.38 + 0.8 * 5 / std::sqrt(161.0) + 0.04;
    EXPECT_PIXEL(t.image(), 64, 64, QColor::fromRgbF(lit, lit, lit), 4);
  }

  // A six-face cube map changes the sphere only while the option is on.
  void cubeMapDrawnAsReflection() {
    FakeImage_cube();
  }

  // The display widget draws through its own context, sharing the store's textures.
  void widgetShowsTheTexture() {
    const auto px = solid(16, 16, {30, 60, 90});
    store->setFilters(filtersFor(false, false));
    store->upload2D(px.data(), 16, 16, false);
    DisplayWidget w(store.get());
    w.resize(160, 120);
    w.frameState = [&] { return frame2D(16, 16, 400, w.deviceWidth(), w.deviceHeight(), false); };
    int frames = 0;
    w.afterFrame = [&] { ++frames; };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage img = w.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.size(), QSize(160, 120));
    EXPECT_PIXEL(img, 80, 60, QColor(30, 60, 90), 0);
    EXPECT_PIXEL(img, 2, 2, QColor(171, 171, 171), 0);
    QVERIFY(frames > 0);
    QVERIFY(w.hasStencil());
  }

 private:
  void FakeImage_cube() {
    viewer_test::FakeImage img;
    img.width = img.height = 8;
    img.faces = 6;
    img.format = 2;
    viewer_test::DocState st;
    Bytes bytes(16, 'x');
    openTexture(viewer_test::FakeVl{&img}, st, "", bytes);
    // Every face decodes to the same bytes; upload distinct colours by hand instead.
    const QColor colours[6] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    store->beginCube();
    for (int f = 0; f < 6; ++f) {
      const auto px = solid(8, 8, {uint8_t(colours[f].red()), uint8_t(colours[f].green()), uint8_t(colours[f].blue())});
      store->uploadCubeFace(f, px.data(), 8, 8, false);
    }
    store->endCube();
    {
      TextureStore::Current cur(*store);
      GLint size = 0;
      glBindTexture(GL_TEXTURE_CUBE_MAP, store->textures().imageCube);
      glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5, 0, GL_TEXTURE_WIDTH, &size);
      QCOMPARE(size, 8);
      glBindTexture(GL_TEXTURE_2D, store->textures().image2D);
      QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
    }
    const auto grey = solid(8, 8, {128, 128, 128});
    store->upload2D(grey.data(), 8, 8, false);
    Target t(128, 128);
    FrameState s = frame2D(8, 8, 100, 128, 128, false);
    s.mode3D = true;
    s.lighting = false;
    s.ground = false;
    s.shape = ShapeSphere;
    s.faceCount = 6;
    s.cubeMapOption = false;
    t.paint(s, store->textures());
    EXPECT_PIXEL(t.image(), 64, 64, QColor(128, 128, 128), 2);
    s.cubeMapOption = true;
    QVERIFY(store->textures().cubeSupported);
    t.paint(s, store->textures());
    const QRgb c = t.image().pixel(64, 64);
    bool isFace = false;
    for (const QColor& k : colours) isFace = isFace || near(c, k, 3);
    QVERIFY2(isFace, qPrintable(show(c)));
  }
};

int main(int argc, char** argv) {
  qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  prepareApplicationForGL();
  QApplication app(argc, argv);
  GLTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "gl_test.moc"
