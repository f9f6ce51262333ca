// Rows, paths and names.
#include "browser.h"
#include "cp1252.h"

// A negative index separates the program's own "*.." and "*." rows from package folders that
// happen to bear those names, which count as ordinary folders.
RowType KindOfRow(const BrowserRow& row) {
  if (row.Text.isEmpty()) return RowType::None;
  switch (row.Text.front().unicode()) {
    case '*':
      if (row.ItemIndex < 0 && row.Text == QLatin1String("*..")) return RowType::Up;
      if (row.ItemIndex < 0 && row.Text == QLatin1String("*.")) return RowType::Drives;
      return RowType::Folder;
    case '>':
      return RowType::Texture;
    case '<':
      return RowType::Material;
    case '#':
      return RowType::Package;
    default:
      return RowType::None;
  }
}

QString NameOfRow(const BrowserRow& row) { return row.Text.mid(1); }

// An empty path stays empty because it stands for the drive list; a separator would turn it into
// "/".
QString WithTrailingSeparator(const QString& dir) {
  if (dir.isEmpty() || dir.endsWith(QLatin1Char('/'))) return dir;
  return dir + QLatin1Char('/');
}

QString VV_ParentDir(const QString& path) {
  if (path.isEmpty() || path == QLatin1String("/")) return path;
  qsizetype end = path.size();
  if (path.endsWith(QLatin1Char('/'))) --end;
  // The search starts before a trailing separator: "/home/a/" gives "/home/", and "/home" gives
  // "/".
  qsizetype cut = path.lastIndexOf(QLatin1Char('/'), end - 1);
  if (cut < 0) return path;
  return path.left(cut + 1);
}

// The dot is kept, and only A to Z are lowered, so the result doesn't depend on the locale.
QString LowerExtension(const QString& name) {
  qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  QString ext = name.mid(dot);
  for (QChar& c : ext)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return ext;
}

QString ItemName(const HLItem* item) {
  const char* raw = item && HLLibProcs.hlItemGetName ? HLLibProcs.hlItemGetName(item) : nullptr;
  if (!raw) return {};
  QByteArrayView bytes(raw);
  // UTF-8 is tried first because its validity can be tested; cp1252 takes the rest.
  if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
  return cp1252::toUnicode(bytes.toByteArray());
}

QString SafeFileName(const QString& itemName) {
  QString name = itemName.mid(itemName.lastIndexOf(QLatin1Char('/')) + 1);
  // Removed before the test for dot names, so that a NUL can't hide one.
  name.remove(QChar(0));
  if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return name;
}
