// The main window in a real window: start-up and shutdown with Config.ini, layout, the
// dispatcher, the menu states, the keyboard map, the menu bar, drops and the message hook.
#include <QApplication>
#include <QClipboard>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "browser_state.h"
#include "ini_file.h"
#include "menubar.h"
#include "message_box.h"
#include "pending_windows.h"
#include "program.h"
#include "program_records.h"
#include "system.h"
#include "texlib.h"
#include "vantor.h"
#include "vmt_state.h"
#include "layout.h"
#include "utils.h"
#include "vtf_state.h"

#include "test_files.h"
#include "tiny_disk.h"
#include "unprivileged.h"

// Drives a real TWin_Vantor through the calls that menus, keys, drops and the window system end
// in, then compares the widgets, the program's global records and Config.ini with what is
// expected. Each test gets a data folder of its own from init, builds the window with start, and
// has it torn down by stop, which cleanup calls again at the end. Because the records are global,
// a test sets them after start and relies on stop to put them back. Menus and dialogs hold up the
// call that opens them, so their answers are armed on timers beforehand.
static tiny_disk::PrivateMounts privateMounts;

namespace {

// Closes whatever popup menu or modal window opens next.
void dismissNextPopup(bool* seen = nullptr) {
  // Arm this before the call that opens the menu: that call does not return while the menu is
  // open, and the timer fires inside its event loop. It looks once, after 150 ms, and does nothing
  // if no popup or modal window is up by then. `seen` must outlive the timer.
  QTimer::singleShot(150, [seen] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      if (seen) *seen = true;
      popup->close();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
      if (seen) *seen = true;
      modal->close();
    }
  });
}

// Answers the next file dialog: picks the type (1-based, 0 keeps it) and the file, or cancels.
void answerFileDialog(const QString& file, int filterIndex, bool accept, int attempts = 40) {
  // Arm this before the dialog is opened, as the opening call blocks until the dialog ends. It
  // looks again every 50 ms, so the default of 40 further attempts gives a slow dialog about two
  // seconds to appear.
  QTimer::singleShot(50, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // A modal window of another kind counts as no dialog yet, so it is left alone and the next
    // attempt looks again.
    if (!dialog) {
      if (attempts > 0) answerFileDialog(file, filterIndex, accept, attempts - 1);
      return;
    }
    if (!accept) {
      dialog->reject();
      return;
    }
    // The index counts from 1 as in the program's own dialog calls: 2 picks the entry at position
    // 1. With 0 the type the dialog opened with stays.
    if (filterIndex > 0) dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
    // Typed into the name box, as a user would (selectFile leaves a focused box alone).
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file);
    // QFileDialog's own accept is protected, but QDialog's is public and virtual; through the base
    // class the call still runs QFileDialog's checks on the typed name.
    static_cast<QDialog*>(dialog)->accept();
    // A dialog that refused the answer must not hang the run.
    QTimer::singleShot(2000, dialog, [dialog] {
      // The timer belongs to the dialog and is dropped if the dialog is destroyed first, so this
      // runs just for one that still exists two seconds after its answer.
      qWarning("file dialog refused the answer: %s", qPrintable(dialog->selectedFiles().join(',')));
      dialog->reject();
    });
  });
}

}  // namespace

