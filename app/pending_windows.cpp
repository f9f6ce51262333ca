// Shells of the side windows with their class, client size and caption. The information
// windows, the batch conversion and the settings window replace them with the real ones.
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

// Waits for the About window.
TWindow_About::TWindow_About() {
  shapeDialog(this, "Window_About", QStringLiteral("About Morvane"), 401, 137);
}
void TWindow_About::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnMainWindow(this);
}

// Waits for the properties window.
TWin_Properties::TWin_Properties() {
  shapeDialog(this, "Win_Properties", QString::fromLatin1(Ka_StringsConst::SPropertiesCaption), 337, 440);
}
void TWin_Properties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnMainWindow(this);
}

// Waits for the settings window.
TWin_Configurations::TWin_Configurations() {
  shapeDialog(this, "Win_Configurations", QString::fromLatin1(Ka_StringsConst::SConfigurationsCaption), 496, 380);
}
void TWin_Configurations::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnMainWindow(this);
}

// Waits for the control panel.
TWin_ControlPanel::TWin_ControlPanel()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Win_ControlPanel"));
  setWindowTitle(QString::fromLatin1(Ka_StringsConst::SControlCaption));
  setFixedSize(196, 359);
  if (Win_Vantor) setFont(Win_Vantor->font());
  if (!(Options.ControlLeft == -200 && Options.ControlTop == -200)) move(Options.ControlLeft, Options.ControlTop);
  if (Options.ControlVisible) show();
}
void TWin_ControlPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (Options.ControlLeft == -200 && Options.ControlTop == -200) CentreOnMainWindow(this);
  ControlPanel_UpdateCounters();
}

// Waits for the control panel's counters.
void ControlPanel_UpdateCounters() {}

// Waits for the file associations: the switches are recognised, their work is not done yet.
bool REG_CheckCommandLine(const QStringList& args) {
  static const QStringList switches = {QStringLiteral("-regvtf"), QStringLiteral("-regvmt"),
                                       QStringLiteral("-unregvtf"), QStringLiteral("-unregvmt")};
  bool matched = false;
  for (const QString& arg : args)
    if (switches.contains(arg)) matched = true;
  return matched;
}
