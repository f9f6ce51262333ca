// The C entry points: initialisation, options, image and material ids, the bound image and
// material, the last error, and the image queries over the bound texture. No exception leaves
// an entry point; every failure returns 0 or NULL and sets the text of vlGetLastError.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "formats.h"
#include "material.h"
#include "vtf_file.h"
#include "vtflib.h"

namespace {

// An entry exists from creation to deletion, with or without a texture. Map entries do not move,
// so a pointer to one holds until that entry is erased.
struct Image {
  std::unique_ptr<vtf::Texture> texture;  // null while empty
};
// Keeps only the outcome of the last parse; the parsed text itself is not stored.
struct Material {
  bool loaded = false;
};

// Everything the C calls share. Ids are counted from 1, which leaves 0 free to mean that nothing
// is bound.
struct State {
  bool initialized = false;
  vlUInt nextImageId = 1;
  vlUInt nextMaterialId = 1;
  std::map<vlUInt, Image> images;
  std::map<vlUInt, Material> materials;
  vlUInt boundImage = 0;
  vlUInt boundMaterial = 0;
  std::map<vlInt, vlBool> booleans;
  std::map<vlInt, vlInt> integers;
  std::map<vlInt, vlSingle> floats;
  std::string lastError;
};

// Built on the first call, so entry points work in any order, even before vlInitialize. Creation
// happens once even with several threads, but later accesses take no lock.
State& state() {
  static State s;
  return s;
}

void setError(std::string text) { state().lastError = std::move(text); }

// Looks the id up on each call instead of keeping a pointer, so an unbound or deleted image yields
// null rather than a stale entry.
Image* boundImage() {
  State& s = state();
  auto it = s.images.find(s.boundImage);
  return it == s.images.end() ? nullptr : &it->second;
}

// The bound image's texture, or null when no image is bound or it is empty.
const vtf::Texture* texture() {
  Image* image = boundImage();
  return image ? image->texture.get() : nullptr;
}

const vtf::Header* header() {
  const vtf::Texture* t = texture();
  return t ? &t->header : nullptr;
}

// Runs `body`, turning an exception (out of memory) into `failed` and an error text.
template <typename Result, typename Body>
Result guarded(Result failed, Body body) {
  // A normal return passes through untouched, so a body can report its own failure with its own
  // text. `failed` is returned only after a throw, which must not reach a C caller.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    setError("Out of memory.");
  } catch (...) {
    setError("Internal error.");
  }
  return failed;
}

// An option that was never set counts as 0, and so as strict, which agrees with what vlGetInteger
// answers for it.
bool strictMaterials() {
  auto it = state().integers.find(VTFLIB_VMT_PARSE_MODE);
  return it == state().integers.end() || it->second == 0;
}

}  // namespace

