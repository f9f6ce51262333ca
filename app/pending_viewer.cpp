// Waits for the texture viewer: the texture document, the OpenGL context and drawing, zoom and
// pan, the 3D view, the animation, Save As and the clipboard copy. Until it lands these keep
// the main window running with no texture ever loaded.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTimer>

#include "pending_windows.h"
#include "vantor.h"
#include "vtf_state.h"

QOpenGLWidget* TWin_Vantor::MakeDisplay() { return new QOpenGLWidget(this); }

void TWin_Vantor::VTF_Open(const QString&) { VTFState.Loaded = false; }
void TWin_Vantor::VTF_Get() {}
void TWin_Vantor::VTF_Close() {
  VTF_StopFrames();
  VTFState.Loaded = false;
}
bool TWin_Vantor::VTF_IsVTF(const QString&) { return false; }
void TWin_Vantor::VTF_ResetView() {}
void TWin_Vantor::VTF_ValidatePositon() {}
void TWin_Vantor::VTF_Resize() {}
void TWin_Vantor::VTF_Zoom(bool) {}

void TWin_Vantor::VexaDisplayMouseDown(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) PM_Vewer->popup(QCursor::pos());
}
void TWin_Vantor::VexaDisplayMouseUp(QMouseEvent*) {}
void TWin_Vantor::VexaDisplayMouseMove(QMouseEvent*) {
  if (!VexaDisplay->hasFocus() && !(Win_ControlPanel && QApplication::activeWindow() == Win_ControlPanel))
    VexaDisplay->setFocus();
}

void TWin_Vantor::VTF_Paint() { VexaDisplay->update(); }
void TWin_Vantor::FormPaint() { VTF_Paint(); }
void TWin_Vantor::Timer_RepaintVTF() {
  if (AppEventsTag == 0 && !VexaDisplay->isHidden()) VTF_Paint();
}

void TWin_Vantor::VTF_NextFrame() {}
void TWin_Vantor::VTF_PrevFrame() {}
void TWin_Vantor::VTF_PlayFrames() {
  if (VTFState.Loaded && VTFState.FrameCount > 1) Timer_Frame->start(Options.FrameRate);
}
void TWin_Vantor::VTF_StopFrames() { Timer_Frame->stop(); }
void TWin_Vantor::Timer_FrameTimer() { VTF_NextFrame(); }
void TWin_Vantor::VTF_SaveAs() {}
void TWin_Vantor::VTF_CopyToClipboard() {}

bool GL_CreateContext(QOpenGLWidget*) { return true; }
void GL_DestroyContext() {}
void GL_SetClearColor(int32_t) {}
void GL_EnableAlphaBlend() {}
void GL_DisableAlphaBlend() {}
bool GL_CubeMapSupported() { return false; }
void VTF_Switch3D() { View3D.Mode3D = !View3D.Mode3D; }
