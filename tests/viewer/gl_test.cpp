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
#include "gl_target.h"

#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif

using namespace viewer;
using namespace viewer_test;

namespace {

// Where an object point lands in a W x H target seen by the 3D frame's start camera: turned by
// rotY about y, then rotX about x, then 6 units away; 45 degrees of vertical field of view.
QPoint projectPoint(double x, double y, double z, double rotX, double rotY, int W, int H) {
  const double ay = qDegreesToRadians(rotY), ax = qDegreesToRadians(rotX);
  const double x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
  const double y2 = y * std::cos(ax) - z1 * std::sin(ax), z2 = y * std::sin(ax) + z1 * std::cos(ax) - 6;
  const double f = 1 / std::tan(qDegreesToRadians(22.5));
  const double nx = f * (double(H) / W) * x1 / -z2, ny = f * y2 / -z2;
  return {int(std::floor(W / 2.0 * (1 + nx))), int(std::floor(H / 2.0 * (1 - ny)))};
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

  // At 100 % each texel lands on a pixel of its own, for sides that are not powers of two too:
  // RGB rows of any byte length and RGBA, nearest and smooth filtering, odd and even displays.
  void shownExactlyAtFullSize_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{80, 80}, std::pair{100, 60},
                        std::pair{257, 31}, std::pair{4096, 1}, std::pair{4095, 2}, std::pair{64, 32}})
      QTest::addRow("%dx%d", w, h) << w << h;
  }
  void shownExactlyAtFullSize() {
    QFETCH(int, w);
    QFETCH(int, h);
    std::mt19937 rng(uint32_t(w * 7919 + h));
    for (bool rgba : {false, true}) {
      std::vector<uint8_t> px(size_t(w) * h * (rgba ? 4 : 3));
      for (auto& b : px) b = uint8_t(rng());
      for (bool smooth : {false, true}) {
        store->setFilters(filtersFor(false, smooth));
        store->upload2D(px.data(), w, h, rgba);
        for (auto [padW, padH] : {std::pair{33, 34}, std::pair{34, 33}}) {
          const int W = w + padW, H = h + padH;
          Target t(W, H);
          FrameState s = frame2D(w, h, 100, W, H, rgba);
          s.alphaChannel = false;  // the texels' own colours, not blended over the checker
          QVERIFY(t.paint(s, store->textures()));
          const QImage img = t.image();
          const int left = s.geom.panX, top = H - s.geom.panY - h;
          int wrong = 0;
          QString first;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const uint8_t* p = px.data() + (size_t(y) * w + x) * (rgba ? 4 : 3);
              const QRgb got = img.pixel(left + x, top + y);
              if (got != qRgb(p[0], p[1], p[2]) && wrong++ == 0)
                first = QString("texel %1,%2 shows %3").arg(x).arg(y).arg(show(got));
            }
          QVERIFY2(wrong == 0, qPrintable(QString("%1 %2 in %3x%4: %5 of %6 pixels wrong, first %7")
                                              .arg(rgba ? "RGBA" : "RGB", smooth ? "smooth" : "nearest")
                                              .arg(W).arg(H).arg(wrong).arg(w * h).arg(first)));
          // Nothing of it spills outside its rectangle.
          EXPECT_PIXEL(img, left - 1, top, QColor(171, 171, 171), 0);
          EXPECT_PIXEL(img, left + w, top + h - 1, QColor(171, 171, 171), 0);
        }
      }
    }
  }

  // Odd width: 9-byte rows; magnified, the top row stays red and the bottom one blue.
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
        QVERIFY(buildMipmaps(GL_TEXTURE_2D, px.data(), w, h, rgba, true));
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

  // Sides that are not powers of two keep their size at every level, each level the area
  // average of the one above; without such textures the GL gets a power-of-two copy.
  void mipmapsOfAnySize() {
    // 5 x 3: red grows along x, green down y.
    std::vector<uint8_t> px;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) px.insert(px.end(), {uint8_t(50 * x), uint8_t(100 * y), 255});
    struct Level { int w, h; std::vector<uint8_t> texels; };
    const Level expected[] = {{5, 3, px},
                              {2, 1, {40, 100, 255, 160, 100, 255}},  // (2,2,1)/5 and (1,2,2)/5 by (1,1,1)/3
                              {1, 1, {100, 100, 255}}};
    TextureStore::Current cur(*store);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    QVERIFY(buildMipmaps(GL_TEXTURE_2D, px.data(), 5, 3, false, true));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0; level < 3; ++level) {
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
      QCOMPARE(QSize(w, h), QSize(expected[level].w, expected[level].h));
      std::vector<uint8_t> got(size_t(w) * h * 3);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, got.data());
      QVERIFY2(got == expected[level].texels, qPrintable(QString("level %1").arg(level)));
    }
    // A solid image stays solid at every level, a one-wide odd column included.
    for (auto [w, h] : {std::pair{101, 61}, std::pair{1, 7}, std::pair{7, 1}}) {
      const auto flat = solid(w, h, {9, 128, 250});
      QVERIFY(buildMipmaps(GL_TEXTURE_2D, flat.data(), w, h, false, true));
      for (int level = 1, lw = w / 2, lh = h / 2; lw > 0 || lh > 0; ++level, lw /= 2, lh /= 2) {
        std::vector<uint8_t> got(size_t(std::max(1, lw)) * std::max(1, lh) * 3);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, got.data());
        QVERIFY2(got == solid(std::max(1, lw), std::max(1, lh), {9, 128, 250}),
                 qPrintable(QString("%1x%2 level %3").arg(w).arg(h).arg(level)));
      }
    }
    // The scaling path for a GL without them: level 0 is a power of two each way.
    QVERIFY(buildMipmaps(GL_TEXTURE_2D, px.data(), 5, 3, false, false));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    QVERIFY2((w & (w - 1)) == 0 && (h & (h - 1)) == 0, qPrintable(QString("%1x%2").arg(w).arg(h)));
    glDeleteTextures(1, &name);
  }

  // Drawn smaller, a texture of any size samples its whole chain: a missing or misfit level
  // would leave it incomplete and black.
  void anySizeMinifiesThroughItsLevels() {
    QVERIFY(store->anySizeTextures());
    const auto flat = solid(101, 61, {200, 40, 90});
    store->setFilters(filtersFor(false, true));
    store->upload2D(flat.data(), 101, 61, false);
    Target t(200, 200);
    QVERIFY(t.paint(frame2D(101, 61, 30, 200, 200, false), store->textures()));
    EXPECT_PIXEL(t.image(), 100, 100, QColor(200, 40, 90), 0);
  }

  // Drawn one pixel small, an image shows its 1 x 1 level, the mean of its texels, also right
  // after a 1 x 1 image, whose chain ends at level 0: on our halving path and on GLU's.
  void wholeChainAfterAShorterOne_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("anySize");
    QTest::newRow("halved, 16 x 16") << 16 << true;
    QTest::newRow("scaled by GLU, 12 x 12") << 12 << false;
  }
  void wholeChainAfterAShorterOne() {
    QFETCH(int, side);
    QFETCH(bool, anySize);
    // Blue, with a red square a quarter of the side wide in one corner: the centre of every
    // level but the last is blue.
    std::vector<uint8_t> px;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const bool red = x < side / 4 && y < side / 4;
        px.insert(px.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255)});
      }
    store->setFilters(filtersFor(false, false));
    const auto dot = solid(1, 1, {0, 255, 0});
    store->upload2D(dot.data(), 1, 1, false);
    {
      TextureStore::Current cur(*store);
      glBindTexture(GL_TEXTURE_2D, store->textures().image2D);
      QVERIFY(buildMipmaps(GL_TEXTURE_2D, px.data(), side, side, false, anySize));
    }
    Target t(20, 20);
    FrameState s = frame2D(side, side, 100, 20, 20, false);
    s.geom.panX = s.geom.panY = 10;
    s.geom.dispW = s.geom.dispH = 1;
    QVERIFY(t.paint(s, store->textures()));
    // One part red in sixteen.
    EXPECT_PIXEL(t.image(), 10, 9, QColor(16, 0, 239), 3);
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

  // Each shape shows the image the way round its faces' texture coordinates put it. The
  // texture has four coloured quarters; each probe is a point of a face in object space with
  // the quarter that the face's (s, t) at that point falls in, seen by a camera turned so that
  // the face looks at it.
  void shapesOrientTheirTexture() {
    const QColor R = Qt::red, G = Qt::green, B = Qt::blue, Y = Qt::yellow;
    std::vector<uint8_t> px;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const QColor c = y < 4 ? (x < 4 ? R : G) : (x < 4 ? B : Y);
        px.insert(px.end(), {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())});
      }
    store->setFilters(filtersFor(true, false));
    store->upload2D(px.data(), 8, 8, false);
    struct Probe { float x, y, z; QColor want, orWant; };
    struct Case {
      const char* name;
      int shape;
      float rotX, rotY;
      std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Box: front and back s = (x+1)/2, t = (1-y)/2; top and bottom s = (1-x)/2, t = (1-z)/2;
        // right and left s = (1-z)/2, t = (1-y)/2.
        {"box front", ShapeBox, 0, 0, {{-.5f, .5f, 1, R, R}, {.5f, .5f, 1, G, G}, {-.5f, -.5f, 1, B, B}, {.5f, -.5f, 1, Y, Y}}},
        {"box back", ShapeBox, 0, 180, {{-.5f, .5f, -1, R, R}, {.5f, .5f, -1, G, G}, {-.5f, -.5f, -1, B, B}, {.5f, -.5f, -1, Y, Y}}},
        {"box top", ShapeBox, 90, 0, {{.5f, 1, .5f, R, R}, {-.5f, 1, .5f, G, G}, {.5f, 1, -.5f, B, B}, {-.5f, 1, -.5f, Y, Y}}},
        {"box bottom", ShapeBox, -90, 0, {{.5f, -1, .5f, R, R}, {-.5f, -1, .5f, G, G}, {.5f, -1, -.5f, B, B}, {-.5f, -1, -.5f, Y, Y}}},
        {"box right", ShapeBox, 0, -90, {{1, .5f, .5f, R, R}, {1, .5f, -.5f, G, G}, {1, -.5f, .5f, B, B}, {1, -.5f, -.5f, Y, Y}}},
        {"box left", ShapeBox, 0, 90, {{-1, .5f, .5f, R, R}, {-1, .5f, -.5f, G, G}, {-1, -.5f, .5f, B, B}, {-1, -.5f, -.5f, Y, Y}}},
        // Wall: s = (x+4)/2 repeats four times along it, t = (1-y)/2, front and back.
        {"wall front", ShapeWall, 0, 0, {{-1.5f, .5f, .3f, R, R}, {-.5f, .5f, .3f, G, G}, {-1.5f, -.5f, .3f, B, B}, {-.5f, -.5f, .3f, Y, Y}}},
        {"wall back", ShapeWall, 0, 180, {{.5f, .5f, -.3f, R, R}, {1.5f, .5f, -.3f, G, G}, {.5f, -.5f, -.3f, B, B}, {1.5f, -.5f, -.3f, Y, Y}}},
        // Face card, 2 x 2 for a square level: upright and unmirrored from either side.
        {"face front", ShapeFace, 0, 0, {{-.5f, .5f, 0, R, R}, {.5f, .5f, 0, G, G}, {-.5f, -.5f, 0, B, B}, {.5f, -.5f, 0, Y, Y}}},
        {"face back", ShapeFace, 0, 180, {{.5f, .5f, 0, R, R}, {-.5f, .5f, 0, G, G}, {.5f, -.5f, 0, B, B}, {-.5f, -.5f, 0, Y, Y}}},
        // Floor at y = 0.2 after its half turn: s = (x+5)/2, t = (z+5)/2, seen from above.
        {"floor", ShapeFloor, 90, 0, {{-.5f, .2f, -.5f, R, R}, {.5f, .2f, -.5f, G, G}, {-.5f, .2f, .5f, B, B}, {.5f, .2f, .5f, Y, Y}}},
        // Sphere and cylinder: the image's top row at the top.
        {"sphere", ShapeSphere, 0, 0, {{-.6f, .5f, .62f, R, G}, {.6f, .5f, .62f, R, G}, {-.6f, -.5f, .62f, B, Y}, {.6f, -.5f, .62f, B, Y}}},
        {"cylinder", ShapeCylinder, 0, 0, {{-.6f, .5f, .8f, R, G}, {.6f, .5f, .8f, R, G}, {-.6f, -.5f, .8f, B, Y}, {.6f, -.5f, .8f, B, Y}}},
    };
    const int W = 256, H = 256;
    Target t(W, H);
    for (const Case& c : cases) {
      QVERIFY(t.paint(frame3D(c.shape, 8, 8, c.rotX, c.rotY), store->textures()));
      const QImage img = t.image();
      for (const Probe& p : c.probes) {
        const QPoint at = projectPoint(p.x, p.y, p.z, c.rotX, c.rotY, W, H);
        const QRgb got = img.pixel(at);
        QVERIFY2(near(got, p.want, 3) || near(got, p.orWant, 3),
                 qPrintable(QString("%1: (%2, %3, %4) at %5,%6 shows %7")
                                .arg(c.name).arg(p.x).arg(p.y).arg(p.z).arg(at.x()).arg(at.y()).arg(show(got))));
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
