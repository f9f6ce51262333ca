// Files that do not open, in the real main window: the display keeps nothing of the document
// before, names the file and says why without a box, and the caption names the file. A
// package that does not open from the list gets a box with the reason, once input reaches it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "browser_state.h"
#include "dialogs.h"
#include "file_list.h"
#include "infowin.h"
#include "main_window_test.h"
#include "message_box.h"
#include "options.h"
#include "pkgwriter.h"
#include "program.h"
#include "system.h"
#include "test_files.h"
#include "texlib.h"
#include "vmt_state.h"
#include "vtf_state.h"
#include "vtf_writer.h"

namespace {

QByteArray bytesOf(const std::vector<uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A 256 x 256 texture drawn over the display's centre at 100 %.
std::vector<uint8_t> texture(int32_t format = 0) {
  vtftest::VtfSpec spec;
  spec.width = spec.height = 256;
  spec.format = format;
  return vtftest::writeVtf(spec).file;
}

const QRgb kBackground = qRgb(171, 171, 171);

}  // namespace

class OpenFailureTest : public MainWindowTest {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> files_;
  QStringList boxes_;
  bool boxWhileBusy_ = false;
  QString dir_;

  QString put(const QString& name, const QByteArray& bytes) {
    writeFile(dir_ + name, bytes);
    return dir_ + name;
  }

  void start(const QStringList& args = {}) {
    win_ = std::make_unique<TWin_Vantor>();
    QVERIFY(win_->FormCreate(args));
    win_->resize(900, 600);
    win_->show();
    QVERIFY(QTest::qWaitForWindowExposed(win_.get()));
    win_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
  }

  QRgb aboveCentre() const {
    const QImage frame = win_->VexaDisplay->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    return frame.pixel(frame.width() / 2, frame.height() / 2 - 60);
  }

  void showGood() {
    click(">good.vtf");
    QVERIFY(VTFState.Loaded);
    QVERIFY(aboveCentre() != kBackground);
  }

  // The window tells of `name` and `reason`, over the bare background.
  void expectFailure(const QString& name, const QString& reason) {
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - ") + name);
    QVERIFY(!win_->VexaDisplay->isHidden());
    QVERIFY(win_->VexaEditor->isHidden());
    QVERIFY(!VTFState.Loaded);
    const QString text = win_->VV_FailureText();
    QVERIFY2(text.startsWith(QStringLiteral("Cannot open file \"%1\"\n").arg(name)) && text.contains(reason),
             qPrintable(text));
    QCOMPARE(boxes_, QStringList());
    QCOMPARE(aboveCentre(), kBackground);
  }

