// The six side windows. Each is created at start in this order after the main window and lives
// until exit: About, batch conversion, progress, properties, settings, control panel. None is a
// Qt child of the main window, so they are destroyed before it, in reverse order.
#pragma once

#include <QWidget>

#include "configurations.h"  // the settings window
#include "convert_windows.h"  // the batch window and the progress dialog
#include "infowin.h"  // the control panel, properties and About

// Makes a side window one of the main window's own (stacked with it by the window manager)
// and centres it on the main window (when there is one).
void CentreOnMainWindow(QWidget* window);
