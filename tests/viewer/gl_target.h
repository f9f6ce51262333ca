// Drawing targets for the OpenGL tests: a framebuffer in a context of its own that shares the
// store's textures, as the display does, read back as a top-down image.
#pragma once

#include <GL/gl.h>

#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QString>
#include <QtTest>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "geometry.h"
#include "gl_context.h"
#include "renderer.h"

namespace viewer_test {

class Target {
 public:
  Target(int w, int h) : w_(w), h_(h) {
    surface_.setFormat(viewer::displayFormat());
    surface_.create();
    ctx_.setFormat(viewer::displayFormat());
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
  bool paint(const viewer::FrameState& s, const viewer::GLTextures& t) {
    begin();
    const bool drawn = viewer::paintFrame(s, t, w_, h_);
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

inline bool near(QRgb a, QColor b, int tol = 2) {
  return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
         std::abs(qBlue(a) - b.blue()) <= tol;
}

inline QString show(QRgb c) { return QString("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

#define EXPECT_PIXEL(img, x, y, color, tol)                                                    \
  QVERIFY2(viewer_test::near((img).pixel(x, y), color, tol),                                   \
           qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y).arg(viewer_test::show((img).pixel(x, y)))))

inline std::vector<uint8_t> solid(int w, int h, std::initializer_list<uint8_t> px) {
  std::vector<uint8_t> out;
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), px);
  return out;
}

// A 2D frame of a texW x texH level at `zoom`, centred in a W x H display.
inline viewer::FrameState frame2D(int texW, int texH, int zoom, int W, int H, bool rgba) {
  viewer::FrameState s;
  s.loaded = true;
  s.width = texW;
  s.height = texH;
  s.destFormat = rgba ? 0 : 2;
  viewer::ViewGeom g;
  viewer::resetView(g, texW, texH, W, H);
  g.zoom = zoom;
  g.dispW = texW * zoom / 100;
  g.dispH = texH * zoom / 100;
  viewer::recenter(g, W, H);
  s.geom = g;
  return s;
}

// A 3D frame from the start camera, unlit, without the ground, turned by rotX and rotY.
inline viewer::FrameState frame3D(int shape, int texW, int texH, float rotX = 0, float rotY = 0) {
  viewer::FrameState s;
  s.loaded = true;
  s.mode3D = true;
  s.width = texW;
  s.height = texH;
  s.lighting = false;
  s.ground = false;
  s.shape = shape;
  s.rotX = rotX;
  s.rotY = rotY;
  return s;
}

}  // namespace viewer_test
