/*
 * Keeps file-type associations behind a registry-shaped interface with two backends: one holds
 * keys in memory, the other translates a fixed set of registry keys into freedesktop files. In the
 * second, classify turns a key and value name into a type and a slot. A write then updates the
 * state held per type and renders the MIME package or desktop entry anew from it, so load must
 * first fill that state from the files on disk. The mimeapps.list file is not cached: it is read
 * again for each operation and edited by line, which leaves the entries of other programs alone.
 * Writes only mark the databases dirty, and commit has to follow to run the tools that rebuild
 * them.
 */
#include "association_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace platform {

namespace {

// Only compared as text in classify; the freedesktop backend opens no such key.
constexpr char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr char kMimeNamespace[] = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr char kDefaultGroup[] = "Default Applications";
constexpr char kAddedGroup[] = "Added Associations";
// Pictures are written and removed by looping over this same list, so a size taken out of it would
// leave its old files behind on removal.
constexpr int kIconSizes[] = {16, 32, 48, 64};

QString rootName(RegistryRoot root) {
  return root == RegistryRoot::ClassesRoot ? QStringLiteral("HKCR") : QStringLiteral("HKCU");
}

// With an empty name, the default value, the text ends in a backslash, as in HKCR\.vtf\.
QString keyText(RegistryRoot root, const QString& key, const QString& name) {
  return rootName(root) + QLatin1Char('\\') + key + QLatin1Char('\\') + name;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A relative path in the variable counts as unset, as the XDG base directory rules ask. Cleaning
// drops a trailing slash, so callers can append "/..." directly.
QString envFolder(const char* variable, const char* underHome) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(underHome));
}

// The pictures: a page with a folded corner carrying a checkerboard (texture) or lines of
// text (material); the program's own is a checkered tile in a blue frame. Pixels only, so
// that no display or font is needed.
QImage drawIcon(int index, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // The rectangle is half-open and clipped to the image, so callers may overshoot the edges.
  // setPixel replaces the pixel with its alpha instead of blending, which the corner cut below
  // relies on.
  const auto fill = [&image](int x0, int y0, int x1, int y1, QRgb colour) {
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
      for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) image.setPixel(x, y, colour);
  };
  // The drawing unit is a sixteenth of the size: 1, 2, 3 and 4 pixels for 16, 32, 48 and 64.
  const int m = std::max(1, size / 16);
  if (index == 0) {
    fill(m, m, size - m, size - m, qRgb(40, 70, 120));
    fill(3 * m, 3 * m, size - 3 * m, size - 3 * m, qRgb(236, 240, 246));
    // At size 32, m is 2 and a cell is (32 - 16) / 4 = 4 pixels, so the board spans 8 to 24 inside
    // the pale area from 6 to 26.
    const int cell = std::max(1, (size - 8 * m) / 4);
    for (int cy = 0; cy < 4; ++cy)
      for (int cx = 0; cx < 4; ++cx)
        if ((cx + cy) % 2 == 0)
          fill(4 * m + cx * cell, 4 * m + cy * cell, 4 * m + (cx + 1) * cell, 4 * m + (cy + 1) * cell,
               qRgb(70, 120, 190));
    return image;
  }
  // At size 32 the page covers x 4 to 28 and y 2 to 30, with a fold of 8.
  const int left = 2 * m, right = size - 2 * m, top = m, bottom = size - m, fold = size / 4;
  fill(left, top, right, bottom, qRgb(90, 90, 90));
  fill(left + m, top + m, right - m, bottom - m, qRgb(252, 252, 252));
  // Cuts the corner as a staircase: the first row loses the full fold width and each later row one
  // pixel less, so at size 32 row 2 is cleared from x = 20 and row 9 only at x = 27.
  for (int i = 0; i < fold; ++i) fill(right - fold + i, top, right, top + i + 1, qRgba(0, 0, 0, 0));
  // The two edges of the fold overlap the cut area, so they must be drawn after it or the cut
  // would erase part of them.
  fill(right - fold, top, right - fold + m, top + fold, qRgb(90, 90, 90));
  fill(right - fold, top + fold - m, right, top + fold, qRgb(90, 90, 90));
  if (index == 1) {
    // At size 32 this gives x0 = 10, y0 = 12 and a cell of 3. The row test below drops a row that
    // would come closer than 2 * m to the bottom of the page.
    const int x0 = left + 3 * m, y0 = top + fold + m, cell = std::max(1, (right - left - 6 * m) / 4);
    for (int cy = 0; cy < 4 && y0 + (cy + 1) * cell <= bottom - 2 * m; ++cy)
      for (int cx = 0; cx < 4; ++cx)
        if ((cx + cy) % 2 == 0)
          fill(x0 + cx * cell, y0 + cy * cell, x0 + (cx + 1) * cell, y0 + (cy + 1) * cell, qRgb(200, 60, 60));
  } else {
    // Lines start every 3 * m pixels, odd ones end 3 * m earlier to look like ragged text, and
    // from size 32 up each is a pixel thicker.
    for (int y = top + fold + m, row = 0; y + m <= bottom - 2 * m; y += 3 * m, ++row)
      fill(left + 3 * m, y, right - (row % 2 ? 6 : 3) * m, y + m + (size >= 32 ? 1 : 0), qRgb(60, 110, 60));
  }
  return image;
}

