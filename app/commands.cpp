// The four popup menus, the one dispatcher keyed by each item's tag, and the states the menus
// take each time they open.
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include "cp1252.h"
#include "pending_windows.h"
#include "messages.h"
#include "texlib.h"
#include "utils.h"
#include "vantor.h"
#include "vmt_state.h"
#include "vtf_state.h"

namespace {

constexpr char kOpenFilter[] =
    "Supported types (*.vtf; *.vmt)|*.vtf; *.vmt|Valve Texture Format (*.vtf)|*.vtf|Valve Material Type (*.vmt)|*.vmt";

}  // namespace

QAction* TWin_Vantor::addItem(QMenu* menu, const char* name, const char* caption, int tag, const char* shortcut) {
  QAction* action = nullptr;
  if (!caption) {
    action = menu->addSeparator();
  } else {
    QString text = QString::fromLatin1(caption);
    // The shortcut is a label beside the caption; the keys themselves are the keyboard map's.
    if (shortcut) text += QLatin1Char('\t') + QString::fromLatin1(shortcut);
    action = menu->addAction(text);
    connect(action, &QAction::triggered, this, [this, action] { VV_ClickEvent(action); });
  }
  action->setObjectName(QString::fromLatin1(name));
  action->setData(tag);
  items_.insert(action->objectName(), action);
  return action;
}

