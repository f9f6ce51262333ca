// Opening a file by path, files and folders dropped on the window, and the application-wide
// message hook.
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include "colour.h"
#include "display_message.h"
#include "messages.h"
#include "texlib.h"
#include "utils.h"
#include "vantor.h"
#include "vtf_state.h"

namespace {

// Sets BusyLoading for one listing and clears it on every way out.
class BusyScope {
 public:
  BusyScope() { BusyLoading = true; }
  ~BusyScope() { BusyLoading = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

QString lowerExtension(const QFileInfo& info) {
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TWin_Vantor::VV_FileProc(const QString& fileName) {
  // A regular file only: a FIFO or a device would never finish the whole-file read.
  const QFileInfo info(fileName);
  if (!info.isFile()) return false;
  const QString ext = lowerExtension(info);
  const bool texture = ext == QLatin1String(".vtf");
  if (!texture && ext != QLatin1String(".vmt")) return false;
  if (!VMT_Close()) return true;
  VTF_Close();
  const QString absolute = info.absoluteFilePath();
  if (texture) {
    VV_ShowTexture(absolute, info.fileName());
  } else {
    QString failure;
    if (VMT_LoadFromFile(absolute, &failure)) {
      FormResize();
      if (!editorShown()) InterfaceProc(1);
      VV_SetCaption(info.fileName());
    } else {
      VV_OpenFailed(info.fileName(), failure);
    }
  }
  // The browser follows to the file's folder, out of any package, as after a start there.
  VV_GoToFolder(info.absolutePath() + QLatin1Char('/'));
  return true;
}

void TWin_Vantor::VV_ShowTexture(const QString& path, const QString& name) {
  if (path.isEmpty()) VTFState.FileName = name;
  QString failure;
  VTF_Open(path, &failure);
  if (VTFState.Loaded && !VTF_Get()) {
    // It loaded, but no picture of it came out: the display would still hold the previous one.
    failure = QString::fromUtf8(VTFLibProcs.vlGetLastError());
    VTF_Close();
  }
  if (!VTFState.Loaded) {
    VV_OpenFailed(name, failure);
    return;
  }
  VV_SetCaption(VTFState.FileName);
  if (!displayShown()) InterfaceProc(2);
  FormResize();
  VTF_ResetView();
  VTF_PlayFrames();
  VTF_Paint();
}

void TWin_Vantor::VV_SetCaption(const QString& documentName) {
  setWindowTitle(documentName.isEmpty() ? QString::fromLatin1(SMainCaption)
                                        : QString::fromLatin1(SCaptionPrefix) + documentName);
}

void TWin_Vantor::VV_OpenFailed(const QString& name, const QString& reason) {
  QString text = FormatMessage(Ka_StringsConst::SCannotOpenFile, {name});
  if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
  const QColor ink = IsDarkColor(ColorToRGB(Color)) ? Qt::white : Qt::black;
  if (!displayShown()) InterfaceProc(2);
  viewer::DisplayMessage::of(VexaDisplay)->setMessage(text, ink);
  VV_SetCaption(name);
  FormResize();
  VTF_Paint();
}

void TWin_Vantor::VV_ClearFailure() {
  if (auto* message = VexaDisplay ? VexaDisplay->findChild<viewer::DisplayMessage*>() : nullptr)
    message->setMessage(QString(), QColor());
}

QString TWin_Vantor::VV_FailureText() const {
  const auto* message = VexaDisplay ? VexaDisplay->findChild<viewer::DisplayMessage*>() : nullptr;
  return message ? message->message() : QString();
}

void TWin_Vantor::WMDropFiles(const QString& path) {
  raise();
  activateWindow();
  const QFileInfo info(path);
  if (info.isFile()) {
    VV_FileProc(info.absoluteFilePath());
    return;
  }
  if (!info.isDir() || !VV_ValidateDir(info.absoluteFilePath())) return;
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  {
    BusyScope busy;
    try {
      VV_GoToFolder(info.absoluteFilePath());
    } catch (...) {
    }
  }
  if (VexaFileList->count() > 0) VexaFileList->setCurrentRow(0);
  VexaFileList->viewport()->update();
  VexaFileList->setFocus();
}

bool TWin_Vantor::AppEventsMessage(QObject* receiver, QEvent* event) {
  try {
    const QEvent::Type type = event->type();
    // While the browser lists, user input is lost; paints and timers always pass.
    if (BusyLoading && isUserInput(type)) return true;
    if (type == QEvent::MouseMove && MenuButtonHot) VV_RepaintButton();
    // The menu bar's key letters show while Alt is held in this window.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt)
      ShowMenuKeys(type == QEvent::KeyPress && QApplication::activeWindow() == this);
    else if (type == QEvent::ApplicationDeactivate)
      ShowMenuKeys(false);
    // Only a wheel delivered to the display zooms: one meant for an open menu goes to the menu.
    if (type == QEvent::Wheel && VexaDisplay && receiver == VexaDisplay && QApplication::focusWidget() == VexaDisplay) {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (delta == 0) return true;
      // Fine-grained wheels add up to whole steps of 120.
      if ((delta > 0) != (wheelRemainder_ > 0) && wheelRemainder_ != 0) wheelRemainder_ = 0;
      wheelRemainder_ += delta;
      while (wheelRemainder_ >= 120 || wheelRemainder_ <= -120) {
        const bool in = wheelRemainder_ > 0;
        wheelRemainder_ += in ? -120 : 120;
        VTF_Zoom(in);
      }
      return true;
    }
  } catch (...) {
  }
  return false;
}
