// Shells of the side windows with their class, client size and caption. The settings window
// replaces them with the real one.
#include "pending_windows.h"

#include <QShowEvent>
#include <QTimer>

#include "options.h"
#include "messages.h"
#include "vantor.h"

void CentreOnMainWindow(QWidget* window) {
  if (!Win_Vantor || !window) return;
  const QRect main = Win_Vantor->frameGeometry();
  const QSize own = window->frameGeometry().size();
  window->move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}

namespace {

void shapeDialog(QDialog* dialog, const char* name, const QString& caption, int width, int height) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(caption);
  dialog->setFixedSize(width, height);
  if (Win_Vantor) dialog->setFont(Win_Vantor->font());
}

}  // namespace

// Waits for the settings window.
TWin_Configurations::TWin_Configurations() {
  shapeDialog(this, "Win_Configurations", QString::fromLatin1(Ka_StringsConst::SConfigurationsCaption), 496, 380);
}
void TWin_Configurations::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnMainWindow(this);
}

// Waits for the file associations: the switches are recognised, their work is not done yet.
bool REG_CheckCommandLine(const QStringList& args) {
  static const QStringList switches = {QStringLiteral("-regvtf"), QStringLiteral("-regvmt"),
                                       QStringLiteral("-unregvtf"), QStringLiteral("-unregvmt")};
  bool matched = false;
  for (const QString& arg : args)
    if (switches.contains(arg)) matched = true;
  return matched;
}