void TWin_Vantor::buildMenus() {
  PM_File = new QMenu(this);
  PM_File->setObjectName(QStringLiteral("PM_File"));
  PMI_001 = addItem(PM_File, "PMI_001", "New Vmt", 1, "Ctrl+N");
  PMI_002 = addItem(PM_File, "PMI_002", "Open", 2, "Ctrl+O");
  addItem(PM_File, "PMI_003", "Save", 3, "Ctrl+S");
  PMI_004 = addItem(PM_File, "PMI_004", "Save As...", 4);
  addItem(PM_File, "PMI_005", "Close", 5);
  addItem(PM_File, "PMI_006", nullptr, 0);
  addItem(PM_File, "PMI_007", "Properties", 6);
  addItem(PM_File, "PMI_008", "Batch conversion", 7);
  addItem(PM_File, "PMI_010", nullptr, 0);
  addItem(PM_File, "PMI_009", "Exit", 8);

  PM_Editor = new QMenu(this);
  PM_Editor->setObjectName(QStringLiteral("PM_Editor"));
  addItem(PM_Editor, "PMI_1", "Undo", 9, "Ctrl+Z");
  addItem(PM_Editor, "PMI_2", "Redo", 10, "Ctrl+Y");
  addItem(PM_Editor, "PMI_3", nullptr, 0);
  addItem(PM_Editor, "PMI_4", "Cut", 11, "Ctrl+X");
  addItem(PM_Editor, "PMI_5", "Copy", 12, "Ctrl+C");
  addItem(PM_Editor, "PMI_6", "Paste", 13, "Ctrl+V");
  addItem(PM_Editor, "PMI_7", "Delete", 14, "Del");
  addItem(PM_Editor, "PMI_8", nullptr, 0);
  addItem(PM_Editor, "PMI_9", "Select All", 15, "Ctrl+A");
  addItem(PM_Editor, "PMI_10", nullptr, 0);
  addItem(PM_Editor, "PMI_17", "Validate", 48, "F9");
  addItem(PM_Editor, "PMI_19", "Auto completion", 50)->setCheckable(true);
  addItem(PM_Editor, "PMI_20", nullptr, 0);
  addItem(PM_Editor, "PMI_11", "Comment code", 16);
  addItem(PM_Editor, "PMI_18", "Uncomment code  ", 49);
  addItem(PM_Editor, "PMI_12", nullptr, 0);
  addItem(PM_Editor, "PMI_13", "Insert color", 17);
  addItem(PM_Editor, "PMI_14", "Insert path", 18);
  addItem(PM_Editor, "PMI_15", nullptr, 0);
  addItem(PM_Editor, "PMI_16", "Export to HTML", 19);

  PM_View = new QMenu(this);
  PM_View->setObjectName(QStringLiteral("PM_View"));
  addItem(PM_View, "PMI_01", "File System browser", 20)->setCheckable(true);
  addItem(PM_View, "PMI_09", "Control panel", 21)->setCheckable(true);
  addItem(PM_View, "N1", nullptr, 0);
  addItem(PM_View, "PMI_100", "2D Mode", 22)->setCheckable(true);
  addItem(PM_View, "PMI_101", "3D Mode", 23)->setCheckable(true);
  addItem(PM_View, "N2", nullptr, 0);
  QMenu* config3d = PM_View->addMenu(QStringLiteral("3D Configurations"));
  config3d->menuAction()->setObjectName(QStringLiteral("PMI_102"));
  items_.insert(QStringLiteral("PMI_102"), config3d->menuAction());
  addItem(config3d, "PMI_102b", "Lighting", 41, "Ctrl+L")->setCheckable(true);
  addItem(config3d, "PMI_102a", "Ground", 40)->setCheckable(true);
  addItem(config3d, "N3", nullptr, 0);
  auto* shapes = new QActionGroup(this);
  shapes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const char* shapeNames[] = {"PMI_102c", "PMI_102d", "PMI_102e", "PMI_102f", "PMI_102g", "PMI_102h"};
  const char* shapeCaptions[] = {"Box", "Sphere", "Cylinder", "Floor", "Face", "Wall"};
  for (int i = 0; i < 6; ++i) {
    QAction* shape = addItem(config3d, shapeNames[i], shapeCaptions[i], 42 + i);
    shape->setCheckable(true);
    shapes->addAction(shape);
  }
  addItem(config3d, "PMI_102j", nullptr, 0);
  addItem(config3d, "PMI_102y", "CubeMap", 51)->setCheckable(true);
  addItem(PM_View, "PMI_02", nullptr, 0);
  addItem(PM_View, "PMI_03", "Zoom In", 24);
  addItem(PM_View, "PMI_04", "Zoom Out", 25);
  addItem(PM_View, "PMI_05", "Reset view", 26, "Ctrl+R");
  addItem(PM_View, "PMI_06", nullptr, 0);
  addItem(PM_View, "PMI_07", "Alpha channel", 27)->setCheckable(true);
  QMenu* animation = PM_View->addMenu(QStringLiteral("Animation"));
  animation->menuAction()->setObjectName(QStringLiteral("PMI_08"));
  items_.insert(QStringLiteral("PMI_08"), animation->menuAction());
  PMI_08a = addItem(animation, "PMI_08a", "Play/Pause", 28, "Space");
  addItem(animation, "PMI_08b", "Next frame", 29, "Ctrl+Up");
  addItem(animation, "PMI_08c", "Previous frame", 30, "Ctrl+Down");

  PM_Vewer = new QMenu(this);
  PM_Vewer->setObjectName(QStringLiteral("PM_Vewer"));
  addItem(PM_Vewer, "PMI_0001", "Copy", 12, "Ctrl+C");
  addItem(PM_Vewer, "PMI_0002", nullptr, 0);
  addItem(PM_Vewer, "PMI_0003", "Zoom In", 24);
  addItem(PM_Vewer, "PMI_0004", "Zoom Out", 25);
  addItem(PM_Vewer, "PMI_0005", "Reset view", 26, "Ctrl+R");
  addItem(PM_Vewer, "PMI_0006", nullptr, 0);
  addItem(PM_Vewer, "PMI_0007", "Show in folder", 38);
  addItem(PM_Vewer, "PMI_0008", "Properties", 39);

  connect(PM_File, &QMenu::aboutToShow, this, &TWin_Vantor::PM_FilePopup);
  connect(PM_Editor, &QMenu::aboutToShow, this, &TWin_Vantor::PM_EditorPopup);
  connect(PM_View, &QMenu::aboutToShow, this, &TWin_Vantor::PM_ViewPopup);
  connect(PM_Vewer, &QMenu::aboutToShow, this, &TWin_Vantor::PM_VewerPopup);
  for (QMenu* menu : {PM_File, PM_Editor, PM_View}) {
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
      lastClosedMenu_ = menu;
      lastClosedAt_.start();
    });
  }
}

// ---------------------------------------------------------------- dispatcher

void TWin_Vantor::VV_ClickEvent(QAction* sender) {
  if (sender) VV_ClickEvent(sender->data().toInt());
}