// Unescapes a desktop-entry string value.
QString unescapeDesktopString(const QString& value) {
  QString out;
  for (int i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept. This test also makes the
    // read of the next character below stay in range.
    if (value[i] != QLatin1Char('\\') || i + 1 >= value.size()) {
      out += value[i];
      continue;
    }
    // An unknown escape yields the character itself, which also turns a doubled backslash into a
    // single one.
    const QChar c = value[++i];
    if (c == QLatin1Char('s')) out += QLatin1Char(' ');
    else if (c == QLatin1Char('n')) out += QLatin1Char('\n');
    else if (c == QLatin1Char('t')) out += QLatin1Char('\t');
    else if (c == QLatin1Char('r')) out += QLatin1Char('\r');
    else out += c;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- memory backend

void MemoryRegistryStore::writeString(RegistryRoot root, const QString& key, const QString& name, const QString& data) {
  // Checked before the map is touched, so a refused write creates no key and no log line.
  if (readOnly(root)) throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(keyText(root, key, name)));
  // Maps are indexed by lower-case names to make lookups case-insensitive. The path keeps the
  // spelling of whoever created the key, while a value takes the spelling of its latest write.
  Key& k = keys(root)[key.toLower()];
  if (k.path.isEmpty()) k.path = key;
  // The whole entry is replaced, so writing over a binary value turns it into a string.
  k.values[name.toLower()] = {name, Value{data, false}};
  log << QStringLiteral("write ") + keyText(root, key, name) + QLatin1Char('=') + data;
}

// A missing key and a missing value both give nullopt; only a value of the wrong type throws.
std::optional<QString> MemoryRegistryStore::readString(RegistryRoot root, const QString& key, const QString& name) {
  const Keys& all = keys(root);
  const auto k = all.find(key.toLower());
  if (k == all.end()) return std::nullopt;
  const auto v = k->second.values.find(name.toLower());
  if (v == k->second.values.end()) return std::nullopt;
  if (v->second.second.binary) throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
  return v->second.second.data;
}

// On a read-only root this returns silently, where writeString throws. An existing key is left
// alone and not logged again.
void MemoryRegistryStore::ensureKey(RegistryRoot root, const QString& key) {
  if (readOnly(root) || keys(root).count(key.toLower())) return;
  keys(root)[key.toLower()].path = key;
  log << QStringLiteral("create ") + rootName(root) + QLatin1Char('\\') + key;
}

// Returns false both for a read-only root and when nothing matched. One log line covers the whole
// subtree.
bool MemoryRegistryStore::deleteTree(RegistryRoot root, const QString& key) {
  if (readOnly(root)) return false;
  Keys& all = keys(root);
  const QString lower = key.toLower();
  bool found = false;
  for (auto it = all.begin(); it != all.end();) {
    // The added backslash keeps siblings out: deleting a\b takes a\b\c with it but leaves a\bc.
    if (it->first == lower || it->first.startsWith(lower + QLatin1Char('\\'))) {
      // erase returns the next element, so the loop must not advance the iterator itself here.
      it = all.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  if (found) log << QStringLiteral("delete ") + rootName(root) + QLatin1Char('\\') + key;
  return found;
}

void MemoryRegistryStore::setReadOnly(RegistryRoot root, bool value) {
  (root == RegistryRoot::ClassesRoot ? classesReadOnly_ : userReadOnly_) = value;
}

// Ignores the read-only flag and adds nothing to the log, so it sets up a starting state rather
// than recording a write. Reading the value back makes readString throw.
void MemoryRegistryStore::setBinaryValue(RegistryRoot root, const QString& key, const QString& name) {
  Key& k = keys(root)[key.toLower()];
  if (k.path.isEmpty()) k.path = key;
  k.values[name.toLower()] = {name, Value{QString(), true}};
}

bool MemoryRegistryStore::keyExists(RegistryRoot root, const QString& key) const {
  return keys(root).count(key.toLower()) != 0;
}

// A key without values still gets a line, ending in a backslash, so that keys made by ensureKey
// show up. Sorting the lines makes two dumps comparable as plain lists.
QStringList MemoryRegistryStore::dump() const {
  QStringList out;
  for (RegistryRoot root : {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser}) {
    for (const auto& [lower, k] : keys(root)) {
      if (k.values.empty()) out << rootName(root) + QLatin1Char('\\') + k.path + QLatin1Char('\\');
      for (const auto& [lowerName, v] : k.values)
        out << keyText(root, k.path, v.first) + QLatin1Char('=') + (v.second.binary ? QStringLiteral("<binary>") : v.second.data);
    }
  }
  out.sort();
  return out;
}

// ---------------------------------------------------------------- types and escaping

const std::vector<AssociationType>& AssociationTypes() {
  // Built once and kept for the life of the program, since Target and the state lookups hold
  // pointers to its elements. The last number selects the picture in drawIcon and is also the
  // index expected in the icon value.
  static const std::vector<AssociationType> types = {
      {QStringLiteral(".vtf"), QStringLiteral("Morvane.Vtf"), QStringLiteral("image/x-vtf"), QString(),
       QStringLiteral("morvane-vtf"), 1},
      {QStringLiteral(".vmt"), QStringLiteral("Morvane.Vmt"), QStringLiteral("text/x-vmt"), QStringLiteral("text/plain"),
       QStringLiteral("morvane-vmt"), 2},
  };
  return types;
}

// Escapes twice, because the path is first a quoted argument and then a string value in the file.
// The path /opt/a$b becomes "/opt/a\$b" after the first loop and "/opt/a\\$b" after the second. A
// line break gives nullopt, as it would end the Exec line early.
std::optional<QString> DesktopExecLine(const QString& program) {
  if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) return std::nullopt;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : program) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // Then as a string value: backslashes doubled, tabs written out; and % is a field code.
  QString value;
  // Has to run over the quoted text and not the plain path, or the backslashes added above would
  // be lost when the file is read.
  for (const QChar c : quoted) {
    if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
    else if (c == QLatin1Char('%')) value += QStringLiteral("%%");
    else value += c;
  }
  // Appended after the loop so that its percent sign is not doubled; it stands for the file being
  // opened.
  return value + QStringLiteral(" %f");
}

// The counterpart of unescapeDesktopString. Only a space in first place is escaped, since readers
// skip blanks after the equals sign; those further in are kept as they are.
QString DesktopStringValue(const QString& text) {
  QString value;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r')) value += QStringLiteral("\\r");
    else if (c == QLatin1Char(' ') && i == 0) value += QStringLiteral("\\s");
    else value += c;
  }
  return value;
}

