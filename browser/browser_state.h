// The browser's shared records. Header only.
#pragma once

#include <QString>

#include <vector>

// A row of the file list is one kind character and a name:
//   "*.." up, "*." the drive list, "*" + name a folder or drive, ">" + name a .vtf,
//   "<" + name a .vmt, "#" + name a package file. A row is handled by its first character alone.
using FileListRow = QString;

namespace RowKind {
inline constexpr QChar Folder = u'*';
inline constexpr QChar Texture = u'>';
inline constexpr QChar Material = u'<';
inline constexpr QChar PackageFile = u'#';
}  // namespace RowKind

// The folder the browser shows, always ending in '/'; empty while the drive list is shown.
// While a package is open it names the folder that holds the package file.
inline QString CurrentPath;

// One row of a package folder, with the index of the folder item it was made from (-1 for "*..").
struct TPackageRow {
  FileListRow Text;
  int ItemIndex = -1;
};
// The rows of the package folder listed last.
inline std::vector<TPackageRow> PackageList;
