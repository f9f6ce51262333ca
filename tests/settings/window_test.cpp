// The settings window over the real main window: what each show loads, the slider, the editor
// page's rows, Default, Ok (options, controls, VMT_Editor.ini) and the association switches.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "associations.h"
#include "browser_state.h"
#include "ini_file.h"
#include "message_box.h"
#include "pending_windows.h"
#include "program.h"
#include "skin.h"
#include "system.h"
#include "texlib.h"
#include "vantor.h"
#include "vmt.h"
#include "vtf_state.h"

using platform::MemoryRegistryStore;
using platform::RegistryRoot;

namespace {

// Drives the settings window over a main window built afresh for each test, with the outside world
// replaced by fakes kept in the fixture. The setup points the program at a temporary data folder
// and routes message boxes, registry access, program starts and the colour and font dialogs to the
// fixture's members before it creates the windows. Tests queue answers, act through handlers or
// real key and mouse events, and then compare the program's globals, the main window, the written
// settings and the recorded calls. The teardown removes the windows before it drops the hooks and
// the folder.
const QString kFE = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts");

// One recorded request to start a program. Nothing is launched: the hook stores the request and
// returns true, so the window believes the start worked.
struct Started {
  QString program;
  QStringList args;
  QString folder;
};

}  // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. Methods outside that section are helpers and are not run by themselves.
class SettingsWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> data_;
  std::unique_ptr<TWin_Vantor> win_;
  // Shared, because each view the factory hands out holds it too. A test can fill it before the
  // window reads it.
  std::shared_ptr<MemoryRegistryStore> store_;
  std::vector<platform::MessageBoxRequest> shown_;
  std::vector<Started> started_;
  // Used up from the front, one for each colour dialog. An empty queue answers as a cancelled
  // dialog, so a test queues exactly as many colours as it wants accepted.
  std::vector<QColor> colorAnswers_;
  int colorAsked_ = 0;
  // Not used up, unlike the colours: each font dialog gets the same answer until it is changed,
  // and no value means cancelled.
  std::optional<QFont> fontAnswer_;
  std::function<QFont(const QFont& offered)> fontPick_;  // answers in place of fontAnswer_ when set
  int fontAsked_ = 0;

  // Reads the global on each call and keeps no copy, since the window is created and destroyed
  // around every test.
  TWin_Configurations* w() const { return Win_Configurations; }
  TVexaEditor* mainEditor() const { return static_cast<TVexaEditor*>(win_->VexaEditor); }

  // Shows the window the way exec() does, without its loop.
  void showSettings() {
    w()->show();
    QVERIFY(QTest::qWaitForWindowExposed(w()));
  }
  // Page 0 is the one a show opens on, 1 is the editor page and 2 the associations.
  void selectPage(int index) { w()->VexaPC1->setCurrentIndex(index); }
  // Changes the row and then calls the click handler itself. For row 11 that handler opens the
  // font dialog before it returns, so the font answer has to be set before this call.
  void selectRow(int row) {
    w()->VexaList01->setCurrentRow(row);
    w()->VexaList01Click();
  }
  void clickOk() { w()->VexaButton02Click(); }
  // The x of the caret's left edge, and where it stands for.
  int caretX() const { return w()->VexaCaret->x(); }
  // Index 0 is the 20 ms label; the tests below also find 100 at 2, 150 at 3 and 300 at 5.
  int labelX(int i) const { return w()->VexaCaptions[i]->x(); }

 private slots:
  // The options and states are globals that outlive a test, so they are put back to their defaults
  // before anything reads them.
  void init() {
    Options = TOptions{};
    VTFState = TVTFState{};
    Package = TPackageState{};
    CurrentPath.clear();
    data_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_->isValid());
    for (const char* lib : {"libvtflib.so", "libhllib.so"})
      QVERIFY(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + lib, data_->filePath(lib)));
    // Set before the windows exist, so that the libraries are found here and VMT_Editor.ini is
    // written here and not in the real data folder.
    platform::SetDataFolderOverride(data_->path());
    shown_.clear();
    // Answers at once, so no box blocks a test, and keeps the request so that a test can count the
    // boxes.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
      shown_.push_back(r);
      return QMessageBox::Ok;
    });
    store_ = std::make_shared<MemoryRegistryStore>();
    SetRegistryStoreFactory([this] {
      // Each use gets a view of the one store the test looks at.
      struct View final : platform::RegistryStore {
        std::shared_ptr<MemoryRegistryStore> s;
        void writeString(RegistryRoot r, const QString& k, const QString& n, const QString& d) override {
          s->writeString(r, k, n, d);
        }
        std::optional<QString> readString(RegistryRoot r, const QString& k, const QString& n) override {
          return s->readString(r, k, n);
        }
        void ensureKey(RegistryRoot r, const QString& k) override { s->ensureKey(r, k); }
        bool deleteTree(RegistryRoot r, const QString& k) override { return s->deleteTree(r, k); }
      };
      // The caller takes ownership of what the factory returns, so store_ itself cannot be handed
      // out. The view dies with its user while the data stays in store_ for the next one.
      auto view = std::make_unique<View>();
      view->s = store_;
      return std::unique_ptr<platform::RegistryStore>(std::move(view));
    });
    started_.clear();
    SetStartProgram([this](const QString& program, const QStringList& args, const QString& folder) {
      started_.push_back({program, args, folder});
      return true;
    });
    colorAnswers_.clear();
    colorAsked_ = 0;
    fontAnswer_.reset();
    fontPick_ = nullptr;
    fontAsked_ = 0;
    SetConfigurationDialogs(
        [this](const QColor&, QWidget*) -> std::optional<QColor> {
          ++colorAsked_;
          if (colorAnswers_.empty()) return std::nullopt;
          const QColor c = colorAnswers_.front();
          colorAnswers_.erase(colorAnswers_.begin());
          return c;
        },
        [this](const QFont& offered, QWidget*) -> std::optional<QFont> {
          ++fontAsked_;
          if (fontPick_) return fontPick_(offered);
          return fontAnswer_;
        });

    // Created last, when everything the windows might call on is already replaced.
    win_ = std::make_unique<TWin_Vantor>();
    QVERIFY(win_->FormCreate({}));
    CreateSideWindows();
    win_->show();
    QVERIFY(QTest::qWaitForWindowExposed(win_.get()));
  }

  // A failed check returns from its test at once and can leave the settings window open, so it is
  // hidden here before the main window closes.
  void cleanup() {
    if (w()) w()->hide();
    if (win_) win_->close();
    DestroySideWindows();
    win_.reset();
    // Unloaded once the windows are gone and before the folder holding the library files is
    // deleted.
    VTFLib_Free();
    HLLib_Free();
    // Empty functions drop the lambdas above, which capture this fixture.
    SetStartProgram({});
    SetConfigurationDialogs({}, {});
    SetRegistryStoreFactory({});
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
    data_.reset();
  }

  // ---------------------------------------------------------------- show

  void eachShowLoadsTheProgramsState() {
    // The two options get opposite values, so boxes wired to the wrong option would show up in the
    // checks.
    Options.FilterVMT = false;
    Options.Smooth = true;
    win_->SetWindowColor(RGBColor(10, 20, 30));
    VMTHighlighter->CommentAttri->Foreground = clRed;
    showSettings();
    QCOMPARE(w()->windowTitle(), QStringLiteral("Configurations"));
    QCOMPARE(w()->size(), QSize(496, 380));
    QCOMPARE(w()->VexaPC1->currentIndex(), 0);
    QVERIFY(w()->VexaCheckBox001->isChecked());
    QVERIFY(!w()->VexaCheckBox003->isChecked());
    QVERIFY(w()->VexaCheckBox002->isChecked());
    QCOMPARE(w()->VexaColorBox001->Brush, RGBColor(10, 20, 30));
    // The preview has its own highlighter, which takes over the program's colours at each show.
    QCOMPARE(PreviewHighlighter->CommentAttri->Foreground, clRed);
    QCOMPARE(w()->VexaColorBox->Brush, clRed);  // row 0 is Comment
    // -1 stands for a state not read yet; the associations are read only when their page is
    // opened.
    QCOMPARE(VtfAssociationState, -1);
    // Edits of a cancelled show do not survive the next one.
    w()->VexaCheckBox002->setChecked(false);
    w()->VexaButton01Click();
    QVERIFY(Options.Smooth);
    showSettings();
    QVERIFY(w()->VexaCheckBox002->isChecked());
  }

  // ---------------------------------------------------------------- keyboard

  // Tab reaches Default, Ok and Cancel in their order on screen; Enter means Ok, or the focused
  // button, Space presses the focused button, and Esc means Cancel.
  void keysReachTheButtons() {
    // Shown, active (the last hide's focus change may come late) and on "Smoothing".
    const auto open = [this] {
      showSettings();
      // Activation is up to the window system and may come late, so it is asked for up to 50
      // times, 20 ms apart, or about one second.
      for (int i = 0; i < 50 && QApplication::activeWindow() != w(); ++i) {
        w()->activateWindow();
        QTest::qWait(20);
      }
      w()->VexaCheckBox002->setFocus();
      return QTest::qWaitFor([this] { return w()->VexaCheckBox002->hasFocus(); });
    };
    const auto focused = [] { return QApplication::focusWidget(); };

    QVERIFY(open());
    QStringList chain;
    // Other controls in the tab order are passed over by name. The bound of 30 ends the loop when
    // a button cannot be reached, and the comparison below then fails.
    for (int i = 0; i < 30 && chain.size() < 3; ++i) {
      QTest::keyClick(focused(), Qt::Key_Tab);
      const QString name = focused() ? focused()->objectName() : QString();
      if (name.startsWith(QLatin1String("VexaButton"))) chain << name;
    }
    QCOMPARE(chain, (QStringList{"VexaButton03", "VexaButton02", "VexaButton01"}));
    w()->reject();

    const struct {
      const char* what;
      SkinImageButton* target;  // tabbed to first; nullptr stays on the box
      Qt::Key key;
      bool closes, applied;
    } rows[] = {
        {"Enter", nullptr, Qt::Key_Return, true, true},
        {"keypad Enter", nullptr, Qt::Key_Enter, true, true},
        {"Esc", nullptr, Qt::Key_Escape, true, false},
        {"Enter on Cancel", w()->VexaButton01, Qt::Key_Return, true, false},
        {"Space on Cancel", w()->VexaButton01, Qt::Key_Space, true, false},
        {"Space on Ok", w()->VexaButton02, Qt::Key_Space, true, true},
        {"Enter on Default", w()->VexaButton03, Qt::Key_Return, false, false},
    };
    for (const auto& r : rows) {
      // The option starts off and Space ticks its box, so Options.Smooth ends up true only if the
      // key applied the window. Enter gives true; Esc closes the window and leaves false.
      Options.Smooth = false;
      QVERIFY2(open(), r.what);
      QTest::keyClick(focused(), Qt::Key_Space);
      QVERIFY(w()->VexaCheckBox002->isChecked());
      // With no target the loop does not run and the key goes to the check box.
      for (int i = 0; r.target && focused() != r.target && i < 30; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
      QVERIFY2(!r.target || focused() == r.target, r.what);
      QTest::keyClick(focused(), r.key);
      // Visible must be the opposite of closes: a row that closes needs isVisible() to be false.
      QVERIFY2(w()->isVisible() != r.closes, r.what);
      QVERIFY2(Options.Smooth == r.applied, r.what);
      if (!r.closes) {
        QVERIFY(!w()->VexaCheckBox002->isChecked());  // Default unticks Smoothing
        // Default leaves the window open, so it is cancelled here for the next row to start from a
        // fresh show.
        w()->reject();
      }
    }
  }

  // ---------------------------------------------------------------- slider

  void sliderSnapsAndOkStoresTheFrameTime() {
    // 80 is no label: the caret stands under 20ms, and Ok stores 20.
    Options.FrameRate = 80;
    showSettings();
    QCOMPARE(caretX(), labelX(0));
    // The time is read back from where the caret stands, so a stored value without a label is
    // replaced once Ok is pressed.
    QCOMPARE(GetFrameRateFromCaret(), 20);
    clickOk();
    QCOMPARE(Options.FrameRate, 20);

    Options.FrameRate = 300;
    showSettings();
    QCOMPARE(caretX(), labelX(5));
    const struct {
      int x;
      int expected;
    } snaps[] = {
        {labelX(0), 300},      // at the first label's left edge: stays
        {labelX(0) + 1, 20},   // just right of it: 20
        {labelX(3), 100},      // at a label's left edge: the one before
        {labelX(3) + 1, 150},
        {10000, 500},          // far right
    };
    // The caret goes to the last label whose left edge lies strictly left of x. At labelX(3) that
    // is still label 2, giving 100; one pixel further it is label 3, giving 150. At labelX(0) no
    // label qualifies and the caret stays, so that row must come first, while the caret still
    // stands at the loaded 300.
    for (const auto& s : snaps) {
      SnapFrameRateCaret(s.x);
      QCOMPARE(GetFrameRateFromCaret(), s.expected);
    }
    // A press on a label snaps under it; a drag of the caret follows the cursor.
    w()->VexaCaption001MouseDown(w()->VexaCaptions[2], Qt::LeftButton);
    QCOMPARE(GetFrameRateFromCaret(), 100);
    w()->VexaCaption001MouseUp(w()->VexaCaptions[2], Qt::LeftButton);
    w()->VexaCaretMouseDown(Qt::LeftButton);
    // The move handler takes no position, so the real cursor has to be moved.
    QCursor::setPos(w()->VexaTab01->mapToGlobal(QPoint(470, 290)));
    // The new position may be reported late; calling the handler earlier could read the old one.
    QTRY_VERIFY(w()->VexaTab01->mapFromGlobal(QCursor::pos()).x() > labelX(6));
    w()->VexaCaretMouseMove();
    w()->VexaCaretMouseUp(Qt::LeftButton);
    QCOMPARE(GetFrameRateFromCaret(), 500);
    // Started at 100 so that the 500 found after Ok must come from Ok, which also has to leave the
    // timer running.
    win_->Timer_Frame->start(100);
    clickOk();
    QCOMPARE(Options.FrameRate, 500);
    QCOMPARE(win_->Timer_Frame->interval(), 500);
    QVERIFY(win_->Timer_Frame->isActive());
  }

  // ---------------------------------------------------------------- editor page

  void rowsShowTheirControls() {
    showSettings();
    selectPage(1);
    selectRow(1);  // Number
    QVERIFY(w()->VexaCheckBox01->isEnabled());
    QVERIFY(w()->VexaColorBoxA->isHidden());
    selectRow(9);  // Selection
    // The selection has two colours, so this row shows a second box and label for the text colour,
    // next to the usual box for the background.
    QVERIFY(!w()->VexaColorBoxA->isHidden() && !w()->VexaCaption02->isHidden());
    colorAnswers_ = {QColor(9, 8, 7)};
    QTest::mouseClick(w()->VexaCaption02, Qt::LeftButton);
    // The picked colour reaches the preview editor at once, without Ok.
    QCOMPARE(w()->VexaEditor->SelectedForeground(), RGBColor(9, 8, 7));
    QCOMPARE(w()->VexaColorBoxA->Brush, RGBColor(9, 8, 7));
    // The style boxes are off for the selection, which has colours only.
    QVERIFY(!w()->VexaCheckBox01->isEnabled());
    QCOMPARE(w()->VexaColorBox->Brush, w()->VexaEditor->SelectedBackground());
    // The dialog will count as cancelled; the counter still shows that it was opened, and exactly
    // once.
    fontAnswer_.reset();
    selectRow(11);  // Font: the dialog opens
    QCOMPARE(fontAsked_, 1);
    QVERIFY(!w()->VexaCaption01->isEnabled());
    QVERIFY(w()->VexaColorBoxA->isHidden() && w()->VexaCaption02->isHidden());
    for (QCheckBox* box : {w()->VexaCheckBox01, w()->VexaCheckBox02, w()->VexaCheckBox03}) QVERIFY(!box->isEnabled());
    // With no colour to edit, the box is drawn as disabled: window colour inside, grey outline.
    QCOMPARE(w()->VexaColorBox->Brush, clWindow);
    QCOMPARE(w()->VexaColorBox->Pen, clGrayText);
    // Default on this page with Font selected opens the dialog again.
    w()->VexaButton03Click();
    QCOMPARE(fontAsked_, 2);
  }

  void thePreviewTakesNoEdits() {
    showSettings();
    selectPage(1);
    const QString before = w()->VexaEditor->toPlainText();
    // Checks that the sample text was loaded, since an empty preview would make the final
    // comparison prove little.
    QVERIFY(before.endsWith(QStringLiteral("\n \n// Comment\nNumbers = \"1\" [1 1 1] 512 5.12")));
    w()->VexaEditor->setFocus();
    QTest::keyClicks(w()->VexaEditor, QStringLiteral("abc"));
    // Each of these keys changes text by a different route in an ordinary editor; paste and cut
    // follow below.
    for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Delete), int(Qt::Key_Return), int(Qt::Key_Tab)})
      QTest::keyClick(w()->VexaEditor, Qt::Key(key));
    QTest::keyClick(w()->VexaEditor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w()->VexaEditor, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(w()->VexaEditor->toPlainText(), before);
  }

  void styleBoxesAndColoursEditOnlyThePreview() {
    showSettings();
    selectPage(1);
    selectRow(2);  // Quote
    const uint8_t before = VMTHighlighter->QuoteAttri->Style;
    // Ticks the opposite of the current bold bit, so there is a change whichever style the
    // highlighter starts with. If bold is set, the box is unticked and the preview must lose the
    // bit.
    w()->VexaCheckBox01->setChecked(!(before & fsBold));  // also by keyboard
    QCOMPARE(bool(PreviewHighlighter->QuoteAttri->Style & fsBold), !(before & fsBold));
    QCOMPARE(VMTHighlighter->QuoteAttri->Style, before);
    // One colour for two openings: the first takes it, the second finds the queue empty and is
    // cancelled.
    colorAnswers_ = {QColor(1, 2, 3)};
    w()->VexaColorBoxMouseDown();
    QCOMPARE(PreviewHighlighter->QuoteAttri->Foreground, RGBColor(1, 2, 3));
    // A cancelled dialog changes nothing.
    w()->VexaColorBoxMouseDown();
    QCOMPARE(PreviewHighlighter->QuoteAttri->Foreground, RGBColor(1, 2, 3));
    // Default restores the defaults in the preview only.
    w()->VexaButton03Click();
    // Compared with the default highlighter and not with the program's, whose colours the user may
    // have changed.
    QCOMPARE(PreviewHighlighter->QuoteAttri->Foreground, DefaultHighlighter->QuoteAttri->Foreground);
    QCOMPARE(PreviewHighlighter->QuoteAttri->Style, DefaultHighlighter->QuoteAttri->Style);
  }

  // ---------------------------------------------------------------- Ok

  void okAppliesTheBackgroundAndTheEditorAndWritesTheFile() {
    showSettings();
    // A click on the label opens the dialog for its box.
    colorAnswers_ = {QColor(0x11, 0x22, 0x33)};
    QTest::mouseClick(w()->VexaLabel04, Qt::LeftButton);
    QCOMPARE(colorAsked_, 1);
    QCOMPARE(w()->VexaColorBox001->Brush, RGBColor(0x11, 0x22, 0x33));
    selectPage(1);
    selectRow(8);  // Background of the editor
    colorAnswers_ = {QColor(0x40, 0x50, 0x60)};
    w()->VexaColorBoxMouseDown();
    // Set before row 11 is selected, because selecting it opens the dialog.
    fontAnswer_ = QFont(QStringLiteral("DejaVu Sans"), 14);
    selectRow(11);
    // Moves on to Comment, so the background and font chosen on other rows must survive a change
    // of row until Ok.
    selectRow(0);
    colorAnswers_ = {QColor(0x70, 0x80, 0x90)};
    w()->VexaColorBoxMouseDown();
    // Nothing reaches the program before Ok.
    QVERIFY(win_->Color != RGBColor(0x11, 0x22, 0x33));
    QVERIFY(mainEditor()->font().pointSize() != 14);
    clickOk();
    QCOMPARE(win_->Color, RGBColor(0x11, 0x22, 0x33));
    QCOMPARE(mainEditor()->Color(), RGBColor(0x40, 0x50, 0x60));
    QCOMPARE(mainEditor()->font().pointSize(), 14);
    QCOMPARE(mainEditor()->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(SynCompletion->Font().pointSize(), 14);
    QCOMPARE(VMTHighlighter->CommentAttri->Foreground, RGBColor(0x70, 0x80, 0x90));
    const TIniFile ini(data_->filePath(QStringLiteral("VMT_Editor.ini")));
    // The fallback 0 differs from the expected value, so a missing key fails the check as well.
    QCOMPARE(ini.ReadInteger("EDITORDATA", "Background", 0), RGBColor(0x40, 0x50, 0x60));
    QCOMPARE(ini.ReadInteger("FONT", "Size", 0), 14);
    QCOMPARE(ini.ReadString("FONT", "Name", ""), QByteArray("DejaVu Sans"));
    QCOMPARE(ini.ReadInteger("COMMENT", "Color", 0), RGBColor(0x70, 0x80, 0x90));
    // The associations page was never opened, so Ok has no second run to start.
    QVERIFY(started_.empty());
  }

  // The dialog opens on the family drawn, which for a font not installed is the fallback; the
  // stored name changes only when the user picks another family.
  void theStoredFontNameChangesOnlyWithAnotherFamily_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("picked");  // empty: the family the dialog opened on
    QTest::addColumn<QByteArray>("written");  // FONT/Name, empty when left out as the default
    QTest::newRow("the default, size only") << "Consolas" << "" << QByteArray();
    QTest::newRow("a missing font, size only") << "Lucida Console" << "" << QByteArray("Lucida Console");
    QTest::newRow("a missing font, another family") << "Lucida Console" << "DejaVu Sans" << QByteArray("DejaVu Sans");
    QTest::newRow("an installed font, size only") << "DejaVu Sans" << "" << QByteArray("DejaVu Sans");
  }
  void theStoredFontNameChangesOnlyWithAnotherFamily() {
    QFETCH(QString, stored);
    QFETCH(QString, picked);
    QFETCH(QByteArray, written);
    // The font keeps the name asked for even when it is not installed, which lets the stored name
    // and the drawn family differ.
    mainEditor()->setFont(EditorFont(stored, 10));
    showSettings();
    selectPage(1);
    QString offered;
    fontPick_ = [&](const QFont& font) {
      // Keeps the family the dialog opened on; the check after selectRow shows that the dialog was
      // really asked.
      offered = font.family();
      return QFont(picked.isEmpty() ? font.family() : picked, 13);
    };
    selectRow(11);
    QVERIFY(!offered.isEmpty());
    clickOk();
    // An empty value means the name is left out of the file, and the editor must then still use
    // Consolas. For a stored Lucida Console with only the size changed, the name stays in both the
    // editor and the file, although the dialog offered a fallback.
    const QString expected = written.isEmpty() ? QStringLiteral("Consolas") : QString::fromLatin1(written);
    QCOMPARE(mainEditor()->font().family(), expected);
    QCOMPARE(mainEditor()->font().pointSize(), 13);
    const TIniFile ini(data_->filePath(QStringLiteral("VMT_Editor.ini")));
    QCOMPARE(ini.ReadString("FONT", "Name", ""), written);
    QCOMPARE(ini.ReadInteger("FONT", "Size", 0), 13);
  }

  void okRelistsOnlyWhenVmtFilesChangeOnAVisibleList() {
    QListWidget* list = win_->VexaFileList;
    for (const char* name : {"a.vtf", "b.vmt", "c.vtf"}) {
      QFile f(data_->filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    win_->VV_SetDir(data_->path() + QLatin1Char('/'));
    QVERIFY(list->count() > 2);
    // Filling the list again puts the current row back to 0. Row 1 is selected before each show,
    // so the row found after Ok tells whether the list was refilled.
    const struct {
      bool hideBrowser;
      bool toggleVmt;
      bool toggleIcons;
      bool relisted;
    } cases[] = {
        {false, false, true, false},  // icons only
        {true, true, false, false},   // vmt files with the browser hidden
        {false, true, false, true},
    };
    for (const auto& c : cases) {
      win_->InterfaceProc(c.hideBrowser ? 3 : 4);
      list->setCurrentRow(1);
      showSettings();
      if (c.hideBrowser) w()->VexaCheckBox001->setChecked(false);
      if (c.toggleVmt) w()->VexaCheckBox003->toggle();
      if (c.toggleIcons) w()->VexaCheckBox004->toggle();
      // Read from the boxes before Ok, because the options carry over from case to case: the VMT
      // option is toggled twice in all, so a fixed expected value would differ by row.
      const bool vmt = w()->VexaCheckBox003->isChecked(), icons = w()->VexaCheckBox004->isChecked();
      clickOk();
      QCOMPARE(Options.FilterVMT, vmt);
      QCOMPARE(Options.Icons, icons);
      QCOMPARE(list->currentRow(), c.relisted ? 0 : 1);
      QCOMPARE(list->isHidden(), c.hideBrowser);
    }
  }

  // ---------------------------------------------------------------- associations

  void switchTextTable() {
    // A state is 1 for registered, 0 for not registered and -1 for not read. A switch appears only
    // when a known state differs from its box: 1 unticked gives -unregvtf, 0 ticked gives -regvtf,
    // and -1 gives nothing. The vtf switch comes before the vmt one, with a space between.
    const struct {
      int vtf;
      bool vtfTicked;
      int vmt;
      bool vmtTicked;
      const char* text;
    } cases[] = {
        {1, false, -1, false, "-unregvtf"},       {0, true, 0, true, "-regvtf -regvmt"},
        {-1, true, -1, true, ""},                 {1, true, 0, false, ""},
        {0, false, 1, false, "-unregvmt"},        {1, false, 1, false, "-unregvtf -unregvmt"},
    };
    for (const auto& c : cases)
      QCOMPARE(AssociationSwitchText(c.vtf, c.vtfTicked, c.vmt, c.vmtTicked), QString::fromLatin1(c.text));
  }

  void okStartsTheSecondRunOnlyForAChangedAssociation() {
    // Without a visit to the page, nothing starts, whatever the boxes show.
    showSettings();
    // The states are still -1 here, so the tick is not taken as a change.
    w()->VexaCheckBox006->setChecked(true);
    clickOk();
    QVERIFY(started_.empty());

    // Registers straight into the store, so the page reads vtf as registered and vmt as not.
    // Changing both boxes below then asks for one removal and one registration.
    QVERIFY(REG_RegisterVTF(*store_, QStringLiteral("/opt/morvane")));
    showSettings();
    selectPage(2);
    QVERIFY(w()->VexaButton03->isHidden());
    QVERIFY(w()->VexaCheckBox006->isChecked());
    QVERIFY(!w()->VexaCheckBox007->isChecked());
    w()->VexaCheckBox006->setChecked(false);
    w()->VexaCheckBox007->setChecked(true);
    clickOk();
    QCOMPARE(started_.size(), size_t(1));
    // The switches arrive as separate arguments, not as one string with a space.
    QCOMPARE(started_[0].args, (QStringList{QStringLiteral("-unregvtf"), QStringLiteral("-regvmt")}));
    // The second run is this same executable, started in its own folder.
    QCOMPARE(started_[0].program, QCoreApplication::applicationFilePath());
    QCOMPARE(started_[0].folder, QCoreApplication::applicationDirPath());

    // A run that cannot start is reported.
    SetStartProgram([](const QString&, const QStringList&, const QString&) { return false; });
    showSettings();
    selectPage(2);
    // The earlier start was only recorded, so the store still has vtf registered and unticking the
    // box counts as a change again.
    w()->VexaCheckBox006->setChecked(false);
    clickOk();
    QCOMPARE(shown_.size(), size_t(1));
  }

  void aBrokenStoreOnThePageShowsAnErrorAndKeepsTheStates() {
    // A binary value stands where the page expects a string, which makes the read fail.
    store_->setBinaryValue(RegistryRoot::CurrentUser, kFE + QStringLiteral("\\.vtf\\UserChoice"), QStringLiteral("Progid"));
    showSettings();
    selectPage(2);
    QCOMPARE(shown_.size(), size_t(1));
    QCOMPARE(shown_[0].icon, QMessageBox::Critical);
    // The failed read leaves both states unknown, so the box ticked below is no change and Ok
    // starts nothing.
    QCOMPARE(VtfAssociationState, -1);
    QCOMPARE(VmtAssociationState, -1);
    w()->VexaCheckBox006->setChecked(true);
    clickOk();
    QVERIFY(started_.empty());
  }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after the class.
QTEST_MAIN(SettingsWindowTest)
#include "window_test.moc"