// ---------------------------------------------------------------- mimeapps.list

namespace {

// Lines are split at the newline alone, so in a file with CRLF endings each one still carries its
// carriage return.
QByteArray withoutCr(const QByteArray& line) { return line.endsWith('\r') ? line.chopped(1) : line; }

}  // namespace

MimeAppsList::MimeAppsList(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  QByteArray text = bytes;
  // The last newline is remembered and taken off before the split, which would otherwise yield an
  // extra empty line: "a\nb\n" is held as two lines plus the flag.
  finalEol_ = text.endsWith('\n');
  if (finalEol_) text.chop(1);
  for (const QByteArray& line : text.split('\n')) lines_.push_back(line);
}

// A list that was not changed gives back exactly the bytes it was made from.
QByteArray MimeAppsList::bytes() const {
  QByteArray text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i];
    if (i + 1 < lines_.size() || finalEol_) text += '\n';
  }
  return text;
}

// Gives the index of the first matching header in lines_, or -1. Trimming lets a header with a
// carriage return match.
int MimeAppsList::findGroup(const QString& group) const {
  const QByteArray header = '[' + group.toUtf8() + ']';
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].trimmed() == header) return static_cast<int>(i);
  return -1;
}

// One past the group's last line, blank lines included: the index of the next header, or the
// number of lines.
int MimeAppsList::groupEnd(int header) const {
  int i = header + 1;
  while (i < static_cast<int>(lines_.size()) && !lines_[i].trimmed().startsWith('[')) ++i;
  return i;
}

// Needs a valid header index. The search stops at the group's end, as the same MIME type may be a
// key in several groups.
int MimeAppsList::findKey(int header, const QString& key) const {
  const QByteArray name = key.toUtf8();
  const int end = groupEnd(header);
  for (int i = header + 1; i < end; ++i) {
    const QByteArray& line = lines_[i];
    const int eq = line.indexOf('=');
    // eq > 0 rejects lines without an equals sign and those with nothing before it. Blanks around
    // the name are ignored, so "image/x-vtf = a;" is found.
    if (eq > 0 && !line.trimmed().startsWith('#') && line.left(eq).trimmed() == name) return i;
  }
  return -1;
}

// A missing group or key gives nullopt, a key with nothing after the equals sign gives an empty
// string.
std::optional<QString> MimeAppsList::value(const QString& group, const QString& key) const {
  const int header = findGroup(group);
  if (header < 0) return std::nullopt;
  const int line = findKey(header, key);
  if (line < 0) return std::nullopt;
  return QString::fromUtf8(lines_[line].mid(lines_[line].indexOf('=') + 1).trimmed());
}

