/*
 * Converts between Windows-1252 bytes and UTF-16 text, and folds case directly on the bytes. Both
 * directions share one table for 0x80 to 0x9F and pass other byte values through as equal code
 * points. The string versions loop over the single-character ones, so table and case rules live in
 * one place.
 */
#include "cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80..0x9F; the rest of the upper half equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QChar toUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return QChar(kHigh[byte - 0x80]);
  return QChar(static_cast<char16_t>(byte));
}

// One byte gives one QChar, so the buffer is sized up front and the loop fills every element left
// uninitialized.
QString toUnicode(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = toUnicode(static_cast<unsigned char>(bytes[i]));
  return text;
}

bool fromUnicode(QChar c, unsigned char& byte) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    byte = static_cast<unsigned char>(u);
    return true;
  }
  // Reverse lookup by position: U+20AC sits at index 0 and gives 0x80. U+0081 is found at index 1,
  // but U+0085 is not in the table and fails.
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == u) {
      byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  byte = '?';
  return false;
}

QByteArray fromUnicode(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    unsigned char b;
    fromUnicode(text[i], b);
    bytes[i] = static_cast<char>(b);
  }
  return bytes;
}

bool canEncode(const QString& text) {
  unsigned char b;
  for (QChar c : text)
    if (!fromUnicode(c, b)) return false;
  return true;
}

unsigned char toUpper(unsigned char b) {
  if (b >= 'a' && b <= 'z') return b - 0x20;
  // 0xF7 is the division sign, not a letter. 0xFF is handled below, since subtracting 0x20 would
  // give 0xDF, sharp s.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 0x20;
  switch (b) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return b;
  }
}

unsigned char toLower(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return b + 0x20;
  // 0xD7 is the multiplication sign; 0xDF is already lower case and stays.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return b + 0x20;
  switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return b;
  }
}

QByteArray toUpper(const QByteArray& bytes) {
  QByteArray out = bytes;
  for (auto& c : out) c = static_cast<char>(toUpper(static_cast<unsigned char>(c)));
  return out;
}

QByteArray toLower(const QByteArray& bytes) {
  QByteArray out = bytes;
  for (auto& c : out) c = static_cast<char>(toLower(static_cast<unsigned char>(c)));
  return out;
}

bool equalsIgnoreCase(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (toUpper(static_cast<unsigned char>(a[i])) != toUpper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace cp1252