extern "C" {

vlUInt vlGetVersion(void) { return 125; }

vlBool vlInitialize(void) {
  state().initialized = true;
  return 1;
}

// Textures are freed and both bindings dropped, but options, the last error and the id counters
// stay. An id from before the shutdown is therefore not handed out again straight after it.
void vlShutdown(void) {
  State& s = state();
  s.images.clear();
  s.materials.clear();
  s.boundImage = 0;
  s.boundMaterial = 0;
  s.initialized = false;
}

// Options are kept and answered back; the library's behaviour depends only on the material
// parse mode (18: 0 strict, anything else lenient).
vlBool vlGetBoolean(vlInt option) {
  auto it = state().booleans.find(option);
  return it == state().booleans.end() ? 0 : it->second;
}
void vlSetBoolean(vlInt option, vlBool value) {
  // Any nonzero value is stored as 1, so setting 5 reads back as 1.
  guarded(0, [&] { return state().booleans[option] = value ? 1 : 0; });
}
vlInt vlGetInteger(vlInt option) {
  auto it = state().integers.find(option);
  return it == state().integers.end() ? 0 : it->second;
}
void vlSetInteger(vlInt option, vlInt value) {
  guarded(0, [&] { return state().integers[option] = value; });
}
vlSingle vlGetFloat(vlInt option) {
  auto it = state().floats.find(option);
  return it == state().floats.end() ? 0.0f : it->second;
}
void vlSetFloat(vlInt option, vlSingle value) {
  guarded(0.0f, [&] { return state().floats[option] = value; });
}

// The new image is empty and is not bound; vlBindImage has to follow before a load can reach it.
vlBool vlCreateImage(vlUInt* image) {
  if (!image) {
    setError("No place for the image id.");
    return 0;
  }
  return guarded<vlBool>(0, [&] {
    State& s = state();
    // The counter moves on before the insertion, so an insertion that throws uses up its id and
    // `*image` is left unwritten.
    const vlUInt id = s.nextImageId++;
    s.images.emplace(id, Image{});
    *image = id;
    return vlBool(1);
  });
}

// A refused id leaves the earlier binding in place.
vlBool vlBindImage(vlUInt image) {
  State& s = state();
  if (image == 0 || !s.images.count(image)) {
    setError("Invalid image.");
    return 0;
  }
  s.boundImage = image;
  return 1;
}

// Frees the texture along with the entry. Unknown ids are ignored, and deleting the bound image
// unbinds it so that later queries answer as if nothing were loaded.
void vlDeleteImage(vlUInt image) {
  State& s = state();
  s.images.erase(image);
  if (s.boundImage == image) s.boundImage = 0;
}

vlBool vlImageLoadLump(const void* data, vlUInt size, vlBool headerOnly) {
  Image* image = boundImage();
  if (!image) {
    setError("No image is bound.");
    return 0;
  }
  image->texture.reset();  // a failed load leaves the image empty
  return guarded<vlBool>(0, [&] {
    std::string reason;
    // `reason` is read only when no texture comes back; if the loader throws, guarded sets the
    // text and the image is still empty.
    image->texture = vtf::loadTexture(static_cast<const uint8_t*>(data), size, headerOnly != 0, reason);
    if (!image->texture) {
      setError("Cannot load the texture: " + reason + ".");
      return vlBool(0);
    }
    return vlBool(1);
  });
}

// Writes the loaded file back as it was read.
vlBool vlImageSaveLump(void* data, vlUInt size, vlUInt* written) {
  // Cleared before any check, so every failure reports 0 bytes written.
  if (written) *written = 0;
  const vtf::Texture* t = texture();
  if (!t || t->bytes.empty()) {
    setError("No texture is loaded.");
    return 0;
  }
  // A larger buffer is accepted, and only the first t->size bytes of it are written.
  if (!data || size < t->size) {
    setError("The buffer is too small for the texture.");
    return 0;
  }
  std::memcpy(data, t->bytes.data(), t->size);
  if (written) *written = vlUInt(t->size);
  return 1;
}

// Drops only the texture: the id stays valid and bound, ready for another load.
void vlImageDestroy(void) {
  if (Image* image = boundImage()) image->texture.reset();
}

// These getters answer 0 when no texture is loaded, except the format, where -1 marks that case.
// They do not touch the last error.
vlUInt vlImageGetFlags(void) { return header() ? header()->flags : 0; }
vlInt vlImageGetFormat(void) { return header() ? header()->format : -1; }
vlUInt vlImageGetWidth(void) { return header() ? header()->width : 0; }
vlUInt vlImageGetHeight(void) { return header() ? header()->height : 0; }
vlUInt vlImageGetDepth(void) { return header() ? header()->depth : 0; }
vlUInt vlImageGetFrameCount(void) { return header() ? header()->frames : 0; }
// The face count is kept with the texture, not in its header.
vlUInt vlImageGetFaceCount(void) { return texture() ? texture()->faces : 0; }
vlUInt vlImageGetMipmapCount(void) { return header() ? header()->mipmapCount : 0; }
vlUInt vlImageGetMajorVersion(void) { return header() ? header()->majorVersion : 0; }
vlUInt vlImageGetMinorVersion(void) { return header() ? header()->minorVersion : 0; }
vlUInt vlImageGetStartFrame(void) { return header() ? header()->firstFrame : 0; }
vlSingle vlImageGetBumpmapScale(void) { return header() ? header()->bumpmapScale : 0.0f; }

// Each pointer may be null, to skip that component; without a texture the others receive 0.
void vlImageGetReflectivity(vlSingle* x, vlSingle* y, vlSingle* z) {
  const vtf::Header* h = header();
  if (x) *x = h ? h->reflectivity[0] : 0.0f;
  if (y) *y = h ? h->reflectivity[1] : 0.0f;
  if (z) *z = h ? h->reflectivity[2] : 0.0f;
}

// Works on the caller's buffers alone and needs no bound image; shared state is touched only to
// record an error.
vlBool vlImageConvert(const vlByte* source, vlByte* dest, vlUInt width, vlUInt height, vlInt sourceFormat,
                      vlInt destFormat) {
  return guarded<vlBool>(0, [&] {
    if (vtf::convertImage(source, dest, width, height, sourceFormat, destFormat)) return vlBool(1);
    setError("Cannot convert image format " + std::to_string(sourceFormat) + " to " + std::to_string(destFormat) + ".");
    return vlBool(0);
  });
}

// The callers do not look at the result: on failure the destination is cleared instead.
vlBool vlImageConvertToRGBA8888(const vlByte* source, vlByte* dest, vlUInt width, vlUInt height, vlInt sourceFormat) {
  if (vlImageConvert(source, dest, width, height, sourceFormat, IMAGE_FORMAT_RGBA8888)) return 1;
  // Widening to size_t first keeps the product from wrapping in 32 bits: 65536 x 65536 would
  // otherwise come to 0. The buffer must hold width * height * 4 bytes even when the conversion
  // fails.
  if (dest) std::memset(dest, 0, size_t(width) * height * 4);
  return 0;
}

// Sizes one frame with one face, from a header filled in just for the calculation; the bound image
// plays no part.
vlUInt vlImageComputeImageSize(vlUInt width, vlUInt height, vlUInt depth, vlUInt mipmaps, vlInt format) {
  vtf::Header h;
  h.width = width;
  h.height = height;
  h.depth = depth;
  h.frames = 1;
  h.mipmapCount = mipmaps;
  h.format = format;
  const auto bytes = vtf::imageDataBytes(h, 1);
  // The total must fit the 32-bit result. A 32768 x 32768 image at 4 bytes per pixel takes
  // 4294967296 bytes, one more than fits, and gives 0.
  if (!width || !height || !depth || !bytes || *bytes > 0xFFFFFFFFu) {
    setError("Cannot compute the size of that image.");
    return 0;
  }
  return vlUInt(*bytes);
}

vlUInt vlImageGetSize(void) { return texture() ? vlUInt(texture()->imageBytes) : 0; }

vlByte* vlImageGetData(vlUInt frame, vlUInt face, vlUInt slice, vlUInt mipmapLevel) {
  const vtf::Texture* t = texture();
  return t ? const_cast<vlByte*>(vtf::subImage(*t, frame, face, slice, mipmapLevel)) : nullptr;
}

vlBool vlImageCreateSingle(vlUInt, vlUInt, vlByte*, void*) {
  setError("Creating textures is not supported.");
  return 0;
}

void vlImageCreateDefaultCreateStructure(void*) { setError("Creating textures is not supported."); }

// Decided by the minor version alone, so it can be 1 for a texture whose resource count is 0.
vlBool vlImageGetSupportsResources(void) { return header() && header()->minorVersion >= 3 ? 1 : 0; }
vlUInt vlImageGetResourceCount(void) { return texture() ? vlUInt(texture()->resources.size()) : 0; }

// An index past the end answers 0 instead of reading beyond the list.
vlUInt vlImageGetResourceType(vlUInt index) {
  const vtf::Texture* t = texture();
  return t && index < t->resources.size() ? t->resources[index].type : 0;
}

vlBool vlImageGetHasResource(vlUInt type) {
  const vtf::Texture* t = texture();
  if (!t) return 0;
  return std::any_of(t->resources.begin(), t->resources.end(), [&](const vtf::Resource& r) { return r.type == type; });
}

// The first resource of that type wins if several share it. The stored pointer is returned without
// a copy, and `size` stays 0 when nothing matches.
void* vlImageGetResourceData(vlUInt type, vlUInt* size) {
  if (size) *size = 0;
  const vtf::Texture* t = texture();
  if (!t) return nullptr;
  for (const vtf::Resource& r : t->resources) {
    if (r.type != type) continue;
    if (size) *size = r.size;
    return const_cast<uint8_t*>(r.data);
  }
  return nullptr;
}

vlBool vlImageGetHasThumbnail(void) { return texture() && texture()->thumbnail ? 1 : 0; }
// Width and height read 0 unless thumbnail data is present, while the format below comes straight
// from the header whether or not there is data.
vlUInt vlImageGetThumbnailWidth(void) { return vlImageGetHasThumbnail() ? header()->thumbnailWidth : 0; }
vlUInt vlImageGetThumbnailHeight(void) { return vlImageGetHasThumbnail() ? header()->thumbnailHeight : 0; }
vlInt vlImageGetThumbnailFormat(void) { return header() ? header()->thumbnailFormat : -1; }
vlByte* vlImageGetThumbnailData(void) { return texture() ? const_cast<vlByte*>(texture()->thumbnail) : nullptr; }

void vlImageComputeMipmapDimensions(vlUInt width, vlUInt height, vlUInt depth, vlUInt level, vlUInt* mipmapWidth,
                                    vlUInt* mipmapHeight, vlUInt* mipmapDepth) {
  // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. Sizes stop at 1:
  // at level 7, 256 becomes 2 and 64 becomes 1, not 0.
  auto shrink = [level](vlUInt size) { return level >= 32 ? 1u : std::max(1u, size >> level); };
  if (mipmapWidth) *mipmapWidth = shrink(width);
  if (mipmapHeight) *mipmapHeight = shrink(height);
  if (mipmapDepth) *mipmapDepth = shrink(depth);
}

// Material ids have their own counter, so an image and a material can share a number. As with
// images, creating does not bind.
vlBool vlCreateMaterial(vlUInt* material) {
  if (!material) {
    setError("No place for the material id.");
    return 0;
  }
  return guarded<vlBool>(0, [&] {
    State& s = state();
    const vlUInt id = s.nextMaterialId++;
    s.materials.emplace(id, Material{});
    *material = id;
    return vlBool(1);
  });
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

// Unbinds the material if it was bound, so a later load fails with an error until another is
// bound.
void vlDeleteMaterial(vlUInt material) {
  State& s = state();
  s.materials.erase(material);
  if (s.boundMaterial == material) s.boundMaterial = 0;
}

vlBool vlMaterialLoadLump(const void* data, vlUInt size) {
  State& s = state();
  auto it = s.materials.find(s.boundMaterial);
  if (it == s.materials.end()) {
    setError("Material parse error.\nNo material is bound.");
    return 0;
  }
  Material& material = it->second;
  // Reset before parsing, so neither a parse error nor an exception leaves the result of an
  // earlier load standing.
  material.loaded = false;
  return guarded<vlBool>(0, [&] {
    std::string error;
    if (!vtf::parseMaterial(static_cast<const char*>(data), size, strictMaterials(), error)) {
      setError(std::move(error));
      return vlBool(0);
    }
    material.loaded = true;
    return vlBool(1);
  });
}

// Success does not clear the text, so it is meaningful only after a failed call. The pointer
// belongs to the library and may go stale at the next error; copy the text to keep it.
const char* vlGetLastError(void) { return state().lastError.c_str(); }

}  // extern "C"
