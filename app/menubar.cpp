#include "menubar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "pending_windows.h"
#include "vantor.h"

TMenuBarButton::TMenuBarButton(Id id, QWidget* parent) : QWidget(parent), id_(id) {
  setMouseTracking(true);
  // A press that closes this button's open menu must not open it again.
  setAttribute(Qt::WA_NoMouseReplay);
  static const char* names[] = {"MIB_File", "MIB_Edit", "MIB_View", "MIB_Config", "MIB_About"};
  setObjectName(QString::fromLatin1(names[id]));
}

void TMenuBarButton::SetText(const QString& text) {
  text_ = text;
  update();
}

void TMenuBarButton::Paint(int look) {
  if (look == look_) return;
  look_ = look;
  update();
}

void TMenuBarButton::MouseLeave() {
  if (Tag == 0) Paint(1);
}

void TMenuBarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  if (look_ == 2) {
    painter.setPen(QColor(0x8A, 0x9B, 0xB0));
    painter.setBrush(QColor(0xE4, 0xEC, 0xF6));
    painter.drawRect(r);
  } else if (look_ == 3) {
    painter.setPen(QColor(0x6A, 0x7B, 0x90));
    painter.setBrush(QColor(0xC8, 0xD4, 0xE2));
    painter.drawRect(r);
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(rect().translated(look_ == 3 ? 1 : 0, look_ == 3 ? 1 : 0), Qt::AlignCenter, text_);
}

void TMenuBarButton::mousePressEvent(QMouseEvent* event) {
  if (Win_Vantor) Win_Vantor->MIB_FileMouseDown(this, event->button());
}

void TMenuBarButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!Win_Vantor) return;
  // The click comes before the mouse-up: the button stays pressed while its menu is open.
  if (event->button() == Qt::LeftButton && Tag == 1 && rect().contains(event->position().toPoint()))
    Win_Vantor->MIB_FileClick(this);
  Win_Vantor->MIB_FileMouseUp(this, event->button());
}

void TMenuBarButton::mouseMoveEvent(QMouseEvent*) {
  if (Win_Vantor) Win_Vantor->MIB_FileMouseMove(this);
}

void TMenuBarButton::leaveEvent(QEvent*) { MouseLeave(); }

void TMenuBarStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor(0xFB, 0xFC, 0xFE));
  gradient.setColorAt(1, QColor(0xDD, 0xE3, 0xEC));
  painter.fillRect(rect(), gradient);
  painter.setPen(QColor(0xB9, 0xC2, 0xCE));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

// ---------------------------------------------------------------- the window's handlers

void TWin_Vantor::MIB_FileMouseDown(TMenuBarButton* button, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton) return;
  button->Paint(3);
  button->Tag = 1;
}

void TWin_Vantor::MIB_FileMouseUp(TMenuBarButton* button, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton) return;
  button->Paint(1);
  button->Tag = 0;
}

void TWin_Vantor::MIB_FileMouseMove(TMenuBarButton* button) {
  if (button->Tag != 0) return;
  button->Paint(2);
  MenuButtonHot = true;
}

void TWin_Vantor::VV_RepaintButton() {
  MenuButtonHot = false;
  for (TMenuBarButton* button : {MIB_File, MIB_Edit, MIB_View, MIB_Config, MIB_About})
    if (button->Tag == 0) button->MouseLeave();
}

void TWin_Vantor::popupUnder(TMenuBarButton* button, QMenu* menu) {
  // A press that only dismissed this very menu does not open it again.
  if (lastClosedMenu_ == menu && lastClosedAt_.isValid() && lastClosedAt_.elapsed() < 120) return;
  menu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void TWin_Vantor::MIB_FileClick(TMenuBarButton* button) {
  const QString text = button->Text();
  if (text.isEmpty()) return;
  switch (text.front().unicode()) {
    case 'F': popupUnder(button, PM_File); break;
    case 'E':
      EditMenuFromBar = true;
      popupUnder(button, PM_Editor);
      EditMenuFromBar = false;
      break;
    case 'V': popupUnder(button, PM_View); break;
    case 'C':
      if (Win_Configurations) Win_Configurations->exec();
      break;
    case 'A':
      if (Window_About) Window_About->exec();
      break;
    default: break;
  }
}
