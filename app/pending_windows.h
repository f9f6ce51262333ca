// The six side windows. Each is created at start in this order after the main window and lives
// until exit: About, batch conversion, progress, properties, settings, control panel. None is a
// Qt child of the main window, so they are destroyed before it, in reverse order.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include "convert_windows.h"  // the batch window and the progress dialog
#include "infowin.h"  // the control panel, properties and About

// Centres a window on the main window (when there is one).
void CentreOnMainWindow(QWidget* window);

class TWin_Configurations : public QDialog {
  Q_OBJECT
 public:
  TWin_Configurations();

 protected:
  void showEvent(QShowEvent* event) override;
};

inline TWin_Configurations* Win_Configurations = nullptr;

// The file-association switches: compares every argument with "-regvtf", "-regvmt",
// "-unregvtf" and "-unregvmt" (exactly, case counts), carries out each one that matches and
// returns true when at least one matched.
bool REG_CheckCommandLine(const QStringList& args);
