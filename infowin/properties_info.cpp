/*
 * Builds the resource report of a texture as flat lines of text and lets the window read those
 * lines back. appendResourceBlock turns one resource into a header line, detail lines that start
 * with a blank, and a separator of a single blank. lineKind and splitPair rely on that leading
 * blank and on the "=", so a change to how lines are written must be matched there.
 */
#include "properties_info.h"

#include <cstdio>
#include <cstring>

namespace infowin {

namespace {

std::string sizeLine(uint32_t size, const ReportFormat& format) {
  return " Size=" + groupedNumber(size, format.groupSeparator) + " byte";
}

std::string without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // can't loop. The searched text must not be empty.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The key-value text: its first line as the header, the lines between "{" and "}" as pairs.
// The text read only to its terminating zero, never past its size.
void appendKeyValues(std::vector<std::string>& lines, const char* data, uint32_t size, const ReportFormat& format) {
  std::string text(data, strnlen(data, size));
  if (format.decodeText) text = format.decodeText(text);
  const std::vector<std::string> rows = splitLines(text);
  if (rows.empty()) return;
  lines.push_back(trimmed(without(rows[0], '"')));
  // A text that ends at its header, or right after its "{", has nothing more in its block.
  if (rows.size() < 2) return;
  if (trimmed(rows[1]) == "{") {
    if (rows.size() < 3) return;
    // The last line is never a pair, closing "}" or not.
    for (size_t i = 2; i + 1 < rows.size(); ++i) {
      const std::string row = trimmed(rows[i]);
      if (row == "}") break;
      // The gap between the quotes becomes the "=" that splitPair looks for: "$alpha" "1" turns
      // into $alpha=1, with a leading blank that marks it as a detail line.
      lines.push_back(" " + without(replaceAll(row, "\" \"", "="), '"'));
    }
  }
  lines.push_back(sizeLine(size, format));
  lines.emplace_back(" ");
}

uint32_t littleEndian32(const uint8_t* p) {
  // Put together byte by byte, so neither the host's byte order nor alignment matters: 78 56 34 12
  // gives 0x12345678.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::string groupedNumber(uint64_t value, const std::string& separator) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits still to come are a multiple of three: 1234567 gets one
    // at i = 1 and i = 4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is one break and is stepped over whole; otherwise it would leave an extra empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string trimmed(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

void appendResourceBlock(std::vector<std::string>& lines, uint32_t type, const void* data, uint32_t size,
                         const ReportFormat& format) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  switch (type) {
    case kResourceCRC: {
      lines.emplace_back("Cyclic Redundancy Check");
      if (!bytes || size < 4) return;
      // Eight digits and the terminating zero.
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", littleEndian32(bytes));
      lines.push_back(std::string(" Checksum=0x") + hex);
      break;
    }
    case kResourceLOD:
      lines.emplace_back("LOD Settings");
      if (!bytes || size < 2) return;
      lines.push_back(" Clamp U=" + std::to_string(bytes[0]));
      lines.push_back(" Clamp V=" + std::to_string(bytes[1]));
      break;
    case kResourceThumbnail:
      lines.emplace_back("Thumbnail Image");
      lines.push_back(sizeLine(size, format));
      break;
    case kResourceImage:
      lines.emplace_back("Image");
      lines.push_back(sizeLine(size, format));
      break;
    case kResourceKeyValues:
      if (bytes) appendKeyValues(lines, static_cast<const char*>(data), size, format);
      // appendKeyValues ends its own block, so the separator below must not follow.
      return;
    default:
      lines.emplace_back("Unknown");
      lines.push_back(sizeLine(size, format));
      break;
  }
  lines.emplace_back(" ");
}

LineKind lineKind(std::string_view line) {
  // Catches the empty line too, so front() below has a character to read.
  if (trimmed(line).empty()) return LineKind::Separator;
  return line.front() == ' ' ? LineKind::Pair : LineKind::Header;
}

NameValue splitPair(std::string_view line) {
  const size_t eq = line.find('=');
  // substr(1) would throw on an empty line, hence the check.
  if (eq == std::string_view::npos) return {std::string(), std::string(line.empty() ? line : line.substr(1))};
  return {std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
}

std::string reportText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += kReportLineEnd;
  }
  return text;
}

}  // namespace infowin