void MimeAppsList::setValue(const QString& group, const QString& key, const QString& value) {
  const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
  int header = findGroup(group);
  if (header < 0) {
    // Parts the new group from what is above it, unless a blank line is already there.
    if (!lines_.empty() && !lines_.back().trimmed().isEmpty()) lines_.push_back({});
    lines_.push_back('[' + group.toUtf8() + ']');
    lines_.push_back(entry);
    // The entry is now the last line, so the file ends in a newline even if it did not before.
    finalEol_ = true;
    return;
  }
  const int line = findKey(header, key);
  if (line >= 0) {
    // The old value is dropped whole, including other ids it listed.
    lines_[line] = entry;
    return;
  }
  // After the group's last non-blank line.
  int at = groupEnd(header);
  while (at > header + 1 && lines_[at - 1].trimmed().isEmpty()) --at;
  // With a header at 0, an entry at 1, a blank line at 2 and the next header at 3, the new entry
  // goes in at 2 and the blank line still parts the groups.
  lines_.insert(lines_.begin() + at, entry);
}

void MimeAppsList::removeKey(const QString& group, const QString& key) {
  const int header = findGroup(group);
  if (header < 0) return;
  const int line = findKey(header, key);
  if (line < 0) return;
  lines_.erase(lines_.begin() + line);
  // The erased line lay below the header, so the header's index still holds.
  removeEmptyGroup(header);
}

// A group of blank lines only goes, with the blank line that parts it from the one before,
// as setValue adds it.
void MimeAppsList::removeEmptyGroup(int header) {
  const int end = groupEnd(header);
  // Any text at all keeps the group, even a comment line.
  for (int i = header + 1; i < end; ++i)
    if (!lines_[i].trimmed().isEmpty()) return;
  const int from = header > 0 && lines_[header - 1].trimmed().isEmpty() ? header - 1 : header;
  lines_.erase(lines_.begin() + from, lines_.begin() + end);
}

// Returns whether the list changed, so callers can skip writing the file when the id was already
// there.
bool MimeAppsList::addId(const QString& group, const QString& key, const QString& id) {
  const int header = findGroup(group);
  const int line = header < 0 ? -1 : findKey(header, key);
  if (line < 0) {
    setValue(group, key, id + QLatin1Char(';'));
    return true;
  }
  if (ids(*value(group, key)).contains(id)) return false;
  // The carriage return comes off before the id is appended and goes back on afterwards; otherwise
  // the id would land behind it.
  QByteArray text = withoutCr(lines_[line]);
  const bool cr = lines_[line].endsWith('\r');
  // A list may lack its closing semicolon: "a.desktop" becomes "a.desktop;b.desktop;" and not one
  // run-together name.
  if (!text.mid(text.indexOf('=') + 1).trimmed().isEmpty() && !text.trimmed().endsWith(';')) text += ';';
  lines_[line] = text + id.toUtf8() + ';' + (cr ? "\r" : "");
  return true;
}

// Takes out every occurrence of the id and leaves the other items with their spacing. Returns
// false, with nothing changed, if the id was not listed.
bool MimeAppsList::removeId(const QString& group, const QString& key, const QString& id) {
  const int header = findGroup(group);
  const int line = header < 0 ? -1 : findKey(header, key);
  if (line < 0) return false;
  const QByteArray text = withoutCr(lines_[line]);
  const int eq = text.indexOf('=');
  const QByteArray name = id.toUtf8();
  QList<QByteArray> kept;
  bool removed = false, anyLeft = false;
  for (const QByteArray& item : text.mid(eq + 1).split(';')) {
    if (item.trimmed() == name) {
      removed = true;
      continue;
    }
    // A closing semicolon makes an empty last piece, which is kept but does not count as an entry.
    // Removing a from "a;b;" leaves "b" and the empty piece, joined again as "b;".
    anyLeft = anyLeft || !item.trimmed().isEmpty();
    kept << item;
  }
  if (!removed) return false;
  // With no id left the key goes too, and its group if that was the last line in it.
  if (!anyLeft) {
    removeKey(group, key);
    return true;
  }
  lines_[line] = text.left(eq + 1) + kept.join(';') + (lines_[line].endsWith('\r') ? "\r" : "");
  return true;
}

// Tolerates blanks and doubled or closing semicolons: " a; ;b;" gives a and b.
QStringList MimeAppsList::ids(const QString& value) {
  QStringList out;
  for (const QString& id : value.split(QLatin1Char(';')))
    if (!id.trimmed().isEmpty()) out << id.trimmed();
  return out;
}

// ---------------------------------------------------------------- freedesktop backend

XdgRegistryStore::XdgRegistryStore(QString dataHome, QString configHome)
    : dataHome_(dataHome.isEmpty() ? envFolder("XDG_DATA_HOME", ".local/share") : QDir::cleanPath(dataHome)),
      configHome_(configHome.isEmpty() ? envFolder("XDG_CONFIG_HOME", ".config") : QDir::cleanPath(configHome)) {
  // Needs dataHome_ set, as the paths come from it. Without this step the first write for one type
  // would render the files from an empty state and lose the other type's entry.
  load();
}

