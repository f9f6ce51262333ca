// The main window's texture viewer: the document, the display and its mouse, zoom and pan,
// the 3D switch, the animation, Save As and the clipboard, over the shared records.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include "animation.h"
#include "colour.h"
#include "convert.h"
#include "display_widget.h"
#include "geometry.h"
#include "gl_context.h"
#include "messages.h"
#include "pending_windows.h"
#include "saveas.h"
#include "texlib.h"
#include "utils.h"
#include "vantor.h"
#include "view3d.h"
#include "vtf_state.h"

namespace {

// Textures are made in an upload context that the display's context shares; Qt shares
// contexts only when told so before the application object exists.
const bool kSharedContexts = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

viewer::TextureStore& Store() {
  static viewer::TextureStore store;
  return store;
}

// Render state that commands set outside painting; each frame applies it.
struct RecordedState {
  viewer::Rgb clear = viewer::tcolorToRgb(kClAppWorkSpace);
  bool alphaBlend = false;
} Recorded;

viewer::DisplayWidget* TheDisplay() {
  return Win_Vantor ? qobject_cast<viewer::DisplayWidget*>(Win_Vantor->VexaDisplay) : nullptr;
}

int DisplayW() { return TheDisplay() ? TheDisplay()->deviceWidth() : 0; }
int DisplayH() { return TheDisplay() ? TheDisplay()->deviceHeight() : 0; }

viewer::ViewGeom Geom() {
  return {VTFState.Zoom, VTFState.PanX, VTFState.PanY, VTFState.DispW, VTFState.DispH};
}
void SetGeom(const viewer::ViewGeom& g) {
  VTFState.Zoom = g.zoom;
  VTFState.PanX = g.panX;
  VTFState.PanY = g.panY;
  VTFState.DispW = g.dispW;
  VTFState.DispH = g.dispH;
}

viewer::FrameState CurrentFrame() {
  viewer::FrameState s;
  s.loaded = VTFState.Loaded;
  s.mode3D = View3D.Mode3D;
  s.destFormat = VTFState.DestFormat;
  s.width = VTFState.Width;
  s.height = VTFState.Height;
  s.faceCount = VTFState.FaceCount;
  s.geom = Geom();
  s.dragging = VTFState.Dragging;
  s.zoomPreview = Options.ZoomPreview;
  s.alphaChannel = Recorded.alphaBlend;
  s.lighting = View3D.Lighting;
  s.rotY = View3D.RotY;
  s.rotX = View3D.RotX;
  s.distance = View3D.Distance;
  s.shape = View3D.Shape;
  s.ground = View3D.Ground;
  s.cubeMapOption = View3D.CubeMap;
  s.clear = Recorded.clear;
  return s;
}

// A drag ends once the left button is no longer held, even when its release was lost.
bool LeftHeld() { return QGuiApplication::mouseButtons() & Qt::LeftButton; }
void EndDrag() {
  VTFState.Dragging = false;
  if (TheDisplay()) TheDisplay()->unsetCursor();
}

// The 3D mouse look, after each frame drawn while rotating.
void MouseLook() {
  if (!View3D.Mode3D || !VTFState.Dragging) return;
  if (!LeftHeld()) {
    EndDrag();
    return;
  }
  const QPoint p = QCursor::pos();
  const int dx = p.x() - VTFState.SavedCursor.x(), dy = p.y() - VTFState.SavedCursor.y();
  if (dx == 0 && dy == 0) return;  // the warp's own move event must not warp again
  QCursor::setPos(VTFState.SavedCursor);
  viewer::mouseLook(View3D.RotY, View3D.RotX, dx, dy);
}

QPoint DevicePos(QMouseEvent* e) {
  return TheDisplay() ? TheDisplay()->toDevice(e->position()) : e->position().toPoint();
}

}  // namespace

QOpenGLWidget* TWin_Vantor::MakeDisplay() {
  auto* display = new viewer::DisplayWidget(&Store(), this);
  display->frameState = CurrentFrame;
  display->afterFrame = MouseLook;
  connect(display, &viewer::DisplayWidget::focusLost, this, [] {
    if (VTFState.Dragging) EndDrag();
  });
  return display;
}

// ---- the document

namespace {

// Why a texture did not open, in words.
QString RefusalText(const viewer::OpenOutcome& out) {
  switch (out.refusal) {
    case viewer::Refusal::Empty: return QStringLiteral("The file is empty.");
    case viewer::Refusal::Library: return QString::fromUtf8(VTFLibProcs.vlGetLastError());
    case viewer::Refusal::TooLarge:
      return QStringLiteral("The texture is %1 \u00d7 %2 pixels; textures of up to %3 \u00d7 %3 open here.")
          .arg(VTFState.Width)
          .arg(VTFState.Height)
          .arg(viewer::kMaxTextureSide);
    case viewer::Refusal::None: break;
  }
  return QString::fromLocal8Bit(std::strerror(ENOENT));
}

}  // namespace