 private slots:
  void init() {
    makeDataFolder();
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(files_->isValid());
    boxes_.clear();
    boxWhileBusy_ = false;
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
      boxes_ << r.text;
      boxWhileBusy_ = boxWhileBusy_ || BusyLoading;
      return QMessageBox::Ok;
    });
    Options = TOptions{};
    VTFState = TVTFState{};
    VMTState = TVMTState{};
    Package = TPackageState{};
    CurrentPath.clear();
    dir_ = files_->path() + "/";
    put("good.vtf", bytesOf(texture()));
  }

  void cleanup() {
    if (win_) win_->close();
    DestroySideWindows();
    closeWindow();
    files_.reset();
  }

  void failedFilesAreNamedWithTheirReason_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("fromTheList");
    const std::pair<const char*, const char*> files[] = {
        {"sample_strata_comp_0.vtf", "unsupported VTF version 7.6"},
        {"truncated.vtf", "runs past the end of the file"},
        {"empty.vtf", "The file is empty."},
        {"palette.vtf", "Cannot convert image format 7"},  // loads, but no picture comes out
        {"unreadable.vmt", "Input/output error"},
    };
    for (const auto& [name, reason] : files) {
      QTest::addRow("%s from the command line", name) << name << reason << false;
      QTest::addRow("%s from the list", name) << name << reason << true;
    }
  }
  void failedFilesAreNamedWithTheirReason() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(bool, fromTheList);
    if (name.startsWith(QLatin1String("sample_strata"))) {
      const QString sample = QStringLiteral(MORVANE_FIXTURES_DIR "/vtf/strata/") + name;
      if (!QFileInfo(sample).isFile()) QSKIP("no shared fixtures beside the project");
      QVERIFY(QFile::copy(sample, dir_ + name));
    }
    put("truncated.vtf", bytesOf(texture()).left(300));
    put("empty.vtf", {});
    put("palette.vtf", bytesOf(texture(7)));
    // Its read fails even for root.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), dir_ + "unreadable.vmt"));

    if (fromTheList) {
      start();
      win_->VV_SetDir(dir_);
      showGood();
      click((name.endsWith(QLatin1String(".vmt")) ? "<" : ">") + name);
    } else {
      start({dir_ + name});
    }
    expectFailure(name, reason);
    QCOMPARE(CurrentPath, dir_);

    // The next file that opens takes the failure's place.
    if (!fromTheList) win_->VV_SetDir(dir_);
    showGood();
    QCOMPARE(win_->VV_FailureText(), QString());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - good.vtf"));
  }

  // Items of a pack whose archive has gone, and a file of another kind chosen in File > Open.
  void itemsThatCannotBeReadAndOtherFiles() {
    const auto good = texture();
    auto pack = pkgw::writeVpk({{"materials/good.vtf", good},
                                {"materials/lost.vtf", good, 0, 0},
                                {"materials/lost.vmt", pkgw::bytesOf("\"UnlitGeneric\"\r\n{\r\n}"), 0, 0}});
    pkgw::saveVpk(pack, (dir_ + "pak01").toStdString());
    QVERIFY(QFile::remove(dir_ + "pak01_000.vpk"));
    start();
    win_->VV_SetDir(dir_);
    doubleClick("#pak01_dir.vpk");
    doubleClick("*materials");
    QVERIFY(Package.Opened);
    for (const char* row : {">lost.vtf", "<lost.vmt"}) {
      showGood();
      click(QString::fromLatin1(row));
      expectFailure(QString::fromLatin1(row + 1), QStringLiteral("archive"));
    }

    put("notes.txt", "not a texture");
    showGood();
    onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, dir_ + "notes.txt"); });
    win_->Item(QStringLiteral("PMI_002"))->trigger();
    expectFailure(QStringLiteral("notes.txt"), QStringLiteral("not a texture (.vtf) or material (.vmt) file"));
  }

  // After a failed open nothing is loaded. The control panel counts nothing, and there is nothing
  // to save: neither the texture shown before (its path is still known) nor a file named like the
  // failed item beside it.
  void aFailedOpenLeavesNothingOfTheTextureBefore_data() {
    QTest::addColumn<bool>("packageItem");
    QTest::addRow("file on disk") << false;
    QTest::addRow("package item") << true;
  }
  void aFailedOpenLeavesNothingOfTheTextureBefore() {
    QFETCH(bool, packageItem);
    put("truncated.vtf", bytesOf(texture()).left(300));
    put("lost.vtf", bytesOf(texture()));  // a loose copy beside the package
    auto pack = pkgw::writeVpk({{"materials/lost.vtf", texture(), 0, 0}});
    pkgw::saveVpk(pack, (dir_ + "pak01").toStdString());
    QVERIFY(QFile::remove(dir_ + "pak01_000.vpk"));
    start();
    CreateSideWindows();
    Win_ControlPanel->show();
    win_->VV_SetDir(dir_);
    showGood();
    QCOMPARE(Win_ControlPanel->VexaCaptions[0]->text(), QStringLiteral("1/1"));
    if (packageItem) {
      doubleClick("#pak01_dir.vpk");
      doubleClick("*materials");
      click(">lost.vtf");
      expectFailure(QStringLiteral("lost.vtf"), QStringLiteral("archive"));
    } else {
      click(">truncated.vtf");
      expectFailure(QStringLiteral("truncated.vtf"), QStringLiteral("runs past the end"));
    }
    for (const QLabel* counter : Win_ControlPanel->VexaCaptions) QCOMPARE(counter->text(), QStringLiteral("0/0"));
    win_->PM_FilePopup();
    QVERIFY(!win_->Item(QStringLiteral("PMI_004"))->isEnabled());

    // Ctrl+S over the display; a dialog that shows anyway is answered.
    const QString copy = dir_ + "copy.vtf";
    bool asked = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || asked) return;
      asked = true;
      chooseFile(dialog, copy);
    });
    answer.start(20);
    win_->VexaDisplay->setFocus();
    QTest::keyClick(win_->VexaDisplay, Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(200);
    QVERIFY(!asked);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(boxes_, QStringList());
  }

  // The user asked for the package by a double click: a box says why, once the listing is over
  // and the box can be answered; the folder and the texture shown stay.
  void aPackageThatDoesNotOpenGetsABox() {
    put("broken.vpk", "VPK? not a package at all");
    start();
    win_->VV_SetDir(dir_);
    showGood();
    const BrowserRows rows = ListRows(list());
    doubleClick("#broken.vpk");
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_[0].startsWith(QStringLiteral("Cannot open file \"broken.vpk\"\n")) &&
                 boxes_[0].size() > QStringLiteral("Cannot open file \"broken.vpk\"\n").size(),
             qPrintable(boxes_[0]));
    QVERIFY(!boxWhileBusy_);
    QVERIFY(!Package.Opened);
    QCOMPARE(ListRows(list()), rows);
    QVERIFY(VTFState.Loaded);
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - good.vtf"));
  }

  // Stepping through a folder of bad files with the arrow keys asks nothing.
  void arrowingThroughBadFilesShowsNoBox() {
    const QByteArray cut = bytesOf(texture()).left(300);
    for (int i = 0; i < 100; ++i) put(QStringLiteral("bad%1.vtf").arg(i, 3, 10, QLatin1Char('0')), cut);
    start();
    win_->VV_SetDir(dir_);
    click(">bad000.vtf");
    for (int i = 1; i < 100; ++i) QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(selectedText(), QStringLiteral(">bad099.vtf"));
    expectFailure(QStringLiteral("bad099.vtf"), QStringLiteral("runs past the end"));
  }
};

QTEST_MAIN(OpenFailureTest)
#include "open_failure_test.moc"
