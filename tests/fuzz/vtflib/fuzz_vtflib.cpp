// Arbitrary bytes as a texture: load the header alone, then load, ask every query, convert the thumbnail and every
// sub-image to the program's four targets, read every resource; then parse them as material text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vtflib.h"

namespace {

volatile uint32_t sink;

void touch(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += bytes[i];
  sink = sum;
}

void queries() {
  float x, y, z;
  vlImageGetReflectivity(&x, &y, &z);
  // The scale is any float the file holds: its bits, not a conversion that may not fit.
  const float scale = vlImageGetBumpmapScale();
  uint32_t scaleBits;
  std::memcpy(&scaleBits, &scale, 4);
  sink = vlImageGetFlags() + uint32_t(vlImageGetFormat()) + vlImageGetMajorVersion() + vlImageGetMinorVersion() +
         vlImageGetStartFrame() + scaleBits + vlImageGetSize() + vlImageGetHasResource(0x30);
}

void thumbnail() {
  if (vlImageGetHasThumbnail() != 1) return;
  const vlUInt w = vlImageGetThumbnailWidth(), h = vlImageGetThumbnailHeight();
  std::vector<uint8_t> out(size_t(w) * h * 4);
  vlImageConvertToRGBA8888(vlImageGetThumbnailData(), out.data(), w, h, vlImageGetThumbnailFormat());
}

void resources() {
  if (!vlImageGetSupportsResources()) return;
  for (vlUInt i = 0; i < vlImageGetResourceCount(); ++i) {
    vlUInt size = 0;
    const void* data = vlImageGetResourceData(vlImageGetResourceType(i), &size);
    if (data) touch(data, size);
  }
}

void subImages() {
  const vlInt targets[] = {IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGB888, IMAGE_FORMAT_BGR888, IMAGE_FORMAT_BGRA8888};
  unsigned n = 0;
  std::vector<uint8_t> out;
  for (vlUInt level = 0; level < vlImageGetMipmapCount(); ++level) {
    vlUInt w, h, d;
    vlImageComputeMipmapDimensions(vlImageGetWidth(), vlImageGetHeight(), vlImageGetDepth(), level, &w, &h, &d);
    out.resize(size_t(w) * h * 4);
    for (vlUInt frame = 0; frame < vlImageGetFrameCount(); ++frame)
      for (vlUInt face = 0; face < vlImageGetFaceCount(); ++face)
        for (vlUInt slice = 0; slice < d; ++slice) {
          const vlByte* data = vlImageGetData(frame, face, slice, level);
          if (!data) __builtin_trap();  // every index inside the counts has its image
          vlImageConvert(data, out.data(), w, h, vlImageGetFormat(), targets[n++ % 4]);
        }
    if (vlImageGetData(0, 0, d, level)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vlUInt image = [] {
    vlUInt id = 0;
    vlInitialize();
    vlCreateImage(&id);
    return id;
  }();
  vlBindImage(image);
  if (vlImageLoadLump(data, vlUInt(size), 1)) {
    queries();
    if (vlImageGetData(0, 0, 0, 0) || vlImageGetThumbnailData()) __builtin_trap();  // a header holds no pixels
  }
  vlSetInteger(VTFLIB_DXT_QUALITY, 3);
  if (vlImageLoadLump(data, vlUInt(size), 0)) {
    queries();
    thumbnail();
    resources();
    subImages();
  }
  vlImageDestroy();

  vlUInt material = 0;
  vlCreateMaterial(&material);
  vlBindMaterial(material);
  vlSetInteger(VTFLIB_VMT_PARSE_MODE, int(size & 1));
  if (!vlMaterialLoadLump(data, vlUInt(size)) && vlGetLastError()[0] == 0) __builtin_trap();
  vlDeleteMaterial(material);
  return 0;
}