void TWin_Vantor::VV_ClickEvent(int tag) {
  try {
    switch (tag) {
      case 1:
        if (VMT_Close()) {
          VTF_Close();
          VexaEditor->setPlainText(cp1252::toUnicode(QByteArray(NewMaterialTemplate)));
          VMTState.Modified = false;
          InterfaceProc(1);
          setWindowTitle(QString::fromLatin1(SCaptionPrefix) + VMT_GetFileName());
        }
        break;
      case 2: openCommand(); break;
      case 3:
        if (editorShown()) VMT_Save();
        break;
      case 4:
        if (editorShown())
          VMT_SaveAs();
        else if (displayShown())
          VTF_SaveAs();
        break;
      case 5:
        if (VMT_Close()) {
          VTF_Close();
          InterfaceProc(0);
        }
        break;
      case 6:
      case 39:
        if (VTFState.Loaded && Win_Properties) Win_Properties->exec();
        break;
      case 7:
        FrameTimerWasOn = Timer_Frame->isActive();
        Timer_Frame->stop();
        if (Win_Converter) Win_Converter->exec();
        break;
      case 8: close(); break;
      case 9: VexaEditor->undo(); break;
      case 10: VexaEditor->redo(); break;
      case 11: VexaEditor->cut(); break;
      case 12:
        if (editorShown())
          VexaEditor->copy();
        else
          VTF_CopyToClipboard();
        break;
      case 13: VexaEditor->paste(); break;
      case 14: VexaEditor->textCursor().removeSelectedText(); break;
      case 15: VexaEditor->selectAll(); break;
      case 16: VMT_CommentCode(); break;
      case 17: VMT_InsertColor(); break;
      case 18: VMT_InsertPath(); break;
      case 19: VMT_SaveAsHTML(); break;
      case 20: InterfaceProc(listShown() ? 3 : 4); break;
      case 21:
        if (Win_ControlPanel) Win_ControlPanel->setVisible(!Win_ControlPanel->isVisible());
        break;
      case 22:
        if (View3D.Mode3D) VTF_Switch3D();
        break;
      case 23:
        if (!View3D.Mode3D) VTF_Switch3D();
        break;
      case 24: VTF_Zoom(true); break;
      case 25: VTF_Zoom(false); break;
      case 26: resetView(); break;
      case 27:
        Options.AlphaChannel = !Options.AlphaChannel;
        if (Options.AlphaChannel)
          GL_EnableAlphaBlend();
        else
          GL_DisableAlphaBlend();
        break;
      case 28:
        if (Timer_Frame->isActive())
          VTF_StopFrames();
        else
          VTF_PlayFrames();
        break;
      case 29: VTF_NextFrame(); break;
      case 30: VTF_PrevFrame(); break;
      case 38: showInFolder(); break;
      case 40: View3D.Ground = !View3D.Ground; break;
      case 41: View3D.Lighting = !View3D.Lighting; break;
      case 42: case 43: case 44: case 45: case 46: case 47:
        View3D.Shape = static_cast<uint8_t>(tag - 41);
        if (QAction* shape = Item(QStringLiteral("PMI_102%1").arg(QChar(u'c' + (tag - 42))))) shape->setChecked(true);
        break;
      case 48: VMT_Validate(); break;
      case 49: VMT_UnComment(); break;
      case 50: Options.AutoCompletion = !Options.AutoCompletion; break;
      case 51:
        View3D.CubeMap = !View3D.CubeMap;
        VTF_Get();
        break;
      default: break;
    }
  } catch (...) {
  }
}

void TWin_Vantor::openCommand() {
  QString fileName;
  if (!ExecuteOpenDialog(fileName, QString::fromLatin1(kOpenFilter), 1)) return;
  if (!VMT_Close()) return;
  VTF_Close();
  // Both documents are closed by now: a file of another kind says so rather than leave a
  // caption of neither.
  if (!VV_FileProc(fileName))
    VV_OpenFailed(QFileInfo(fileName).fileName(), QStringLiteral("It is not a texture (.vtf) or material (.vmt) file."));
}

void TWin_Vantor::resetView() {
  if (View3D.Mode3D) {
    View3D.Distance = -6.0f;
    View3D.RotY = 0.0f;
    View3D.RotX = 0.0f;
  } else {
    VTF_ResetView();
  }
}

void TWin_Vantor::showInFolder() {
  // Only a texture on screen that came from disk and is still there; no command line is ever built.
  if (!VTFState.Loaded || VTFState.FilePath.isEmpty()) return;
  const QString path = VTFState.FilePath + VTFState.FileName;
  if (!QFileInfo(path).isFile()) return;
  const QUrl url = QUrl::fromLocalFile(path);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{url.toString()} << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (reply.type() != QDBusMessage::ReplyMessage)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
}

// ---------------------------------------------------------------- popup states

