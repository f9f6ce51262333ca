// INI files as the desktop profile functions treat them: sections and keys matched without
// regard to case (first match wins), values trimmed with one pair of quotes removed and read
// up to 2047 characters. Writing changes the lines in place, keeps unknown lines, comments and
// line endings, and saves the whole file atomically. Values are raw 8-bit bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class TIniFile {
 public:
  // Reads the file when it exists; a missing file is an empty one.
  explicit TIniFile(QString path);
  // An in-memory file from its bytes (for tests and for the preview of a file).
  static TIniFile FromBytes(const QByteArray& bytes);

  const QString& FileName() const { return path_; }
  // Where UpdateFile writes; the lines read stay.
  void SetFileName(const QString& path) { path_ = path; }
  // False when the file exists but could not be read.
  bool ReadOk() const { return readOk_; }

  QByteArray ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& fallback) const;
  // Signed decimal, or hexadecimal after "$" or after "0x" when longer than two characters;
  // a missing key, an empty value or other text gives the fallback.
  int32_t ReadInteger(const QByteArray& section, const QByteArray& key, int32_t fallback) const;
  // An integer, non-zero meaning true.
  bool ReadBool(const QByteArray& section, const QByteArray& key, bool fallback) const;
  bool ValueExists(const QByteArray& section, const QByteArray& key) const;
  bool SectionExists(const QByteArray& section) const;

  void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
  void WriteInteger(const QByteArray& section, const QByteArray& key, int32_t value);
  void WriteBool(const QByteArray& section, const QByteArray& key, bool value);
  void DeleteKey(const QByteArray& section, const QByteArray& key);

  // The file as it would be written.
  QByteArray ToBytes() const;
  // Writes through a temporary file and a rename; on failure the old file stays and
  // error (when given) names the reason.
  bool UpdateFile(QString* error = nullptr) const;

  static std::optional<int32_t> ParseInteger(const QByteArray& text);
  static constexpr int kMaxValueLength = 2047;

 private:
  TIniFile() = default;
  void parse(const QByteArray& bytes);
  // Index of the first section header named section, or -1.
  int findSection(const QByteArray& section) const;
  // One past the last line of the section whose header is at index header.
  int sectionEnd(int header) const;
  // Index of the key's line in the section at header, or -1.
  int findKey(int header, const QByteArray& key) const;
  int findKeyLine(const QByteArray& section, const QByteArray& key) const;

  QString path_;
  bool readOk_ = true;
  std::vector<QByteArray> lines_;
  QByteArray eol_ = "\r\n";
  bool finalEol_ = true;
};
