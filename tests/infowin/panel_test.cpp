// The control panel in a real window over the real texture library: counters against the
// counts, stepping and its bounds, the auto-repeat by ticks, mouse buttons, Play and Stop,
// and where the panel goes when shown.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "infowin.h"
#include "options.h"
#include "skin.h"
#include "support.h"
#include "vantor.h"

using namespace infowintest;

namespace {

// Keeps the number of flat uploads and the last size, and drops the pixels. Cube uploads are
// accepted but not counted.
class Recorder final : public viewer::Uploader {
 public:
  int uploads = 0;
  int width = 0, height = 0;
  void upload2D(const uint8_t*, int w, int h, bool) override {
    ++uploads;
    width = w;
    height = h;
  }
  void beginCube() override {}
  void uploadCubeFace(int, const uint8_t*, int, int, bool) override {}
  void endCube() override {}
};

// The viewer's decode over the real library; the counters refreshed as the viewer does.
class LibraryControls final : public TextureControls {
 public:
  // open() clears decodes and resets only. The other counts run from init(), which makes a new
  // object for each test.
  int decodes = 0, resets = 0, plays = 0, stops = 0;
  Recorder recorder;
  // The panel works on the same global record the tests read, so a test can also change it behind
  // the panel's back.
  TVTFState& state() override { return VTFState; }
  void decode() override {
    // The counters are refreshed after the decode, so they show the state as the decode leaves it.
    ++decodes;
    viewer::getTexture(VTFLibProcs, VTFState, false, recorder);
    ControlPanel_UpdateCounters();
  }
  void resetView() override { ++resets; }
  void play() override { ++plays; }
  void stop() override { ++stops; }
};

// The image is 8 by 8, so four mipmap levels (8, 4, 2, 1) are the most it can have. More than one
// face also needs the flag.
vtftest::VtfSpec spec(uint16_t frames, uint16_t depth, uint8_t mipmaps, uint32_t faces = 1) {
  vtftest::VtfSpec s;
  s.width = s.height = 8;
  s.frames = frames;
  s.depth = depth;
  s.mipmaps = mipmaps;
  s.storedFaces = faces;
  if (faces > 1) s.flags = 0x4000;  // environment map
  return s;
}

}  // namespace

// Qt Test runs init() and cleanup() around each slot, and around each data row of placedOnShow.
// The tests share Options, VTFState and Win_ControlPanel, so init() resets all three.
class PanelTest : public QObject {
  Q_OBJECT

  LibraryControls* controls_ = nullptr;
  TWin_ControlPanel* panel_ = nullptr;

  // Rows are frame, face, slice and mipmap, in that order, each as "current/count" starting from
  // 1.
  QString counter(int row) const { return panel_->VexaCaptions[row]->text(); }
  QStringList counters() const { return {counter(0), counter(1), counter(2), counter(3)}; }
  // Tags start at 1, the array at 0. Tags 1 to 8 are back and forward pairs for frame, face, slice
  // and mipmap; 9 is Play and 10 is Stop.
  SkinImageButton* button(int tag) const { return panel_->VexaButtons[tag - 1]; }
  // The press makes the step and the release ends the repeat, so one click is exactly one step.
  void click(int tag, Qt::MouseButton mouse = Qt::LeftButton) {
    QTest::mousePress(button(tag), mouse, {}, QPoint(5, 5));
    QTest::mouseRelease(button(tag), mouse, {}, QPoint(5, 5));
  }
  // openTexture changes the shared record without telling the panel, so the captions have to be
  // refreshed here.
  void open(const vtftest::VtfSpec& s) {
    QVERIFY(openTexture(toBytes(vtftest::writeVtf(s).file)));
    controls_->decodes = controls_->resets = 0;
    panel_->UpdateCounters();
  }

 private slots:
  void initTestCase() {
    SkinInitialize();
    // A skip in initTestCase skips every test of the class, since nearly all of them need a
    // decoded texture.
    if (!loadLibrary()) QSKIP("the texture library is not built");
  }

