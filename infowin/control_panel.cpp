// The control panel: four counter rows with step buttons that repeat while held, and Play
// and Stop for the animation.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "infowin.h"
#include "messages.h"
#include "options.h"
#include "skin.h"
#include "vantor.h"

namespace {

// Builds the panel and turns mouse presses into changes of the texture record, reached through a
// TextureControls; the one defined here forwards to the main window and does nothing while there
// is none. A press on a step button steps once and starts a timer, whose ticks go through repeat_
// and step again until the release stops both. A step changes the record first and then asks for a
// decode. The counters are written separately, by UpdateCounters.
class MainWindowTextureControls final : public TextureControls {
 public:
  TVTFState& state() override { return VTFState; }
  void decode() override {
    if (Win_Vantor) Win_Vantor->VTF_Get();
  }
  void resetView() override {
    if (Win_Vantor) Win_Vantor->VTF_ResetView();
  }
  void play() override {
    if (Win_Vantor) Win_Vantor->VTF_PlayFrames();
  }
  void stop() override {
    if (Win_Vantor) Win_Vantor->VTF_StopFrames();
  }
};

struct Row {
  const char* label;
  int labelTop;
  int top;  // of the buttons and the counter's frame; the counter sits 2 pixels lower
};
// The order fixes the tags: row r owns tags 2r+1 and 2r+2 and counter r. The wider gap after the
// first row leaves room for Play and Stop at 72.
constexpr Row kRows[4] = {{"Frame:", 16, 40}, {"Face:", 112, 136}, {"Slice:", 176, 200}, {"Mipmap:", 240, 264}};

infowin::Rect toRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// No exception leaves an event handler.
template <class F>
void guarded(F&& f) {
  // What ran before a throw stays done and the rest of the callable is skipped, so the order of
  // statements inside it matters.
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

TextureControls& MainWindowControls() {
  static MainWindowTextureControls controls;
  return controls;
}

// A given controls object is kept by reference and not owned, so it must outlive the panel; null
// selects the main window's.
TWin_ControlPanel::TWin_ControlPanel(TextureControls* controls)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      controls_(controls ? *controls : MainWindowControls()) {
  setObjectName(QStringLiteral("Win_ControlPanel"));
  setWindowTitle(QString::fromLatin1(Ka_StringsConst::SControlCaption));
  setFixedSize(196, 359);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clBtnFace));
  setPalette(pal);
  if (Win_Vantor) setFont(Win_Vantor->font());

  QFont counterFont(QStringLiteral("Segoe UI"));
  counterFont.setPixelSize(12);
  for (int r = 0; r < 4; ++r) {
    const Row& row = kRows[r];
    auto* label = new QLabel(QString::fromLatin1(row.label), this);
    label->setObjectName(QStringLiteral("VexaLabel%1").arg(r + 1, 2, 10, QLatin1Char('0')));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, ToQColor(clWindowFrame));
    label->setPalette(lp);
    label->move(16, row.labelTop);
    label->adjustSize();

    auto* frame = new SkinImage(this);
    frame->setObjectName(QStringLiteral("VexaEditTex%1").arg(r + 1, 2, 10, QLatin1Char('0')));
    frame->setGeometry(58, row.top, 80, 21);
    SkinFrame(*frame, clWindow);

    auto* caption = new QLabel(QStringLiteral("0/0"), this);
    caption->setObjectName(QStringLiteral("VexaCaption%1").arg(r + 1, 2, 10, QLatin1Char('0')));
    // Created after the frame, so it lies above it, and inset by 2 pixels on each side to leave
    // the frame's edge visible.
    caption->setGeometry(60, row.top + 2, 76, 17);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setFont(counterFont);
    caption->setAutoFillBackground(true);
    QPalette cp = caption->palette();
    cp.setColor(QPalette::Window, ToQColor(clWindow));
    cp.setColor(QPalette::WindowText, ToQColor(clWindowText));
    caption->setPalette(cp);
    VexaCaptions[r] = caption;

