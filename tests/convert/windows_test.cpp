// The batch window and the progress dialog, driven as a user would, over a recording converter.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <filesystem>

#include "convert.h"
#include "convert_windows.h"
#include "skin.h"
#include "test_support.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QStringList paths(const QList<BatchListItem>& rows) {
  QStringList list;
  for (const BatchListItem& row : rows) list.append(row.fullPath);
  return list;
}

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT

 private:
  ScratchFolder tree_;
  ScratchFolder out_;
  std::unique_ptr<TWin_Converter> batch_;
  std::unique_ptr<TWin_ConvertDialog> progress_;
  QStringList converted_;

  // Runs the job modally; the dialog closes itself once the run ends or after `closeAfterMs`.
  void runToEnd(const BatchJob& job) {
    QMetaObject::Connection ended =
        connect(progress_.get(), &TWin_ConvertDialog::finishedRun, progress_.get(),
                [this] { QTimer::singleShot(0, progress_.get(), &QDialog::accept); });
    QTimer::singleShot(10000, progress_.get(), &QDialog::reject);  // a hung run fails the test
    progress_->run(job);
    disconnect(ended);
  }

 private slots:
  void initTestCase() {
    SkinInitialize();
    namespace fs = std::filesystem;
    fs::create_directories(tree_ / "wood/old");
    writeBytes(tree_ / "wood/a.vtf", {1});
    writeBytes(tree_ / "wood/old/b.VTF", {1});
    writeBytes(tree_ / "notes.txt", {1});
    writeBytes(tree_ / "single.vtf", {1});
  }

  void init() {
    batch_ = std::make_unique<TWin_Converter>();
    progress_ = std::make_unique<TWin_ConvertDialog>();
    Win_Converter = batch_.get();
    Win_ConvertDialog = progress_.get();
    converted_.clear();
    progress_->setConverter([this](const QString& file, const QString& outDir, const QString& base, uint8_t,
                                   const ExportTargets& targets, QString& error) {
      if (file.contains("bad")) {
        error = "not a texture";
        return false;
      }
      std::string why;
      if (!targets.prepare((outDir + "/" + base + ".tga").toStdString(), why)) {
        error = QString::fromStdString(why);
        return false;
      }
      converted_.append(file);
      return true;
    });
    batch_->show();
    QVERIFY(QTest::qWaitForWindowExposed(batch_.get()));
  }

  void cleanup() {
    Win_Converter = nullptr;
    Win_ConvertDialog = nullptr;
    progress_.reset();
    batch_.reset();
  }

  void scanKeepsRelativeFoldersAndShowsOnlyPaths() {
    batch_->VC_AddFolder(q(tree_ / "wood"), true);
    QList<BatchListItem> rows = batch_->rows();
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.fullPath < b.fullPath; });
    const QList<BatchListItem> expected = {{"wood", q(tree_ / "wood/a.vtf")}, {"wood/old", q(tree_ / "wood/old/b.VTF")}};
    QCOMPARE(rows, expected);
    QCOMPARE(batch_->windowTitle(), QString("Batch conversion"));
    QVERIFY(batch_->MIB_Add->isEnabled());
    QCOMPARE(batch_->VexaFiles->currentRow(), 1);  // the last row
    batch_->VC_AddFolder(q(tree_ / "wood"), true);
    QCOMPARE(batch_->rows().size(), 4);
  }

  void beginNeedsFilesAndAnExistingFolder() {
    QVERIFY(!batch_->MIB_Begin->isEnabled());
    batch_->VexaSetEdit4->setText(q(out_.path()));
    QVERIFY(!batch_->MIB_Begin->isEnabled());  // no files yet
    batch_->addDropped({q(tree_ / "single.vtf")});
    QVERIFY(batch_->MIB_Begin->isEnabled());
    batch_->VexaSetEdit4->setText(q(out_ / "absent"));
    QVERIFY(!batch_->MIB_Begin->isEnabled());
    batch_->VexaSetEdit4->setText("  " + q(out_.path()) + "/  ");
    QVERIFY(batch_->MIB_Begin->isEnabled());
    QCOMPARE(batch_->outputFolder(), q(out_.path()));
    batch_->VexaSetEdit4->setText(q(tree_ / "notes.txt"));
    QVERIFY(!batch_->MIB_Begin->isEnabled());
  }

  void removingTheLastRowBringsBackThePlaceholder() {
    batch_->addDropped({q(tree_ / "single.vtf")});
    batch_->VexaSetEdit4->setText(q(out_.path()));
    QVERIFY(batch_->MIB_Clear->isEnabled());
    batch_->VexaFiles->setCurrentRow(0);
    QVERIFY(batch_->MIB_Remove->isEnabled());
    QTest::keyClick(batch_->VexaFiles, Qt::Key_Delete);
    QVERIFY(batch_->VexaFiles->showsPlaceholder());
    QCOMPARE(batch_->VexaFiles->count(), 1);
    QVERIFY(batch_->rows().isEmpty());
    QVERIFY(!batch_->MIB_Begin->isEnabled());
    QVERIFY(!batch_->MIB_Remove->isEnabled());
    QVERIFY(!batch_->MIB_Clear->isEnabled());
  }

  // Remove follows the focused row; what it deletes is the selection.
  void removeNeedsAFocusedRowAndDeletesTheSelection() {
    batch_->addDropped({q(tree_ / "single.vtf"), q(tree_ / "wood/a.vtf"), q(tree_ / "single.vtf")});
    batch_->VexaFiles->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    batch_->VexaFiles->clearSelection();
    batch_->VC_ValidateControls();
    QVERIFY(batch_->MIB_Remove->isEnabled());
    QTest::keyClick(batch_->VexaFiles, Qt::Key_Delete);  // nothing selected: nothing deleted
    QCOMPARE(batch_->rows().size(), 3);
    QVERIFY(!batch_->MIB_Remove->isEnabled());
    batch_->VexaFiles->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    QVERIFY(batch_->MIB_Remove->isEnabled());
    batch_->VexaFiles->item(0)->setSelected(true);
    batch_->VexaFiles->item(1)->setSelected(true);
    QTest::mouseClick(batch_->MIB_Remove, Qt::LeftButton);
    QCOMPARE(paths(batch_->rows()), QStringList{q(tree_ / "single.vtf")});
    QVERIFY(!batch_->MIB_Remove->isEnabled());
  }

  void dropsAddTexturesScanFoldersAndIgnoreTheRest() {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(q(tree_ / "notes.txt")), QUrl::fromLocalFile(q(tree_ / "wood")),
                   QUrl::fromLocalFile(q(tree_ / "single.vtf")), QUrl::fromLocalFile(q(tree_ / "absent.vtf"))});
    // Qt delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(batch_->VexaFiles->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(batch_->VexaFiles->viewport(), &drop);
    delete mime;
    const QStringList found = paths(batch_->rows());
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.last(), q(tree_ / "single.vtf"));
    QCOMPARE(batch_->rows().last().relFolder, QString());
  }

  void aDropDuringAScanWaitsForItsEnd() {
    QTimer::singleShot(0, batch_.get(), [this] {
      QVERIFY(batch_->scanning());
      QVERIFY(!batch_->MIB_Add->isEnabled());
      batch_->addDropped({q(tree_ / "single.vtf")});
    });
    batch_->VC_AddFolder(q(tree_ / "wood"), true);
    QCOMPARE(paths(batch_->rows()).size(), 3);
    QCOMPARE(paths(batch_->rows()).last(), q(tree_ / "single.vtf"));
    QVERIFY(!batch_->scanning());
    QVERIFY(batch_->MIB_Add->isEnabled());
  }

  void closingMidScanStopsItAndEmptiesTheList() {
    ScratchFolder many;
    for (int i = 0; i < 50; ++i) writeBytes(many / ("t" + std::to_string(i) + ".vtf"), {1});
    QTimer::singleShot(0, batch_.get(), [this] { batch_->reject(); });
    batch_->VC_AddFolder(q(many.path()), true);
    QVERIFY(StopScan);
    QVERIFY(batch_->VexaFiles->showsPlaceholder());
    QVERIFY(batch_->rows().isEmpty());
  }

  void closingGivesBackAnEmptyListAndTheHint() {
    batch_->addDropped({q(tree_ / "single.vtf")});
    batch_->VexaSetEdit4->setText(q(out_.path()));
    batch_->reject();
    batch_->show();
    QVERIFY(batch_->rows().isEmpty());
    QVERIFY(batch_->VexaSetEdit4->text().isEmpty());
    QCOMPARE(batch_->VexaSetEdit4->placeholderText(), QString("Output folder..."));
  }

  void goodFilesEndWithOk() {
    runToEnd({{{"", "/s/a.vtf"}, {"", "/s/b.vtf"}, {"", "/s/c.vtf"}}, q(out_.path()), OutputTGA});
    QCOMPARE(progress_->VexaCounterLabel->text(), QString("3/3"));
    QCOMPARE(progress_->VexaErrorLabel->text(), QString("Errors: 0"));
    QCOMPARE(progress_->ButtonCaption, QString("Ok"));
    QCOMPARE(progress_->VexaProgressBar->value(), progress_->VexaProgressBar->maximum());
    QCOMPARE(progress_->height(), 137);
    QCOMPARE(progress_->width(), 337);
    QCOMPARE(converted_.size(), 3);
  }

  void aFailedFileOpensTheRedList() {
    runToEnd({{{"", "/s/a.vtf"}, {"", "/s/bad.vtf"}, {"", "/s/c.vtf"}}, q(out_.path()), OutputTGA});
    QCOMPARE(progress_->height(), 281);
    QCOMPARE(progress_->VexaErrorLog->toPlainText(), QString::fromUtf8("/s/bad.vtf — not a texture"));
    QCOMPARE(progress_->VexaErrorLabel->text(), QString("Errors: 1"));
    QCOMPARE(progress_->VexaErrorLog->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(progress_->VexaCounterLabel->text(), QString("3/3"));
  }

  void cancelDuringTheFirstFileStopsBeforeTheSecond() {
    bool ended = false;
    connect(progress_.get(), &TWin_ConvertDialog::finishedRun, this, [&] { ended = true; });
    progress_->setConverter([this](const QString& file, const QString&, const QString&, uint8_t, const ExportTargets&,
                                   QString&) {
      converted_.append(file);
      emit progress_->VexaButton02->clicked();  // the user presses Cancel meanwhile
      return true;
    });
    QTimer::singleShot(10000, progress_.get(), &QDialog::reject);
    progress_->run({{{"", "/s/1.vtf"}, {"", "/s/2.vtf"}, {"", "/s/3.vtf"}}, q(out_.path()), OutputTGA});
    QCOMPARE(converted_, QStringList{"/s/1.vtf"});
    QVERIFY(!ended);
    QCOMPARE(progress_->ButtonCaption, QString("Cancel"));
    QVERIFY(progress_->isHidden());
    QTest::qWait(50);  // no step runs after the close
    QCOMPARE(converted_.size(), 1);
  }

  void anUncreatableOutputFolderListsEveryFile() {
    writeBytes(out_ / "file", {1});
    runToEnd({{{"", "/s/a.vtf"}, {"x", "/s/x/b.vtf"}}, q(out_ / "file"), OutputTGA});
    const QString folder = q(out_ / "file");
    QCOMPARE(progress_->VexaErrorLog->toPlainText(),
             QString::fromUtf8("/s/a.vtf — Can't create the folder %1\n/s/x/b.vtf — Can't create the folder %1/x")
                 .arg(folder));
    QCOMPARE(progress_->VexaErrorLabel->text(), QString("Errors: 2"));
    QCOMPARE(progress_->ButtonCaption, QString("Ok"));
    QVERIFY(converted_.isEmpty());
  }

  void theFormatMenuStartsTheRunOnASnapshot() {
    batch_->VC_AddFolder(q(tree_ / "wood"), true);
    batch_->VexaSetEdit4->setText(q(out_.path()));
    const QList<QAction*> actions = batch_->PM_Begin->actions();
    QCOMPARE(actions.size(), 4);
    const uint8_t expected[] = {OutputBMP, OutputTGA, OutputJPEG, OutputDDS};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(actions[i]->data().toInt(), i + 1);
      converted_.clear();
      connect(progress_.get(), &TWin_ConvertDialog::finishedRun, progress_.get(),
              [this] { QTimer::singleShot(0, progress_.get(), &QDialog::accept); }, Qt::SingleShotConnection);
      actions[i]->trigger();
      QCOMPARE(OutputFormat, expected[i]);
      QCOMPARE(converted_.size(), 2);
    }
  }
};

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
