// What the side windows share.
#include "pending_windows.h"

#include <QWindow>

#include "vantor.h"

void CentreOnMainWindow(QWidget* window) {
  if (!Win_Vantor || !window) return;
  // A window of the main window: the window manager stacks it with that window, above the
  // control panel, which is one too.
  window->winId();
  if (window->windowHandle() && window->windowHandle()->transientParent() != Win_Vantor->windowHandle())
    window->windowHandle()->setTransientParent(Win_Vantor->windowHandle());
  const QRect main = Win_Vantor->frameGeometry();
  const QSize own = window->frameGeometry().size();
  window->move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}