    for (int side = 0; side < 2; ++side) {
      // For example the "+" of the slice row, r = 2 and side = 1, gets tag 6 and is stored at
      // index 5.
      const int tag = 2 * r + side + 1;
      auto* button = new SkinImageButton(SkinImageButton::Style::Push, QString::fromLatin1(side ? "+" : "-"), this);
      button->setObjectName(QStringLiteral("VexaButton%1").arg(tag, 2, 10, QLatin1Char('0')));
      button->setTag(tag);
      button->setGeometry(side ? 142 : 32, row.top, 22, 22);
      connect(button, &SkinImage::mousePressed, this,
              [this, button](Qt::MouseButton mouse, QPoint) { StepButtonDown(button, mouse); });
      connect(button, &SkinImage::mouseReleased, this,
              [this, button](Qt::MouseButton mouse, QPoint) { StepButtonUp(button, mouse); });
      VexaButtons[tag - 1] = button;
    }
  }
  // These two get no tag; the press handler tells them apart by their place in VexaButtons.
  for (int i = 0; i < 2; ++i) {
    auto* button = new SkinImageButton(SkinImageButton::Style::Push, QString::fromLatin1(i ? "Stop" : "Play"), this);
    button->setObjectName(QStringLiteral("VexaButton%1").arg(9 + i, 2, 10, QLatin1Char('0')));
    button->setGeometry(i ? 101 : 32, 72, 63, 22);
    connect(button, &SkinImage::mousePressed, this,
            [this, button](Qt::MouseButton mouse, QPoint) { PlayStopButtonDown(button, mouse); });
    connect(button, &SkinImage::mouseReleased, this,
            [this, button](Qt::MouseButton mouse, QPoint) { PlayStopButtonUp(button, mouse); });
    VexaButtons[8 + i] = button;
  }

  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("VexaBottomPanel"));
  bottom->setGeometry(0, 313, 196, 46);
  auto* background = new SkinImage(bottom);
  background->setObjectName(QStringLiteral("VexaBottomBackground"));
  background->setGeometry(0, 0, 196, 46);
  background->setStretch(true);
  SkinPanel(*background);

  Button_Timer = new QTimer(this);
  Button_Timer->setInterval(infowin::kRepeatIntervalMs);
  connect(Button_Timer, &QTimer::timeout, this, &TWin_ControlPanel::Button_TimerTimer);

  // Both coordinates must hold the marker; one alone counts as a stored position.
  unplaced_ = Options.ControlLeft == infowin::kUnplaced && Options.ControlTop == infowin::kUnplaced;
  if (!unplaced_) move(Options.ControlLeft, Options.ControlTop);
  if (Options.ControlVisible) {
    // A window manager takes the panel for the main window's own only when that window is
    // already up, so at start the panel comes up right after it.
    if (Win_Vantor && !Win_Vantor->isVisible())
      Win_Vantor->installEventFilter(this);
    else
      show();
  }
}

bool TWin_ControlPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Win_Vantor && event->type() == QEvent::Show) {
    // Removed at the first show, so the main window's later shows don't bring back a panel the
    // user has hidden.
    Win_Vantor->removeEventFilter(this);
    // The filter runs before the main window handles its own show event, so the panel waits for
    // the next turn of the event loop, and visibility is checked again by then.
    QTimer::singleShot(0, this, [this] {
      if (Options.ControlVisible && !isVisible()) show();
    });
  }
  return QWidget::eventFilter(watched, event);
}

void TWin_ControlPanel::UpdateCounters() {
  const TVTFState& st = controls_.state();
  // Both arrays follow the row order of kRows. Indices count from 0, so frame 2 of 5 reads "3/5".
  const int32_t index[4] = {st.Frame, st.Face, st.Slice, st.Mip};
  const int32_t count[4] = {st.FrameCount, st.FaceCount, st.Depth, st.MipCount};
  for (int r = 0; r < 4; ++r)
    VexaCaptions[r]->setText(QString::fromStdString(infowin::counterText(st.Loaded, index[r], count[r])));
}

void TWin_ControlPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  guarded([this] {
    AttachToMainWindow();
    placeOnScreen();
    // A panel hidden during a press could otherwise return with a button drawn pressed and the
    // repeat still running.
    for (int i = 0; i < 8; ++i) StepButtonUp(VexaButtons[i], Qt::LeftButton);
    for (int i = 8; i < 10; ++i) PlayStopButtonUp(VexaButtons[i], Qt::LeftButton);
    UpdateCounters();
  });
}

