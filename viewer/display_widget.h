// The display: a QOpenGLWidget that draws what its owner describes; the owner takes its mouse,
// wheel and key events through an event filter. Textures come from the shared TextureStore.
#pragma once

#include <QOpenGLWidget>
#include <functional>

#include "renderer.h"

namespace viewer {

class TextureStore;

class DisplayWidget : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit DisplayWidget(const TextureStore* store, QWidget* parent = nullptr);

  // The state of the next frame; asked for in every paint.
  std::function<FrameState()> frameState;
  // Runs after each drawn frame (the 3D mouse look turns the scene there).
  std::function<void()> afterFrame;

  // The display's size in device pixels, as OpenGL draws it.
  int deviceWidth() const;
  int deviceHeight() const;
  // A window point in device pixels.
  QPoint toDevice(QPointF p) const;
  // Whether the last initializeGL found a stencil buffer.
  bool hasStencil() const { return stencilBits_ > 0; }

 signals:
  void focusLost();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  const TextureStore* store_;
  int stencilBits_ = 0;
  bool textureDrawn_ = false;
};

}  // namespace viewer