QString XdgRegistryStore::mimePackagePath() const { return dataHome_ + QStringLiteral("/mime/packages/morvane.xml"); }
QString XdgRegistryStore::desktopFilePath() const {
  return dataHome_ + QStringLiteral("/applications/") + QLatin1String(kDesktopId);
}
QString XdgRegistryStore::mimeAppsPath() const { return configHome_ + QStringLiteral("/mimeapps.list"); }
// A single arg call fills both %1 marks, so size 32 gives 32x32.
QString XdgRegistryStore::iconPath(const QString& name, int size, bool app) const {
  return dataHome_ + QStringLiteral("/icons/hicolor/%1x%1/%2/%3.png")
                         .arg(size)
                         .arg(app ? QStringLiteral("apps") : QStringLiteral("mimetypes"), name);
}

// Gives nullopt for anything outside the few known keys. The result points into the table of
// AssociationTypes.
std::optional<XdgRegistryStore::Target> XdgRegistryStore::classify(RegistryRoot root, const QString& key,
                                                                   const QString& name) const {
  for (const AssociationType& type : AssociationTypes()) {
    if (root == RegistryRoot::ClassesRoot) {
      // Under the classes root only default values have a meaning here, so a named value matches
      // nothing.
      if (!name.isEmpty()) continue;
      if (same(key, type.extension)) return Target{&type, Slot::Extension};
      if (same(key, type.progId)) return Target{&type, Slot::ProgId};
      if (same(key, type.progId + QStringLiteral("\\DefaultIcon"))) return Target{&type, Slot::Icon};
      if (same(key, type.progId + QStringLiteral("\\Shell\\Open\\Command"))) return Target{&type, Slot::Command};
    } else {
      const QString base = QLatin1String(kFileExts) + QLatin1Char('\\') + type.extension;
      if (same(key, base + QStringLiteral("\\OpenWithProgids")) && same(name, type.progId))
        return Target{&type, Slot::OpenWith};
      if (same(key, base + QStringLiteral("\\UserChoice")) && same(name, QStringLiteral("Progid")))
        return Target{&type, Slot::UserChoice};
    }
  }
  return std::nullopt;
}

void XdgRegistryStore::load() {
  QFile xml(mimePackagePath());
  if (xml.open(QIODevice::ReadOnly)) {
    QXmlStreamReader reader(&xml);
    TypeState* current = nullptr;
    const AssociationType* currentType = nullptr;
    while (!reader.atEnd()) {
      reader.readNext();
      if (reader.isStartElement()) {
        const QString element = reader.name().toString();
        if (element == QLatin1String("mime-type")) {
          // Cleared first, so that the children of an unknown type are not credited to the type
          // before it.
          current = nullptr;
          for (const AssociationType& type : AssociationTypes())
            if (reader.attributes().value(QLatin1String("type")) == type.mimeType) {
              current = &state(&type);
              currentType = &type;
              current->extKey = true;
            }
        } else if (current && element == QLatin1String("comment")) {
          current->described = true;
          // Moves the reader past the closing comment tag, which is harmless since only the end of
          // a mime-type element matters below.
          current->description = reader.readElementText();
        } else if (current && element == QLatin1String("icon")) {
          current->iconSet = true;
        } else if (current && element == QLatin1String("glob")) {
          // Only the pattern that renderMimePackage writes counts, such as *.vtf.
          if (reader.attributes().value(QLatin1String("pattern")) == QLatin1Char('*') + currentType->extension)
            current->globbed = true;
        }
      } else if (reader.isEndElement() && reader.name() == QLatin1String("mime-type")) {
        current = nullptr;
      }
    }
  }
  QFile desktop(desktopFilePath());
  if (desktop.open(QIODevice::ReadOnly)) {
    QString program;
    QStringList mimeTypes;
    for (const QString& line : QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'))) {
      // The program is taken from TryExec and not from Exec, because TryExec holds the bare path
      // with a single layer of escaping to undo.
      if (line.startsWith(QLatin1String("TryExec="))) program = unescapeDesktopString(line.mid(8));
      if (line.startsWith(QLatin1String("MimeType="))) mimeTypes = MimeAppsList::ids(line.mid(9));
    }
    // A type counts as having a command if the entry lists its MIME type, which is how
    // renderDesktopEntry records it.
    for (const AssociationType& type : AssociationTypes())
      if (mimeTypes.contains(type.mimeType)) {
        state(&type).commandSet = true;
        state(&type).program = program;
      }
  }
}

