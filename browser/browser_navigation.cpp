/*
 * Carries out the user's picks on the host's list, path and documents. Click opens textures and
 * materials, while DoubleClick moves through drives, folders and packages. SetDir lists into a
 * local row vector and touches the path and the list once that has worked, so a failed move
 * changes neither. While a package is open CurrentPath stays at the folder holding it, which is
 * how leaving finds the way back. Package rows carry item indexes into Package.Folder, so the rows
 * shown and that folder must change together.
 */
#include "browser_navigation.h"

#include <QFileInfo>

namespace {

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

bool BrowserNavigator::SetDir(const QString& dir) {
  QString& current = host_.CurrentPath();
  // A copy, because current refers to the host's own path, which is overwritten before the
  // selection is worked out.
  const QString old = current;
  const QString path = WithTrailingSeparator(dir);
  if (!Package.Opened && path == old) return true;
  const bool shown = host_.ListShown();
  if (shown) host_.BeginListUpdate();
  bool listed = false;
  try {
    BrowserRows rows;
    if (ListRows(path, host_.FilterVMT(), rows)) {
      listed = true;
      current = path;
      host_.SetRows(rows);
      if (shown) {
        // Going from /a/b/ up to /a/ selects the row of b. With -1 nothing is selected, as SetRows
        // leaves it.
        const int row = SelectionAfterMove(old, path, rows);
        if (row >= 0) host_.SelectRow(row);
      }
    }
  } catch (...) {
  }
  // Outside the try, so that updates come back on even when the listing throws.
  if (shown) host_.EndListUpdate();
  return listed;
}

bool BrowserNavigator::UpdateFileList() {
  try {
    BrowserRows rows;
    if (ListRows(host_.CurrentPath(), host_.FilterVMT(), rows)) {
      host_.SetRows(rows);
      return true;
    }
  } catch (...) {
  }
  // A folder that has gone would leave the list empty, or with rows of somewhere else.
  showDrives();
  return false;
}

void BrowserNavigator::ListDrives() {
  try {
    BrowserRows rows;
    VV_ListDrives(rows);
    host_.SetRows(rows);
  } catch (...) {
  }
}

void BrowserNavigator::showDrives() {
  host_.CurrentPath().clear();
  ListDrives();
  host_.SelectRow(0);
}

void BrowserNavigator::ClosePackage() { ZIP_ClosePackage(); }

void BrowserNavigator::GoToFolder(const QString& dir) {
  // While a package is open even the folder holding it lists again: the rows are the package's.
  const bool listed = SetDir(dir);
  ZIP_ClosePackage();
  if (!listed) showDrives();
}

HLItem* BrowserNavigator::itemOf(const BrowserRow& row) const {
  // ItemIndex counts the folder's items, not the rows: when items 0 and 1 are skipped, a texture
  // that is item 2 sits in row 1. Up rows and disk rows have -1 and give no item.
  if (row.ItemIndex < 0 || !Package.Folder) return nullptr;
  return HLLibProcs.hlFolderGetItem(Package.Folder, static_cast<hlUInt>(row.ItemIndex));
}

void BrowserNavigator::Click() {
  try {
    const int selected = host_.SelectedRow();
    if (selected < 0) return;
    const BrowserRow row = host_.RowAt(selected);
    const RowType kind = KindOfRow(row);
    if (kind != RowType::Texture && kind != RowType::Material) return;
    if (!Package.Opened) {
      host_.FileProc(host_.CurrentPath() + NameOfRow(row));
      return;
    }
    openFromPackage(row);
  } catch (...) {
  }
}

void BrowserNavigator::openFromPackage(const BrowserRow& row) {
  HLItem* item = itemOf(row);
  // Asked before anything is closed or cleared: when the user keeps the material, the texture and
  // the buffer stay as they are.
  if (!host_.CloseMaterial()) return;
  host_.CloseTexture();
  platform::ByteBuffer& buffer = host_.FileBuffer();
  buffer.clear();
  const QString name = item ? SafeFileName(ItemName(item)) : NameOfRow(row);
  QString reason;
  if (!item) {
    host_.OpenFailed(name, QStringLiteral("The item is not in the package."));
    return;
  }
  if (KindOfRow(row) == RowType::Material) {
    // Checked before the read, so no buffer is filled for a refused material.
    const QString refusal = host_.RefusedMaterialSize(HLLibProcs.hlFileGetSize(item));
    if (!refusal.isEmpty()) {
      host_.OpenFailed(name, refusal);
      return;
    }
  }
  if (ZIP_ReadFile(item, buffer, &reason) == 0) {
    host_.OpenFailed(name, reason);
    return;
  }
  if (KindOfRow(row) == RowType::Material)
    host_.OpenMaterialFromBuffer(name);
  else
    host_.OpenTextureFromBuffer(name);
}

void BrowserNavigator::DoubleClick() {
  const int selected = host_.SelectedRow();
  BrowserRow row;
  try {
    if (selected < 0) return;
    row = host_.RowAt(selected);
    if (KindOfRow(row) == RowType::None) return;
  } catch (...) {
    return;
  }
  host_.ClearKeyboardFocus();
  host_.SetBusyLoading(true);
  try {
    if (Package.Opened)
      doubleClickInPackage(row);
    else
      doubleClickOnDisk(row);
  } catch (...) {
  }
  // A try of its own, so that an exception from a queued event can't skip the end of the busy
  // state.
  try {
    host_.ProcessPendingEvents();
  } catch (...) {
  }
  host_.SetBusyLoading(false);
  host_.RepaintAndFocusList();
  // The box comes once input reaches the window again.
  if (!failedPackage_.isEmpty()) {
    const QString name = failedPackage_, reason = failedReason_;
    failedPackage_.clear();
    host_.PackageFailed(name, reason);
  }
}

void BrowserNavigator::doubleClickOnDisk(const BrowserRow& row) {
  const QString& current = host_.CurrentPath();
  switch (KindOfRow(row)) {
    case RowType::Up: {
      const QString parent = VV_ParentDir(current);
      if (isFolder(parent) && ValidateDir(parent)) SetDir(parent);
      break;
    }
    case RowType::Drives:
      showDrives();
      break;
    case RowType::Folder: {
      // In the drive list current is empty and the row holds a full path, such as /mnt/x/. In a
      // folder, /a/ and b give /a/b, and SetDir adds the last slash.
      const QString folder = current + NameOfRow(row);
      if (isFolder(folder) && ValidateDir(folder)) SetDir(folder);
      break;
    }
    case RowType::Package:
      openPackage(current + NameOfRow(row));
      break;
    default:
      break;
  }
}

void BrowserNavigator::openPackage(const QString& path) {
  ZIP_ClosePackage();
  if (!QFileInfo::exists(path)) return;
  QString reason;
  if (!ZIP_Open(path, &reason)) {
    // Kept for DoubleClick to report, as the window is still busy here.
    failedPackage_ = QFileInfo(path).fileName();
    failedReason_ = reason;
    return;
  }
  BrowserRows& list = host_.PackageList();
  if (!ZIP_ListFolder(ZIP_ROOT, list, host_.FilterVMT())) {
    // A package without a readable root would leave the list and the package out of step.
    ZIP_ClosePackage();
    failedPackage_ = QFileInfo(path).fileName();
    failedReason_ = QStringLiteral("Its root folder cannot be read.");
    return;
  }
  host_.SetRows(list);
  host_.SelectRow(0);
}

void BrowserNavigator::doubleClickInPackage(const BrowserRow& row) {
  BrowserRows& list = host_.PackageList();
  switch (KindOfRow(row)) {
    case RowType::Up: {
      if (!ZIP_ListFolder(ZIP_PARENT, list, host_.FilterVMT())) break;
      // A listed folder has at least its up row, so an empty list means that the root was left.
      if (list.empty()) {
        // Out of the package, back to the folder holding it (the drive list if it has gone).
        GoToFolder(host_.CurrentPath());
        break;
      }
      host_.SetRows(list);
      // ReturnIndex is -1 when the row was not found on the way in; then no row is selected.
      if (Package.ReturnIndex >= 0 && Package.ReturnIndex < static_cast<int32_t>(list.size()))
        host_.SelectRow(Package.ReturnIndex);
      break;
    }
    case RowType::Folder:
      // list must still hold the rows on show, because ZIP_ListFolder looks up in it the row to
      // come back to.
      if (row.ItemIndex < 0 || !ZIP_ListFolder(row.ItemIndex, list, host_.FilterVMT())) break;
      host_.SetRows(list);
      host_.SelectRow(0);
      break;
    default:
      break;
  }
}
