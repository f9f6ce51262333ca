// A small VTF writer for tests: builds texture files of versions 7.0 to 7.5 in memory from a
// description, with its own size rules, so that readers can be checked against it. Image data
// not given is filled with a deterministic pattern that differs between sub-images.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vtftest {

using Bytes = std::vector<uint8_t>;

// A resource entry beyond the thumbnail and the image (7.3+).
struct ExtraResource {
  uint32_t type = 0;      // raw tag with the flag byte; flag 0x02 makes it inline
  uint32_t value = 0;     // the inline value
  Bytes data;             // the chunk, written after a u32 length, when not inline
  bool afterImage = false;  // place the chunk after the image data
};

struct VtfSpec {
  uint32_t major = 7, minor = 5;
  uint32_t headerSize = 0;  // 0: the usual size of the version
  uint16_t width = 4, height = 4, depth = 1, frames = 1, firstFrame = 0;
  uint32_t flags = 0;
  int32_t format = 0;  // RGBA8888
  uint8_t mipmaps = 1;
  float reflectivity[3] = {0.25f, 0.5f, 0.75f};
  float bumpmapScale = 1.0f;
  int32_t thumbnailFormat = -1;
  uint8_t thumbnailWidth = 0, thumbnailHeight = 0;
  uint32_t storedFaces = 1;  // faces whose data is written (6 or 7 for cube maps)
  std::optional<Bytes> thumbnail;  // default: a pattern of the right size
  std::optional<Bytes> imageData;  // all levels as stored; default: a pattern
  std::vector<ExtraResource> resources;
  bool writeThumbnailEntry = true, writeImageEntry = true;  // 7.3+ dictionary entries
};

// Bytes of one w x h image in `format`; 0 for a format the writer does not know.
uint64_t imageSize(int32_t format, uint32_t width, uint32_t height);
// Bytes of all stored image data of `spec`.
uint64_t imageDataSize(const VtfSpec& spec);
// Offset of one 2D image inside the image data.
uint64_t subImageOffset(const VtfSpec& spec, uint32_t frame, uint32_t face, uint32_t slice, uint32_t level);
// Deterministic pseudo-random bytes.
Bytes pattern(size_t size, uint32_t seed);

// The file, and where its parts went.
struct Written {
  Bytes file;
  uint64_t thumbnailOffset = 0;
  uint64_t imageOffset = 0;
};
Written writeVtf(const VtfSpec& spec);

}  // namespace vtftest