void XdgRegistryStore::writeFile(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    throw RegistryError(QStringLiteral("Cannot make the folder of %1").arg(path));
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the old file in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw RegistryError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray XdgRegistryStore::renderMimePackage() const {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("mime-info"));
  xml.writeDefaultNamespace(QLatin1String(kMimeNamespace));
  bool any = false;
  for (const AssociationType& type : AssociationTypes()) {
    const auto s = states_.constFind(type.progId);
    // constFind adds no state for an absent type. A type with nothing but its extension key set
    // has nothing to say in the package and is left out.
    if (s == states_.constEnd() || (!s->described && !s->globbed && !s->iconSet)) continue;
    any = true;
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), type.mimeType);
    if (!type.subClassOf.isEmpty()) {
      xml.writeEmptyElement(QStringLiteral("sub-class-of"));
      xml.writeAttribute(QStringLiteral("type"), type.subClassOf);
    }
    if (s->described) xml.writeTextElement(QStringLiteral("comment"), s->description);
    if (s->iconSet) {
      xml.writeEmptyElement(QStringLiteral("icon"));
      xml.writeAttribute(QStringLiteral("name"), type.iconName);
    }
    if (s->globbed) {
      xml.writeEmptyElement(QStringLiteral("glob"));
      xml.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + type.extension);
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  // An empty result tells writeMimePackage to remove the file instead of writing a package without
  // types.
  return any ? out : QByteArray();
}

QByteArray XdgRegistryStore::renderDesktopEntry() const {
  QString program;
  QStringList mimeTypes;
  for (const AssociationType& type : AssociationTypes()) {
    const auto s = states_.constFind(type.progId);
    if (s == states_.constEnd() || !s->commandSet) continue;
    mimeTypes << type.mimeType;
    // The last type with a command decides, which is enough because a command write gives all
    // states the same program.
    program = s->program;
  }
  if (mimeTypes.isEmpty()) return {};
  const std::optional<QString> exec = DesktopExecLine(program);
  if (!exec) return {};
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Morvane\n");
  text += QStringLiteral("Comment=Views Valve textures and edits materials\n");
  text += QStringLiteral("Exec=") + *exec + QLatin1Char('\n');
  // load reads this line back to learn the program path.
  text += QStringLiteral("TryExec=") + DesktopStringValue(program) + QLatin1Char('\n');
  text += QStringLiteral("Icon=") + QLatin1String(kProgramIconName) + QLatin1Char('\n');
  text += QStringLiteral("MimeType=") + mimeTypes.join(QLatin1Char(';')) + QStringLiteral(";\n");
  text += QStringLiteral("Categories=Graphics;Viewer;\nTerminal=false\n");
  return text.toUtf8();
}

// The package is always rendered whole, so this must run after the state has been changed.
void XdgRegistryStore::writeMimePackage() {
  const QByteArray bytes = renderMimePackage();
  if (bytes.isEmpty()) {
    if (QFileInfo::exists(mimePackagePath()) && !QFile::remove(mimePackagePath()))
      throw RegistryError(QStringLiteral("Cannot remove %1").arg(mimePackagePath()));
  } else {
    writeFile(mimePackagePath(), bytes);
  }
  mimeDirty_ = true;
}

void XdgRegistryStore::writeDesktopEntry() {
  const QByteArray bytes = renderDesktopEntry();
  if (bytes.isEmpty()) {
    // No type left: the entry and the program's pictures go.
    if (!QFileInfo::exists(desktopFilePath())) return;
    if (!QFile::remove(desktopFilePath()))
      throw RegistryError(QStringLiteral("Cannot remove %1").arg(desktopFilePath()));
    // The results are ignored: a picture that is missing or stays behind does not fail the
    // removal.
    for (int size : kIconSizes) QFile::remove(iconPath(QLatin1String(kProgramIconName), size, true));
    desktopDirty_ = true;
    return;
  }
  writeFile(desktopFilePath(), bytes);
  for (int size : kIconSizes) {
    // The program's own picture goes with its entry.
    const QString path = iconPath(QLatin1String(kProgramIconName), size, true);
    // A picture already there is kept, whereas writeIcons replaces the document pictures each
    // time.
    if (!QFileInfo::exists(path)) {
      QImage icon = drawIcon(0, size);
      QDir().mkpath(QFileInfo(path).absolutePath());
      if (!icon.save(path, "PNG")) throw RegistryError(QStringLiteral("Cannot write %1").arg(path));
    }
  }
  desktopDirty_ = true;
}

// The caller must have reset the type's state already, since writeDesktopEntry renders from it and
// would otherwise list the type again. The user's default is not touched here; deleteTree takes
// care of that.
void XdgRegistryStore::removeType(const AssociationType* type) {
  for (int size : kIconSizes) QFile::remove(iconPath(type->iconName, size, false));
  MimeAppsList list = readMimeApps(mimeAppsPath());
  if (list.removeId(QLatin1String(kAddedGroup), type->mimeType, QLatin1String(kDesktopId))) writeMimeApps(list);
  writeDesktopEntry();
}

