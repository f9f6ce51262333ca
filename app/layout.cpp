#include "layout.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>

#include "menubar.h"
#include "pending_windows.h"
#include "skin.h"
#include "messages.h"
#include "utils.h"
#include "vantor.h"

// ---------------------------------------------------------------- view modes

void TWin_Vantor::InterfaceProc(uint8_t mode) {
  switch (mode) {
    case 0:
      VexaEditor->hide();
      VexaDisplay->hide();
      setWindowTitle(QString::fromLatin1(SMainCaption));
      break;
    case 1:
      VexaEditor->show();
      VexaDisplay->hide();
      break;
    case 2:
      VexaEditor->hide();
      VexaDisplay->show();
      break;
    case 3:
      VexaFileList->hide();
      VexaFileListSpill->hide();
      break;
    case 4:
      VexaFileList->show();
      VexaFileListSpill->show();
      break;
    default:
      break;
  }
  if (displayShown())
    Timer_Repaint->start();
  else
    Timer_Repaint->stop();
  FormResize();
  VexaFileListSpill->update();
}

void TWin_Vantor::SetBrowserWidth(int width) {
  VexaFileList->resize(ClampValue(width, kBrowserMinWidth, kBrowserMaxWidth), VexaFileList->height());
  FormResize();
}

void TWin_Vantor::FormResize() {
  const int w = width();
  const int h = height();
  VexaMenu->setGeometry(0, 0, w, kMenuHeight);
  VexaMenuBackground->setGeometry(0, 0, w, kMenuHeight);
  MIB_About->move(VexaMenu->width() - MIB_About->width() - 3, MIB_About->y());
  const int top = kMenuHeight;
  const int areaHeight = std::max(0, h - top);
  int left = 0;
  if (listShown()) {
    VexaFileList->setGeometry(0, top, VexaFileList->width(), areaHeight);
    VexaFileListSpill->setGeometry(VexaFileList->width(), top, kSplitterWidth, areaHeight);
    left = VexaFileListSpill->x() + VexaFileListSpill->width();
  }
  const QRect area(left, top, std::max(0, w - left), areaHeight);
  VexaDisplay->setGeometry(area);
  VexaEditor->setGeometry(area);
  if (displayShown()) VTF_Resize();
}

// ---------------------------------------------------------------- focus follows the mouse

namespace {
bool controlPanelActive() { return Win_ControlPanel && QApplication::activeWindow() == Win_ControlPanel; }
}  // namespace

void TWin_Vantor::VexaFileListMouseMove() {
  if (!VexaFileList->hasFocus() && !controlPanelActive()) VexaFileList->setFocus();
}

void TWin_Vantor::VexaEditorMouseMove() {
  if (!VexaEditor->hasFocus() && !controlPanelActive()) VexaEditor->setFocus();
}

void TWin_Vantor::AppEventsMinimize() { AppEventsTag = 1; }
void TWin_Vantor::AppEventsRestore() { AppEventsTag = 0; }

// ---------------------------------------------------------------- splitter

TSplitterBar::TSplitterBar(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SizeHorCursor);
  setFixedWidth(TWin_Vantor::kSplitterWidth);
}

bool TSplitterBar::Flat() const { return Win_Vantor && !Win_Vantor->VexaEditor->isHidden(); }

void TSplitterBar::paintEvent(QPaintEvent*) { PaintSplitter(*this, Flat()); }

void TSplitterBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  grab_ = event->position().toPoint().x();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !Win_Vantor) return;
  const int x = mapTo(Win_Vantor, event->position().toPoint()).x() - grab_;
  Win_Vantor->SetBrowserWidth(x);
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}
