// The six side windows. Each is created at start in this order after the main window and lives
// until exit: About, batch conversion, progress, properties, settings, control panel. None is a
// Qt child of the main window, so they are destroyed before it, in reverse order.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include "convert_windows.h"  // the batch window and the progress dialog

// Centres a window on the main window (when there is one).
void CentreOnMainWindow(QWidget* window);

class TWindow_About : public QDialog {
  Q_OBJECT
 public:
  TWindow_About();

 protected:
  void showEvent(QShowEvent* event) override;
};

class TWin_Properties : public QDialog {
  Q_OBJECT
 public:
  TWin_Properties();

 protected:
  void showEvent(QShowEvent* event) override;
};

class TWin_Configurations : public QDialog {
  Q_OBJECT
 public:
  TWin_Configurations();

 protected:
  void showEvent(QShowEvent* event) override;
};

// A tool window that stays on top, with a close box only.
class TWin_ControlPanel : public QWidget {
  Q_OBJECT
 public:
  TWin_ControlPanel();

 protected:
  void showEvent(QShowEvent* event) override;
};

inline TWindow_About* Window_About = nullptr;
inline TWin_Properties* Win_Properties = nullptr;
inline TWin_Configurations* Win_Configurations = nullptr;
inline TWin_ControlPanel* Win_ControlPanel = nullptr;

// Writes the control panel's four counters from the texture record.
void ControlPanel_UpdateCounters();

// The file-association switches: compares every argument with "-regvtf", "-regvmt",
// "-unregvtf" and "-unregvmt" (exactly, case counts), carries out each one that matches and
// returns true when at least one matched.
bool REG_CheckCommandLine(const QStringList& args);
