// Reading VTF files 7.0 to 7.5 from memory: the header, its validation, the layout of the
// thumbnail, the image data and the resource dictionary. Every offset and size is checked with
// 64-bit arithmetic against the bytes present; a file that does not fit its own header is refused
// with a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "large_buffer.h"

namespace vtf {

constexpr uint32_t kFlagEnvmap = 0x4000;
constexpr uint32_t kResourceNoData = 0x02000000;  // flag byte 0x02: the entry holds its value
constexpr uint32_t kResourceThumbnail = 0x01;
constexpr uint32_t kResourceImage = 0x30;
constexpr uint32_t kResourceKeyValues = 0x0044564B;
constexpr uint64_t kResourceDictionaryOffset = 80;

// The header fields as stored; fields a version lacks hold their defaults.
struct Header {
  uint32_t signature = 0;
  uint32_t majorVersion = 0, minorVersion = 0;
  uint32_t headerSize = 0;
  uint32_t width = 0, height = 0;
  uint32_t flags = 0;
  uint32_t frames = 0, firstFrame = 0;
  float reflectivity[3] = {0, 0, 0};
  float bumpmapScale = 0;
  int32_t format = -1;
  uint32_t mipmapCount = 0;
  int32_t thumbnailFormat = -1;
  uint32_t thumbnailWidth = 0, thumbnailHeight = 0;
  uint32_t depth = 1;
  uint32_t resourceCount = 0;
};

// Reads the header fields of the version the bytes name; fails when the bytes end first.
bool parseHeader(const uint8_t* bytes, uint64_t size, Header& header, std::string& reason);
// Checks the header on its own, without the bytes: signature, version, sizes, counts, formats.
bool validateHeader(const Header& header, std::string& reason);

// Mip levels of a full chain for these sizes.
uint32_t fullChainLevels(uint32_t width, uint32_t height, uint32_t depth);
// Bytes of one level (all frames, faces and slices); nullopt on overflow or an unknown format.
std::optional<uint64_t> levelBytes(const Header& header, uint32_t faces, uint32_t level);
// Bytes of all levels; nullopt on overflow or an unknown format.
std::optional<uint64_t> imageDataBytes(const Header& header, uint32_t faces);
bool hasThumbnail(const Header& header);

struct Resource {
  uint32_t type = 0;       // the raw 4-byte tag, flag byte included
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// One loaded texture. Pointers point into `bytes`, the one copy of the file.
struct Texture {
  platform::ByteBuffer bytes;
  uint64_t size = 0;
  Header header;
  uint32_t faces = 1;
  bool headerOnly = false;
  const uint8_t* thumbnail = nullptr;
  uint32_t thumbnailBytes = 0;
  const uint8_t* imageData = nullptr;
  uint64_t imageBytes = 0;
  std::vector<uint64_t> levelOffsets;  // from imageData, per level
  std::vector<uint64_t> sliceBytes;    // bytes of one 2D image, per level
  std::vector<Resource> resources;     // in dictionary order
  std::vector<std::string> keyValueTexts;  // NUL-terminated copies of key-value resources
};

// Loads a texture from `size` bytes at `bytes` (copied once). Returns null with a reason.
std::unique_ptr<Texture> loadTexture(const uint8_t* bytes, uint64_t size, bool headerOnly, std::string& reason);

// The 2D image at these indices, or null when one is out of range.
const uint8_t* subImage(const Texture& texture, uint32_t frame, uint32_t face, uint32_t slice, uint32_t level);

}  // namespace vtf
