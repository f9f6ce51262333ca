// The browser in the real main window: folders, packages and opening, driven through the
// window system's own mouse and key events. With MORVANE_SHOTS set, screenshots of each step
// are written to that folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "browser_state.h"
#include "dialogs.h"
#include "file_list.h"
#include "main_window_test.h"
#include "message_box.h"
#include "pkgwriter.h"
#include "system.h"
#include "test_files.h"
#include "texlib.h"
#include "vantor.h"
#include "vmt_state.h"
#include "vtf_state.h"

namespace {

pkgw::Bytes fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  return pkgw::Bytes(all.begin(), all.end());
}

QString fixture(const char* rel) { return QStringLiteral(MORVANE_FIXTURES_DIR "/") + rel; }

}  // namespace

class BrowserWindowTest : public MainWindowTest {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> files_;
  QMessageBox::StandardButton answer_ = QMessageBox::No;
  int asked_ = 0;
  QString root_;
  pkgw::Bytes texture_;
  bool realTexture_ = false;  // a sample texture the viewer can show

  void shot(const char* name) {
    const QString folder = qEnvironmentVariable("MORVANE_SHOTS");
    if (folder.isEmpty()) return;
    QTest::qWait(150);
    win_->screen()->grabWindow(0).save(folder + "/" + name + ".png");
  }

