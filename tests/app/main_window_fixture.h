// The real main window for the table tests: a data folder of its own, message boxes, dialogs
// and desktop requests answered and recorded, a folder of small textures and a material, the
// scenes the rows start from, and a snapshot of everything a user can see change.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "browser_state.h"
#include "display_widget.h"
#include "message_box.h"
#include "pending_windows.h"
#include "program.h"
#include "program_records.h"
#include "system.h"
#include "texlib.h"
#include "vantor.h"
#include "vmt_state.h"
#include "vtf_state.h"
#include "vtf_writer.h"

#include "test_files.h"

namespace mwtest {

// Its third line, which the material scenes select.
inline const QString kMaterialLine = QStringLiteral("\t\"$basetexture\" \"x\"");
inline constexpr int kTextureSide = 8;

inline QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Line breaks and tabs written out, so a row's expected text stays on one line.
inline QString escaped(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  return text;
}

// Receives the URLs the program hands to the desktop instead of a file manager.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QStringList urls;
 public slots:
  void open(const QUrl& url) { urls << url.toString(); }
};

// The display's render state as its next frame would draw it.
inline viewer::FrameState frameOf(const TWin_Vantor& w) {
  auto* display = qobject_cast<viewer::DisplayWidget*>(w.VexaDisplay);
  return display && display->frameState ? display->frameState() : viewer::FrameState{};
}

// A menu item's caption without its shortcut label.
inline QString captionOf(const QAction* action) { return action->text().section(QLatin1Char('\t'), 0, 0).trimmed(); }

class Fixture {
 public:
  QString root;  // the fixture folder, ending in '/'
  std::unique_ptr<TWin_Vantor> win;
  QStringList boxes, dialogs;
  UrlCatcher desktop;
  // The answer to every message box, and the file every file dialog is answered with
  // (relative to root; empty cancels the dialog).
  QMessageBox::StandardButton answer = QMessageBox::No;
  QString pick;
  // Called with each popup menu that opens; returns whether it dealt with it (else it is closed).
  std::function<bool(QMenu*)> onPopup;

  QString configPath() const { return data_->filePath(QStringLiteral("Config.ini")); }

