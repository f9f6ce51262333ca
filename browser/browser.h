// The file and package browser without its window: the rows it shows, the folder and drive
// listings, paths, and the walk through an open package over the package library.
// The window (the owner-drawn list, clicks and opening) builds on these.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "browser_state.h"
#include "large_buffer.h"
#include "texlib.h"

// A row is a kind character and a name: "*.." up, "*." the drive list, "*" a folder or a
// drive, ">" a .vtf, "<" a .vmt, "#" a package file. In a package listing every row but
// "*.." also keeps the index of its item in the listed folder; elsewhere ItemIndex is -1.
using BrowserRow = TPackageRow;
using BrowserRows = std::vector<BrowserRow>;
inline bool operator==(const TPackageRow& a, const TPackageRow& b) {
  return a.Text == b.Text && a.ItemIndex == b.ItemIndex;
}

enum class RowType { None, Up, Drives, Folder, Texture, Material, Package };

// The kind of a row by its first character; in a package listing a row made from an item is
// never the up row, whatever its name.
RowType KindOfRow(const BrowserRow& row);
// The name after the kind character, exactly as listed.
QString NameOfRow(const BrowserRow& row);

// ---- Paths -------------------------------------------------------------------------------

// Dir with a trailing "/" added when it lacks one; "" stays "".
QString WithTrailingSeparator(const QString& dir);
// "/" and "" stay; "/a/b/" and "/a/b" give "/a/"; "/a/" gives "/"; a path without "/" stays.
QString VV_ParentDir(const QString& path);
// The extension from the last dot, the dot included, lower-cased in ASCII; "" without a dot.
QString LowerExtension(const QString& name);
// True when the folder can be opened for listing.
bool ValidateDir(const QString& dir);

// ---- Folder listing ----------------------------------------------------------------------

// The row of one folder entry of `folder` (ending in "/"), or none: folders give "*", .vtf
// files ">", .vmt files "<" while filterVMT is on, package files "#"; anything else nothing.
bool FolderEntryRow(const QString& folder, const QString& name, bool filterVMT, BrowserRow& row);

// The rows of `folder` (ending in "/"): "*.." first ("*." at "/"), then the entries by name
// ignoring case, folders and files together. False, with rows untouched, when the folder
// can't be opened for listing.
bool ListFolderRows(const QString& folder, bool filterVMT, BrowserRows& rows);

// ---- Drives ------------------------------------------------------------------------------

struct MountedVolume {
  QString rootPath;         // where it is mounted, without a trailing "/" except for "/"
  QByteArray fileSystemType;
  QByteArray device;        // e.g. /dev/sda1
  bool ready = true;
};

// The drive rows: "*/" first, then "*" + mount path + "/" for each local disk, by path.
// Pseudo, network and removable file systems are left out; optical drives stay.
BrowserRows DriveRows(const std::vector<MountedVolume>& volumes,
                      const std::function<bool(const QByteArray& device)>& isRemovable);
// The mounted volumes of this machine.
std::vector<MountedVolume> MountedVolumes();
// Whether the block device behind a device path is removable (optical drives are not counted).
bool IsRemovableDevice(const QByteArray& device);
// DriveRows over this machine's volumes.
void VV_ListDrives(BrowserRows& rows);

// The rows to show for `path`: the drive list when it is empty, else ListFolderRows.
bool ListRows(const QString& path, bool filterVMT, BrowserRows& rows);

// The row to select after the browser moved from oldPath to newPath: going up to a folder that
// holds oldPath, the row of the folder it was left through, or -1 when none matches; else 0.
int SelectionAfterMove(const QString& oldPath, const QString& newPath, const BrowserRows& rows);

// ---- Packages ----------------------------------------------------------------------------

// Rows of sub-folders entered, innermost last: going up reselects them level by level.
extern std::vector<int32_t> PackageReturnRows;

// Opens a package file read-only, closing the one open before. False leaves none open and
// gives the package library's reason.
bool ZIP_Open(const QString& fileName, QString* reason = nullptr);
// Deletes the open package; the type and the return row keep their values.
void ZIP_ClosePackage();

enum : int32_t { ZIP_ROOT = -2, ZIP_PARENT = -1 };

// Lists a package folder into list: ZIP_ROOT, ZIP_PARENT or the item index of a sub-folder of
// the folder listed now (whose rows `list` holds on entry). "*.." comes first, then the items
// in the package's order. Going up from the root clears list: leave the package. On any
// failure list and Package.Folder stay as they were and the result is false.
bool ZIP_ListFolder(int32_t index, BrowserRows& list, bool filterVMT);

// Reads a whole file item into stream. Returns its size; 0 (stream empty), with the reason,
// when the item is empty, its stream can't be made or opened, the read comes up short, or
// memory runs out.
uint64_t ZIP_ReadFile(HLItem* item, platform::ByteBuffer& stream, QString* reason = nullptr);

// An item's name as text: UTF-8 when it is valid UTF-8, else Windows-1252.
QString ItemName(const HLItem* item);
// The name of a package item made safe as a file name: its last component, without NULs,
// never "." or ".."; "" when nothing is left.
QString SafeFileName(const QString& itemName);

// Longest name shown for a package item, in characters.
inline constexpr int kMaxItemNameLength = 255;