 private slots:
  void init() {
    makeDataFolder();
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(files_->isValid());
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest&) {
      ++asked_;
      return answer_;
    });

    // A game folder: textures, a material, a folder, and a pack with a texture two levels down.
    root_ = files_->path() + "/";
    texture_ = fileBytes(fixture("vtf/srctools/test_save_bgr888.vtf"));
    realTexture_ = !texture_.empty();
    if (!realTexture_) texture_ = pkgw::bytesOf("VTF");
    QDir(root_).mkpath("game/maps");
    QDir(root_).mkpath("game/#x");
    QVERIFY(pkgw::saveFile((root_ + "game/brick.vtf").toStdString(), texture_));
    QVERIFY(pkgw::saveFile((root_ + "game/brick.vmt").toStdString(), pkgw::bytesOf("\"LightmappedGeneric\"\r\n{\r\n}")));
    std::vector<pkgw::VpkFile> files = {
        {"materials/readme.txt", pkgw::bytesOf("not a texture")},
        {"materials/skin.vmt", pkgw::bytesOf("\"VertexLitGeneric\"\r\n{\r\n\t\"$basetexture\" \"rock\"\r\n}")},
        {"materials/rock/rock.vtf", texture_},
        {"materials/rock/empty.vtf", {}},
    };
    for (int i = 0; i < 320; ++i) files.push_back({"materials/f" + std::to_string(1000 + i) + "/a.vtf", texture_});
    pkgw::saveVpk(pkgw::writeVpk(files), (root_ + "game/pak01").toStdString());

    Options = TOptions{};
    VTFState = TVTFState{};
    VMTState = TVMTState{};
    Package = TPackageState{};
    CurrentPath.clear();
    BusyLoading = false;
    asked_ = 0;
    answer_ = QMessageBox::No;
    win_ = std::make_unique<TWin_Vantor>();
    QVERIFY(win_->FormCreate({}));
    win_->resize(900, 600);
    win_->show();
    QVERIFY(QTest::qWaitForWindowExposed(win_.get()));
    win_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
  }

  void cleanup() {
    closeWindow();
    files_.reset();
  }

  void foldersListAndClicksOpen() {
    win_->VV_SetDir(root_ + "game");
    QCOMPARE(CurrentPath, root_ + "game/");
    QCOMPARE(ListRows(list()), (BrowserRows{{"*..", -1}, {"*#x", -1}, {"<brick.vmt", -1}, {">brick.vtf", -1},
                                            {"*maps", -1}, {"#pak01_dir.vpk", -1}}));
    QCOMPARE(list()->currentRow(), 0);
    shot("1-folder");

    // A click on a folder opens nothing; one on a texture opens it through the window.
    click("*maps");
    QCOMPARE(CurrentPath, root_ + "game/");
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane 1.2"));
    click(">brick.vtf");
    if (realTexture_) {
      QVERIFY(VTFState.Loaded);
      QCOMPARE(VTFState.FilePath, root_ + "game/");
      QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - brick.vtf"));
      QVERIFY(!win_->VexaDisplay->isHidden());
    }
    shot("2-texture");

    // Arrow keys open as they move; a double click on a file does nothing more.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    QCOMPARE(selectedText(), QStringLiteral("<brick.vmt"));
    QVERIFY(!win_->VexaEditor->isHidden());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - brick.vmt"));
    doubleClick("<brick.vmt");
    QCOMPARE(CurrentPath, root_ + "game/");

    // "#x" is a folder; going up selects it again.
    doubleClick("*#x");
    QCOMPARE(CurrentPath, root_ + "game/#x/");
    QVERIFY(!Package.Opened);
    doubleClick("*..");
    QCOMPARE(CurrentPath, root_ + "game/");
    QCOMPARE(selectedText(), QStringLiteral("*#x"));
    QCOMPARE(BusyLoading, false);
    QVERIFY(list()->hasFocus());

    // Right selects the next texture row and opens it.
    SelectListRow(list(), 0);
    win_->VTF_Close();
    QTest::keyClick(list(), Qt::Key_Right);
    QCOMPARE(selectedText(), QStringLiteral(">brick.vtf"));
    if (realTexture_) QVERIFY(VTFState.Loaded);

    // Enter enters the selected folder.
    SelectListRow(list(), rowOf("*maps"));
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(CurrentPath, root_ + "game/maps/");
  }

  void packagesWalkAndOpen() {
    win_->VV_SetDir(root_ + "game");
    doubleClick("#pak01_dir.vpk");
    QVERIFY(Package.Opened);
    QCOMPARE(ListRows(list()), (BrowserRows{{"*..", -1}, {"*materials", 0}}));
    QCOMPARE(list()->currentRow(), 0);
    doubleClick("*materials");
    QCOMPARE(list()->item(1)->text(), QStringLiteral("*f1000"));
    QCOMPARE(rowOf("<skin.vmt"), 322);
    shot("3-package");

    // The 300th folder row, and back up to it.
    list()->setCurrentRow(300);
    QCOMPARE(selectedText(), QStringLiteral("*f1299"));
    doubleClick("*f1299");
    QCOMPARE(ListRows(list()), (BrowserRows{{"*..", -1}, {">a.vtf", 0}}));
    click(">a.vtf");
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - a.vtf"));
    doubleClick("*..");
    QCOMPARE(list()->currentRow(), 300);

    // A material out of the package after a texture: editor shown, without a file name, named
    // in the caption.
    click("<skin.vmt");
    QVERIFY(!win_->VexaEditor->isHidden());
    QCOMPARE(win_->VexaEditor->toPlainText(), QStringLiteral("\"VertexLitGeneric\"\n{\n\t\"$basetexture\" \"rock\"\n}"));
    QVERIFY(VMTState.FileName.isEmpty());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - skin.vmt"));
    // Save As proposes that name, and a cancelled one leaves the caption on it.
    QString proposed;
    onNextDialog<QFileDialog>([&](QFileDialog* d) {
      proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
      d->reject();
    });
    win_->VV_ClickEvent(4);
    QCOMPARE(proposed, QStringLiteral("skin.vmt"));
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - skin.vmt"));

    // A texture listed after other files opens its own item.
    doubleClick("*rock");
    QCOMPARE(ListRows(list()), (BrowserRows{{"*..", -1}, {">empty.vtf", 0}, {">rock.vtf", 1}}));
    click(">rock.vtf");
    QCOMPARE(FileBuffer.Bytes, platform::ByteBuffer(texture_.begin(), texture_.end()));
    QCOMPARE(VTFState.FileName, QStringLiteral("rock.vtf"));
    QVERIFY(VTFState.FilePath.isEmpty());
    if (realTexture_) {
      QVERIFY(VTFState.Loaded);
      QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - rock.vtf"));
      QVERIFY(!win_->VexaDisplay->isHidden() && win_->VexaEditor->isHidden());
    }
    shot("4-package-texture");

    // An empty item closes both documents and says so.
    click(">empty.vtf");
    QVERIFY(FileBuffer.Bytes.empty());
    QVERIFY(!VTFState.Loaded);
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - empty.vtf"));
    QCOMPARE(win_->VV_FailureText(), QStringLiteral("Cannot open file \"empty.vtf\"\nThe file is empty."));

    // Up twice: the folder row again, then out of the package onto row 0.
    doubleClick("*..");
    QCOMPARE(selectedText(), QStringLiteral("*rock"));
    doubleClick("*..");
    QCOMPARE(selectedText(), QStringLiteral("*materials"));
    doubleClick("*..");
    QVERIFY(!Package.Opened);
    QCOMPARE(Package.PackageId, 0u);
    QCOMPARE(CurrentPath, root_ + "game/");
    QCOMPARE(list()->currentRow(), 0);
    QVERIFY(rowOf("#pak01_dir.vpk") >= 0);
    shot("5-back");
  }

  // Opening a file from disk while a package is shown leaves the package: the browser then
  // works as after a start in the file's folder, here the very folder holding the package.
  void openingByPathLeavesThePackage_data() {
    QTest::addColumn<bool>("dialog");
    QTest::newRow("File > Open") << true;
    QTest::newRow("dropped file") << false;
  }
  void openingByPathLeavesThePackage() {
    QFETCH(bool, dialog);
    QVERIFY(pkgw::saveFile((root_ + "game/stone.vtf").toStdString(), texture_));
    win_->VV_SetDir(root_ + "game");
    doubleClick("#pak01_dir.vpk");
    doubleClick("*materials");
    QVERIFY(Package.Opened);

    const QString brick = root_ + "game/brick.vtf";
    if (dialog) {
      bool answered = false;
      onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, brick); }, &answered);
      win_->Item(QStringLiteral("PMI_002"))->trigger();
      QVERIFY(answered);
    } else {
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(brick)});
      const QPoint at(win_->width() / 2, win_->height() / 2);
      QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(win_.get(), &enter);
      QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(win_.get(), &drop);
    }
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - brick.vtf"));
    QVERIFY(!Package.Opened);
    QCOMPARE(CurrentPath, root_ + "game/");
    QCOMPARE(ListRows(list()), (BrowserRows{{"*..", -1}, {"*#x", -1}, {"<brick.vmt", -1}, {">brick.vtf", -1},
                                            {"*maps", -1}, {"#pak01_dir.vpk", -1}, {">stone.vtf", -1}}));

    click(">stone.vtf");
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - stone.vtf"));
    if (realTexture_) {
      QVERIFY(VTFState.Loaded);
      QCOMPARE(VTFState.FilePath + VTFState.FileName, root_ + "game/stone.vtf");
    }
    doubleClick("*..");
    QCOMPARE(CurrentPath, root_);
    QCOMPARE(selectedText(), QStringLiteral("*game"));
    QVERIFY(!Package.Opened);
  }

  // A first argument that is no file and a stored folder that has gone: the top level.
  void aStaleFolderAtStartGivesTheDriveList() {
    win_.reset();
    writeFile(data_->filePath("Config.ini"), "[PATHS]\r\nCurrent=" + QFile::encodeName(root_) + "gone/\r\n");
    win_ = std::make_unique<TWin_Vantor>();
    QVERIFY(win_->FormCreate({root_ + "nothing.vtf"}));
    QCOMPARE(CurrentPath, QString());
    QVERIFY(list()->count() > 0);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("*/"));
    QCOMPARE(list()->currentRow(), 0);
  }

  void cancellingTheSavePromptKeepsBothDocuments() {
    win_->VV_SetDir(root_ + "game");
    click("<brick.vmt");
    win_->VexaEditor->setPlainText(QStringLiteral("\"changed\""));
    VMTState.Modified = true;
    doubleClick("#pak01_dir.vpk");
    doubleClick("*materials");
    answer_ = QMessageBox::Cancel;
    click("<skin.vmt");
    QCOMPARE(asked_, 1);
    QCOMPARE(win_->VexaEditor->toPlainText(), QStringLiteral("\"changed\""));
    QCOMPARE(VMTState.FileName, root_ + "game/brick.vmt");
    QCOMPARE(selectedText(), QStringLiteral("<skin.vmt"));
  }

  void inputDuringAListingIsLost() {
    QVERIFY(pkgw::saveFile((root_ + "game/maps/a.vtf").toStdString(), texture_));
    QVERIFY(pkgw::saveFile((root_ + "game/maps/b.vtf").toStdString(), texture_));
    win_->VV_SetDir(root_ + "game");
    list()->setFocus();
    // Outside a listing a key moves the selection.
    SelectListRow(list(), 0);
    QCoreApplication::postEvent(list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QCoreApplication::processEvents();
    QCOMPARE(list()->currentRow(), 1);
    // One that arrives while a folder is listed is dropped, not handled afterwards.
    SelectListRow(list(), rowOf("*maps"));
    QCoreApplication::postEvent(list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    win_->VexaFileListDblClick();
    QCOMPARE(CurrentPath, root_ + "game/maps/");
    QCoreApplication::processEvents();
    QCOMPARE(list()->currentRow(), 0);
    QVERIFY(!BusyLoading);
  }

  void realPacksFromTheSamples() {
    if (!QFileInfo(QStringLiteral(MORVANE_FIXTURES_DIR)).isDir()) QSKIP("no fixtures folder beside the project");
    win_->VV_SetDir(fixture("vpk/vpk-plumber/v1/portal2"));
    doubleClick("#pak01_dir.vpk");
    QVERIFY(Package.Opened);
    doubleClick("*materials");
    QVERIFY(list()->count() > 10);
    shot("6-portal2");
    doubleClick("*..");
    QCOMPARE(selectedText(), QStringLiteral("*materials"));
    doubleClick("*..");
    QVERIFY(!Package.Opened);
    QCOMPARE(CurrentPath, fixture("vpk/vpk-plumber/v1/portal2/"));
  }
};

QTEST_MAIN(BrowserWindowTest)
#include "window_test.moc"
