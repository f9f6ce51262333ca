#include "ini_file.h"

#include "atomic_write.h"

#include <QFile>

#include "cp1252.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimBlanks(const QByteArray& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// The section name of a header line, or nothing when the line is no header.
std::optional<QByteArray> headerName(const QByteArray& line) {
  const QByteArray t = trimBlanks(line);
  if (!t.startsWith('[')) return std::nullopt;
  qsizetype close = t.indexOf(']');
  if (close < 0) close = t.size();
  return trimBlanks(t.mid(1, close - 1));
}

// The key of a key line, or nothing.
std::optional<QByteArray> keyName(const QByteArray& line) {
  const qsizetype eq = line.indexOf('=');
  if (eq < 0) return std::nullopt;
  if (headerName(line)) return std::nullopt;
  return trimBlanks(line.left(eq));
}

QByteArray valueOf(const QByteArray& line) {
  QByteArray v = trimBlanks(line.mid(line.indexOf('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
  if (v.size() > TIniFile::kMaxValueLength) v.truncate(TIniFile::kMaxValueLength);
  return v;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TIniFile::TIniFile(QString path) : path_(std::move(path)) {
  QFile file(path_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    readOk_ = false;
    return;
  }
  parse(file.readAll());
}

TIniFile TIniFile::FromBytes(const QByteArray& bytes) {
  TIniFile ini;
  ini.parse(bytes);
  return ini;
}

void TIniFile::parse(const QByteArray& bytes) {
  lines_.clear();
  const qsizetype firstLf = bytes.indexOf('\n');
  eol_ = (firstLf > 0 && bytes[firstLf - 1] == '\r') || firstLf < 0 ? QByteArray("\r\n") : QByteArray("\n");
  finalEol_ = bytes.isEmpty() || bytes.endsWith('\n');
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype lf = bytes.indexOf('\n', start);
    if (lf < 0) lf = bytes.size();
    QByteArray line = bytes.mid(start, lf - start);
    if (line.endsWith('\r')) line.chop(1);
    lines_.push_back(line);
    start = lf + 1;
  }
}

int TIniFile::findSection(const QByteArray& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = headerName(lines_[i]);
    if (name && cp1252::equalsIgnoreCase(*name, section)) return static_cast<int>(i);
  }
  return -1;
}

int TIniFile::sectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && !headerName(lines_[i])) ++i;
  return static_cast<int>(i);
}

int TIniFile::findKey(int header, const QByteArray& key) const {
  const int end = sectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    const auto name = keyName(lines_[i]);
    if (name && cp1252::equalsIgnoreCase(*name, key)) return i;
  }
  return -1;
}

int TIniFile::findKeyLine(const QByteArray& section, const QByteArray& key) const {
  const int header = findSection(section);
  return header < 0 ? -1 : findKey(header, key);
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& fallback) const {
  const int line = findKeyLine(section, key);
  return line < 0 ? fallback : valueOf(lines_[line]);
}

std::optional<int32_t> TIniFile::ParseInteger(const QByteArray& text) {
  if (text.isEmpty()) return std::nullopt;
  qsizetype digits = -1;
  if (text.startsWith('$')) digits = 1;
  else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) digits = 2;
  if (digits > 0) {
    if (digits >= text.size()) return std::nullopt;
    uint64_t value = 0;
    for (qsizetype i = digits; i < text.size(); ++i) {
      const int d = hexDigit(text[i]);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  qsizetype i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t TIniFile::ReadInteger(const QByteArray& section, const QByteArray& key, int32_t fallback) const {
  const int line = findKeyLine(section, key);
  if (line < 0) return fallback;
  return ParseInteger(valueOf(lines_[line])).value_or(fallback);
}

bool TIniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const QByteArray& section, const QByteArray& key) const {
  return findKeyLine(section, key) >= 0;
}

bool TIniFile::SectionExists(const QByteArray& section) const { return findSection(section) >= 0; }

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  const QByteArray line = key + '=' + value;
  int header = findSection(section);
  if (header < 0) {
    lines_.push_back('[' + section + ']');
    lines_.push_back(line);
    return;
  }
  const int existing = findKey(header, key);
  if (existing >= 0) {
    lines_[existing] = line;
    return;
  }
  // After the last non-blank line of the section, so a blank line before the next header stays.
  int at = sectionEnd(header);
  while (at > header + 1 && trimBlanks(lines_[at - 1]).isEmpty()) --at;
  lines_.insert(lines_.begin() + at, line);
}

void TIniFile::WriteInteger(const QByteArray& section, const QByteArray& key, int32_t value) {
  WriteString(section, key, QByteArray::number(value));
}

void TIniFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(const QByteArray& section, const QByteArray& key) {
  const int line = findKeyLine(section, key);
  if (line >= 0) lines_.erase(lines_.begin() + line);
}

QByteArray TIniFile::ToBytes() const {
  QByteArray out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || finalEol_) out += eol_;
  }
  return out;
}

bool TIniFile::UpdateFile(QString* error) const { return platform::SaveFile(path_, ToBytes(), error); }
