// The keyboard map of the window, the browser list and the display, and of the editor.
#include <QKeyEvent>
#include <QListWidget>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include "vantor.h"
#include "vtf_state.h"

int MapKey(const QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  // On a layout without Latin letters the key's X keysym still names the Latin one.
  if (key > 0xFF && key < Qt::Key_Escape) {
    const quint32 sym = event->nativeVirtualKey();
    if (sym >= 'a' && sym <= 'z') return Qt::Key_A + static_cast<int>(sym - 'a');
    if (sym >= 'A' && sym <= 'Z') return Qt::Key_A + static_cast<int>(sym - 'A');
  }
  return key;
}

int TWin_Vantor::VV_FindPrevVTF() const {
  const int selected = VexaFileList->currentRow();
  if (selected < 0) return -1;
  for (int row = selected - 1; row >= 0; --row)
    if (VexaFileList->item(row)->text().startsWith(QLatin1Char('>'))) return row;
  return -1;
}

int TWin_Vantor::VV_FindNextVTF() const {
  const int selected = VexaFileList->currentRow();
  for (int row = selected < 0 ? 0 : selected + 1; row < VexaFileList->count(); ++row)
    if (VexaFileList->item(row)->text().startsWith(QLatin1Char('>'))) return row;
  return -1;
}

bool TWin_Vantor::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (MenuBarKey(key, modifiers)) return true;
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool dragging = VTFState.Dragging;
  const bool display = displayShown();
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (!dragging) {
        const int row = key == Qt::Key_Left ? VV_FindPrevVTF() : VV_FindNextVTF();
        if (row >= 0) {
          VexaFileList->setCurrentRow(row);
          VexaFileListClick();
        }
      }
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (dragging) return true;
      if (ctrl) {
        if (key == Qt::Key_Up)
          VTF_NextFrame();
        else
          VTF_PrevFrame();
        return true;
      }
      if (VexaFileList->hasFocus()) return false;
      VTF_Zoom(key == Qt::Key_Up);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      VexaFileListDblClick();
      return true;
    case Qt::Key_Space:
      if (VTFState.FrameCount > 1 && display) PMI_08a->trigger();
      return true;
    case Qt::Key_C:
      if (ctrl && display) VTF_CopyToClipboard();
      return true;
    case Qt::Key_L:
      if (ctrl && display) View3D.Lighting = !View3D.Lighting;
      return true;
    case Qt::Key_R:
      if (ctrl && display) resetView();
      return true;
    default:
      break;
  }
  if (ctrl) {
    switch (key) {
      case Qt::Key_N: PMI_001->trigger(); return true;
      case Qt::Key_O: PMI_002->trigger(); return true;
      case Qt::Key_S:
        if (display) {
          VV_ClickEvent(PMI_004);
          return true;
        }
        break;
      default: break;
    }
  }
  return false;
}

bool TWin_Vantor::VexaEditorKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (MenuBarKey(key, modifiers)) return true;
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  if (ctrl) {
    switch (key) {
      case Qt::Key_N: PMI_001->trigger(); return true;
      case Qt::Key_O: PMI_002->trigger(); return true;
      case Qt::Key_S: VMT_Save(); return true;
      case Qt::Key_Y: VexaEditor->redo(); return true;
      // Redo has one key only; bookmarks have none.
      case Qt::Key_Z:
        if (shift) return true;
        break;
      default:
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return true;
        break;
    }
  }
  if (key == Qt::Key_F9 && !ctrl) {
    VMT_Validate();
    return true;
  }
  if (key == Qt::Key_F1) return true;
  return false;
}
