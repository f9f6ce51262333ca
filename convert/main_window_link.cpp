#include "main_window_link.h"

#include <QTimer>

#include "messages.h"
#include "pending_windows.h"
#include "texlib.h"
#include "vantor.h"
#include "vtf_state.h"

QFont Link_MainFont() { return Win_Vantor ? Win_Vantor->font() : QFont(); }
int Link_FileListRowHeight() { return Win_Vantor ? Win_Vantor->FileListItemHeight : 18; }
void Link_CentreOnMainWindow(QWidget* window) { CentreOnMainWindow(window); }

void Link_BatchWindowClosed() {
  if (FrameTimerWasOn && Win_Vantor && Win_Vantor->Timer_Frame) Win_Vantor->Timer_Frame->start();
  // The export leaves its own image bound.
  if (VTFState.Loaded && VTFLib_Loaded()) VTFLibProcs.vlBindImage(VTFState.Image);
}

const char* Link_DropFilesHere() { return Ka_StringsConst::SDropFilesHere; }
const char* Link_OutputFolderHint() { return Ka_StringsConst::SOutputFolder; }
const char* Link_Scanning() { return Ka_StringsConst::SScanning; }
const char* Link_ButtonBegin() { return Ka_StringsConst::SButtonBegin; }
const char* Link_ButtonAdd() { return Ka_StringsConst::SButtonAdd; }
const char* Link_ButtonRemove() { return Ka_StringsConst::SButtonRemove; }
const char* Link_ButtonClear() { return Ka_StringsConst::SButtonClear; }
