// The progress dialog. The run converts one row per turn of the event loop (a 0 ms timer), so
// a cancel or a close takes effect between two files and never re-enters a conversion.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include "convert_windows.h"
#include "main_window_link.h"
#include "skin.h"

namespace {

constexpr int kClientWidth = 337;
constexpr int kHeightWithoutLog = 137, kHeightWithLog = 281;
constexpr int kBottomPanelHeight = 46;

QString counterText(int done, int count) { return QString::number(done) + QLatin1Char('/') + QString::number(count); }
QString errorsText(int count) { return QStringLiteral("Errors: ") + QString::number(count); }

}  // namespace

TWin_ConvertDialog::TWin_ConvertDialog() : converter_(VC_ConvertRow) {
  setObjectName(QStringLiteral("Win_ConvertDialog"));
  setWindowTitle(QStringLiteral("Batch conversion"));
  VexaCounterLabel = new QLabel(this);
  VexaCounterLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  VexaCounterLabel->setGeometry(8, 16, 321, 18);
  VexaErrorLabel = new QLabel(this);
  VexaErrorLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  VexaErrorLabel->setGeometry(8, 40, 321, 18);
  VexaEditTex01 = new SkinImage(this);
  VexaEditTex01->resize(320, 16);
  VexaProgressBar = new QProgressBar(this);
  VexaProgressBar->setTextVisible(false);
  VexaProgressBar->resize(318, 14);
  QPalette bar = VexaProgressBar->palette();
  bar.setColor(QPalette::Base, ToQColor(clWindow));
  bar.setColor(QPalette::Window, ToQColor(clWindow));
  bar.setColor(QPalette::Highlight, ToQColor(clActiveCaption));
  VexaProgressBar->setPalette(bar);
  VexaDDec14 = new QFrame(this);  // a 1-pixel line around a window-coloured field
  VexaDDec14->setFrameStyle(QFrame::Box | QFrame::Plain);
  VexaDDec14->setLineWidth(1);
  VexaDDec14->setAutoFillBackground(true);
  VexaDDec14->resize(321, 137);
  VexaErrorLog = new QPlainTextEdit(this);
  VexaErrorLog->setReadOnly(true);
  VexaErrorLog->setFrameShape(QFrame::NoFrame);
  VexaErrorLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  VexaErrorLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
  VexaErrorLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  VexaErrorLog->viewport()->setCursor(Qt::ArrowCursor);
  VexaErrorLog->resize(317, 133);
  VexaBottomPanel = new QWidget(this);
  VexaBottomBackground = new SkinImage(VexaBottomPanel);
  VexaBottomBackground->setStretch(true);
  VexaButton02 = new SkinImageButton(SkinImageButton::Style::Push, QString(), VexaBottomPanel);
  VexaButton02->setObjectName(QStringLiteral("VexaButton02"));
  VexaButton02->setGeometry(112, 11, 113, 25);
  connect(VexaButton02, &SkinImageButton::clicked, this, [this] {
    CancelConvert = true;
    reject();
  });
  InfoTimer = new QTimer(this);
  InfoTimer->setInterval(500);
  connect(InfoTimer, &QTimer::timeout, this, &TWin_ConvertDialog::InfoTimerTimer);
  StartTimer = new QTimer(this);
  StartTimer->setSingleShot(true);
  StartTimer->setInterval(300);
  connect(StartTimer, &QTimer::timeout, this, [this] {
    StartTimer->stop();
    stepTimer_->start();
  });
  stepTimer_ = new QTimer(this);
  stepTimer_->setInterval(0);
  connect(stepTimer_, &QTimer::timeout, this, &TWin_ConvertDialog::VC_Convert);
  Log_ShowHide(false);
  VexaBottomBackground->resize(kClientWidth, kBottomPanelHeight);
  SkinPanel(*VexaBottomBackground);
  SkinFrame(*VexaEditTex01, clWindow);
}

const QList<BatchRun::Failure>& TWin_ConvertDialog::failures() const {
  static const QList<BatchRun::Failure> none;
  return run_ ? run_->failures() : none;
}

