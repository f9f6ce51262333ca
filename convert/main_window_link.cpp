#include "main_window_link.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include "pending_windows.h"
#include "texlib.h"
#include "vantor.h"
#include "vtf_state.h"

QFont Link_MainFont() { return QApplication::font(); }
int Link_FileListRowHeight() { return QFontMetrics(QApplication::font()).height() + 4; }
void Link_CentreOnMainWindow(QWidget* window) { CentreOnMainWindow(window); }

// The main window gets its animation back, and its texture image bound again.
void Link_BatchWindowClosed() {
  if (FrameTimerWasOn && Win_Vantor && Win_Vantor->Timer_Frame) Win_Vantor->Timer_Frame->start();
  if (VTFLibProcs.vlBindImage && VTFState.Image != 0) VTFLibProcs.vlBindImage(VTFState.Image);
}

const char* Link_DropFilesHere() { return "Drop files and folders here..."; }
const char* Link_OutputFolderHint() { return "Output folder..."; }
const char* Link_Scanning() { return "Scanning"; }
const char* Link_ButtonBegin() { return "Begin"; }
const char* Link_ButtonAdd() { return "Add"; }
const char* Link_ButtonRemove() { return "Remove"; }
const char* Link_ButtonClear() { return "Clear"; }