  void init() {
    data_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_->isValid() && files_->isValid());
    for (const char* name : {"libvtflib.so", "libhllib.so", "vmtdata.cfg"})
      QVERIFY(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + name, data_->filePath(name)));
    platform::SetDataFolderOverride(data_->path());
    root = files_->path() + QLatin1Char('/');
    writeTexture(QStringLiteral("a.vtf"), 1);
    writeTexture(QStringLiteral("b.vtf"), 4);
    writeTexture(QStringLiteral("c.vtf"), 1);
    writeTexture(QStringLiteral("e.vtf"), 1, 6);
    writeFile(root + QStringLiteral("m.vmt"), "\"UnlitGeneric\"\r\n{\r\n\t\"$basetexture\" \"x\"\r\n}\r\n");
    writeFile(root + QStringLiteral("f.vtf"), "not a texture");
    writeFile(root + QStringLiteral("game/materials/brick/wall.vtf"), readFile(root + QStringLiteral("a.vtf")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("d")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("out")));
    resetRecords();
    boxes.clear();
    dialogs.clear();
    desktop.urls.clear();
    answer = QMessageBox::No;
    pick.clear();
    onPopup = nullptr;
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
      boxes << r.caption + QStringLiteral(": ") + r.text;
      return answer;
    });
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    guard_ = std::make_unique<QTimer>();
    guard_->setInterval(20);
    QObject::connect(guard_.get(), &QTimer::timeout, [this] { answerWhatOpened(); });
    guard_->start();
  }

  void cleanup() {
    guard_.reset();
    stop();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
    files_.reset();
    data_.reset();
  }

  // Creates the main window and the side windows as the program does.
  bool start(const QStringList& args = {}) {
    win = std::make_unique<TWin_Vantor>();
    if (!win->FormCreate(args)) return false;
    CreateSideWindows();
    return true;
  }

  void stop() {
    if (!win) return;
    VMTState.Modified = false;
    if (win->isVisible()) win->close();
    DestroySideWindows();
    win.reset();
    VTFLib_Free();
    HLLib_Free();
    resetRecords();
  }

  void show() {
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
  }

  // Gives the keyboard focus as a user does, by moving the mouse over the control.
  void focus(const QString& which) {
    QWidget* target = which == QLatin1String("display") ? static_cast<QWidget*>(win->VexaDisplay)
                      : which == QLatin1String("list")  ? win->VexaFileList->viewport()
                                                        : win->VexaEditor->viewport();
    // Two moves: the pointer may already rest on the first point, and a move to where it
    // stands is no move.
    QTest::mouseMove(target, QPoint(target->width() / 2 - 1, target->height() / 2 - 1));
    QTest::mouseMove(target, QPoint(target->width() / 2, target->height() / 2));
    QWidget* owner = which == QLatin1String("display") ? static_cast<QWidget*>(win->VexaDisplay)
                     : which == QLatin1String("list")  ? static_cast<QWidget*>(win->VexaFileList)
                                                       : static_cast<QWidget*>(win->VexaEditor);
    QTRY_COMPARE(QApplication::focusWidget(), owner);
  }

  // The states rows start from. Each leaves the window shown and the animation stopped unless
  // its name says otherwise.
  void scene(const QString& name) {
    show();
    win->VV_SetDir(root);
    const auto open = [this](const char* file) { win->VV_FileProc(root + QLatin1String(file)); };
    const auto selectThirdLine = [this](const QString& line) {
      QTextCursor c(win->VexaEditor->document()->findBlockByNumber(2));
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      win->VexaEditor->setTextCursor(c);
      QCOMPARE(c.selectedText(), line);
    };
    if (name == QLatin1String("empty")) {
      selectRow(QStringLiteral("*d"));
    } else if (name.startsWith(QLatin1String("texture")) || name == QLatin1String("playing") ||
               name == QLatin1String("zoomed") || name == QLatin1String("3d") || name == QLatin1String("package")) {
      open("b.vtf");
      QVERIFY(VTFState.Loaded);
      win->Timer_Frame->stop();
      win->VTF_NextFrame();
      selectRow(QStringLiteral(">b.vtf"));
      if (name == QLatin1String("zoomed")) win->VTF_Zoom(true);
      if (name == QLatin1String("3d")) {
        VTF_Switch3D();
        View3D.Distance = -2.0f;
        View3D.RotX = 30.0f;
        View3D.RotY = 200.0f;
      }
      if (name == QLatin1String("package")) Package.Opened = true;
      if (name == QLatin1String("texture without alpha")) {
        Options.AlphaChannel = false;
        GL_DisableAlphaBlend();
      }
    } else if (name == QLatin1String("cube 3d")) {
      open("e.vtf");
      QCOMPARE(VTFState.FaceCount, 6);
      VTF_Switch3D();
    } else if (name == QLatin1String("failed")) {
      // The display says why the texture did not open; nothing of the one before it stays.
      open("a.vtf");
      QVERIFY(VTFState.Loaded);
      open("f.vtf");
      QVERIFY(!VTFState.Loaded && !win->VexaDisplay->isHidden());
    } else if (name == QLatin1String("single")) {
      open("a.vtf");
      QVERIFY(VTFState.Loaded);
    } else if (name == QLatin1String("after texture")) {
      // An animated texture was zoomed and then gave way to a material: the display is hidden.
      open("b.vtf");
      win->VTF_Zoom(true);
      open("m.vmt");
      QVERIFY(!win->VexaEditor->isHidden());
      selectRow(QStringLiteral(">b.vtf"));
    } else if (name == QLatin1String("material") || name == QLatin1String("edited") ||
               name == QLatin1String("undone") || name == QLatin1String("commented")) {
      open("m.vmt");
      QVERIFY(!win->VexaEditor->isHidden());
      if (name == QLatin1String("commented")) {
        selectThirdLine(kMaterialLine);
        static_cast<QPlainTextEdit*>(win->VexaEditor)->insertPlainText(QStringLiteral("//") + kMaterialLine);
        selectThirdLine(QStringLiteral("//") + kMaterialLine);
      } else if (name != QLatin1String("material")) {
        QTextCursor c = win->VexaEditor->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("y"));
        win->VexaEditor->setTextCursor(c);
        if (name == QLatin1String("undone")) win->VexaEditor->undo();
      } else {
        selectThirdLine(kMaterialLine);
      }
    } else if (name == QLatin1String("broken")) {
      open("m.vmt");
      win->VexaEditor->setPlainText(QStringLiteral("\"UnlitGeneric\"\n{\n\t\"$basetexture\"\n}"));
    } else {
      QFAIL(qPrintable(QStringLiteral("no scene ") + name));
    }
  }

  // A scene with the focus on a control (none when empty); "playing" starts the animation
  // last, so that no frame passes before the row acts.
  void prepare(const QString& name, const QString& focusOn = QString()) {
    scene(name);
    if (!focusOn.isEmpty()) focus(focusOn);
    if (name == QLatin1String("playing")) win->VTF_PlayFrames();
  }

  void selectRow(const QString& text) {
    for (int i = 0; i < win->VexaFileList->count(); ++i)
      if (win->VexaFileList->item(i)->text() == text) {
        win->VexaFileList->setCurrentRow(i);
        return;
      }
    QFAIL(qPrintable(QStringLiteral("no row ") + text));
  }

  // Everything a row may change, as texts.
  QMap<QString, QString> snapshot() const {
    QMap<QString, QString> s;
    const TWin_Vantor& w = *win;
    s["window"] = flag(w.isVisible());
    s["caption"] = w.windowTitle();
    s["view"] = !w.VexaEditor->isHidden() ? "editor" : !w.VexaDisplay->isHidden() ? "display" : "none";
    s["list"] = flag(!w.VexaFileList->isHidden());
    s["panel"] = flag(Win_ControlPanel && Win_ControlPanel->isVisible());
    s["texture"] = VTFState.Loaded
                       ? QStringLiteral("%1 %2/%3").arg(VTFState.FileName).arg(VTFState.Frame).arg(VTFState.FrameCount)
                       : QStringLiteral("-");
    s["playing"] = flag(w.Timer_Frame->isActive());
    s["zoom"] = QString::number(VTFState.Zoom);
    s["3d"] = QStringLiteral("%1 at %2 turned %3,%4")
                  .arg(flag(View3D.Mode3D))
                  .arg(View3D.Distance, 0, 'f', 1)
                  .arg(View3D.RotX, 0, 'f', 0)
                  .arg(View3D.RotY, 0, 'f', 0);
    s["lighting"] = flag(View3D.Lighting);
    s["ground"] = flag(View3D.Ground);
    s["cubemap"] = flag(View3D.CubeMap);
    QString ticked;
    for (const char* name : {"PMI_102c", "PMI_102d", "PMI_102e", "PMI_102f", "PMI_102g", "PMI_102h"})
      if (w.Item(QString::fromLatin1(name))->isChecked()) ticked += QLatin1Char(' ') + captionOf(w.Item(QString::fromLatin1(name)));
    s["shape"] = QString::number(View3D.Shape) + ticked;
    s["alpha"] = flag(Options.AlphaChannel) + QLatin1Char('/') + flag(frameOf(w).alphaChannel);
    s["autocompletion"] = flag(Options.AutoCompletion);
    s["row"] = w.VexaFileList->currentItem() ? w.VexaFileList->currentItem()->text() : QString();
    s["folder"] = CurrentPath.startsWith(root) ? CurrentPath.mid(root.size()) : CurrentPath;
    const QImage image = QApplication::clipboard()->image();
    s["clipboard"] = !image.isNull() ? QStringLiteral("image %1x%2").arg(image.width()).arg(image.height())
                                     : QStringLiteral("text ") + escaped(QApplication::clipboard()->text());
    const QString text = w.VexaEditor->toPlainText();
    s["editor"] = text == QString::fromLatin1(NewMaterialTemplate).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                      ? QStringLiteral("<new>")
                      : escaped(text);
    s["selection"] = escaped(w.VexaEditor->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    s["modified"] = flag(VMTState.Modified);
    s["m.vmt"] = escaped(QString::fromLatin1(readFile(root + QStringLiteral("m.vmt"))));
    QStringList out;
    for (const QString& file : QDir(root + QStringLiteral("out")).entryList(QDir::Files, QDir::Name))
      out << file + QLatin1Char('=') + sameAs(readFile(root + QStringLiteral("out/") + file));
    s["out"] = out.join(QStringLiteral(", "));
    s["dialogs"] = dialogs.join(QStringLiteral(", "));
    s["boxes"] = boxes.join(QStringLiteral(" | "));
    s["opened"] = desktop.urls.join(QStringLiteral(", ")).replace(QUrl::fromLocalFile(root).toString(), "<root>/");
    return s;
  }

  // Checks that exactly the expected entries changed ("key=value"), all others staying.
  static QString changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after,
                         const QStringList& expected) {
    QMap<QString, QString> want = before;
    for (const QString& e : expected) {
      const qsizetype eq = e.indexOf(QLatin1Char('='));
      if (eq < 0 || !before.contains(e.left(eq))) return QStringLiteral("bad expectation ") + e;
      want[e.left(eq)] = e.mid(eq + 1);
    }
    QStringList wrong;
    for (auto it = want.cbegin(); it != want.cend(); ++it)
      if (after.value(it.key()) != it.value())
        wrong << QStringLiteral("%1: was \"%2\", now \"%3\", want \"%4\"")
                     .arg(it.key(), before.value(it.key()), after.value(it.key()), it.value());
    return wrong.join(QLatin1Char('\n'));
  }

 private:
  std::unique_ptr<QTemporaryDir> data_, files_;
  std::unique_ptr<QTimer> guard_;

  static void resetRecords() {
    ResetProgramRecords();
    CompletionWidth = 340;
    // The render state outlives a window in this process; a fresh program starts without
    // blending, on the workspace colour.
    GL_DisableAlphaBlend();
    GL_SetClearColor(kClAppWorkSpace);
  }

  void writeTexture(const QString& name, uint16_t frames, uint32_t faces = 1) {
    vtftest::VtfSpec spec;
    spec.width = spec.height = kTextureSide;
    spec.frames = frames;
    if (faces == 6) spec.flags = 0x4000;  // an environment map: a cube of six faces
    spec.storedFaces = faces;
    const auto bytes = vtftest::writeVtf(spec).file;
    writeFile(root + name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  }

  // A file written by the program named by the fixture file it equals, else by its first line.
  QString sameAs(const QByteArray& bytes) const {
    for (const char* name : {"a.vtf", "b.vtf", "c.vtf", "e.vtf", "m.vmt"})
      if (readFile(root + QLatin1String(name)) == bytes) return QString::fromLatin1(name);
    return QString::fromLatin1(bytes.left(bytes.indexOf('\r')));
  }

  // Answers the dialog or menu that is up, so that no row can hang the run. The answer runs
  // once this timer slot has returned, so that a dialog the answer opens is answered too.
  void answerWhatOpened() {
    QWidget* open = QApplication::activePopupWidget();
    if (!open) open = QApplication::activeModalWidget();
    if (!open || open->property("mwtestAnswered").toBool()) return;
    open->setProperty("mwtestAnswered", true);
    QMetaObject::invokeMethod(
        open,
        [this, open] {
          respond(open);
          // The same menu or window may open again later.
          open->setProperty("mwtestAnswered", false);
        },
        Qt::QueuedConnection);
  }

  void respond(QWidget* open) {
    if (auto* menu = qobject_cast<QMenu*>(open)) {
      if (!(onPopup && onPopup(menu))) {
        dialogs << QStringLiteral("menu ") + menu->objectName();
        menu->close();
      }
      return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(open)) {
      dialogs << (files->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("save") : QStringLiteral("open"));
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (pick.isEmpty() || !name) {
        files->reject();
        return;
      }
      // As a user would: the folder, nothing selected in it, the name typed.
      const QFileInfo target(root + pick);
      files->setDirectory(target.absolutePath());
      for (QAbstractItemView* view : files->findChildren<QAbstractItemView*>()) view->clearSelection();
      name->setText(target.fileName());
      static_cast<QDialog*>(files)->accept();
      // A dialog that refuses the answer (an open dialog given a file that is not there) is
      // cancelled, so that it cannot ask again and again.
      if (files->isVisible()) {
        dialogs << QStringLiteral("refused");
        files->reject();
      }
      return;
    }
    if (auto* colour = qobject_cast<QColorDialog*>(open)) {
      dialogs << QStringLiteral("color");
      colour->setCurrentColor(QColor(255, 128, 0));
      colour->accept();
      return;
    }
    const QString kind = QString::fromLatin1(open->metaObject()->className());
    if (kind == QLatin1String("TWin_Converter"))
      dialogs << QStringLiteral("batch(playing=%1)").arg(flag(win && win->Timer_Frame->isActive()));
    else if (kind == QLatin1String("TWin_Properties"))
      dialogs << QStringLiteral("properties");
    else
      dialogs << kind;
    if (auto* dialog = qobject_cast<QDialog*>(open))
      dialog->reject();
    else
      open->close();
  }
};

}  // namespace mwtest