void XdgRegistryStore::writeIcons(const AssociationType* type) {
  for (int size : kIconSizes) {
    const QString path = iconPath(type->iconName, size, false);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !drawIcon(type->iconIndex, size).save(&file, "PNG") || !file.commit())
      throw RegistryError(QStringLiteral("Cannot write %1").arg(path));
  }
}

// A missing file is an empty list, but one that exists and cannot be opened throws. Treating it as
// empty would let the next write replace all the user's entries.
MimeAppsList XdgRegistryStore::readMimeApps(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (file.exists()) throw RegistryError(QStringLiteral("Cannot read %1").arg(path));
    return MimeAppsList();
  }
  return MimeAppsList(file.readAll());
}

void XdgRegistryStore::writeMimeApps(const MimeAppsList& list) { writeFile(mimeAppsPath(), list.bytes()); }

// Throws RegistryError for an unknown key, for a value the desktop files cannot express and for a
// failed file write.
void XdgRegistryStore::writeString(RegistryRoot root, const QString& key, const QString& name, const QString& data) {
  const std::optional<Target> target = classify(root, key, name);
  if (!target) throw RegistryError(QStringLiteral("Not an association key: %1").arg(keyText(root, key, name)));
  const AssociationType& type = *target->type;
  TypeState& s = state(&type);
  const QString quotedPrefix = QStringLiteral("\"");
  switch (target->slot) {
    case Slot::Extension:
      // The extension can be given to its own ProgID or released with an empty string, nothing
      // else.
      if (!data.isEmpty() && data != type.progId)
        throw RegistryError(QStringLiteral("%1 can only name %2").arg(type.extension, type.progId));
      if (data.isEmpty()) {
        // The type is no longer ours: everything its registration added goes.
        s = TypeState{};
        // The key itself outlives the reset, so readString then gives an empty string and not
        // nullopt.
        s.extKey = true;
        removeType(&type);
      } else {
        s.extKey = true;
        s.globbed = true;
      }
      writeMimePackage();
      break;
    case Slot::ProgId:
      s.described = true;
      s.description = data;
      writeMimePackage();
      break;
    case Slot::Icon: {
      // "EXE",N: the document icons are pictures of our own.
      const QString tail = QStringLiteral("\",%1").arg(type.iconIndex);
      if (!data.startsWith(quotedPrefix) || !data.endsWith(tail))
        throw RegistryError(QStringLiteral("Unknown icon value: %1").arg(data));
      // The pictures come first, so that a failure here leaves the package without a reference to
      // them.
      writeIcons(&type);
      s.iconSet = true;
      writeMimePackage();
      break;
    }
    case Slot::Command: {
      const QString tail = QStringLiteral("\" \"%1\"");
      // The tail is 6 characters, so at least 8 are needed for an opening quote, one character of
      // path and the tail.
      if (!data.startsWith(quotedPrefix) || !data.endsWith(tail) || data.size() < 1 + tail.size() + 1)
        throw RegistryError(QStringLiteral("Unknown command value: %1").arg(data));
      // For "/opt/m" "%1", 13 characters long, this takes 13 - 1 - 6 = 6 from position 1, giving
      // /opt/m.
      const QString program = data.mid(1, data.size() - 1 - tail.size());
      // A path that DesktopExecLine refuses is stopped here, because renderDesktopEntry would
      // answer it with an empty entry, which means removal.
      if (!QDir::isAbsolutePath(program) || !DesktopExecLine(program))
        throw RegistryError(QStringLiteral("Cannot start the program from: %1").arg(program));
      s.commandSet = true;
      // One desktop entry serves all types and has one Exec line, so a new program applies to each
      // of them.
      for (TypeState& other : states_) other.program = program;
      s.program = program;
      writeDesktopEntry();
      break;
    }
    case Slot::OpenWith: {
      MimeAppsList list = readMimeApps(mimeAppsPath());
      // The data is not looked at: being listed is all this value expresses. The file is left
      // alone if the id is already there.
      if (list.addId(QLatin1String(kAddedGroup), type.mimeType, QLatin1String(kDesktopId))) writeMimeApps(list);
      break;
    }
    case Slot::UserChoice: {
      if (data != type.progId) throw RegistryError(QStringLiteral("%1 can only name %2").arg(key, type.progId));
      MimeAppsList list = readMimeApps(mimeAppsPath());
      // Replaces the whole default list for the type, and deleteTree later takes out only our id.
      list.setValue(QLatin1String(kDefaultGroup), type.mimeType, QLatin1String(kDesktopId));
      writeMimeApps(list);
      break;
    }
  }
}

