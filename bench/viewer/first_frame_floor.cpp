// The floor of the start-up benchmark: the least a Qt program does to show an RGBA image that is
// already decoded, one texel on one pixel, in a QOpenGLWidget. It reads the raw pixels, uploads
// one level, draws one quad, and once that frame is on the screen writes "first frame" to its
// standard output and ends, as the program does for the benchmark.
// Usage: first_frame_floor PIXELS.rgba SIDE
#include <GL/gl.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <cstdlib>
#include <memory>

#include "gl_context.h"

namespace {

class Floor : public QOpenGLWidget {
 public:
  Floor(const char* path, int side) : path_(path), side_(side) {
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
      if (!drawn_) return;
      static const char line[] = "first frame\n";
      [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, sizeof line - 1);
      ::_exit(0);
    });
  }

 protected:
  void initializeGL() override {
    const size_t bytes = size_t(side_) * side_ * 4;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
    const int fd = ::open(path_, O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    while (fd >= 0 && done < bytes) {
      const ssize_t n = ::read(fd, pixels.get() + done, bytes - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    if (fd >= 0) ::close(fd);
    if (done != bytes) ::_exit(2);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side_, side_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
  }

  void paintGL() override {
    const int w = width(), h = height();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    // The image's centre on the widget's centre.
    const float x0 = float(w - side_) / 2, y0 = float(h - side_) / 2, x1 = x0 + side_, y1 = y0 + side_;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y1);
    glEnd();
    drawn_ = true;
  }

 private:
  const char* path_;
  int side_;
  GLuint texture_ = 0;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // The display's own surface format, so both draw into the same kind of buffers.
  QSurfaceFormat::setDefaultFormat(viewer::displayFormat());
  QApplication app(argc, argv);
  Floor floor(argv[1], std::atoi(argv[2]));
  floor.resize(800, 550);
  floor.show();
  return QApplication::exec();
}