void TWin_ControlPanel::AttachToMainWindow() {
  // A tool window of the main window: the window manager keeps it above that window only,
  // never above other programs or our own dialogs. The main window's native window is made
  // here when the panel comes up first, at start.
  if (!Win_Vantor) return;
  // Called for its effect: winId creates the native window, without which windowHandle() can be
  // null.
  Win_Vantor->winId();
  winId();
  if (windowHandle() && windowHandle()->transientParent() != Win_Vantor->windowHandle())
    windowHandle()->setTransientParent(Win_Vantor->windowHandle());
}

void TWin_ControlPanel::placeOnScreen() {
  const QList<QScreen*> all = QGuiApplication::screens();
  if (all.isEmpty()) return;
  std::vector<infowin::Rect> screens;
  int primary = 0;
  for (int i = 0; i < all.size(); ++i) {
    screens.push_back(toRect(all[i]->geometry()));
    if (all[i] == QGuiApplication::primaryScreen()) primary = i;
  }
  // The frame is included, so the title bar is kept on the screen too.
  const QSize own = frameGeometry().size();
  infowin::Rect panel{x(), y(), own.width(), own.height()};
  // A widget that was never moved doesn't report the marker position, so it is put in here for
  // centreIfUnplaced to recognise. A main window at (100, 100) of 800 x 600 and a panel of 200 x
  // 400 give (400, 200).
  if (unplaced_) panel.left = panel.top = infowin::kUnplaced;
  const infowin::Rect around = Win_Vantor ? toRect(Win_Vantor->frameGeometry()) : screens[primary];
  panel = infowin::centreIfUnplaced(panel, around);
  // Stored positions pass through here as well, so a panel last left on a screen that is gone
  // comes back on the primary one.
  panel = infowin::keepInside(panel, screens[infowin::screenFor(panel, screens, primary)]);
  move(panel.left, panel.top);
  unplaced_ = false;
}

void TWin_ControlPanel::StepButtonDown(SkinImageButton* button, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton) return;
  guarded([&] {
    // The button draws itself pressed; without a texture the press does nothing at all.
    if (!controls_.state().Loaded) {
      button->paintLook(1);
      return;
    }
    button->paintLook(3);
    // The step comes before the repeat is armed, so if it throws, no timer is left running.
    step(button->tag());
    repeat_.press(button->tag());
    Button_Timer->start();
  });
}

// Releasing any mouse button ends the repeat, whichever step button is passed; only the left one
// restores the look.
void TWin_ControlPanel::StepButtonUp(SkinImageButton* button, Qt::MouseButton mouse) {
  if (mouse == Qt::LeftButton) button->paintLook(1);
  repeat_.stop();
  Button_Timer->stop();
}

void TWin_ControlPanel::PlayStopButtonDown(SkinImageButton* button, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton) return;
  guarded([&] {
    if (!controls_.state().Loaded) {
      button->paintLook(1);
      return;
    }
    button->paintLook(3);
    if (button == VexaButtons[8])
      controls_.play();
    else
      controls_.stop();
  });
}

// Playing and stopping happen on the press, so the release only redraws.
void TWin_ControlPanel::PlayStopButtonUp(SkinImageButton* button, Qt::MouseButton mouse) {
  if (mouse == Qt::LeftButton) button->paintLook(1);
}

// The press has already stepped once. Four ticks of 80 ms only count, so the first repeat comes at
// about 400 ms and the next ones every 80 ms.
void TWin_ControlPanel::Button_TimerTimer() {
  guarded([this] {
    // The texture can go away while a button is held; the repeat then ends without waiting for the
    // release.
    if (!controls_.state().Loaded) {
      repeat_.stop();
      Button_Timer->stop();
      return;
    }
    if (const int tag = repeat_.tick()) step(tag);
  });
}

void TWin_ControlPanel::step(int tag) {
  TVTFState& st = controls_.state();
  // Saved first because stepRow changes the record in place. A "-" at level 0 leaves the level as
  // it was, so the view is not reset.
  const int32_t mip = st.Mip;
  if (!infowin::stepRow(st, tag)) return;
  controls_.decode();
  if (st.Mip != mip) controls_.resetView();
}

// Can be called before the panel is made; it then does nothing.
void ControlPanel_UpdateCounters() {
  if (Win_ControlPanel) Win_ControlPanel->UpdateCounters();
}
