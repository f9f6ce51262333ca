// What the browser does when its user picks rows: changing folder, entering and leaving
// packages, opening textures and materials from disk and out of packages. The window it
// works in is reached through BrowserHost, so the logic runs without one.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "browser.h"

class BrowserHost {
 public:
  virtual ~BrowserHost() = default;

  // The list.
  virtual int SelectedRow() const = 0;                 // -1 when none
  virtual BrowserRow RowAt(int row) const = 0;         // an empty row when there is none
  virtual void SetRows(const BrowserRows& rows) = 0;   // all at once, nothing selected
  virtual void SelectRow(int row) = 0;                 // never counts as the user's click
  virtual bool ListShown() const = 0;
  virtual void BeginListUpdate() {}
  virtual void EndListUpdate() {}
  virtual void ClearKeyboardFocus() {}
  virtual void RepaintAndFocusList() {}

  // Shared state.
  virtual QString& CurrentPath() = 0;
  virtual BrowserRows& PackageList() = 0;
  virtual bool FilterVMT() const = 0;
  virtual void SetBusyLoading(bool busy) = 0;
  // Runs the events queued meanwhile, so that input given during a listing is dropped while
  // busy rather than acted on later.
  virtual void ProcessPendingEvents() {}

  // The documents.
  virtual void FileProc(const QString& path) = 0;   // opens a .vtf or .vmt from disk
  virtual bool CloseMaterial() = 0;                 // false: the user kept the material
  virtual void CloseTexture() = 0;
  virtual platform::ByteBuffer& FileBuffer() = 0;
  // Shows the material whose bytes FileBuffer holds, without a file name, under the item's name.
  virtual void OpenMaterialFromBuffer(const QString& name) = 0;
  // Opens the texture whose bytes FileBuffer holds under the name given, with caption, view
  // mode, reset view, animation and paint.
  virtual void OpenTextureFromBuffer(const QString& name) = 0;
  // Why a material of this many bytes is not read at all; empty when it may be.
  virtual QString RefusedMaterialSize(uint64_t) const { return {}; }
  // An item that could not be read: the window says which and why, without a box.
  virtual void OpenFailed(const QString& name, const QString& reason) = 0;
  // A package the user asked to open that cannot be: an error box with the reason.
  virtual void PackageFailed(const QString& name, const QString& reason) = 0;
};

class BrowserNavigator {
 public:
  explicit BrowserNavigator(BrowserHost& host) : host_(host) {}

  // Shows a folder ("" the drive list); the same folder again is left alone unless a package
  // is open. Going up selects the folder just left. A folder that can't be listed leaves the
  // list and the current folder as they were, and gives false.
  bool SetDir(const QString& dir);
  // Lists the current folder again; one that can't be listed any more gives the drive list,
  // and false.
  bool UpdateFileList();
  void ListDrives();
  // The user picked a row (a click or an arrow key): opens textures and materials.
  void Click();
  // The user double-clicked a row or pressed Enter: moves through drives, folders and packages.
  void DoubleClick();
  // Leaves an open package.
  void ClosePackage();
  // Shows a disk folder afresh: an open package is left first (its rows never stay with the
  // package closed), and a folder that cannot be listed gives the drive list.
  void GoToFolder(const QString& dir);

 private:
  void doubleClickOnDisk(const BrowserRow& row);
  void doubleClickInPackage(const BrowserRow& row);
  void openPackage(const QString& path);
  void openFromPackage(const BrowserRow& row);
  void showDrives();
  HLItem* itemOf(const BrowserRow& row) const;

  BrowserHost& host_;
  // A package that a double click could not open, reported once the listing is over.
  QString failedPackage_, failedReason_;
};