  void init() {
    // The options must be reset before the panel is built: its constructor reads them and may show
    // the window itself.
    Options = TOptions{};
    VTFState = TVTFState{};
    controls_ = new LibraryControls;
    panel_ = new TWin_ControlPanel(controls_);
    Win_ControlPanel = panel_;
    panel_->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel_));
  }

  void cleanup() {
    // The global is cleared before the panel it points to is deleted, and the panel goes before
    // the controls it was given.
    Win_ControlPanel = nullptr;
    delete panel_;
    delete controls_;
  }

  void noTextureReadsZeroAndPressesDoNothing() {
    QCOMPARE(counters(), QStringList({"0/0", "0/0", "0/0", "0/0"}));
    QTest::mousePress(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    // Look 1 is the normal picture and 3 the pressed one. It is read while the mouse button is
    // still down, when a working button would show 3.
    QCOMPARE(button(2)->look(), uint8_t(1));  // not even drawn pressed
    QVERIFY(!panel_->Button_Timer->isActive());
    QTest::mouseRelease(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(button(9), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button(9)->look(), uint8_t(1));
    QTest::mouseRelease(button(9), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(controls_->decodes + controls_->plays, 0);
  }

  void singleImageTextureStillDecodesAtTheBounds() {
    open(spec(1, 1, 1));
    QCOMPARE(counters(), QStringList({"1/1", "1/1", "1/1", "1/1"}));
    // With one image of each kind every step is at its bound at once. Each still decodes, giving
    // 8, but the mipmap buttons reset the view only when the level really changes.
    for (int tag = 1; tag <= 8; ++tag) click(tag);
    QCOMPARE(controls_->decodes, 8);
    QCOMPARE(controls_->recorder.uploads, 8);
    QCOMPARE(controls_->resets, 0);
    QCOMPARE(counters(), QStringList({"1/1", "1/1", "1/1", "1/1"}));
  }

  void stepsClampWithoutWrapping() {
    open(spec(3, 1, 1, 6));
    QCOMPARE(counters(), QStringList({"1/3", "1/6", "1/1", "1/1"}));
    click(1);
    QCOMPARE(counter(0), QStringLiteral("1/3"));
    click(2);
    click(2);
    QCOMPARE(counter(0), QStringLiteral("3/3"));
    click(2);
    QCOMPARE(counter(0), QStringLiteral("3/3"));
    // Five clicks go from 1/6 to 6/6; the other two press against the bound. Wrapping would have
    // ended at 2/6.
    for (int i = 0; i < 7; ++i) click(4);
    QCOMPARE(counter(1), QStringLiteral("6/6"));
    click(3);
    QCOMPARE(counter(1), QStringLiteral("5/6"));
    // The record counts from 0 and the captions from 1: "3/3" is Frame 2 and "5/6" is Face 4.
    QCOMPARE(VTFState.Frame, 2);
    QCOMPARE(VTFState.Face, 4);
    QCOMPARE(controls_->resets, 0);  // frame and face steps never reset the view
  }

  void mipmapStepOnAVolumeTakesTheLevelsDepth() {
    open(spec(1, 4, 4));  // depths 4, 2, 1, 1
    QCOMPARE(counters(), QStringList({"1/1", "1/1", "1/4", "1/4"}));
    click(6);
    click(6);
    click(6);
    QCOMPARE(counter(2), QStringLiteral("4/4"));
    QCOMPARE(controls_->resets, 0);  // slice steps neither
    click(8);
    QCOMPARE(counter(2), QStringLiteral("2/2"));  // slice 3 clamped into level 1's depth
    QCOMPARE(counter(3), QStringLiteral("2/4"));
    QCOMPARE(controls_->resets, 1);
    // Level 1 of an 8 wide image is 8 / 2 = 4 wide, which shows that the new level was really
    // decoded and not just counted.
    QCOMPARE(controls_->recorder.width, 4);
    // From level 2/4 the first two clicks reach 4/4 and reset the view twice, for 3 in all. The
    // third cannot move.
    click(8);
    click(8);
    click(8);  // at the last level: decodes, no reset
    QCOMPARE(counters(), QStringList({"1/1", "1/1", "1/1", "4/4"}));
    QCOMPARE(controls_->resets, 3);
    click(7);
    QCOMPARE(controls_->resets, 4);
  }

  void heldButtonRepeatsAfterFourTicks() {
    open(spec(8, 1, 1));
    QTest::mousePress(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button(2)->look(), uint8_t(3));
    QCOMPARE(VTFState.Frame, 1);  // the press steps at once
    QVERIFY(panel_->Button_Timer->isActive());
    QCOMPARE(panel_->Button_Timer->interval(), 80);
    // The ticks are called by hand, so the test does not depend on the clock. Four ticks of 80 ms
    // only wait; the fifth, at 400 ms, is the first to step.
    for (int tick = 1; tick <= 4; ++tick) panel_->Button_TimerTimer();
    QCOMPARE(VTFState.Frame, 1);
    QCOMPARE(controls_->decodes, 1);
    // The first six of these ten ticks take Frame from 1 to 7 and the other four stay there. With
    // the press that makes 1 + 10 = 11 decodes.
    for (int tick = 0; tick < 10; ++tick) panel_->Button_TimerTimer();
    QCOMPARE(VTFState.Frame, 7);  // stays at the last frame
    QCOMPARE(controls_->decodes, 11);  // and decodes it again on every tick
    QCOMPARE(counter(0), QStringLiteral("8/8"));
    QTest::mouseRelease(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!panel_->Button_Timer->isActive());
    // A tick that still arrives after the release must do nothing, so the handler cannot rely on
    // the timer being stopped.
    panel_->Button_TimerTimer();
    QCOMPARE(controls_->decodes, 11);
  }

  void repeatRunsInRealTime() {
    open(spec(8, 1, 1));
    QTest::mousePress(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(250);
    QCOMPARE(VTFState.Frame, 1);  // nothing more before 400 ms
    // Frame 3 is due at about 480 ms: the press gives 1, the tick at 400 ms gives 2 and the next
    // gives 3. Waiting for at least 3 allows for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(VTFState.Frame >= 3, 2000);
    QTest::mouseRelease(button(2), Qt::LeftButton, {}, QPoint(5, 5));
  }

  void rightButtonDoesNothingButItsReleaseStopsTheRepeat() {
    open(spec(8, 1, 1));
    QTest::mousePress(button(4), Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(controls_->decodes, 0);
    QCOMPARE(button(4)->look(), uint8_t(1));
    QTest::mouseRelease(button(4), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mousePress(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(panel_->Button_Timer->isActive());
    // The left button is still held here. A right press and release over it end the repeat,
    // although neither one steps.
    QTest::mousePress(button(2), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button(2), Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!panel_->Button_Timer->isActive());
    QCOMPARE(button(2)->look(), uint8_t(3));  // the look is left alone
    QTest::mouseRelease(button(2), Qt::LeftButton, {}, QPoint(5, 5));
  }

  void repeatStopsWhenTheTextureCloses() {
    open(spec(8, 1, 1));
    QTest::mousePress(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    VTFState.Loaded = false;
    // Six ticks go past the wait of four, so an open texture would have been decoded again on the
    // fifth and sixth.
    for (int tick = 0; tick < 6; ++tick) panel_->Button_TimerTimer();
    QCOMPARE(controls_->decodes, 1);
    QVERIFY(!panel_->Button_Timer->isActive());
    QTest::mouseRelease(button(2), Qt::LeftButton, {}, QPoint(5, 5));
  }

  void playAndStop() {
    open(spec(3, 1, 1));
    QTest::mousePress(button(9), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button(9)->look(), uint8_t(3));
    QTest::mouseRelease(button(9), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button(9)->look(), uint8_t(1));
    click(10);
    // The right click must not count, so stops is still 1 after two clicks.
    click(10, Qt::RightButton);
    QCOMPARE(controls_->plays, 1);
    QCOMPARE(controls_->stops, 1);
    QVERIFY(!panel_->Button_Timer->isActive());
  }

  void showPaintsButtonsNormalAndStopsTheRepeat() {
    open(spec(8, 1, 1));
    QTest::mousePress(button(2), Qt::LeftButton, {}, QPoint(5, 5));
    // Painted pressed without any press, so that the show has a second button to put right. The
    // held button 2 gets no release before the window hides.
    button(9)->paintLook(3);
    panel_->hide();
    VTFState.Frame = 5;  // changed while hidden: the show brings the counter up to date
    panel_->show();
    for (SkinImageButton* b : panel_->VexaButtons) QCOMPARE(b->look(), uint8_t(1));
    QVERIFY(!panel_->Button_Timer->isActive());
    QCOMPARE(counter(0), QStringLiteral("6/8"));
  }

  void closeBoxOnlyHides() {
    // The panel has to survive its close: the test shows the same object again and cleanup()
    // deletes it.
    QVERIFY(panel_->close());
    QVERIFY(panel_->isHidden());
    panel_->show();
    QVERIFY(panel_->isVisible());
  }

  void placedOnShow_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("centred");
    // The pair -200, -200 stands for "no stored place". Other negative places, as in the third
    // row, are real ones and are moved onto the screen instead of centred.
    QTest::newRow("never placed: centred") << -200 << -200 << true;
    QTest::newRow("off the bottom right") << 5000 << 5000 << false;
    QTest::newRow("off the top left") << -900 << -50 << false;
    QTest::newRow("inside") << 10 << 20 << false;
  }
  void placedOnShow() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, centred);
    Options.ControlLeft = left;
    Options.ControlTop = top;
    // The panel from init() was built and shown under default options, so the stored place needs a
    // new one. It lives on the stack and is gone before cleanup() deletes the controls.
    TWin_ControlPanel panel(controls_);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = panel.frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2").arg(frame.x()).arg(frame.y())));
    if (centred) {
      // The halves are taken separately, which matters for odd sizes: 1920 and 201 give 960 - 100
      // = 860, while (1920 - 201) / 2 gives 859.
      QCOMPARE(frame.x(), screen.x() + screen.width() / 2 - frame.width() / 2);
      QCOMPARE(frame.y(), screen.y() + screen.height() / 2 - frame.height() / 2);
    } else if (left == 10) {
      QCOMPARE(frame.topLeft(), QPoint(10, 20));
    } else {
      // QRect::right() is the last pixel inside on both sides of the comparison, so equal values
      // mean the frame touches the edge.
      QVERIFY(frame.right() == screen.right() || frame.left() == screen.left());
    }
  }

  void shownAtCreationWhenStoredVisible() {
    Options.ControlVisible = true;
    Options.ControlLeft = 30;
    Options.ControlTop = 40;
    TWin_ControlPanel panel(controls_);
    // There is no show() here: with no main window about, the constructor shows the panel at once.
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.pos(), QPoint(30, 40));
    QCOMPARE(panel.size(), QSize(196, 359));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Control"));
  }

  // A tool window of the main window, which the window manager keeps above that window only:
  // never on top of everything, below our own dialogs (windows of the main window too), with
  // a close button alone. At start it comes up once the main window is up, or the window
  // manager would not know it for the main window's.
  void toolWindowOfTheMainWindow() {
    Options.ControlVisible = true;
    Options.ControlLeft = 30;
    Options.ControlTop = 40;
    TWin_Vantor main;
    TWin_ControlPanel panel(controls_);
    const Qt::WindowFlags flags = panel.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The option says visible, but a main window exists and is not up yet, so the panel has to
    // wait for it.
    QVERIFY(!panel.isVisible());
    main.show();
    // The panel follows the main window through the event loop, so the test polls instead of
    // checking at once.
    QTRY_VERIFY(panel.isVisible());
    QVERIFY(panel.windowHandle());
    QCOMPARE(panel.windowHandle()->transientParent(), main.windowHandle());
    // Hiding and showing again must not lose the tie to the main window.
    panel.hide();
    panel.show();
    QCOMPARE(panel.windowHandle()->transientParent(), main.windowHandle());

    TWindow_About about;
    // exec() blocks until the dialog closes. The timer fires inside its event loop and closes it;
    // the window handle made by the show remains to be checked.
    QTimer::singleShot(0, &about, [&about] { about.reject(); });
    about.exec();
    QVERIFY(about.windowHandle());
    QCOMPARE(about.windowHandle()->transientParent(), main.windowHandle());
  }
};

// A plain function in place of Qt's own test main, because windows_main.cpp runs several test
// classes under one QApplication and adds up the failure counts returned here.
int runPanelTest(int argc, char** argv) {
  PanelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "panel_test.moc"
