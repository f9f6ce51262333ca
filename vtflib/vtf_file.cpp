#include "vtf_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats.h"

namespace vtf {
namespace {

constexpr uint32_t kSignature = 0x00465456;  // "VTF\0"

// Where each version's last header field ends.
constexpr uint64_t kFieldsEnd70 = 63;  // 7.0, 7.1: up to the thumbnail height
constexpr uint64_t kFieldsEnd72 = 65;  // 7.2: the depth
constexpr uint64_t kFieldsEnd73 = 72;  // 7.3+: the resource count

uint16_t u16At(const uint8_t* p, uint64_t offset) { return uint16_t(p[offset] | (p[offset + 1] << 8)); }
uint32_t u32At(const uint8_t* p, uint64_t offset) {
  uint32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
float f32At(const uint8_t* p, uint64_t offset) {
  float v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

bool knownVersion(const Header& h) { return h.majorVersion == 7 && h.minorVersion <= 5; }

uint64_t fieldsEnd(uint32_t minor) {
  if (minor >= 3) return kFieldsEnd73;
  if (minor == 2) return kFieldsEnd72;
  return kFieldsEnd70;
}

bool fail(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

std::unique_ptr<Texture> refuse(std::string& reason, const char* text) {
  reason = text;
  return nullptr;
}

// Checked a * b, and a + b.
bool mul(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// [offset, offset + length) lies inside the file.
bool fits(uint64_t offset, uint64_t length, uint64_t size) {
  uint64_t end;
  return add(offset, length, end) && end <= size;
}

struct Located {
  uint64_t imageOffset = 0;
  bool hasImage = false;
  uint64_t thumbnailOffset = 0;
  bool hasThumbnailEntry = false;
  std::vector<uint64_t> dataOffsets;  // every offset a resource entry points at
};

struct DictionaryEntry {
  uint32_t type;
  uint32_t value;
};

bool readDictionary(const uint8_t* bytes, uint64_t size, const Header& h, std::vector<DictionaryEntry>& entries,
                    Located& where, std::string& reason) {
  uint64_t dictionaryBytes;
  if (!mul(h.resourceCount, 8, dictionaryBytes) || !fits(kResourceDictionaryOffset, dictionaryBytes, size))
    return fail(reason, "the resource dictionary runs past the end of the file");
  entries.reserve(h.resourceCount);
  for (uint32_t i = 0; i < h.resourceCount; ++i) {
    const uint64_t at = kResourceDictionaryOffset + 8ull * i;
    const DictionaryEntry e{u32At(bytes, at), u32At(bytes, at + 4)};
    entries.push_back(e);
    if (e.type & kResourceNoData) continue;
    const uint32_t tag = e.type & 0x00FFFFFFu;
    where.dataOffsets.push_back(e.value);
    if (tag == kResourceImage) {
      if (!where.hasImage) where.imageOffset = e.value, where.hasImage = true;
    } else if (tag == kResourceThumbnail) {
      if (!where.hasThumbnailEntry) where.thumbnailOffset = e.value, where.hasThumbnailEntry = true;
    } else {
      if (!fits(e.value, 4, size) || !fits(uint64_t(e.value) + 4, u32At(bytes, e.value), size))
        return fail(reason, "a resource runs past the end of the file");
    }
  }
  if (!where.hasImage) return fail(reason, "the file has no image data resource");
  return true;
}

// Bytes from the image data to the next thing after it, for telling a 7-face cube map from a 6-face one.
uint64_t bytesAfterImage(const Header& h, const Located& where, uint64_t size) {
  uint64_t end = size;
  if (h.minorVersion >= 3)
    for (uint64_t offset : where.dataOffsets)
      if (offset > where.imageOffset) end = std::min(end, offset);
  return end > where.imageOffset ? end - where.imageOffset : 0;
}

// 1 for a plain texture; 6 for a cube map, or 7 where an older file carries the sphere map.
uint32_t faceCount(const Header& h, uint64_t available) {
  if (!(h.flags & kFlagEnvmap)) return 1;
  if (h.minorVersion >= 5) return 6;
  const auto withSphereMap = imageDataBytes(h, 7);
  return withSphereMap && *withSphereMap <= available ? 7 : 6;
}

void fillLevels(Texture& t) {
  const Header& h = t.header;
  t.levelOffsets.assign(h.mipmapCount, 0);
  t.sliceBytes.assign(h.mipmapCount, 0);
  uint64_t offset = 0;
  for (uint32_t level = h.mipmapCount; level-- > 0;) {
    t.levelOffsets[level] = offset;
    t.sliceBytes[level] = *imageBytes(h.format, std::max(1u, h.width >> level), std::max(1u, h.height >> level));
    offset += *levelBytes(h, t.faces, level);
  }
}

void fillResources(Texture& t, const std::vector<DictionaryEntry>& entries) {
  const uint8_t* bytes = t.bytes.data();
  size_t keyValues = 0;
  for (const DictionaryEntry& e : entries) keyValues += (e.type == kResourceKeyValues);
  t.keyValueTexts.reserve(keyValues);  // no reallocation: the resources point into these strings
  for (size_t i = 0; i < entries.size(); ++i) {
    const DictionaryEntry& e = entries[i];
    Resource r{e.type, nullptr, 0};
    const uint32_t tag = e.type & 0x00FFFFFFu;
    if (e.type & kResourceNoData) {
      r.data = bytes + kResourceDictionaryOffset + 8 * i + 4;
      r.size = 4;
    } else if (tag == kResourceImage) {
      r.data = t.imageData;
      r.size = uint32_t(t.imageBytes);
    } else if (tag == kResourceThumbnail) {
      r.data = t.thumbnail;
      r.size = t.thumbnailBytes;
    } else {
      const uint32_t length = u32At(bytes, e.value);
      const uint8_t* chunk = bytes + e.value + 4;
      if (e.type == kResourceKeyValues) {
        t.keyValueTexts.emplace_back(reinterpret_cast<const char*>(chunk), length);
        chunk = reinterpret_cast<const uint8_t*>(t.keyValueTexts.back().c_str());
      }
      r.data = chunk;
      r.size = length;
    }
    t.resources.push_back(r);
  }
}

}  // namespace

bool parseHeader(const uint8_t* bytes, uint64_t size, Header& h, std::string& reason) {
  h = Header{};
  if (!bytes || size < 16) return fail(reason, "the file is too short for a VTF header");
  h.signature = u32At(bytes, 0);
  h.majorVersion = u32At(bytes, 4);
  h.minorVersion = u32At(bytes, 8);
  h.headerSize = u32At(bytes, 12);
  if (h.signature != kSignature || !knownVersion(h)) return true;  // the validation names the fault
  if (size < fieldsEnd(h.minorVersion)) return fail(reason, "the file ends inside its header");
  h.width = u16At(bytes, 16);
  h.height = u16At(bytes, 18);
  h.flags = u32At(bytes, 20);
  h.frames = u16At(bytes, 24);
  h.firstFrame = u16At(bytes, 26);
  for (int i = 0; i < 3; ++i) h.reflectivity[i] = f32At(bytes, 32 + 4 * i);
  h.bumpmapScale = f32At(bytes, 48);
  h.format = int32_t(u32At(bytes, 52));
  h.mipmapCount = bytes[56];
  h.thumbnailFormat = int32_t(u32At(bytes, 57));
  h.thumbnailWidth = bytes[61];
  h.thumbnailHeight = bytes[62];
  if (h.minorVersion >= 2) h.depth = u16At(bytes, 63);
  if (h.minorVersion >= 3) h.resourceCount = u32At(bytes, 68);
  return true;
}

bool validateHeader(const Header& h, std::string& reason) {
  if (h.signature != kSignature) return fail(reason, "not a VTF file (bad signature)");
  if (h.majorVersion != 7) return fail(reason, "unsupported VTF version " + std::to_string(h.majorVersion) + "." + std::to_string(h.minorVersion));
  if (h.minorVersion > 5)
    return fail(reason, "unsupported VTF version 7." + std::to_string(h.minorVersion) + " (versions 7.0 to 7.5 are read)");
  if (h.minorVersion < 3 && h.headerSize < fieldsEnd(h.minorVersion)) return fail(reason, "the header size is smaller than the header");
  if (h.width == 0 || h.height == 0) return fail(reason, "the image has a zero width or height");
  if (h.frames == 0) return fail(reason, "the image has no frames");
  if (h.depth == 0) return fail(reason, "the image has a zero depth");
  if (h.mipmapCount == 0) return fail(reason, "the image has no mipmap levels");
  if (h.mipmapCount > fullChainLevels(h.width, h.height, h.depth)) return fail(reason, "the image has more mipmap levels than its size allows");
  const FormatInfo* format = formatInfo(h.format);
  if (!format) return fail(reason, "unknown image format " + std::to_string(h.format));
  if (!format->loadable) return fail(reason, "image format " + std::to_string(h.format) + " is not a texture format");
  if (hasThumbnail(h)) {
    const FormatInfo* thumbnail = formatInfo(h.thumbnailFormat);
    if (!thumbnail || !thumbnail->loadable) return fail(reason, "unknown thumbnail format " + std::to_string(h.thumbnailFormat));
  }
  return true;
}

uint32_t fullChainLevels(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = std::max({width, height, depth, 1u}), levels = 1;
  while (largest >>= 1) ++levels;
  return levels;
}

std::optional<uint64_t> levelBytes(const Header& h, uint32_t faces, uint32_t level) {
  if (level >= 32) return std::nullopt;
  const auto slice = imageBytes(h.format, std::max(1u, h.width >> level), std::max(1u, h.height >> level));
  const uint64_t slices = std::max(1u, h.depth >> level);
  uint64_t bytes;
  if (!slice || !mul(*slice, slices, bytes) || !mul(bytes, h.frames, bytes) || !mul(bytes, faces, bytes))
    return std::nullopt;
  return bytes;
}

std::optional<uint64_t> imageDataBytes(const Header& h, uint32_t faces) {
  uint64_t total = 0;
  for (uint32_t level = 0; level < h.mipmapCount; ++level) {
    const auto bytes = levelBytes(h, faces, level);
    if (!bytes || !add(total, *bytes, total)) return std::nullopt;
  }
  return total;
}

bool hasThumbnail(const Header& h) { return h.thumbnailFormat != -1 && h.thumbnailWidth && h.thumbnailHeight; }

std::unique_ptr<Texture> loadTexture(const uint8_t* bytes, uint64_t size, bool headerOnly, std::string& reason) {
  Header h;
  if (!parseHeader(bytes, size, h, reason) || !validateHeader(h, reason)) return nullptr;

  std::vector<DictionaryEntry> entries;
  Located where;
  if (!headerOnly) {
    if (h.minorVersion >= 3) {
      if (!readDictionary(bytes, size, h, entries, where, reason)) return nullptr;
    } else {
      where.thumbnailOffset = h.headerSize;
      where.hasThumbnailEntry = true;
    }
  }

  const bool thumbnailPresent = hasThumbnail(h) && where.hasThumbnailEntry;
  const uint64_t thumbnailBytes = thumbnailPresent ? *imageBytes(h.thumbnailFormat, h.thumbnailWidth, h.thumbnailHeight) : 0;
  if (thumbnailPresent && !fits(where.thumbnailOffset, thumbnailBytes, size))
    return refuse(reason, "the thumbnail runs past the end of the file");
  if (!headerOnly && h.minorVersion < 3) {
    where.imageOffset = uint64_t(h.headerSize) + thumbnailBytes;
    where.hasImage = true;
  }

  auto t = std::make_unique<Texture>();
  t->header = h;
  t->headerOnly = headerOnly;
  t->faces = headerOnly ? ((h.flags & kFlagEnvmap) ? 6 : 1) : faceCount(h, bytesAfterImage(h, where, size));
  const auto dataBytes = imageDataBytes(h, t->faces);
  if (!dataBytes) return refuse(reason, "the image sizes overflow");
  if (headerOnly) return t;
  if (!fits(where.imageOffset, *dataBytes, size)) return refuse(reason, "the image data runs past the end of the file");

  try {
    t->bytes.resize(size);  // not cleared: the copy fills it
  } catch (const std::bad_alloc&) {
    return refuse(reason, "out of memory");
  }
  std::memcpy(t->bytes.data(), bytes, size);
  t->size = size;
  t->imageData = t->bytes.data() + where.imageOffset;
  t->imageBytes = *dataBytes;
  if (thumbnailPresent) {
    t->thumbnail = t->bytes.data() + where.thumbnailOffset;
    t->thumbnailBytes = uint32_t(thumbnailBytes);
  }
  fillLevels(*t);
  fillResources(*t, entries);
  return t;
}

const uint8_t* subImage(const Texture& t, uint32_t frame, uint32_t face, uint32_t slice, uint32_t level) {
  const Header& h = t.header;
  if (!t.imageData || frame >= h.frames || face >= t.faces || level >= h.mipmapCount) return nullptr;
  const uint64_t slices = std::max(1u, h.depth >> level);
  if (slice >= slices) return nullptr;
  const uint64_t index = (uint64_t(frame) * t.faces + face) * slices + slice;
  return t.imageData + t.levelOffsets[level] + index * t.sliceBytes[level];
}

}  // namespace vtf
