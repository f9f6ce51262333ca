#include "menubar.h"

#include <QMouseEvent>

#include "pending_windows.h"
#include "vantor.h"

TMenuBarButton::TMenuBarButton(Id id, const SkinImage* bar, QWidget* parent) : SkinImage(parent), id_(id), bar_(bar) {
  setMouseTracking(true);
  static const char* names[] = {"MIB_File", "MIB_Edit", "MIB_View", "MIB_Config", "MIB_About"};
  setObjectName(QString::fromLatin1(names[id]));
}

void TMenuBarButton::SetText(const QString& text) { text_ = text; }

void TMenuBarButton::Paint(int look) {
  look_ = look;
  const QFont font = Win_Vantor ? Win_Vantor->font() : this->font();
  SkinMenuButton(*this, *bar_, static_cast<uint8_t>(look), font, text_);
}

void TMenuBarButton::MouseLeave() {
  if (Tag == 0 && look_ != 1) Paint(1);
}

void TMenuBarButton::mousePressEvent(QMouseEvent* event) {
  // The press that closed this button's own menu comes again once the menu is gone: it only
  // closes the menu.
  if (!Win_Vantor || Win_Vantor->PressClosedMenu(this)) return;
  Win_Vantor->MIB_FileMouseDown(this, event->button());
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
  if (button->Look() != 2) button->Paint(2);
  MenuButtonHot = true;
}

void TWin_Vantor::VV_RepaintButton() {
  MenuButtonHot = false;
  for (TMenuBarButton* button : {MIB_File, MIB_Edit, MIB_View, MIB_Config, MIB_About})
    if (button->Tag == 0) button->MouseLeave();
}

QMenu* TWin_Vantor::MenuOf(const TMenuBarButton* button) const {
  if (button == MIB_File) return PM_File;
  if (button == MIB_Edit) return PM_Editor;
  if (button == MIB_View) return PM_View;
  return nullptr;
}

bool TWin_Vantor::PressClosedMenu(const TMenuBarButton* button) const {
  const QMenu* menu = MenuOf(button);
  return menu && lastClosedMenu_ == menu && lastClosedAt_.isValid() && lastClosedAt_.elapsed() < 40;
}

void TWin_Vantor::popupUnder(TMenuBarButton* button, QMenu* menu) {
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