void TWin_Vantor::PM_FilePopup() {
  const bool editor = editorShown();
  const bool display = displayShown();
  Item(QStringLiteral("PMI_003"))->setEnabled(editor && VMTState.Modified);
  Item(QStringLiteral("PMI_004"))->setEnabled(editor || (display && VTFState.Loaded));
  Item(QStringLiteral("PMI_005"))->setEnabled(editor || display);
  Item(QStringLiteral("PMI_007"))->setEnabled(display && VTFState.Loaded);
}

void TWin_Vantor::PM_EditorPopup() {
  const bool editor = editorShown();
  for (const char* name : {"PMI_13", "PMI_14", "PMI_16", "PMI_17", "PMI_11", "PMI_19"})
    Item(QString::fromLatin1(name))->setEnabled(editor);
  Item(QStringLiteral("PMI_19"))->setChecked(Options.AutoCompletion);
  if (editor) {
    Item(QStringLiteral("PMI_1"))->setEnabled(VexaEditor->document()->isUndoAvailable());
    Item(QStringLiteral("PMI_2"))->setEnabled(VexaEditor->document()->isRedoAvailable());
    const bool selection = VexaEditor->textCursor().hasSelection();
    for (const char* name : {"PMI_4", "PMI_5", "PMI_7", "PMI_11", "PMI_18"})
      Item(QString::fromLatin1(name))->setEnabled(selection);
    Item(QStringLiteral("PMI_6"))->setEnabled(VexaEditor->canPaste());
    Item(QStringLiteral("PMI_9"))->setEnabled(!VexaEditor->document()->isEmpty());
    for (const char* name : {"PMI_19", "PMI_11", "PMI_18", "PMI_16", "PMI_13", "PMI_14", "PMI_20", "PMI_12", "PMI_15"})
      Item(QString::fromLatin1(name))->setVisible(EditMenuFromBar);
  } else {
    for (const char* name : {"PMI_1", "PMI_2", "PMI_4", "PMI_6", "PMI_7", "PMI_9", "PMI_11", "PMI_18"})
      Item(QString::fromLatin1(name))->setEnabled(false);
    Item(QStringLiteral("PMI_5"))->setEnabled(VTFState.Loaded);
  }
}

void TWin_Vantor::PM_ViewPopup() {
  const bool display = displayShown();
  const bool playing = Timer_Frame->isActive();
  Item(QStringLiteral("PMI_01"))->setChecked(listShown());
  Item(QStringLiteral("PMI_03"))->setEnabled(VTFState.Zoom < 10000 && display);
  Item(QStringLiteral("PMI_04"))->setEnabled(VTFState.Zoom > 10 && display);
  Item(QStringLiteral("PMI_05"))->setEnabled(display);
  Item(QStringLiteral("PMI_07"))->setChecked(Options.AlphaChannel);
  Item(QStringLiteral("PMI_08"))->setEnabled(VTFState.FrameCount > 1 && display);
  PMI_08a->setText(QString::fromLatin1(playing ? "Stop" : "Play") + QStringLiteral("\tSpace"));
  Item(QStringLiteral("PMI_08b"))->setEnabled(!playing && VTFState.Frame < VTFState.FrameCount - 1);
  Item(QStringLiteral("PMI_08c"))->setEnabled(!playing && VTFState.Frame > 0);
  Item(QStringLiteral("PMI_09"))->setChecked(Win_ControlPanel && Win_ControlPanel->isVisible());
  Item(QStringLiteral("PMI_100"))->setChecked(!View3D.Mode3D);
  Item(QStringLiteral("PMI_101"))->setChecked(View3D.Mode3D);
  Item(QStringLiteral("PMI_102"))->setEnabled(View3D.Mode3D);
  Item(QStringLiteral("PMI_102a"))->setChecked(View3D.Ground);
  Item(QStringLiteral("PMI_102b"))->setChecked(View3D.Lighting);
  for (int shape = 1; shape <= 6; ++shape)
    Item(QStringLiteral("PMI_102%1").arg(QChar(u'b' + shape)))->setChecked(View3D.Shape == shape);
  QAction* cube = Item(QStringLiteral("PMI_102y"));
  cube->setEnabled(GL_CubeMapSupported() && VTFState.FaceCount >= 6);
  cube->setChecked(View3D.CubeMap);
}

// After a failed open the display holds no texture: there is nothing to show in a folder.
void TWin_Vantor::PM_VewerPopup() {
  Item(QStringLiteral("PMI_0007"))->setEnabled(!Package.Opened && VTFState.Loaded);
}
