/*
 * Translates format numbers, flag bits and file extensions through fixed tables. The two name
 * functions write to S only on a match, so a caller can preset a fallback text.
 */
#include <array>
#include <string_view>

#include "texlib.h"

namespace {

// The order is the mapping, so a name may not be moved: format 13 reads index 14, "DXT1".
constexpr std::array<std::string_view, 41> kFormatNames = {
    "NONE",          "RGBA8888",          "ABGR8888",          "RGB888",        "BGR888",
    "RGB565",        "I8",                "IA88",              "P8",            "A8",
    "RGB888_BLUESCREEN", "BGR888_BLUESCREEN", "ARGB8888",      "BGRA8888",      "DXT1",
    "DXT3",          "DXT5",              "BGRX8888",          "BGR565",        "BGRX5551",
    "BGRA4444",      "DXT1_ONEBITALPHA",  "BGRA5551",          "UV88",          "UVWQ8888",
    "RGBA16161616F", "RGBA16161616",      "UVLX8888",          "I32F",          "RGB323232F",
    "RGBA32323232F", "NV_DST16",          "NV_DST24",          "NV_INTZ",       "NV_RAWZ",
    "ATI_DST16",     "ATI_DST24",         "NV_NULL",           "ATI2N",         "ATI1N",
    "COUNT"};  // index = format + 1

// The "Unused" entries hold their places so that later names stay on their bits.
constexpr std::array<std::string_view, 30> kFlagNames = {
    "Point sampling", "Trilinear sampling", "Clamp S", "Clamp T", "Anisotropic sampling",
    "Hint DXT5", "SRGB", "Normal map", "No mipmaps", "No Level Of Detail",
    "No minimum mipmap", "Procedural", "One bit alpha", "Eight bit alpha", "Environment map",
    "Render target", "Depth render target", "No debug override", "Single copy", "Unused",
    "Unused", "Unused", "Unused", "No depth buffer", "Unused",
    "Clamp U", "Vertex texture", "SSBump", "Unused", "Clamp all"};  // index = bit

}  // namespace

void VTF_FormatName(int format, std::string& S) {
  // -1 to 39 maps onto indexes 0 to 40, the whole table; both must change together.
  if (format < -1 || format > 39) return;
  S = kFormatNames[static_cast<size_t>(format + 1)];
}

void VTF_FlagName(uint32_t flag, std::string& S) {
  for (size_t bit = 0; bit < kFlagNames.size(); ++bit) {
    // Only a lone bit matches: 0x80 gives "Normal map", while 0 and 0x81 match nothing.
    if (flag == (uint32_t{1} << bit)) {
      S = kFlagNames[bit];
      return;
    }
  }
}

// " .VPK\n" gives 9, but "vpk" without its dot gives 0. Only ASCII letters are lower-cased,
// whatever the locale.
int PackageTypeFromExt(const std::string& ext) {
  size_t first = 0, last = ext.size();
  while (first < last && static_cast<unsigned char>(ext[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(ext[last - 1]) <= 0x20) --last;
  std::string lower;
  for (size_t i = first; i < last; ++i) {
    char c = ext[i];
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  struct Row { std::string_view ext; int type; };
  static constexpr Row kTypes[] = {{".gcf", 2}, {".pak", 3}, {".xzp", 6}, {".ncf", 8}, {".vpk", 9}};
  for (const Row& row : kTypes)
    if (lower == row.ext) return row.type;
  return 0;
}