// Qt Test runs the private slots as tests, in the order they are declared, with init before and
// cleanup after each. Helpers therefore stay in the plain private section; moved below "private
// slots" one without arguments would be run as a test.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Stands in for the program's data folder. It has to outlive the window, whose teardown still
  // writes Config.ini there.
  std::unique_ptr<QTemporaryDir> data_;
  // Empty before start and after stop, so stop can be called twice; several tests stop by
  // themselves and cleanup does so again.
  std::unique_ptr<TWin_Vantor> win_;
  // Each message box the program asked for, oldest first. It is emptied in init and not in stop,
  // so it counts over the whole test, restarts included.
  std::vector<platform::MessageBoxRequest> shown_;
  // Read at the moment a box is asked for, so a test can change the answer between two steps.
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;

  QString configPath() const { return data_->filePath(QStringLiteral("Config.ini")); }

  // Config.ini must be in place before this, since its settings are already applied on return. The
  // window is created but not shown; tests of focus, real mouse input or the closing question call
  // showWindow next. On false the half-built window stays in win_ for stop to remove.
  bool start(const QStringList& args = {}, bool sideWindows = true) {
    win_ = std::make_unique<TWin_Vantor>();
    if (!win_->FormCreate(args)) return false;
    if (sideWindows) CreateSideWindows();
    return true;
  }

  // The order matters. A visible window is closed first, so that it passes through its closing
  // question as it would for a user. A window that was not shown skips that, yet its teardown
  // still saves the settings, which the tests of failing writes rely on. The records are reset
  // last, or defaults would be saved in place of what the test had set.
  void stop() {
    if (win_ && win_->isVisible()) win_->close();
    DestroySideWindows();
    win_.reset();
    VTFLib_Free();
    HLLib_Free();
    ResetProgramRecords();
  }

  // Waits until the window is both on screen and active, because focus and key events do not reach
  // an inactive one. A failed check here leaves just this helper: the test is marked as failed but
  // its body runs on.
  void showWindow() {
    win_->show();
    QVERIFY(QTest::qWaitForWindowExposed(win_.get()));
    win_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
  }

  // Shows the editor with a material that has unsaved changes.
  void modifiedMaterial() {
    // Builds the state by hand without creating the file on disk. Modified is set after the text,
    // so it ends up true whatever filling the editor does to it, and the title is set last, after
    // the view switch.
    win_->VexaEditor->setPlainText(QStringLiteral("\"VertexLitGeneric\"\n{\n}"));
    VMTState.FileName = QStringLiteral("/tmp/a.vmt");
    VMTState.Modified = true;
    win_->InterfaceProc(1);
    win_->setWindowTitle(QStringLiteral("Morvane - a.vmt"));
  }

 private slots:
  void init() {
    // Covers the first test too, and one that wrote to a record without a window to stop.
    ResetProgramRecords();
    data_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_->isValid());
    for (const char* lib : {"libvtflib.so", "libhllib.so"})
      QVERIFY(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + lib, data_->filePath(lib)));
    // From here the program takes this temporary folder as its data folder, with the two copied
    // libraries in it, and reads and writes Config.ini there.
    platform::SetDataFolderOverride(data_->path());
    shown_.clear();
    answer_ = QMessageBox::Ok;
    // The hook answers in place of a box on screen, so a question cannot block the run. It holds a
    // pointer to this object, which is why cleanup removes it.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
      shown_.push_back(r);
      return answer_;
    });
  }

  void cleanup() {
    // Must come first: closing may still ask a question through the hook, and the settings are
    // still written to the overridden folder. With the override gone sooner they would land
    // outside the test's folder, and with the folder gone sooner they could not be written.
    stop();
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
    data_.reset();
  }

  // ---------------------------------------------------------------- start-up and Config.ini

  void startsCentredWithTheDefaults() {
    QVERIFY(start());
    showWindow();
    QCOMPARE(win_->size(), QSize(800, 550));
    QVERIFY(!win_->isMaximized());
    QVERIFY(!win_->VexaFileList->isHidden());
    QCOMPARE(win_->VexaFileList->width(), 250);
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane 1.2"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half of 800 by 550 is 400 by 275, so on a screen of 1920 by 1080 at the origin the window
    // belongs at 560, 265.
    QCOMPARE(win_->pos(), QPoint(screen.x() + screen.width() / 2 - 400, screen.y() + screen.height() / 2 - 275));
    QVERIFY(win_->VexaDisplay->isHidden() && win_->VexaEditor->isHidden());
    QCOMPARE(CurrentPath, ProgramFolder());
    QVERIFY(shown_.empty());
  }

  void writesConfigAtExitAndReadsItBack() {
    // A comment line and a section the program does not know are there to prove that saving
    // changes keys inside the existing file and does not write a new one over it.
    writeFile(configPath(), "; mine\r\n[Extra]\r\nKeep=1\r\n");
    QVERIFY(start());
    showWindow();
    win_->resize(900, 600);
    win_->move(50, 60);
    win_->SetBrowserWidth(300);
    Options.Smooth = true;
    View3D.Shape = 3;
    win_->SetWindowColor(0);
    win_->close();
    // The window is already closed, so this does the teardown and resets the records. What the
    // second start shows can then come from the file alone.
    stop();

    const TIniFile ini(configPath());
    QCOMPARE(ini.ReadInteger("FORM", "Width", 0), 900);
    QCOMPARE(ini.ReadInteger("FORM", "Height", 0), 600);
    QCOMPARE(ini.ReadInteger("FORM", "Left", 0), 50);
    QCOMPARE(ini.ReadInteger("FORM", "Top", 0), 60);
    // The fallback is 9 because the expected value is 0: with 0 as the fallback a missing key
    // would pass as well.
    QCOMPARE(ini.ReadInteger("FORM", "State", 9), 0);
    QCOMPARE(ini.ReadInteger("FILEBROWSER", "Width", 0), 300);
    QCOMPARE(ini.ReadInteger("VIEW", "Smooth", 0), 1);
    QCOMPARE(ini.ReadInteger("3DVIEW", "Object", 0), 3);
    // Black is stored as 0, a real choice that must be told apart from no colour at all, hence a
    // fallback that no stored number equals.
    QCOMPARE(ini.ReadString("FORM", "BackgroundColor", "absent"), QByteArray("0"));
    QCOMPARE(ini.ReadString("Extra", "Keep", ""), QByteArray("1"));
    QVERIFY(readFile(configPath()).startsWith("; mine\r\n"));

    QVERIFY(start());
    showWindow();
    QCOMPARE(win_->size(), QSize(900, 600));
    QCOMPARE(win_->pos(), QPoint(50, 60));
    QCOMPARE(win_->VexaFileList->width(), 300);
    QVERIFY(Options.Smooth);
    QCOMPARE(int(View3D.Shape), 3);
    QCOMPARE(win_->Color, 0);
  }

  void appliesTheBrowserAndViewKeys() {
    // The numbers lie outside their ranges on purpose and must be brought to the nearest limit:
    // browser width 1000 becomes 480, frame rate 5 becomes 20, and a window of 100 by 100 is held
    // to at least 500 by 379. The lines end in a bare newline, unlike the files other tests write,
    // and must be read just the same.
    writeFile(configPath(),
              "[FILEBROWSER]\nVisible=0\nWidth=1000\n[VIEW]\nFrameRate=5\n[PATHS]\nCurrent=/no/such/folder/\n"
              "[FORM]\nWidth=100\nHeight=100\n");
    QVERIFY(start());
    QVERIFY(win_->VexaFileList->isHidden());
    QCOMPARE(win_->VexaFileList->width(), 480);
    QCOMPARE(Options.FrameRate, 20);
    // The setting is the timer's interval in milliseconds, not frames per second, which would give
    // 50 here.
    QCOMPARE(win_->Timer_Frame->interval(), 20);
    // A stored folder that is gone lists the program's folder.
    QCOMPARE(CurrentPath, ProgramFolder());
    QVERIFY(win_->width() >= 500 && win_->height() >= 379);
    // The minimum also has to hold for later resizing, not just for the size read at start-up.
    win_->resize(100, 100);
    QVERIFY(win_->width() >= 500 && win_->height() >= 379);
  }

  void firstArgumentOpensAndListsItsFolder() {
    QTemporaryDir files;
    const QString material = files.filePath(QStringLiteral("sub/stone.vmt"));
    writeFile(material, "\"LightmappedGeneric\"\r\n{\r\n}");
    // The stored folder exists, so the test shows that the argument's folder wins over it and not
    // that a bad entry was skipped.
    writeFile(configPath(), "[PATHS]\r\nCurrent=/tmp/\r\n");
    QVERIFY(start({material}));
    QVERIFY(!win_->VexaEditor->isHidden());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - stone.vmt"));
    QCOMPARE(CurrentPath, files.filePath(QStringLiteral("sub")) + QLatin1Char('/'));
  }

  void controlPanelKeepsItsPlaceAndVisibility() {
    writeFile(configPath(), "[CONTROL]\r\nLeft=30\r\nTop=40\r\nVisible=1\r\n");
    QVERIFY(start());
    QVERIFY(!Win_ControlPanel->isVisible());  // it comes up after the main window
    showWindow();
    // The panel is shown from the event loop after the main window appears, so the check has to
    // keep the loop running while it waits.
    QTRY_VERIFY(Win_ControlPanel->isVisible());
    QCOMPARE(Win_ControlPanel->pos(), QPoint(30, 40));
    Win_ControlPanel->move(70, 80);
    QTRY_COMPARE(Win_ControlPanel->pos(), QPoint(70, 80));
    win_->close();
    stop();
    const TIniFile ini(configPath());
    QCOMPARE(ini.ReadInteger("CONTROL", "Left", 0), 70);
    QCOMPARE(ini.ReadInteger("CONTROL", "Top", 0), 80);
    // The panel was open when the main window closed, and that is the state to be stored, although
    // the panel itself is gone by the time the file is read.
    QCOMPARE(ini.ReadInteger("CONTROL", "Visible", 0), 1);
  }

  void cancelledSaveKeepsTheWindowOpen() {
    QVERIFY(start());
    showWindow();
    modifiedMaterial();
    answer_ = QMessageBox::Cancel;
    // close returns false when the window refuses to close, which is how Cancel shows itself to
    // the caller.
    QVERIFY(!win_->close());
    QVERIFY(win_->isVisible());
    QVERIFY(!win_->VexaEditor->isHidden());
    QVERIFY(VMTState.Modified);
    QCOMPARE(shown_.size(), size_t(1));
    QCOMPARE(shown_[0].text, QStringLiteral("Save changes to \"a.vmt\"?"));
    // cleanup closes the visible window once more; with Cancel still set it would refuse again,
    // while No lets it go without saving.
    answer_ = QMessageBox::No;
  }

  void unwritableConfigReportsAndKeepsTheOldFile() {
    const QByteArray old = "[FORM]\r\nWidth=640\r\n";
    writeFile(configPath(), old);
    QFile(configPath()).setPermissions(QFile::ReadOwner);
    QVERIFY(start());
    {
      // Root may write to a file whatever its mode says, so the read-only bit alone would not make
      // the write fail when the tests run as root. The teardown, which does the writing, has to
      // happen inside this scope.
      const UnprivilegedScope user({data_->path().toStdString()});
      QVERIFY2(user.ok(), user.error().c_str());
      stop();
    }
    QCOMPARE(readFile(configPath()), old);
    QVERIFY(!shown_.empty());
    QVERIFY(shown_.back().text.startsWith(QStringLiteral("Unable to write to ")));
  }

  void aFullDiskAtExitReportsAndKeepsTheOldConfig() {
    TinyDisk disk;
    QVERIFY2(disk.ok(), disk.error().c_str());
    const QString config = QString::fromStdString(disk.file("Config.ini"));
    QByteArray old = "[FORM]\r\nWidth=640\r\n[PATHS]\r\nCurrent=/\r\n";
    // Written while there is still room, so there is an old file to lose once the disk is full.
    writeFile(config, old);
    QVERIFY(start());
    // The settings go to the full disk from here on.
    platform::SetDataFolderOverride(QString::fromStdString(disk.path()));
    // The disk is filled after the start and just before the teardown, so the write at exit is the
    // one that runs out of space.
    QVERIFY(disk.fill());
    stop();
    QCOMPARE(readFile(config), old);
    QVERIFY(!shown_.empty());
    QCOMPARE(shown_.back().text, QStringLiteral("Unable to write to %1").arg(config));
    // Listing hidden entries too shows that the failed save left no partial or temporary file
    // beside the old one.
    QCOMPARE(QDir(QString::fromStdString(disk.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({".filler", "Config.ini"}));
  }

  void unreadableConfigIsNeitherAppliedNorWritten() {
    // A folder under the settings file's name exists but cannot be read as a file, whoever runs
    // the tests. The window must then keep its defaults and, since nothing was loaded, leave the
    // entry untouched at exit.
    QVERIFY(QDir(data_->path()).mkdir(QStringLiteral("Config.ini")));
    QVERIFY(start());
    QCOMPARE(win_->size(), QSize(800, 550));
    QVERIFY(!win_->ConfigLoaded());
    stop();
    QVERIFY(QFileInfo(configPath()).isDir());
  }

  void placesOffScreenWindowsOnTheScreenAndRestoresMaximised() {
    // The size is usable and kept, while the position is off every edge and replaced by the
    // centre: 600 by 400 is shifted by 300 and 200, which on a 1920 by 1080 screen gives 660, 340.
    writeFile(configPath(), "[FORM]\r\nLeft=-9000\r\nTop=-9000\r\nWidth=600\r\nHeight=400\r\n");
    QVERIFY(start());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(win_->pos(), QPoint(screen.x() + screen.width() / 2 - 300, screen.y() + screen.height() / 2 - 200));
    stop();
    writeFile(configPath(), "[FORM]\r\nState=1\r\nWidth=600\r\nHeight=400\r\n");
    QVERIFY(start());
    QVERIFY(win_->windowState().testFlag(Qt::WindowMaximized));
    // With State=1 the stored 600 by 400 is not used: leaving the maximised state returns to the
    // default size.
    QCOMPARE(win_->normalGeometry().size(), QSize(800, 550));
  }

  void exitClosesThroughTheClosingQuestion() {
    QVERIFY(start());
    showWindow();
    // The numbers given to VV_ClickEvent are the tags of the menu commands; 8 leaves the program.
    win_->VV_ClickEvent(8);
    QVERIFY(!win_->isVisible());
  }

  // A close request while the browser lists is kept, not lost as input: the window closes, with
  // its closing question, once the listing is over.
  void closeDuringAListingClosesAfterIt() {
    QVERIFY(start());
    showWindow();
    modifiedMaterial();
    answer_ = QMessageBox::No;
    // Set by hand to stand for a listing under way, so the test decides when it is over.
    BusyLoading = true;
    win_->close();
    // Lets the event loop run, so a close that was wrongly let through would have time to hide the
    // window or ask its question.
    QTest::qWait(50);
    QVERIFY(win_->isVisible());
    QVERIFY(shown_.empty());  // no question while input is dropped
    BusyLoading = false;
    // The kept request is carried out from the event loop once the flag is clear. The count that
    // follows proves that the question came once, not once per attempt.
    QTRY_VERIFY(!win_->isVisible());
    QCOMPARE(shown_.size(), size_t(1));
  }

  // ---------------------------------------------------------------- file dialogs

  void fileDialogsKeepTheirContract() {
    QVERIFY(start());
    showWindow();
    QTemporaryDir folder;
    // Pairs of caption and pattern separated by bars. Three pairs make the valid type indexes 1 to
    // 3.
    const QString filter = QStringLiteral(
        "Valve Texture Format (*.vtf)|*.vtf|Windows Bitmap (*.bmp)|*.bmp|Truevision Targa (*.tga)|*.tga");
    QString name = QStringLiteral("keep");
    int index = 3;
    answerFileDialog(QString(), 0, false);
    // Name and index are passed in and out by reference, and a cancelled dialog must hand both
    // back unchanged.
    QVERIFY(!ExecuteSaveDialog(name, filter, index));
    QCOMPARE(name, QStringLiteral("keep"));
    QCOMPARE(index, 3);
    answerFileDialog(QString(), 0, false);
    QVERIFY(!ExecuteOpenDialog(name, filter, 1));
    QCOMPARE(name, QStringLiteral("keep"));

    name = QStringLiteral("brick");
    index = 1;
    // The name has no extension and the second type is picked, so the dialog must return index 2
    // and add that type's extension, giving brick.bmp.
    answerFileDialog(folder.filePath(QStringLiteral("brick")), 2, true);
    QVERIFY(ExecuteSaveDialog(name, filter, index));
    QCOMPARE(index, 2);
    QCOMPARE(name, folder.filePath(QStringLiteral("brick.bmp")));

    // The capital extension checks that files are recognised whatever the case, while the title
    // keeps the name as it is spelled on disk.
    const QString material = folder.filePath(QStringLiteral("Wall.VMT"));
    writeFile(material, "\"UnlitGeneric\"");
    answerFileDialog(QString(), 0, false);
    win_->VV_ClickEvent(2);
    QVERIFY(win_->VexaEditor->isHidden());
    answerFileDialog(material, 0, true);
    win_->VV_ClickEvent(2);
    QVERIFY(!win_->VexaEditor->isHidden());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - Wall.VMT"));
  }

  // Open, Save As, Insert path and the HTML export open in the shown document's folder, else
  // in the browser's, never in the process's working folder.
  void fileDialogsStartInTheDocumentsFolder() {
    QVERIFY(start());
    showWindow();
    QTemporaryDir texture, material, browser;
    const QString home = QDir::homePath();
    // Each row sets the three places a start folder can come from, and `expected` is the one that
    // must win. An empty document folder stands for a file out of a package and falls back to the
    // browser's folder; with that empty too, as in the drive list, the home folder is left.
    const struct {
      const char* what;
      int mode;  // 0 nothing shown, 1 editor, 2 display
      QString textureFolder, materialFile, browserFolder, expected;
      std::vector<int> tags;
    } rows[] = {
        {"texture from disk", 2, texture.path() + '/', {}, browser.path() + '/', texture.path(), {2, 4}},
        {"texture from a package", 2, {}, {}, browser.path() + '/', browser.path(), {2, 4}},
        {"material from disk", 1, {}, material.filePath("wall.vmt"), browser.path() + '/', material.path(), {2, 4, 18, 19}},
        {"material from a package", 1, {}, {}, browser.path() + '/', browser.path(), {4, 18}},
        {"nothing shown", 0, {}, {}, browser.path() + '/', browser.path(), {2}},
        {"the drive list", 0, {}, {}, {}, home, {2}},
    };
    for (const auto& r : rows) {
      win_->InterfaceProc(uint8_t(r.mode));
      VTFState.Loaded = r.mode == 2;
      // The texture record holds the folder here and the name apart, while the material record
      // below holds the full path in one string.
      VTFState.FilePath = r.textureFolder;
      VTFState.FileName = QStringLiteral("t.vtf");
      VMTState.FileName = r.materialFile;
      CurrentPath = r.browserFolder;
      for (int tag : r.tags) {
        QString opened;
        // Declared after `opened` so that it is destroyed first and cannot write to a string that
        // is gone.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
          if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
          }
        });
        poll.start(20);
        win_->VV_ClickEvent(tag);
        // Both sides are absolute paths without a trailing slash. If no dialog came up `opened` is
        // still empty, which matches no row and fails with the row and tag named.
        QVERIFY2(opened == QDir(r.expected).absolutePath(),
                 qPrintable(QStringLiteral("%1, tag %2: %3").arg(r.what).arg(tag).arg(opened)));
      }
    }
  }

  // ---------------------------------------------------------------- layout

  void layoutKeepsTheViewsTogether() {
    QVERIFY(start());
    showWindow();
    win_->InterfaceProc(4);
    // The same mode a second time must change nothing; a layout that moved things relative to
    // where they stood would shift twice.
    win_->InterfaceProc(4);
    QCOMPARE(win_->VexaFileList->x(), 0);
    QCOMPARE(win_->VexaFileListSpill->x(), win_->VexaFileList->width());
    // The splitter is 12 pixels wide, so with the default browser of 250 the display begins at
    // 262.
    QCOMPARE(win_->VexaDisplay->x(), win_->VexaFileList->width() + 12);
    QCOMPARE(win_->VexaDisplay->y(), 29);
    // Mode 3 hides the browser and 4 brings it back, so the views are checked in both layouts. The
    // width differs at each step (710, 720, 730, 700, 740), which makes each resize a real one.
    for (int mode : {1, 2, 3, 0, 4}) {
      win_->InterfaceProc(uint8_t(mode));
      win_->resize(700 + mode * 10, 500);
      // Editor and display share one rectangle even while hidden, so switching between them needs
      // no new layout.
      QCOMPARE(win_->VexaEditor->geometry(), win_->VexaDisplay->geometry());
      // QRect's right edge is the last pixel inside it, hence the width less one.
      QCOMPARE(win_->VexaDisplay->geometry().right(), win_->width() - 1);
    }
    QVERIFY(!(!win_->VexaDisplay->isHidden() && !win_->VexaEditor->isHidden()));
    win_->InterfaceProc(3);
    QCOMPARE(win_->VexaDisplay->x(), 0);
    QCOMPARE(win_->VexaEditor->x(), 0);
    QCOMPARE(win_->VexaDisplay->width(), win_->width());
    win_->InterfaceProc(4);
    // The browser's width is held between 150 and 480: 100 is raised to the one and 600 cut to the
    // other.
    win_->SetBrowserWidth(100);
    QCOMPARE(win_->VexaFileList->width(), 150);
    win_->SetBrowserWidth(600);
    QCOMPARE(win_->VexaFileList->width(), 480);
    win_->resize(1000, 600);
    QCOMPARE(win_->MIB_About->x(), 1000 - 60);
  }

  void splitterDragResizesTheBrowserLive() {
    QVERIFY(start());
    showWindow();
    auto* bar = win_->VexaFileListSpill;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(6, 100));
    // Pressed in the middle of the bar and moved by 60: the browser goes from 250 to 310 and the
    // display from 262 to 322. Both are read before the release, as the drag has to take effect
    // while it is still going on.
    QTest::mouseMove(bar, QPoint(6 + 60, 100));
    QTRY_COMPARE(win_->VexaFileList->width(), 310);
    QCOMPARE(win_->VexaDisplay->x(), 322);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(6 + 60, 100));
  }

  void repaintTimerFollowsTheDisplayBeforeTheFirstShow() {
    QVERIFY(start());
    win_->InterfaceProc(2);
    // A child of a window not yet shown counts as not visible, so the timer has to follow whether
    // the display is switched on and not whether it can be seen.
    QVERIFY(win_->Timer_Repaint->isActive());
    QCOMPARE(win_->Timer_Repaint->interval(), 100);
    win_->InterfaceProc(1);
    QVERIFY(!win_->Timer_Repaint->isActive());
    win_->InterfaceProc(0);
    QVERIFY(!win_->Timer_Repaint->isActive());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane 1.2"));
  }

  // ---------------------------------------------------------------- dispatcher

  void unusedTagsDoNothing() {
    QVERIFY(start());
    win_->InterfaceProc(2);
    const QString title = win_->windowTitle();
    const TOptions options = Options;
    // Tags with no command behind them, among them values beyond both ends of the range. None may
    // change the title, the view or a setting.
    for (int tag : {0, 31, 32, 33, 34, 35, 36, 37, 52, 99, -1}) {
      win_->VV_ClickEvent(tag);
      QCOMPARE(win_->windowTitle(), title);
      QVERIFY(!win_->VexaDisplay->isHidden());
      QCOMPARE(Options.AlphaChannel, options.AlphaChannel);
      QCOMPARE(int(View3D.Shape), 1);
      QVERIFY(!View3D.Mode3D);
    }
  }

  void shapesFormOneRadioGroup() {
    QVERIFY(start());
    // Tags 42 to 47 stand for shapes 1 to 6, which is why 41 is taken off, and for the menu items
    // ending in c to h.
    for (int tag = 42; tag <= 47; ++tag) {
      win_->VV_ClickEvent(tag);
      QCOMPARE(int(View3D.Shape), tag - 41);
      int checked = 0;
      for (char c = 'c'; c <= 'h'; ++c) checked += win_->Item(QStringLiteral("PMI_102") + QChar(c))->isChecked();
      QCOMPARE(checked, 1);
    }
  }

  void togglesAndModes() {
    QVERIFY(start());
    // Each row pairs a command with the record field it flips. Two clicks are made per row so that
    // the field ends as it began and the rows do not affect each other.
    struct Toggle {
      int tag;
      bool* flag;
    } toggles[] = {{27, &Options.AlphaChannel}, {40, &View3D.Ground}, {41, &View3D.Lighting},
                   {50, &Options.AutoCompletion}, {51, &View3D.CubeMap}};
    for (const auto& t : toggles) {
      const bool before = *t.flag;
      win_->VV_ClickEvent(t.tag);
      QCOMPARE(*t.flag, !before);
      win_->VV_ClickEvent(t.tag);
      QCOMPARE(*t.flag, before);
    }
    win_->VV_ClickEvent(23);
    QVERIFY(View3D.Mode3D);
    // Unlike the toggles above, 22 and 23 each choose a mode, so a second click on the same one
    // must leave it on.
    win_->VV_ClickEvent(23);
    QVERIFY(View3D.Mode3D);
    win_->VV_ClickEvent(22);
    QVERIFY(!View3D.Mode3D);
    win_->VV_ClickEvent(20);
    QVERIFY(win_->VexaFileList->isHidden());
    win_->VV_ClickEvent(20);
    QVERIFY(!win_->VexaFileList->isHidden());
    win_->VV_ClickEvent(21);
    QVERIFY(Win_ControlPanel->isVisible());
    win_->VV_ClickEvent(21);
    QVERIFY(!Win_ControlPanel->isVisible());
  }

  void resetViewIn3DLeavesTheZoom() {
    QVERIFY(start());
    View3D.Mode3D = true;
    View3D.Distance = -2.0f;
    View3D.RotX = 30.0f;
    View3D.RotY = 200.0f;
    // An odd zoom, to show that in 3D the command resets the camera alone; for a flat texture the
    // same command restores the zoom to 100.
    VTFState.Zoom = 250;
    win_->VV_ClickEvent(26);
    QCOMPARE(View3D.Distance, -6.0f);
    QCOMPARE(View3D.RotX, 0.0f);
    QCOMPARE(View3D.RotY, 0.0f);
    QCOMPARE(VTFState.Zoom, 250);
  }

  void batchConversionPausesTheAnimation() {
    QVERIFY(start());
    showWindow();
    // Run with the animation on and then off: the conversion must resume it just when it was
    // running before, not start one that stood still.
    for (bool running : {true, false}) {
      if (running) win_->Timer_Frame->start();
      bool duringStopped = false;
      // Fires while the converter is open and the click below is still waiting for it. The timer's
      // state is read before the rejection, which lets the click return.
      QTimer::singleShot(100, [&] {
        duringStopped = !win_->Timer_Frame->isActive();
        Win_Converter->reject();
      });
      win_->VV_ClickEvent(7);
      QVERIFY(duringStopped);
      QCOMPARE(win_->Timer_Frame->isActive(), running);
      win_->Timer_Frame->stop();
    }
  }

  void cancelAtTheSavePromptChangesNothing() {
    QVERIFY(start());
    // New and Close both throw away the text, so both must ask first. The state is built afresh
    // for each, so a failure in one does not blur the other.
    for (int tag : {1, 5}) {
      modifiedMaterial();
      answer_ = QMessageBox::Cancel;
      win_->VV_ClickEvent(tag);
      QCOMPARE(win_->VexaEditor->toPlainText(), QStringLiteral("\"VertexLitGeneric\"\n{\n}"));
      QVERIFY(!win_->VexaEditor->isHidden());
      QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - a.vmt"));
      QVERIFY(VMTState.Modified);
    }
    answer_ = QMessageBox::No;
    win_->VV_ClickEvent(1);
    // The template has Windows line ends, while the editor gives its text back with bare newlines.
    QCOMPARE(win_->VexaEditor->toPlainText(), QString::fromLatin1(NewMaterialTemplate).replace("\r\n", "\n"));
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - Untitled"));
    QVERIFY(!VMTState.Modified);
    // The new material is unmodified, so this closes it with no question to answer.
    win_->VV_ClickEvent(5);
    QVERIFY(win_->VexaEditor->isHidden());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane 1.2"));
  }

  void copyGoesToTheShownView() {
    QVERIFY(start());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    win_->VexaEditor->setPlainText(QStringLiteral("selected text"));
    win_->VexaEditor->selectAll();
    // The editor holds a selection but is not shown, and a hidden view must not reach the
    // clipboard. The same command copies it once the editor is in front.
    win_->VV_ClickEvent(12);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    win_->InterfaceProc(1);
    win_->VV_ClickEvent(12);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("selected text"));
  }

  // ---------------------------------------------------------------- popup states

  void viewMenuStates() {
    QVERIFY(start());
    win_->InterfaceProc(2);
    struct Case {
      int zoom;
      bool zoomIn, zoomOut;
    } zooms[] = {{10, true, false}, {100, true, true}, {10000, false, true}};
    for (const auto& c : zooms) {
      VTFState.Zoom = c.zoom;
      win_->PM_ViewPopup();
      QCOMPARE(win_->Item("PMI_03")->isEnabled(), c.zoomIn);
      QCOMPARE(win_->Item("PMI_04")->isEnabled(), c.zoomOut);
    }
    VTFState.FrameCount = 1;
    win_->PM_ViewPopup();
    QVERIFY(!win_->Item("PMI_08")->isEnabled());

    // Four frames are numbered 0 to 3, so 0 has no previous frame and 3 no next. While the
    // animation plays neither step is offered, even at frame 1 where both would exist.
    struct Frames {
      int frame;
      bool playing, next, prev;
      const char* caption;
    } frames[] = {{0, false, true, false, "Play"}, {3, false, false, true, "Play"},
                  {1, false, true, true, "Play"},  {1, true, false, false, "Stop"}};
    VTFState.FrameCount = 4;
    for (const auto& f : frames) {
      VTFState.Frame = f.frame;
      if (f.playing) win_->Timer_Frame->start();
      win_->PM_ViewPopup();
      QVERIFY(win_->Item("PMI_08")->isEnabled());
      QCOMPARE(win_->Item("PMI_08b")->isEnabled(), f.next);
      QCOMPARE(win_->Item("PMI_08c")->isEnabled(), f.prev);
      // The item's text is the caption, a tab and the shortcut; including the tab makes sure the
      // caption is the whole word.
      QVERIFY(win_->PMI_08a->text().startsWith(QString::fromLatin1(f.caption) + '\t'));
      win_->Timer_Frame->stop();
    }

    // A texture with a single face cannot be shown as a cube map, so the item is disabled, but its
    // check mark still reports the stored setting.
    View3D.CubeMap = true;
    VTFState.FaceCount = 1;
    win_->PM_ViewPopup();
    QVERIFY(!win_->Item("PMI_102y")->isEnabled());
    QVERIFY(win_->Item("PMI_102y")->isChecked());
    QVERIFY(!win_->Item("PMI_102")->isEnabled());
    QVERIFY(win_->Item("PMI_100")->isChecked() && !win_->Item("PMI_101")->isChecked());
    // A number that belongs to no shape must leave all six items unchecked and not keep the mark
    // of an earlier one.
    View3D.Shape = 9;
    win_->PM_ViewPopup();
    for (char c = 'c'; c <= 'h'; ++c) QVERIFY(!win_->Item(QStringLiteral("PMI_102") + QChar(c))->isChecked());

    win_->InterfaceProc(1);
    // At 100 both zoom commands were enabled for the display, so here it is the shown editor that
    // disables them.
    VTFState.Zoom = 100;
    win_->PM_ViewPopup();
    QVERIFY(!win_->Item("PMI_03")->isEnabled());
    QVERIFY(!win_->Item("PMI_05")->isEnabled());
  }

  void fileAndViewerMenuStates() {
    QVERIFY(start());
    win_->InterfaceProc(1);
    VMTState.Modified = false;
    win_->PM_FilePopup();
    QVERIFY(!win_->Item("PMI_003")->isEnabled());
    QVERIFY(win_->Item("PMI_004")->isEnabled());
    QVERIFY(!win_->Item("PMI_007")->isEnabled());
    VMTState.Modified = true;
    win_->PM_FilePopup();
    QVERIFY(win_->Item("PMI_003")->isEnabled());
    win_->InterfaceProc(2);
    VTFState.Loaded = true;
    win_->PM_FilePopup();
    // The material is still marked as modified, yet Save follows the view that is shown, and a
    // texture has nothing to save.
    QVERIFY(!win_->Item("PMI_003")->isEnabled());
    QVERIFY(win_->Item("PMI_007")->isEnabled());
    win_->InterfaceProc(0);
    win_->PM_FilePopup();
    QVERIFY(!win_->Item("PMI_004")->isEnabled() && !win_->Item("PMI_005")->isEnabled());

    Package.Opened = true;
    win_->PM_VewerPopup();
    QVERIFY(!win_->Item("PMI_0007")->isEnabled());
    Package.Opened = false;
    win_->PM_VewerPopup();
    QVERIFY(win_->Item("PMI_0007")->isEnabled());
  }

  void editMenuFromTheBarAndFromTheEditor() {
    QVERIFY(start());
    // Items of the first list appear when the menu is opened from the bar and are left out of the
    // editor's context menu; those of the second appear in both.
    const QStringList editingOnly = {"PMI_19", "PMI_11", "PMI_18", "PMI_16", "PMI_13", "PMI_14", "PMI_20", "PMI_12", "PMI_15"};
    const QStringList always = {"PMI_1", "PMI_2", "PMI_4", "PMI_5", "PMI_6", "PMI_7", "PMI_9", "PMI_17", "PMI_10"};
    win_->InterfaceProc(1);
    win_->VexaEditor->setPlainText(QStringLiteral("abc"));
    // The second true proves that items hidden for the context menu come back.
    for (bool fromBar : {true, false, true}) {
      win_->EditMenuFromBar = fromBar;
      win_->PM_EditorPopup();
      for (const QString& name : editingOnly) QCOMPARE(win_->Item(name)->isVisible(), fromBar);
      for (const QString& name : always) QVERIFY(win_->Item(name)->isVisible());
    }
    // No selection is left after this, so commands that need one are off while the rest stay
    // usable.
    win_->VexaEditor->moveCursor(QTextCursor::End);
    win_->PM_EditorPopup();
    QVERIFY(!win_->Item("PMI_4")->isEnabled());
    QVERIFY(win_->Item("PMI_9")->isEnabled());
    QVERIFY(win_->Item("PMI_17")->isEnabled());
    win_->VexaEditor->selectAll();
    win_->PM_EditorPopup();
    for (const char* name : {"PMI_4", "PMI_5", "PMI_7", "PMI_11", "PMI_18"}) QVERIFY(win_->Item(name)->isEnabled());

    // With the editor hidden Copy follows the texture and the visibility stays.
    win_->InterfaceProc(2);
    win_->EditMenuFromBar = false;
    VTFState.Loaded = true;
    win_->PM_EditorPopup();
    QVERIFY(win_->Item("PMI_5")->isEnabled());
    QVERIFY(!win_->Item("PMI_6")->isEnabled());
    QVERIFY(!win_->Item("PMI_17")->isEnabled());
    // The last popup with the editor in front came from the bar, so this item was visible; the
    // context-menu setting above must not hide it now that the editor is out of view.
    QVERIFY(win_->Item("PMI_16")->isVisible());
  }

  // ---------------------------------------------------------------- keys

  void arrowsStepThroughTextureRows() {
    QTemporaryDir folder;
    // Two textures with a text file between them and a folder beside them show that the arrows
    // step over rows that are not textures.
    for (const char* name : {"a.vtf", "b.txt", "c.vtf"}) writeFile(folder.filePath(name), "x");
    QDir(folder.path()).mkdir("d");
    QVERIFY(start());
    showWindow();
    win_->VV_SetDir(folder.path());
    auto* list = win_->VexaFileList;
    // Looks rows up by the text shown, so the test does not depend on the order of the list. File
    // rows carry a leading ">". The result is -1 when there is no such row.
    const auto rowOf = [list](const QString& text) {
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
      return -1;
    };
    list->setCurrentRow(-1);
    // A true result means the window has used the key up and the focused widget will not get it.
    // With no row selected, Right goes to the first texture.
    QVERIFY(win_->FormKeyDown(Qt::Key_Right, {}));
    QCOMPARE(list->currentRow(), rowOf(">a.vtf"));
    QCOMPARE(CurrentPath, folder.path() + '/');
    // Already at the first texture: the key is still used up, but the selection does not wrap
    // round to the last.
    QVERIFY(win_->FormKeyDown(Qt::Key_Left, {}));
    QCOMPARE(list->currentRow(), rowOf(">a.vtf"));
    QVERIFY(win_->FormKeyDown(Qt::Key_Right, {}));
    QCOMPARE(list->currentRow(), rowOf(">c.vtf"));
    // While a picture is being dragged the arrows are swallowed without a step, so the texture
    // cannot change under the mouse.
    VTFState.Dragging = true;
    QVERIFY(win_->FormKeyDown(Qt::Key_Left, {}));
    QCOMPARE(list->currentRow(), rowOf(">c.vtf"));
    VTFState.Dragging = false;

    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    // With the list focused plain Up and Down belong to it and must be passed on; with Ctrl the
    // window takes them.
    QVERIFY(!win_->FormKeyDown(Qt::Key_Up, {}));
    QVERIFY(!win_->FormKeyDown(Qt::Key_Down, {}));
    QVERIFY(win_->FormKeyDown(Qt::Key_Up, Qt::ControlModifier));
    QVERIFY(!win_->FormKeyDown(Qt::Key_F5, {}));
  }

  void keysOfTheDisplay() {
    QVERIFY(start());
    win_->InterfaceProc(2);
    VTFState.Loaded = true;
    VTFState.FrameCount = 1;
    QVERIFY(win_->FormKeyDown(Qt::Key_Space, {}));
    // One frame gives nothing to animate. The key is taken all the same.
    QVERIFY(!win_->Timer_Frame->isActive());
    VTFState.FrameCount = 3;
    QVERIFY(win_->FormKeyDown(Qt::Key_Space, {}));
    QVERIFY(win_->Timer_Frame->isActive());
    QVERIFY(win_->FormKeyDown(Qt::Key_Space, {}));
    QVERIFY(!win_->Timer_Frame->isActive());

    const bool lighting = View3D.Lighting;
    QVERIFY(win_->FormKeyDown(Qt::Key_L, {}));
    QCOMPARE(View3D.Lighting, lighting);
    QVERIFY(win_->FormKeyDown(Qt::Key_L, Qt::ControlModifier));
    QCOMPARE(View3D.Lighting, !lighting);
    View3D.Mode3D = true;
    View3D.Distance = -1.0f;
    QVERIFY(win_->FormKeyDown(Qt::Key_R, Qt::ControlModifier));
    QCOMPARE(View3D.Distance, -6.0f);

    win_->InterfaceProc(1);
    QVERIFY(win_->FormKeyDown(Qt::Key_L, Qt::ControlModifier));
    // Same keys as before, but with the editor shown they must not reach the display's settings:
    // the value is still the one the earlier press left.
    QCOMPARE(View3D.Lighting, !lighting);
    // Ctrl+S in the list while the editor is shown is not the list's to take.
    QVERIFY(!win_->FormKeyDown(Qt::Key_S, Qt::ControlModifier));
    QVERIFY(win_->FormKeyDown(Qt::Key_Return, {}));
  }

  void editorKeys() {
    QVERIFY(start());
    showWindow();
    win_->InterfaceProc(1);
    auto* editor = win_->VexaEditor;
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("one"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("two"));
    const QString typed = editor->toPlainText();
    QCOMPARE(typed, QStringLiteral("one\ntwo"));
    // Ctrl+Y with nothing to redo deletes no line.
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), typed);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    const QString undone = editor->toPlainText();
    // How much a single undo takes back is the editor's affair, so the test asks just that
    // something changed and compares the later steps with this result.
    QVERIFY(undone != typed);
    // This combination must not redo: the text stays as undone, and Ctrl+Y below is what brings it
    // back.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->toPlainText(), undone);
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), typed);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), typed);
    QVERIFY(win_->VexaEditorKeyDown(Qt::Key_F9, {}));
    // The handler wants the bare key. With Ctrl held, or for an ordinary letter, it returns false
    // and the editor handles the press.
    QVERIFY(!win_->VexaEditorKeyDown(Qt::Key_F9, Qt::ControlModifier));
    QVERIFY(!win_->VexaEditorKeyDown(Qt::Key_A, {}));
  }

  // ---------------------------------------------------------------- menu bar

  void menuBarButtonLooks() {
    QVERIFY(start());
    showWindow();
    win_->InterfaceProc(2);
    TMenuBarButton* view = win_->MIB_View;
    QCOMPARE(view->Text(), QStringLiteral("View"));
    // Look is 1 at rest, 2 with the mouse over the button and 3 while pressed; Tag is 1 from a
    // left press until its release.
    QCOMPARE(view->Look(), 1);
    bool opened = false;
    connect(win_->PM_View, &QMenu::aboutToShow, this, [&opened] { opened = true; });
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(view->Look(), 3);
    QCOMPARE(view->Tag, 1);
    // Leaving the button with the mouse held keeps it pressed, and letting go outside cancels the
    // click, so no menu opens.
    QTest::mouseMove(view, QPoint(200, 10));
    QCOMPARE(view->Look(), 3);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(200, 10));
    QVERIFY(!opened);
    QCOMPARE(view->Look(), 1);
    QCOMPARE(view->Tag, 0);

    QTest::mousePress(view, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(view->Look(), 1);
    QCOMPARE(view->Tag, 0);
    QVERIFY(!opened);

    const QImage normal = win_->MIB_File->picture();
    QVERIFY(!normal.isNull());
    QTest::mouseMove(win_->MIB_File, QPoint(10, 10));
    QTRY_COMPARE(win_->MIB_File->Look(), 2);
    QVERIFY(win_->MIB_File->picture() != normal);
    QVERIFY(MenuButtonHot);
    QTest::mouseMove(win_->VexaDisplay, QPoint(100, 100));
    QTRY_COMPARE(win_->MIB_File->Look(), 1);
    QVERIFY(!MenuButtonHot);

    bool seen = false;
    // Has to be armed before the click, which does not return until the menu it opens is closed.
    dismissNextPopup(&seen);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(opened);
    QVERIFY(seen);
    QCOMPARE(view->Look(), 1);
  }

  // F10 and Alt with a caption's first letter open the bar's menus and windows from wherever the
  // focus is, the menu's first item selected; Left and Right go on to the neighbouring menu.
  void menuBarKeys() {
    QVERIFY(start());
    showWindow();
    QWidget* display = win_->VexaDisplay;
    QWidget* list = win_->VexaFileList;
    QWidget* editor = win_->VexaEditor;
    VTFState.Loaded = true;  // Copy and Animation enabled
    VTFState.FrameCount = 3;
    // Each row gives the widget with the focus, the key pressed there, the keys typed into the
    // menus that follow, and what must open in which order. An empty expectation means that
    // nothing may open.
    const struct {
      QWidget* focus;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      std::vector<Qt::Key> inMenus;  // keys typed into each menu as it opens
      QStringList expected;          // "menu:selected item" or a window's name
    } rows[] = {
        {display, Qt::Key_F10, {}, {}, {"PM_File:PMI_001"}},
        {editor, Qt::Key_F10, {}, {}, {"PM_File:PMI_001"}},
        {list, Qt::Key_E, Qt::AltModifier, {}, {"PM_Editor:PMI_5"}},
        {editor, Qt::Key_V, Qt::AltModifier, {}, {"PM_View:PMI_01"}},
        {display, Qt::Key_F, Qt::AltModifier, {}, {"PM_File:PMI_001"}},
        {list, Qt::Key_C, Qt::AltModifier, {}, {"Win_Configurations"}},
        {editor, Qt::Key_A, Qt::AltModifier, {}, {"Window_About"}},
        {display, Qt::Key_F10, {}, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right},
         {"PM_File:PMI_001", "PM_Editor:PMI_5", "PM_View:PMI_01", "PM_File:PMI_001"}},
        {list, Qt::Key_F10, {}, {Qt::Key_Left}, {"PM_File:PMI_001", "PM_View:PMI_01"}},
        // Right on a submenu's item opens the submenu, not the next bar menu.
        {display, Qt::Key_V, Qt::AltModifier, {Qt::Key_Up, Qt::Key_Right}, {"PM_View:PMI_08"}},
        {display, Qt::Key_F10, Qt::ControlModifier, {}, {}},
        {editor, Qt::Key_X, Qt::AltModifier, {}, {}},
    };
    for (const auto& r : rows) {
      win_->InterfaceProc(r.focus == editor ? 1 : 2);
      win_->VexaEditor->setReadOnly(true);  // nothing typed lands in the text
      win_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(win_.get()));
      r.focus->setFocus();
      QTRY_VERIFY(r.focus->hasFocus());
      QStringList seen;
      size_t typed = 0;
      QPointer<QMenu> current;  // the bar menu of the last entry
      // Written as the menu's name, a colon and the selected item, with nothing after the colon
      // when no item is selected.
      const auto entry = [](QMenu* menu) {
        return menu->objectName() + ':' + (menu->activeAction() ? menu->activeAction()->objectName() : QString());
      };
      QTimer poll;
      // Runs every 30 ms, also while a menu or window is open. It notes a new bar menu once, types
      // one of the row's keys per turn and closes the menu when they are used up. Without that the
      // row could not end.
      connect(&poll, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        auto* menu = qobject_cast<QMenu*>(popup);
        if (menu && menu->parentWidget() == win_.get()) {
          if (menu != current) seen << entry(menu);
          current = menu;
          if (typed < r.inMenus.size()) {
            QTest::keyClick(menu, r.inMenus[typed++]);
            // If the same menu is still open, the key moved its selection, so its entry is
            // replaced. If it closed, the key led elsewhere, and forgetting it lets the next one
            // be noted as new, even PM_File coming round again at the end of the row with three
            // Right keys.
            if (menu->isVisible()) seen.last() = entry(menu);
            else current = nullptr;
          } else {
            menu->close();
            current = nullptr;
          }
        } else if (popup) {
          // `current` is kept here, so the bar menu under the submenu is not noted a second time
          // when it comes back to the front.
          popup->close();  // a submenu
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
          seen << modal->objectName();
          modal->close();
        }
      });
      poll.start(30);
      QTest::keyClick(r.focus, r.key, r.modifiers);
      // Rows that expect nothing would pass at once, so this gives a menu that should not open the
      // time to do so.
      QTest::qWait(300);
      QTRY_VERIFY2(seen == r.expected, qPrintable(seen.join(' ')));
      QVERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
    }
    win_->VexaEditor->setReadOnly(false);

    // While Alt is held the key letters are underlined, and only then.
    const QImage plain = win_->MIB_View->picture();
    QTest::keyPress(display, Qt::Key_Alt, Qt::AltModifier);
    const QImage marked = win_->MIB_View->picture();
    QVERIFY(marked != plain);
    // The upper half must not change: the underline is the one difference, and it lies in the
    // lower half.
    QCOMPARE(marked.copy(0, 0, marked.width(), marked.height() / 2), plain.copy(0, 0, plain.width(), plain.height() / 2));
    QTest::keyRelease(display, Qt::Key_Alt);
    QCOMPARE(win_->MIB_View->picture(), plain);
  }

  void pressOnTheOpenMenusButtonOnlyClosesIt() {
    QVERIFY(start());
    showWindow();
    TMenuBarButton* file = win_->MIB_File;
    int shows = 0;
    connect(win_->PM_File, &QMenu::aboutToShow, this, [&shows] { ++shows; });
    // Hands the event straight to the button, the way a press arrives after the menu it closed has
    // gone. A release carries no held buttons, as the mouse has none down by then.
    const auto send = [file](QEvent::Type type) {
      QMouseEvent event(type, QPointF(10, 10), file->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(file, &event);
    };
    // Fires while the menu opened by the click below is up. It refers to local variables, and the
    // 400 ms wait after the click keeps them alive until the last nested timer, 120 ms later, has
    // run.
    QTimer::singleShot(200, [&] {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup) return;
      // A press on the button closes the open menu, and the window system hands the same
      // press to the button once the menu is gone; the release follows.
      popup->close();
      QTimer::singleShot(0, [&] {
        send(QEvent::MouseButtonPress);
        QTimer::singleShot(120, [&] { send(QEvent::MouseButtonRelease); });
      });
    });
    // Whatever opens again is closed, so a fault cannot hang the run.
    QTimer::singleShot(1500, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(400);
    // Still one: the press that closed the menu must not open it again on its release.
    QCOMPARE(shows, 1);
    QCOMPARE(file->Tag, 0);
    QVERIFY(file->Look() != 3);
    // A later press opens it as usual.
    dismissNextPopup();
    QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(shows, 2);
  }

  // ---------------------------------------------------------------- drops and the hook

  void dropsOpenFilesAndListFolders() {
    QTemporaryDir folder;
    writeFile(folder.filePath("a.vmt"), "\"UnlitGeneric\"\r\n{\r\n}");
    writeFile(folder.filePath("B.VTF"), "not a texture");
    writeFile(folder.filePath("notes.txt"), "x");
    QVERIFY(start());
    showWindow();
    const QString listed = CurrentPath;

    // A file of a type the program does not open is ignored as a whole: neither its folder nor an
    // empty view may appear.
    win_->WMDropFiles(folder.filePath("notes.txt"));
    QCOMPARE(CurrentPath, listed);
    QVERIFY(win_->VexaEditor->isHidden() && win_->VexaDisplay->isHidden());

    // One that does not load is named, with the reason, on the empty display.
    win_->WMDropFiles(folder.filePath("B.VTF"));
    QCOMPARE(CurrentPath, folder.path() + '/');
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - B.VTF"));
    QVERIFY(!win_->VexaDisplay->isHidden() && !VTFState.Loaded);
    QVERIFY(win_->VV_FailureText().startsWith(QStringLiteral("Cannot open file \"B.VTF\"\n")));

    win_->WMDropFiles(folder.filePath("a.vmt"));
    QVERIFY(!win_->VexaEditor->isHidden());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - a.vmt"));

    // Unsaved edits and Cancel: nothing changes, the browser neither.
    VMTState.Modified = true;
    // The browser is moved away first; otherwise the file's folder would already be listed and a
    // wrong change could not be seen.
    win_->VV_SetDir(ProgramFolder());
    answer_ = QMessageBox::Cancel;
    win_->WMDropFiles(folder.filePath("a.vmt"));
    QCOMPARE(CurrentPath, ProgramFolder());
    QVERIFY(VMTState.Modified);
    answer_ = QMessageBox::Ok;

    QTemporaryDir other;
    writeFile(other.filePath("x.vtf"), "x");
    // Set by hand to stand for an open package, which a dropped folder must leave before it is
    // listed.
    Package.Opened = true;
    const QString text = win_->VexaEditor->toPlainText();
    win_->WMDropFiles(other.path());
    QVERIFY(!Package.Opened);
    QVERIFY(!BusyLoading);
    QCOMPARE(CurrentPath, other.path() + '/');
    QCOMPARE(win_->VexaFileList->currentRow(), 0);
    QTRY_VERIFY(win_->VexaFileList->hasFocus());
    // Dropping a folder just changes the browser, so the edited text stays and no question is due.
    QCOMPARE(win_->VexaEditor->toPlainText(), text);
  }

  void longPathsAndSpecialFiles() {
    QTemporaryDir folder;
    // Each turn adds 26 characters until the path has at least 300, so it ends between 300 and 325
    // while each folder name stays short enough for the file system.
    QString deep = folder.path();
    while (deep.size() < 300) deep += QStringLiteral("/a_rather_long_folder_name");
    writeFile(deep + "/m.vmt", "\"x\"");
    QVERIFY(start());
    win_->VV_FileProc(deep + "/m.vmt");
    QCOMPARE(CurrentPath, deep + '/');
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - m.vmt"));

    const QString fifo = folder.filePath("pipe.vmt");
    // Opening a pipe for reading waits until someone writes to it, and nobody does here: a program
    // that opened it by its extension alone would hang. Both ways in must turn it down and leave
    // the browser where it was.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    win_->VV_FileProc(fifo);
    win_->WMDropFiles(fifo);
    QCOMPARE(CurrentPath, deep + '/');
  }

  void wheelOverTheDisplayZoomsByWholeSteps() {
    QVERIFY(start());
    showWindow();
    win_->InterfaceProc(2);
    win_->VexaDisplay->setFocus();
    QTRY_VERIFY(win_->VexaDisplay->hasFocus());
    // Builds one wheel event at the middle of the target. A delta of 120 is one notch of an
    // ordinary wheel; finer devices send smaller parts of it.
    const auto wheel = [](QWidget* target, int delta) {
      const QPointF at(target->width() / 2.0, target->height() / 2.0);
      QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &event);
    };
    View3D.Mode3D = true;
    View3D.Distance = -6.0f;
    wheel(win_->VexaDisplay, 120);
    const float oneStep = View3D.Distance;
    QVERIFY(oneStep != -6.0f);
    View3D.Distance = -6.0f;
    // Parts are added up: 40 and 40 make 80 and move nothing, and the third reaches 120 and must
    // give exactly the one step measured above.
    wheel(win_->VexaDisplay, 40);
    wheel(win_->VexaDisplay, 40);
    QCOMPARE(View3D.Distance, -6.0f);
    wheel(win_->VexaDisplay, 40);
    QCOMPARE(View3D.Distance, oneStep);
    wheel(win_->VexaDisplay, 0);
    QCOMPARE(View3D.Distance, oneStep);
    // A notch back undoes a notch forward and leaves no remainder behind.
    wheel(win_->VexaDisplay, -120);
    QCOMPARE(View3D.Distance, -6.0f);

    // Over the list the wheel is the list's own.
    win_->VexaFileList->setFocus();
    QTRY_VERIFY(win_->VexaFileList->hasFocus());
    // A list receives the wheel on its viewport, the inner widget that scrolls.
    wheel(win_->VexaFileList->viewport(), 120);
    QCOMPARE(View3D.Distance, -6.0f);
  }

  // A wheel meant for an open menu, from the bar or the display's own, never zooms the view.
  void wheelOverAnOpenMenuLeavesTheView() {
    QVERIFY(start());
    showWindow();
    win_->InterfaceProc(2);
    win_->VexaDisplay->setFocus();
    QTRY_VERIFY(win_->VexaDisplay->hasFocus());
    View3D.Mode3D = true;
    // A wheel as the window system brings it: to the top-level window under the pointer.
    const auto wheel = [](QWindow* window, QPoint global) {
      const QPointF at = window->mapFromGlobal(global);
      QWheelEvent event(at, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, true);
      QApplication::sendEvent(window, &event);
    };
    const QPoint overDisplay = win_->VexaDisplay->mapToGlobal(win_->VexaDisplay->rect().center());
    View3D.Distance = -6.0f;
    // Proves first that such a wheel does zoom when no menu is open; without it the checks below
    // could pass because the event reached nothing.
    wheel(win_->windowHandle(), overDisplay);
    QVERIFY(View3D.Distance != -6.0f);  // no menu: the wheel zooms

    for (QMenu* menu : {win_->PM_File, win_->PM_View, win_->PM_Vewer}) {
      // popup returns at once, unlike a menu that is executed, so the wheel can be sent from here
      // while the menu is open.
      menu->popup(win_->VexaDisplay->mapToGlobal(QPoint(20, 20)));
      QTRY_VERIFY(menu->isVisible());
      View3D.Distance = -6.0f;
      wheel(menu->windowHandle(), menu->mapToGlobal(menu->rect().center()));
      // Also to the main window under the menu, as the pointer may be over the display while the
      // menu is open.
      wheel(win_->windowHandle(), overDisplay);
      QCOMPARE(View3D.Distance, -6.0f);
      menu->close();
      QTRY_VERIFY(!menu->isVisible());
    }
  }

  void opensARealTextureAndRoutesItsCommands() {
    const QString texture = QStringLiteral(MORVANE_FIXTURES_DIR "/vtf/pillow/vtf_rgb888.vtf");
    // The samples lie outside the test folder and may be absent, in which case the test is skipped
    // and not failed.
    if (!QFileInfo(texture).isFile()) QSKIP("sample textures absent (../shared/fixtures)");
    QVERIFY(start());
    showWindow();
    win_->VV_FileProc(texture);
    QVERIFY(VTFState.Loaded);
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - vtf_rgb888.vtf"));
    QVERIFY(!win_->VexaDisplay->isHidden());
    QVERIFY(win_->Timer_Repaint->isActive());
    QCOMPARE(CurrentPath, QFileInfo(texture).absolutePath() + '/');
    QCOMPARE(VTFState.Zoom, 100);

    // Up and Down zoom while the list is not focused; Reset view brings 100 back.
    win_->VexaDisplay->setFocus();
    QTRY_VERIFY(win_->VexaDisplay->hasFocus());
    QVERIFY(win_->FormKeyDown(Qt::Key_Up, {}));
    QVERIFY(VTFState.Zoom > 100);
    win_->VV_ClickEvent(26);
    QCOMPARE(VTFState.Zoom, 100);
    win_->VV_ClickEvent(25);
    QVERIFY(VTFState.Zoom < 100);

    // Emptied first, so an image found afterwards can come from this copy alone.
    QApplication::clipboard()->clear();
    win_->VV_ClickEvent(12);
    QTRY_VERIFY(!QApplication::clipboard()->image().isNull());

    win_->VV_ClickEvent(5);
    QVERIFY(!VTFState.Loaded);
    QVERIFY(win_->VexaDisplay->isHidden());
    QVERIFY(!win_->Timer_Repaint->isActive());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane 1.2"));
  }

  void busyListingDropsInputButNotPaints() {
    QVERIFY(start());
    // The events are made by hand and given straight to the filter, so its answer is seen without
    // a widget reacting: true means dropped, false means passed on.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
    QPaintEvent paint(QRect(0, 0, 1, 1));
    QEvent timer(QEvent::Timer);
    QEvent update(QEvent::UpdateRequest);
    BusyLoading = true;
    QVERIFY(win_->AppEventsMessage(win_->VexaFileList, &key));
    QVERIFY(win_->AppEventsMessage(win_->VexaFileList, &press));
    // Paints, timers and update requests must pass even while a listing runs, or the window would
    // stop redrawing.
    QVERIFY(!win_->AppEventsMessage(win_->VexaFileList, &paint));
    QVERIFY(!win_->AppEventsMessage(win_->VexaFileList, &timer));
    QVERIFY(!win_->AppEventsMessage(win_.get(), &update));
    BusyLoading = false;
    // The very key dropped above passes once the flag is clear, so it was the flag and not the key
    // that decided.
    QVERIFY(!win_->AppEventsMessage(win_->VexaFileList, &key));
  }
};

// Makes the application object and runs the slots. The moc file is included below because a class
// with Q_OBJECT in a source file needs its generated code in the same file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