void TWin_Vantor::VTF_Open(const QString& fileName, QString* failure) {
  VTFState.Loaded = false;
  if (failure) failure->clear();
  if (!VTFLib_Loaded()) return;
  const viewer::OpenOutcome out =
      viewer::openTexture(VTFLibProcs, VTFState, fileName.toStdString(), FileBuffer.Bytes);
  FileBuffer.Position = 0;
  if (out.size >= 0)
    VTFState.FileSizeText = FormatFileSize(static_cast<uint32_t>(std::min<int64_t>(out.size, UINT32_MAX)));
  switch (out.status) {
    case viewer::OpenOutcome::Loaded:
      if (!fileName.isEmpty()) {
        VTFState.FilePath = QString::fromStdString(out.folder);
        VTFState.FileName = QString::fromStdString(out.name);
      } else {
        VTFState.FilePath.clear();
      }
      break;
    case viewer::OpenOutcome::ReadError:
      if (failure) *failure = QString::fromLocal8Bit(std::strerror(out.error ? out.error : EIO));
      break;
    case viewer::OpenOutcome::Silent:
      if (failure) *failure = RefusalText(out);
      break;
  }
}

bool TWin_Vantor::VTF_Get() {
  if (!VTFState.Loaded || !VTFLib_Loaded()) return false;
  Store().setFilters(viewer::filtersFor(View3D.Mode3D, Options.Smooth));
  const bool cube = View3D.Mode3D && viewer::cubeGate(Store().textures().cubeSupported, View3D.CubeMap,
                                                      VTFState.FaceCount);
  const int uploads = Store().uploads();
  if (!viewer::getTexture(VTFLibProcs, VTFState, cube, Store())) return false;
  try {
    if (Win_ControlPanel && Win_ControlPanel->isVisible()) ControlPanel_UpdateCounters();
  } catch (...) {
  }
  return Store().uploads() != uploads;
}

void TWin_Vantor::VTF_Close() {
  VTF_StopFrames();
  viewer::closeTexture(VTFLibProcs, VTFState, VTFLib_Loaded());
  VV_ClearFailure();
  // A panel left showing the closed texture's counts would step nothing.
  if (Win_ControlPanel && Win_ControlPanel->isVisible()) ControlPanel_UpdateCounters();
}

bool TWin_Vantor::VTF_IsVTF(const QString& fileName) { return viewer::isVtfFile(fileName.toStdString()); }

// ---- view geometry

void TWin_Vantor::VTF_ResetView() {
  viewer::ViewGeom g = Geom();
  viewer::resetView(g, VTFState.Width, VTFState.Height, DisplayW(), DisplayH());
  SetGeom(g);
}

void TWin_Vantor::VTF_ValidatePositon() {
  viewer::ViewGeom g = Geom();
  viewer::validatePosition(g, DisplayW(), DisplayH());
  SetGeom(g);
}

void TWin_Vantor::VTF_Resize() {
  viewer::ViewGeom g = Geom();
  viewer::recenter(g, DisplayW(), DisplayH());
  SetGeom(g);
  VTF_Paint();
}

void TWin_Vantor::VTF_Zoom(bool zoomIn) {
  if (VTFState.Dragging && !LeftHeld()) EndDrag();
  if (VTFState.Zooming || VTFState.Dragging) return;
  if (View3D.Mode3D) {
    View3D.Distance = static_cast<float>(viewer::zoom3D(View3D.Distance, zoomIn));
    VTF_Paint();
    return;
  }
  VTFState.Zooming = true;
  std::optional<viewer::Point> cursor;
  if (TheDisplay()) {
    const QPoint p = TheDisplay()->toDevice(TheDisplay()->mapFromGlobal(QCursor::pos()));
    cursor = viewer::Point{p.x(), p.y()};
  }
  viewer::ViewGeom g = Geom();
  const bool changed = viewer::zoomStep(g, VTFState.Width, VTFState.Height, DisplayW(), DisplayH(), zoomIn, cursor);
  SetGeom(g);
  VTFState.Zooming = false;
  if (changed) VTF_Paint();
}

// ---- the mouse

void TWin_Vantor::VexaDisplayMouseDown(QMouseEvent* event) {
  if (VTFState.Dragging && !LeftHeld()) EndDrag();
  if (VTFState.Dragging) return;
  const QPoint p = DevicePos(event);
  switch (event->button()) {
    case Qt::LeftButton:
      if (View3D.Mode3D) {
        VexaDisplay->setCursor(Qt::BlankCursor);
        VTFState.SavedCursor = VexaDisplay->mapToGlobal(QPoint(VexaDisplay->width() / 2, VexaDisplay->height() / 2));
        QCursor::setPos(VTFState.SavedCursor);
        VTFState.Dragging = true;
      } else if (const auto grab = viewer::beginPan(Geom(), DisplayH(), {p.x(), p.y()})) {
        VexaDisplay->setCursor(Qt::SizeAllCursor);
        VTFState.SavedCursor = QPoint(grab->x, grab->y);
        VTFState.Dragging = true;
      }
      break;
    case Qt::MiddleButton:
      // In 3D the middle button resets the camera too, as the Reset view command does there.
      if (View3D.Mode3D) {
        View3D.Distance = viewer::kStartDistance;
        View3D.RotY = 0;
        View3D.RotX = 0;
      }
      VTF_ResetView();
      VTF_Paint();
      break;
    case Qt::RightButton: PM_Vewer->popup(QCursor::pos()); break;
    default: break;
  }
}

