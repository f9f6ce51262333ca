#include "menubar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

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
  if (Win_Vantor && Win_Vantor->MenuKeysShown() && !text_.isEmpty()) UnderlineKey(font);
}

void TMenuBarButton::UnderlineKey(const QFont& font) {
  // Under the first letter of the caption, placed as the skin centres the caption.
  QImage image = picture();
  if (image.isNull()) return;
  const QFontMetrics metrics(font, &image);
  const int left = image.width() / 2 - metrics.horizontalAdvance(text_) / 2;
  const int baseline = image.height() / 2 - metrics.height() / 2 - 1 + metrics.ascent();
  const int y = baseline + std::max(1, metrics.underlinePos());
  QPainter painter(&image);
  painter.fillRect(QRect(left, y, metrics.horizontalAdvance(text_.left(1)), std::max(1, metrics.lineWidth())),
                   ToQColor(clWindowText));
  painter.end();
  setPicture(image);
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
  // While a bar menu is open, Left and Right go on to the neighbouring bar menu.
  barMenu_ = menu;
  barMenuStep_ = 0;
  menu->installEventFilter(this);
  if (barMenuByKey_) {
    barMenuByKey_ = false;
    QTimer::singleShot(0, menu, [menu] {
      for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
          menu->setActiveAction(action);
          break;
        }
    });
  }
  menu->exec(button->mapToGlobal(QPoint(0, button->height())));
  menu->removeEventFilter(this);
  barMenu_ = nullptr;
  if (barMenuStep_ != 0) {
    TMenuBarButton* const order[] = {MIB_File, MIB_Edit, MIB_View};
    int at = 0;
    while (at < 2 && order[at] != button) ++at;
    TMenuBarButton* next = order[(at + 3 + barMenuStep_) % 3];
    // After this button's own release has drawn it normal.
    QTimer::singleShot(0, this, [this, next] { MenuBarKeyClick(next); });
  }
}

bool TWin_Vantor::BarMenuKey(QKeyEvent* key) {
  const bool right = key->key() == Qt::Key_Right, left = key->key() == Qt::Key_Left;
  if (!barMenu_ || !(right || left)) return false;
  // Right on an item with a submenu opens the submenu.
  if (right && barMenu_->activeAction() && barMenu_->activeAction()->menu()) return false;
  barMenuStep_ = right ? 1 : -1;
  barMenu_->close();
  return true;
}

void TWin_Vantor::MenuBarKeyClick(TMenuBarButton* button) {
  // As a click: pressed while its menu or window is open, normal again afterwards.
  barMenuByKey_ = true;
  MIB_FileMouseDown(button, Qt::LeftButton);
  MIB_FileClick(button);
  barMenuByKey_ = false;
  MIB_FileMouseUp(button, Qt::LeftButton);
}

bool TWin_Vantor::MenuBarKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (key == Qt::Key_F10 && held == Qt::NoModifier) {
    MenuBarKeyClick(MIB_File);
    return true;
  }
  if (held != Qt::AltModifier || key < Qt::Key_A || key > Qt::Key_Z) return false;
  for (TMenuBarButton* button : {MIB_File, MIB_Edit, MIB_View, MIB_Config, MIB_About}) {
    const QString text = button->Text();
    if (!text.isEmpty() && text.front().toUpper().unicode() == key) {
      ShowMenuKeys(false);
      MenuBarKeyClick(button);
      return true;
    }
  }
  return false;
}

void TWin_Vantor::ShowMenuKeys(bool shown) {
  if (menuKeysShown_ == shown) return;
  menuKeysShown_ = shown;
  for (TMenuBarButton* button : {MIB_File, MIB_Edit, MIB_View, MIB_Config, MIB_About}) button->Paint(button->Look());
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
