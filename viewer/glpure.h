// Decisions of the OpenGL code that need no context: the checker image, the extension test,
// the texture filters, the decode target and colour unpacking.
#pragma once

#include <cstdint>
#include <vector>

namespace viewer {

inline constexpr int kCheckerSize = 256;

// 256 x 256 RGB: grey 204 where bit 3 of x equals bit 3 of y, else white.
std::vector<uint8_t> makeCheckerImage();

// Whether `name` occurs in `extensions`, both lower-cased (a substring test); NULL gives false.
bool extensionListed(const char* extensions, const char* name);

// Whether textures may have sides that are not powers of two, mipmaps included: OpenGL 2.0
// or later (a version string that begins "major.minor"), or the extension. NULL counts as empty.
bool anySizeTexturesSupported(const char* version, const char* extensions);

struct Filters {
  int mag;
  int min;
  bool operator==(const Filters&) const = default;
};
Filters filtersFor(bool mode3D, bool smooth);

// VTFLib's decode target: RGBA8888 (0) with the one-bit or eight-bit alpha flag, else RGB888 (2).
inline constexpr uint32_t kFlagOneBitAlpha = 0x1000;
inline constexpr uint32_t kFlagEightBitAlpha = 0x2000;
inline int decodeTarget(uint32_t flags) {
  return (flags & (kFlagOneBitAlpha | kFlagEightBitAlpha)) ? 0 : 2;
}
inline int bytesPerPixel(int destFormat) { return destFormat == 0 ? 4 : 3; }

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// A TColor is $00BBGGRR; the application workspace system colour is a fixed grey here.
inline constexpr int32_t kAppWorkSpace = static_cast<int32_t>(0xFF00000C);
Rgb tcolorToRgb(int32_t color);

}  // namespace viewer
