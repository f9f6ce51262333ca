// What the side windows share.
#include "pending_windows.h"

#include "vantor.h"

void CentreOnMainWindow(QWidget* window) {
  if (!Win_Vantor || !window) return;
  const QRect main = Win_Vantor->frameGeometry();
  const QSize own = window->frameGeometry().size();
  window->move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}
