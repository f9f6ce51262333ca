// Folder listing and the choice of the row to select after a move.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "browser.h"

namespace {

// Unknown means that the directory entry alone doesn't settle the type and a stat must; Other gets
// no row.
enum class EntryType { Unknown, File, Folder, Other };

// A symbolic link counts as Unknown because d_type describes the link, not what it points to.
// DT_UNKNOWN comes from file systems that don't fill in the type.
EntryType typeFromDirent(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryType::File;
    case DT_DIR:
      return EntryType::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
      return EntryType::Unknown;
    default:
      return EntryType::Other;
  }
}

// Follows symbolic links, as the existence tests of a file or folder do.
EntryType typeFromStat(int folderFd, const char* name) {
  struct stat st;
  // A link whose target is missing fails here and so gets no row.
  if (fstatat(folderFd, name, &st, 0) != 0) return EntryType::Other;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  if (S_ISDIR(st.st_mode)) return EntryType::Folder;
  return EntryType::Other;
}

// Puts the kind character before the name: a folder "maps" becomes "*maps", a file "a.vtf" becomes
// ">a.vtf". The index -1 marks a row that is no package item. When the result is false, row is
// left untouched.
bool rowForEntry(const QString& name, EntryType type, bool filterVMT, BrowserRow& row) {
  if (type == EntryType::Folder) {
    row = {QLatin1Char('*') + name, -1};
    return true;
  }
  if (type != EntryType::File) return false;
  const QString ext = LowerExtension(name);
  QChar kind;
  if (ext == QLatin1String(".vtf"))
    kind = QLatin1Char('>');
  else if (ext == QLatin1String(".vmt") && filterVMT)
    kind = QLatin1Char('<');
  else if (!ext.isEmpty() && PackageTypeFromExt(ext.toStdString()) != 0)
    kind = QLatin1Char('#');
  else
    return false;
  row = {kind + name, -1};
  return true;
}

// The comparison skips the kind character, so folders and files are mixed in one order by name.
// Names that differ only in case are then compared exactly, which gives them a fixed order.
bool byNameIgnoringCase(const BrowserRow& a, const BrowserRow& b) {
  const QStringView nameA = QStringView(a.Text).mid(1), nameB = QStringView(b.Text).mid(1);
  int order = nameA.compare(nameB, Qt::CaseInsensitive);
  if (order == 0) order = nameA.compare(nameB, Qt::CaseSensitive);
  return order < 0;
}

}  // namespace

// The folder must end with a separator, since the name is simply appended to it.
bool FolderEntryRow(const QString& folder, const QString& name, bool filterVMT, BrowserRow& row) {
  if (name == QLatin1String(".")) return false;
  if (name == QLatin1String("..")) {
    row = {QStringLiteral("*.."), -1};
    return true;
  }
  const QFileInfo info(folder + name);
  const EntryType type = info.isFile() ? EntryType::File : info.isDir() ? EntryType::Folder : EntryType::Other;
  return rowForEntry(name, type, filterVMT, row);
}

// Opening the folder tests the right to read it as well as its existence.
bool ValidateDir(const QString& dir) {
  if (dir.isEmpty()) return false;
  DIR* folder = opendir(QFile::encodeName(dir).constData());
  if (!folder) return false;
  closedir(folder);
  return true;
}

// Rows are gathered in a local list, so a failure leaves the caller's rows as they were.
bool ListFolderRows(const QString& folder, bool filterVMT, BrowserRows& rows) {
  DIR* handle = opendir(QFile::encodeName(folder).constData());
  if (!handle) return false;
  BrowserRows listed;
  // The descriptor belongs to handle, and closedir closes it too.
  const int fd = dirfd(handle);
  try {
    while (const dirent* entry = readdir(handle)) {
      const char* rawName = entry->d_name;
      if (!strcmp(rawName, ".") || !strcmp(rawName, "..")) continue;
      const QString name = QFile::decodeName(rawName);
      // A name that does not survive decoding names no entry that can be opened again.
      if (QFile::encodeName(name) != QByteArrayView(rawName)) continue;
      EntryType type = typeFromDirent(entry->d_type);
      if (type == EntryType::Unknown) type = typeFromStat(fd, rawName);
      BrowserRow row;
      if (rowForEntry(name, type, filterVMT, row)) listed.push_back(std::move(row));
    }
  } catch (...) {
    closedir(handle);
    return false;
  }
  closedir(handle);
  std::sort(listed.begin(), listed.end(), byNameIgnoringCase);
  // Added after the sort, so that it stays at row 0. Above "/" there is only the drive list, hence
  // "*." there.
  const BrowserRow first{folder == QLatin1String("/") ? QStringLiteral("*.") : QStringLiteral("*.."), -1};
  listed.insert(listed.begin(), first);
  rows = std::move(listed);
  return true;
}

// The empty path stands for the level above "/", the list of drives.
bool ListRows(const QString& path, bool filterVMT, BrowserRows& rows) {
  if (path.isEmpty()) {
    VV_ListDrives(rows);
    return true;
  }
  return ListFolderRows(path, filterVMT, rows);
}

// Going up from "/home/a/maps/" to "/home/" leaves "a/maps/", cut to "a", so the row "*a" is
// looked for. The result is 0 for a move that doesn't go up, and -1 when the folder left has no
// row.
int SelectionAfterMove(const QString& oldPath, const QString& newPath, const BrowserRows& rows) {
  // Only a folder that holds the old one counts as going up.
  if (newPath.size() >= oldPath.size() || !oldPath.startsWith(newPath)) return 0;
  QStringView left = QStringView(oldPath).mid(newPath.size());
  left = left.left(left.indexOf(QLatin1Char('/')));
  // Going from "/" to the drive list leaves only "/", which holds no name, so the first row is
  // taken.
  if (left.isEmpty()) return 0;
  const QString wanted = QLatin1Char('*') + left.toString();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Text == wanted) return static_cast<int>(i);
  return -1;
}