void TWin_Vantor::VexaDisplayMouseUp(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EndDrag();
}

void TWin_Vantor::VexaDisplayMouseMove(QMouseEvent* event) {
  if (VTFState.Dragging && !LeftHeld()) EndDrag();
  if (VTFState.Dragging) {
    if (!View3D.Mode3D) {
      const QPoint p = DevicePos(event);
      viewer::ViewGeom g = Geom();
      viewer::panTo(g, DisplayW(), DisplayH(), {VTFState.SavedCursor.x(), VTFState.SavedCursor.y()}, {p.x(), p.y()});
      SetGeom(g);
    }
    VTF_Paint();
  }
  const bool panelActive = Win_ControlPanel && QApplication::activeWindow() == Win_ControlPanel;
  if (!VexaDisplay->hasFocus() && !panelActive) VexaDisplay->setFocus();
}

// ---- painting

void TWin_Vantor::VTF_Paint() {
  if (VexaDisplay) VexaDisplay->update();
}
void TWin_Vantor::FormPaint() { VTF_Paint(); }
void TWin_Vantor::Timer_RepaintVTF() {
  if (AppEventsTag == 0 && !VexaDisplay->isHidden()) VTF_Paint();
}

// ---- the animation

void TWin_Vantor::VTF_NextFrame() {
  if (VTFState.FrameCount < 2 || !VTFState.Loaded) return;
  VTFState.Frame = viewer::nextFrame(VTFState.Frame, VTFState.FrameCount);
  VTF_Get();
  VTF_Paint();
}

void TWin_Vantor::VTF_PrevFrame() {
  if (VTFState.FrameCount < 2 || !VTFState.Loaded) return;
  VTFState.Frame = viewer::prevFrame(VTFState.Frame, VTFState.FrameCount);
  VTF_Get();
  VTF_Paint();
}

void TWin_Vantor::VTF_PlayFrames() {
  if (!viewer::canPlay(VTFState.FrameCount)) return;
  Timer_Frame->setInterval(Options.FrameRate);
  Timer_Frame->start();
}

void TWin_Vantor::VTF_StopFrames() { Timer_Frame->stop(); }
void TWin_Vantor::Timer_FrameTimer() { VTF_NextFrame(); }

// ---- Save As and the clipboard

void TWin_Vantor::VTF_SaveAs() {
  // After a failed open the path of the texture before is still known; it is not the one shown.
  if (!VTFState.Loaded) return;
  viewer::SaveAsHooks hooks;
  hooks.dialog = [](QString& name, int& filterIndex) {
    filterIndex = 1;
    return ExecuteSaveDialog(name, QString::fromLatin1(viewer::kSaveAsFilter), filterIndex);
  };
  hooks.convert = [](const std::string& source, const std::string& outDir, const std::string& base, uint8_t code) {
    return VC_ConvertVTF(source, outDir, base, code);
  };
  hooks.rebind = [] { return VTFLib_Loaded() && VTFLibProcs.vlBindImage(VTFState.Image) != 0; };
  hooks.showError = [](const QString& message) { ShowError(message); };
  hooks.frameTimer = Timer_Frame;
  QString temp;
  GetTempDirectory(temp);
  hooks.tempDir = temp.toStdString();
  viewer::runSaveAs(hooks, VTFState.FilePath.toStdString(), VTFState.FileName.toStdString(), VTFState.Loaded,
                    FileBuffer.Bytes);
}

void TWin_Vantor::VTF_CopyToClipboard() {
  if (!VTFState.Loaded || !VTFLib_Loaded()) return;
  const QImage image = viewer::clipboardImage(VTFLibProcs, VTFState);
  if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
}

// ---- the rendering context and render state

bool GL_CreateContext(QOpenGLWidget*) {
  if (!kSharedContexts || !QOpenGLContext::globalShareContext() || !Store().create()) {
    ShowError(QString::fromLatin1(Ka_StringsConst::SRenderingContextError),
              QString::fromLatin1(Ka_StringsConst::SFatalError));
    return false;
  }
  return true;
}

void GL_DestroyContext() { Store().destroy(); }

void GL_SetClearColor(int32_t color) {
  // A system colour takes its value of this moment; the workspace colour is a fixed grey.
  if (IsSysColor(color) && color != viewer::kAppWorkSpace) color = ColorToRGB(color);
  Recorded.clear = viewer::tcolorToRgb(color);
  if (Win_Vantor) Win_Vantor->VTF_Paint();
}

void GL_EnableAlphaBlend() { Recorded.alphaBlend = true; }
void GL_DisableAlphaBlend() { Recorded.alphaBlend = false; }
bool GL_CubeMapSupported() { return Store().textures().cubeSupported; }

void VTF_Switch3D() {
  if (View3D.Mode3D)
    viewer::leave3D(View3D);
  else
    viewer::enter3D(View3D);
  if (Win_Vantor) Win_Vantor->VTF_Get();
}
