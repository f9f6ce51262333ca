// What the properties window shows, without a widget: the header values, the thumbnail as
// RGBA pixels and the resource report, read from any table of the texture library's entry
// points. Every pointer and size the library hands over is checked before it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace infowin {

// ---- Header values

struct HeaderInfo {
  uint32_t majorVersion = 0, minorVersion = 0;
  uint32_t width = 0, height = 0;
  int32_t format = -1;
  uint32_t frames = 0, startFrame = 0, faces = 0, depth = 0, mipmaps = 0;
  float bumpmapScale = 0.0f;
  float reflectivity[3] = {0.0f, 0.0f, 0.0f};
  uint32_t flags = 0;
};

template <class Procs>
HeaderInfo readHeaderInfo(const Procs& vl) {
  HeaderInfo h;
  h.majorVersion = vl.vlImageGetMajorVersion();
  h.minorVersion = vl.vlImageGetMinorVersion();
  h.width = vl.vlImageGetWidth();
  h.height = vl.vlImageGetHeight();
  h.format = vl.vlImageGetFormat();
  h.frames = vl.vlImageGetFrameCount();
  h.startFrame = vl.vlImageGetStartFrame();
  h.faces = vl.vlImageGetFaceCount();
  h.depth = vl.vlImageGetDepth();
  h.mipmaps = vl.vlImageGetMipmapCount();
  h.bumpmapScale = vl.vlImageGetBumpmapScale();
  vl.vlImageGetReflectivity(&h.reflectivity[0], &h.reflectivity[1], &h.reflectivity[2]);
  h.flags = vl.vlImageGetFlags();
  return h;
}

// The start frame the window shows: the stored one only for an animated texture.
inline uint32_t shownStartFrame(const HeaderInfo& h) { return h.frames > 1 ? h.startFrame : 0; }

// ---- Thumbnail

inline constexpr uint32_t kMaxThumbnailSide = 4096;

struct ThumbnailInfo {
  bool present = false;  // the texture says it has one
  uint32_t width = 0, height = 0;
  int32_t format = -1;
  std::vector<uint8_t> rgba;  // width x height x 4, rows from the top; empty when it can't be shown
};

template <class Procs>
ThumbnailInfo readThumbnail(const Procs& vl) {
  ThumbnailInfo t;
  if (!vl.vlImageGetHasThumbnail()) return t;
  t.present = true;
  t.width = vl.vlImageGetThumbnailWidth();
  t.height = vl.vlImageGetThumbnailHeight();
  t.format = vl.vlImageGetThumbnailFormat();
  const auto* data = vl.vlImageGetThumbnailData();
  if (!data || t.width < 1 || t.height < 1 || t.width > kMaxThumbnailSide || t.height > kMaxThumbnailSide)
    return t;
  t.rgba.assign(size_t{t.width} * t.height * 4, 0);
  if (vl.vlImageConvertToRGBA8888(data, t.rgba.data(), t.width, t.height, t.format) != 1) t.rgba.clear();
  return t;
}

// ---- Resource report

// Resource types as whole 32-bit values (three letters and the flag byte).
inline constexpr uint32_t kResourceCRC = 0x02435243;
inline constexpr uint32_t kResourceLOD = 0x02444F4C;
inline constexpr uint32_t kResourceThumbnail = 0x01;
inline constexpr uint32_t kResourceImage = 0x30;
inline constexpr uint32_t kResourceKeyValues = 0x0044564B;

// The report copied to the clipboard ends every line with the platform's line end.
inline constexpr char kReportLineEnd[] = "\n";

struct ReportFormat {
  std::string groupSeparator = ",";  // thousands separator of the size lines
  // Turns the key-value text's bytes into the report's text; null keeps the bytes.
  std::string (*decodeText)(std::string_view bytes) = nullptr;
};

// "#,##0": thousands grouped with `separator`.
std::string groupedNumber(uint64_t value, const std::string& separator);

// Lines of a text at CR LF, LF or CR; a trailing line break adds no line.
std::vector<std::string> splitLines(std::string_view text);
// Without characters up to and including the blank at both ends.
std::string trimmed(std::string_view text);

// Appends one resource's block. A block whose data is missing or too short to read ends
// where it stands, as does a key-value text that ends early.
void appendResourceBlock(std::vector<std::string>& lines, uint32_t type, const void* data, uint32_t size,
                         const ReportFormat& format);

template <class Procs>
std::vector<std::string> readResourceReport(const Procs& vl, const ReportFormat& format) {
  std::vector<std::string> lines;
  if (!vl.vlImageGetSupportsResources()) {
    lines.emplace_back("Resources: 0");
    return lines;
  }
  const uint32_t count = vl.vlImageGetResourceCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = vl.vlImageGetResourceType(i);
    uint32_t size = 0;
    const void* data = vl.vlImageGetResourceData(type, &size);
    appendResourceBlock(lines, type, data, size, format);
  }
  return lines;
}

// How the table draws a report line.
enum class LineKind { Pair, Separator, Header };
LineKind lineKind(std::string_view line);

// A line's name (text before the first "=", its leading blank included) and value; without
// "=" the name is empty and the value is the line without its first character.
struct NameValue {
  std::string name, value;
};
NameValue splitPair(std::string_view line);

// The clipboard text: every line followed by kReportLineEnd.
std::string reportText(const std::vector<std::string>& lines);
// "Copy information" is offered only for a report of more than one line.
inline bool canCopyReport(size_t lineCount) { return lineCount > 1; }

}  // namespace infowin
