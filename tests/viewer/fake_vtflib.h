// A texture library stand-in for the document's tests: one image whose header the test sets,
// recording what the document asks of it.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "vtflib_entries.h"

namespace viewer_test {

struct FakeImage {
  uint32_t width = 4, height = 4, depth = 1, frames = 1, faces = 1, mips = 1, flags = 0;
  int32_t format = 0;
  bool loadOk = true, bindOk = true;
  bool dataNullAlways = false;
  int convertResult = 1;

  int destroyed = 0, loads = 0;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> dataCalls;  // frame, face, slice, mip
  std::vector<int> convertTargets;
  std::vector<uint8_t> data = std::vector<uint8_t>(64);
};

// Member functions named as the entry points, so the document's templates call them as a table.
struct FakeVl {
  FakeImage* img;
  void vlSetInteger(vlInt, vlInt) const {}
  vlBool vlBindImage(vlUInt) const { return img->bindOk; }
  vlBool vlImageLoadLump(const void*, vlUInt, vlBool) const {
    ++img->loads;
    return img->loadOk;
  }
  vlInt vlImageGetFormat() const { return img->format; }
  vlUInt vlImageGetFlags() const { return img->flags; }
  vlUInt vlImageGetFrameCount() const { return img->frames; }
  vlUInt vlImageGetFaceCount() const { return img->faces; }
  vlUInt vlImageGetMipmapCount() const { return img->mips; }
  vlUInt vlImageGetDepth() const { return img->depth; }
  vlUInt vlImageGetWidth() const { return img->width; }
  vlUInt vlImageGetHeight() const { return img->height; }
  void vlImageDestroy() const { ++img->destroyed; }
  void vlImageComputeMipmapDimensions(vlUInt w, vlUInt h, vlUInt d, vlUInt mip, vlUInt* mw, vlUInt* mh,
                                      vlUInt* md) const {
    *mw = w >> mip ? w >> mip : 1;
    *mh = h >> mip ? h >> mip : 1;
    *md = d >> mip ? d >> mip : 1;
  }
  vlByte* vlImageGetData(vlUInt frame, vlUInt face, vlUInt slice, vlUInt mip) const {
    img->dataCalls.emplace_back(frame, face, slice, mip);
    if (img->dataNullAlways || frame >= img->frames || face >= img->faces || slice >= img->depth ||
        mip >= img->mips)
      return nullptr;
    return img->data.data();
  }
  vlBool vlImageConvert(const vlByte*, vlByte* dest, vlUInt w, vlUInt h, vlInt, vlInt to) const {
    img->convertTargets.push_back(to);
    const int bpp = to == 0 ? 4 : 3;
    for (uint32_t i = 0; i < w * h * bpp; ++i) dest[i] = static_cast<vlByte>(i);
    return static_cast<vlBool>(img->convertResult);
  }
};

// The document's fields, as the program's record holds them.
struct DocState {
  uint32_t Image = 1;
  int32_t Format = -1, DestFormat = 2, Width = 0, Height = 0;
  int32_t Frame = 0, FrameCount = 0, Face = 0, FaceCount = 0, Mip = 0, MipCount = 0, Slice = 0, Depth = 0;
  bool Loaded = false;
  int32_t Zoom = 0;
  bool Zooming = true, Dragging = true;
};

}  // namespace viewer_test
