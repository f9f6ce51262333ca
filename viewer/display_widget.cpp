#include "display_widget.h"

#include <GL/gl.h>

#include <unistd.h>

#include <cmath>

#include "gl_context.h"

namespace viewer {

namespace {

// The start-up benchmark's stopwatch. With MORVANE_EXIT_AFTER_FIRST_FRAME set, the program
// writes "first frame" to its standard output once the first frame that shows a texture is on
// the screen, and ends there, saving nothing. Unset, as for every user, none of it runs.
bool exitAfterFirstFrame() { return !qEnvironmentVariableIsEmpty("MORVANE_EXIT_AFTER_FIRST_FRAME"); }

[[noreturn]] void reportFirstFrame() {
  static const char line[] = "first frame\n";
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, sizeof line - 1);
  ::_exit(0);
}

}  // namespace

DisplayWidget::DisplayWidget(const TextureStore* store, QWidget* parent)
    : QOpenGLWidget(parent), store_(store) {
  // Nothing drawn keeps the previous picture: the framebuffer is not cleared between frames.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  setFormat(displayFormat());
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (exitAfterFirstFrame())
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
      if (textureDrawn_) reportFirstFrame();
    });
}

int DisplayWidget::deviceWidth() const {
  return static_cast<int>(std::lround(width() * devicePixelRatioF()));
}
int DisplayWidget::deviceHeight() const {
  return static_cast<int>(std::lround(height() * devicePixelRatioF()));
}

QPoint DisplayWidget::toDevice(QPointF p) const {
  const double r = devicePixelRatioF();
  return {static_cast<int>(std::floor(p.x() * r)), static_cast<int>(std::floor(p.y() * r))};
}

void DisplayWidget::initializeGL() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  stencilBits_ = bits;
  applyBaseState();
}

void DisplayWidget::paintGL() {
  try {
    if (!frameState || !store_) return;
    const FrameState state = frameState();
    const bool drawn = paintFrame(state, store_->textures(), deviceWidth(), deviceHeight());
    textureDrawn_ = textureDrawn_ || drawn;
    if (drawn && afterFrame) afterFrame();
    // The widget keeps its last frame: once the texture is closed, show the bare background
    // rather than a picture of it.
    if (!state.loaded) {
      glClearColor(state.clear.r / 255.0f, state.clear.g / 255.0f, state.clear.b / 255.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  } catch (...) {
  }
}

void DisplayWidget::focusOutEvent(QFocusEvent* e) {
  QOpenGLWidget::focusOutEvent(e);
  emit focusLost();
}

}  // namespace viewer
