// Library state: initialisation, image and material ids, the bound image and material, the
// last error. Texture reading and material parsing fill in the images and materials.
#include "vtflib.h"

#include <cstring>
#include <map>
#include <string>

namespace {

struct Image {};
struct Material {};

struct State {
  bool initialized = false;
  vlUInt nextImageId = 1;
  vlUInt nextMaterialId = 1;
  std::map<vlUInt, Image> images;
  std::map<vlUInt, Material> materials;
  vlUInt boundImage = 0;
  vlUInt boundMaterial = 0;
  std::string lastError;
};

State& state() {
  static State s;
  return s;
}

void setError(const char* text) { state().lastError = text; }

}  // namespace

extern "C" {

vlUInt vlGetVersion(void) { return 100; }

vlBool vlInitialize(void) {
  state().initialized = true;
  return 1;
}

void vlShutdown(void) {
  State& s = state();
  s.images.clear();
  s.materials.clear();
  s.boundImage = 0;
  s.boundMaterial = 0;
  s.initialized = false;
}

vlBool vlGetBoolean(vlInt) { return 0; }
void vlSetBoolean(vlInt, vlBool) {}
vlInt vlGetInteger(vlInt) { return 0; }
void vlSetInteger(vlInt, vlInt) {}
vlSingle vlGetFloat(vlInt) { return 0.0f; }
void vlSetFloat(vlInt, vlSingle) {}

vlBool vlCreateImage(vlUInt* image) {
  if (!image) {
    setError("No image id pointer.");
    return 0;
  }
  State& s = state();
  vlUInt id = s.nextImageId++;
  s.images.emplace(id, Image{});
  *image = id;
  return 1;
}

vlBool vlBindImage(vlUInt image) {
  State& s = state();
  if (image == 0 || !s.images.count(image)) {
    setError("Invalid image.");
    return 0;
  }
  s.boundImage = image;
  return 1;
}

void vlDeleteImage(vlUInt image) {
  State& s = state();
  s.images.erase(image);
  if (s.boundImage == image) s.boundImage = 0;
}

vlBool vlCreateMaterial(vlUInt* material) {
  if (!material) {
    setError("No material id pointer.");
    return 0;
  }
  State& s = state();
  vlUInt id = s.nextMaterialId++;
  s.materials.emplace(id, Material{});
  *material = id;
  return 1;
}

vlBool vlBindMaterial(vlUInt material) {
  State& s = state();
  if (material == 0 || !s.materials.count(material)) {
    setError("Invalid material.");
    return 0;
  }
  s.boundMaterial = material;
  return 1;
}

void vlDeleteMaterial(vlUInt material) {
  State& s = state();
  s.materials.erase(material);
  if (s.boundMaterial == material) s.boundMaterial = 0;
}

const char* vlGetLastError(void) { return state().lastError.c_str(); }

// Texture reading, conversion and material parsing: filled in by the texture reader.
vlBool vlImageLoadLump(const void*, vlUInt, vlBool) { setError("Not supported."); return 0; }
vlBool vlImageSaveLump(void*, vlUInt, vlUInt*) { setError("Not supported."); return 0; }
void vlImageDestroy(void) {}
vlUInt vlImageGetFlags(void) { return 0; }
vlInt vlImageGetFormat(void) { return -1; }
vlUInt vlImageGetWidth(void) { return 0; }
vlUInt vlImageGetHeight(void) { return 0; }
vlUInt vlImageGetFrameCount(void) { return 0; }
vlBool vlImageConvert(const vlByte*, vlByte*, vlUInt, vlUInt, vlInt, vlInt) { return 0; }
vlBool vlImageConvertToRGBA8888(const vlByte*, vlByte*, vlUInt, vlUInt, vlInt) { return 0; }
vlUInt vlImageComputeImageSize(vlUInt, vlUInt, vlUInt, vlUInt, vlInt) { return 0; }
vlUInt vlImageGetSize(void) { return 0; }
vlByte* vlImageGetData(vlUInt, vlUInt, vlUInt, vlUInt) { return nullptr; }
vlBool vlImageCreateSingle(vlUInt, vlUInt, vlByte*, void*) { return 0; }
void vlImageCreateDefaultCreateStructure(void*) {}
vlUInt vlImageGetMajorVersion(void) { return 0; }
vlUInt vlImageGetMinorVersion(void) { return 0; }
vlUInt vlImageGetStartFrame(void) { return 0; }
vlUInt vlImageGetFaceCount(void) { return 0; }
vlUInt vlImageGetMipmapCount(void) { return 0; }
vlSingle vlImageGetBumpmapScale(void) { return 0.0f; }
void vlImageGetReflectivity(vlSingle* x, vlSingle* y, vlSingle* z) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (z) *z = 0;
}
vlUInt vlImageGetDepth(void) { return 0; }
vlBool vlImageGetSupportsResources(void) { return 0; }
vlUInt vlImageGetResourceCount(void) { return 0; }
vlUInt vlImageGetResourceType(vlUInt) { return 0; }
vlBool vlImageGetHasResource(vlUInt) { return 0; }
void* vlImageGetResourceData(vlUInt, vlUInt* size) {
  if (size) *size = 0;
  return nullptr;
}
vlBool vlImageGetHasThumbnail(void) { return 0; }
vlUInt vlImageGetThumbnailWidth(void) { return 0; }
vlUInt vlImageGetThumbnailHeight(void) { return 0; }
vlInt vlImageGetThumbnailFormat(void) { return -1; }
vlByte* vlImageGetThumbnailData(void) { return nullptr; }
void vlImageComputeMipmapDimensions(vlUInt, vlUInt, vlUInt, vlUInt, vlUInt* w, vlUInt* h, vlUInt* d) {
  if (w) *w = 0;
  if (h) *h = 0;
  if (d) *d = 0;
}
vlBool vlMaterialLoadLump(const void*, vlUInt) { setError("Not supported."); return 0; }

}  // extern "C"
