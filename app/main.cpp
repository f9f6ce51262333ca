#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <QWidget>

#include "texlib.h"

namespace {

int fatal(const char* text) {
  QMessageBox::critical(nullptr, QStringLiteral("Fatal error"), QString::fromLatin1(text));
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  QSurfaceFormat::setDefaultFormat(format);

  QApplication app(argc, argv);
  if (!VTFLib_Load()) {
    VTFLib_Free();
    return fatal("   Can't initialize VTFLib.dll!   ");
  }
  if (!HLLib_Load()) {
    HLLib_Free();
    VTFLib_Free();
    return fatal("   Can't initialize HLLib.dll!    ");
  }
  int status;
  {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Morvane 1.2"));
    window.resize(800, 600);
    window.show();
    status = app.exec();
  }
  HLLib_Free();
  VTFLib_Free();
  return status;
}