int TWin_ConvertDialog::run(const BatchJob& job) {
  job_ = job;
  return exec();
}

void TWin_ConvertDialog::Log_ShowHide(bool show) {
  VexaErrorLog->setVisible(show);
  VexaDDec14->setVisible(show);
  const int height = show ? kHeightWithLog : kHeightWithoutLog;
  if (show) {
    VexaDDec14->move(8, 64);
    VexaErrorLog->move(10, 64 + 2);
    VexaEditTex01->move(9, 64 + 137 + 8);
    VexaProgressBar->move(10, VexaEditTex01->y() + 1);
  } else {
    VexaEditTex01->move(9, 64);
    VexaProgressBar->move(10, 65);
    VexaErrorLog->clear();
  }
  setFixedSize(kClientWidth, height);
  VexaBottomPanel->setGeometry(0, height - kBottomPanelHeight, kClientWidth, kBottomPanelHeight);
}

void TWin_ConvertDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  Log_ShowHide(false);
  setFont(Link_MainFont());
  QPalette log = VexaErrorLog->palette();
  log.setColor(QPalette::Text, Qt::red);
  VexaErrorLog->setPalette(log);
  QPalette frame = VexaDDec14->palette();
  frame.setColor(QPalette::Window, ToQColor(clWindow));
  frame.setColor(QPalette::WindowText, ToQColor(ShadeColor(cl3DLight, 10)));
  VexaDDec14->setPalette(frame);
  if (Win_Converter) {
    const QRect batch = Win_Converter->frameGeometry();
    move(batch.left() + batch.width() / 2 - frameGeometry().width() / 2,
         batch.top() + batch.height() / 2 - frameGeometry().height() / 2);
  }
  CancelConvert = false;
  ErrorCount = 0;
  CurrentIndex = -1;
  run_ = std::make_unique<BatchRun>(job_, converter_);
  VexaProgressBar->setMaximum(std::max(run_->count(), 1));
  VexaProgressBar->setValue(0);
  VexaCounterLabel->setText(counterText(0, run_->count()));
  VexaErrorLabel->setText(errorsText(0));
  setButtonCaption(QStringLiteral("Cancel"));
  InfoTimer->start();
  StartTimer->start();
}

void TWin_ConvertDialog::VC_Convert() {
  if (CancelConvert || !run_) {
    stepTimer_->stop();
    return;
  }
  if (run_->finished()) {
    stepTimer_->stop();
    endState();
    return;
  }
  CurrentIndex = run_->done();
  const int failedBefore = int(run_->failures().size());
  run_->step();
  if (run_->failures().size() > failedBefore) VC_AddError(run_->failures().back());
  CurrentIndex = run_->done();
  if (run_->finished()) {
    stepTimer_->stop();
    endState();
  }
}

void TWin_ConvertDialog::VC_AddError(const BatchRun::Failure& failure) {
  ++ErrorCount;
  if (VexaErrorLog->isHidden()) Log_ShowHide(true);
  VexaErrorLog->appendPlainText(VC_ErrorRow(failure));
}

void TWin_ConvertDialog::InfoTimerTimer() {
  if (!run_) return;
  VexaProgressBar->setValue(run_->done());
  VexaCounterLabel->setText(counterText(run_->done(), run_->count()));
  VexaErrorLabel->setText(errorsText(ErrorCount));
}

void TWin_ConvertDialog::endState() {
  const int count = run_->count();
  VexaErrorLabel->setText(errorsText(ErrorCount));
  VexaCounterLabel->setText(counterText(count, count));
  VexaProgressBar->setValue(VexaProgressBar->maximum());
  InfoTimer->stop();
  setButtonCaption(QStringLiteral("Ok"));
  QApplication::beep();
  emit finishedRun();
}

void TWin_ConvertDialog::setButtonCaption(const QString& caption) {
  ButtonCaption = caption;
  VexaButton02->setCaption(caption);
  VexaButton02->paintLook(1);
}

void TWin_ConvertDialog::done(int result) {
  CancelConvert = true;
  InfoTimer->stop();
  StartTimer->stop();
  stepTimer_->stop();
  QDialog::done(result);
}