// Files named for the current desktop outrank the general one. With XDG_CURRENT_DESKTOP set to
// ubuntu:GNOME the order is ubuntu-mimeapps.list, gnome-mimeapps.list, mimeapps.list, and the
// first id found wins. An empty list counts as no answer and the search goes on.
std::optional<QString> XdgRegistryStore::defaultFor(const QString& mimeType) const {
  QStringList files;
  for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    files << configHome_ + QLatin1Char('/') + desktop.toLower() + QStringLiteral("-mimeapps.list");
  files << mimeAppsPath();
  for (const QString& path : files) {
    const std::optional<QString> value = readMimeApps(path).value(QLatin1String(kDefaultGroup), mimeType);
    if (!value) continue;
    const QStringList ids = MimeAppsList::ids(*value);
    if (!ids.isEmpty()) return ids.first();
  }
  return std::nullopt;
}

std::optional<QString> XdgRegistryStore::readString(RegistryRoot root, const QString& key, const QString& name) {
  const std::optional<Target> target = classify(root, key, name);
  if (!target) return std::nullopt;
  const AssociationType& type = *target->type;
  const auto found = states_.constFind(type.progId);
  // A type without state reads as an empty one, and reading does not add it to the map.
  const TypeState s = found == states_.constEnd() ? TypeState{} : *found;
  switch (target->slot) {
    case Slot::Extension:
      if (!s.extKey) return std::nullopt;
      // An empty string means the key exists but does not name our ProgID; nullopt means there is
      // no key.
      return s.globbed ? type.progId : QString();
    case Slot::ProgId:
      if (!s.described) return std::nullopt;
      return s.description;
    case Slot::Icon:
      // The icon value is rebuilt from the program path, so it can only be read once a command has
      // supplied one.
      if (!s.iconSet || s.program.isEmpty()) return std::nullopt;
      return QStringLiteral("\"%1\",%2").arg(s.program).arg(type.iconIndex);
    case Slot::Command:
      if (!s.commandSet) return std::nullopt;
      // The two-argument form fills both marks in one pass, so the literal %1 put in second is not
      // replaced in turn.
      return QStringLiteral("\"%1\" \"%2\"").arg(s.program, QStringLiteral("%1"));
    case Slot::OpenWith: {
      const QStringList ids = MimeAppsList::ids(
          readMimeApps(mimeAppsPath()).value(QLatin1String(kAddedGroup), type.mimeType).value_or(QString()));
      if (!ids.contains(QLatin1String(kDesktopId))) return std::nullopt;
      // The value is present but carries no data, which callers must tell apart from nullopt.
      return QString();
    }
    case Slot::UserChoice: {
      const std::optional<QString> id = defaultFor(type.mimeType);
      if (!id) return std::nullopt;
      // Another program's desktop id is returned as it stands, so the caller can see that the
      // choice lies elsewhere.
      return *id == QLatin1String(kDesktopId) ? type.progId : *id;
    }
  }
  return std::nullopt;
}

// There are no empty keys in this backend; files and folders are made when a value is written.
void XdgRegistryStore::ensureKey(RegistryRoot, const QString&) {}

bool XdgRegistryStore::deleteTree(RegistryRoot root, const QString& key) {
  // Only the user's choice is ever deleted, and only our own id leaves it.
  const std::optional<Target> target = classify(root, key, QStringLiteral("Progid"));
  // The value name Progid was supplied above to reach the UserChoice slot, so every key but a
  // known UserChoice one ends here.
  if (!target || target->slot != Slot::UserChoice) return false;
  try {
    MimeAppsList list = readMimeApps(mimeAppsPath());
    if (!list.removeId(QLatin1String(kDefaultGroup), target->type->mimeType, QLatin1String(kDesktopId))) return false;
    writeMimeApps(list);
    return true;
  } catch (const RegistryError&) {
    // The caller gets a plain false, the same as when there was nothing to delete.
    return false;
  }
}

// Returns false if a needed tool is missing or one that ran failed. Details go into notes, which
// may be null.
bool XdgRegistryStore::commit(QStringList* notes) {
  bool ok = true;
  const auto run = [&](const char* tool, const QString& folder, bool needed) {
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    if (program.isEmpty()) {
      if (notes) *notes << QStringLiteral("%1 is not installed: the desktop may not see the change yet").arg(QLatin1String(tool));
      // A missing tool counts as failure only for the MIME database; one that is installed but
      // fails counts for both.
      if (needed) ok = false;
      return;
    }
    // The tool is given this folder as its argument, and it may not exist yet if nothing was ever
    // written there.
    QDir().mkpath(folder);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {folder});
    // waitForFinished also returns false when the program could not be started or runs longer than
    // 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      if (notes)
        *notes << QStringLiteral("%1 %2 failed: %3")
                      .arg(QLatin1String(tool), folder, QString::fromLocal8Bit(process.readAll()).trimmed());
      ok = false;
    }
  };
  if (mimeDirty_) run("update-mime-database", dataHome_ + QStringLiteral("/mime"), true);
  if (desktopDirty_) run("update-desktop-database", dataHome_ + QStringLiteral("/applications"), false);
  // Cleared whatever the outcome, so a commit without new writes since the last one runs nothing
  // and returns true.
  mimeDirty_ = desktopDirty_ = false;
  return ok;
}

}  // namespace platform
