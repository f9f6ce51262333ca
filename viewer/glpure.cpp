#include "glpure.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace viewer {

std::vector<uint8_t> makeCheckerImage() {
  std::vector<uint8_t> img(kCheckerSize * kCheckerSize * 3);
  uint8_t* p = img.data();
  for (int y = 0; y < kCheckerSize; ++y)
    for (int x = 0; x < kCheckerSize; ++x) {
      const uint8_t v = ((x & 8) == (y & 8)) ? 204 : 255;
      *p++ = v;
      *p++ = v;
      *p++ = v;
    }
  return img;
}

namespace {

std::string lowered(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool extensionListed(const char* extensions, const char* name) {
  if (!extensions || !name) return false;
  return lowered(extensions).find(lowered(name)) != std::string::npos;
}

bool anySizeTexturesSupported(const char* version, const char* extensions) {
  if (version && version[0] >= '0' && version[0] <= '9' && std::atoi(version) >= 2) return true;
  return extensionListed(extensions, "GL_ARB_texture_non_power_of_two") ||
         extensionListed(extensions, "GL_OES_texture_npot");
}

Filters filtersFor(bool mode3D, bool smooth) {
  if (mode3D) return {GL_LINEAR, GL_LINEAR};
  if (smooth) return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
  return {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST};
}

Rgb tcolorToRgb(int32_t color) {
  if (color == kAppWorkSpace) return {171, 171, 171};
  const auto c = static_cast<uint32_t>(color);
  return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
          static_cast<uint8_t>((c >> 16) & 0xFF)};
}

}  // namespace viewer
