/*
 * Turns a VtfSpec into the bytes of a texture file and reports where the thumbnail and image
 * landed. Up to minor version 2 the parts simply follow the header; from 3 on a dictionary of
 * typed entries points at them, and its offsets are filled in last, once every chunk has its
 * place. The size helpers serve both the writer and the exported offset functions, so a change to
 * them moves both. Nothing is kept between calls.
 */
#include "vtf_writer.h"

#include <algorithm>
#include <cstring>

namespace vtftest {
namespace {

// Bytes per pixel, or per 4x4 block (negative), of formats 0 to 38.
constexpr int kSizes[39] = {4, 4, 3, 3, 2, 1, 2, 1, 1, 3, 3, 4, 4, -8, -16, -16, 4, 2, 2, 2,
                            -8, 2, 2, 4, 8, 8, 4, 4, 12, 16, 2, 4, 4, 4, 2, 4, 4, -16, -8};

void put8(Bytes& b, size_t at, uint8_t v) { b[at] = v; }
// memcpy is used because a field may be unaligned, such as the 32-bit one at 57. Bytes go in host
// order, and the buffer must already be large enough.
void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void putF(Bytes& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }
void append32(Bytes& b, uint32_t v) {
  const size_t at = b.size();
  b.resize(at + 4);
  put32(b, at, v);
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Halves once per level and stops at 1: a side of 16 gives 2 at level 3 and 1 at level 5.
uint32_t levelSide(uint32_t side, uint32_t level) { return std::max(1u, side >> level); }

// Covers every frame, face and slice of a level; depth shrinks with the level too. Two frames of
// 8x8 at four bytes per pixel take 128 bytes at level 1.
uint64_t levelSize(const VtfSpec& s, uint32_t level) {
  return imageSize(s.format, levelSide(s.width, level), levelSide(s.height, level)) * s.frames * s.storedFaces *
         levelSide(s.depth, level);
}

uint32_t usualHeaderSize(const VtfSpec& s, size_t entries) {
  if (s.minor <= 1) return 64;
  if (s.minor == 2) return 80;
  return uint32_t(80 + 8 * entries);
}

// Needs at least 72 bytes from minor 3 on, for the entry count at 68. Gaps between fields keep the
// zeros the caller put there.
void writeHeader(Bytes& f, const VtfSpec& s, uint32_t headerSize, uint32_t entries) {
  std::memcpy(&f[0], "VTF", 4);
  put32(f, 4, s.major);
  put32(f, 8, s.minor);
  put32(f, 12, headerSize);
  put16(f, 16, s.width);
  put16(f, 18, s.height);
  put32(f, 20, s.flags);
  put16(f, 24, s.frames);
  put16(f, 26, s.firstFrame);
  for (int i = 0; i < 3; ++i) putF(f, 32 + 4 * i, s.reflectivity[i]);
  putF(f, 48, s.bumpmapScale);
  put32(f, 52, uint32_t(s.format));
  put8(f, 56, s.mipmaps);
  put32(f, 57, uint32_t(s.thumbnailFormat));
  put8(f, 61, s.thumbnailWidth);
  put8(f, 62, s.thumbnailHeight);
  if (s.minor >= 2) put16(f, 63, s.depth);
  if (s.minor >= 3) put32(f, 68, entries);
}

}  // namespace

uint64_t imageSize(int32_t format, uint32_t width, uint32_t height) {
  if (format < 0 || format > 38) return 0;
  const int size = kSizes[format];
  // Partial blocks count as whole ones: a 5x5 image in format 13 takes 2 x 2 blocks of 8 bytes, 32
  // in all.
  if (size < 0) return uint64_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4) * uint64_t(-size);
  return uint64_t(width) * height * size;
}

uint64_t imageDataSize(const VtfSpec& s) {
  uint64_t total = 0;
  for (uint32_t level = 0; level < s.mipmaps; ++level) total += levelSize(s, level);
  return total;
}

// Smaller levels come first; within a level the order is frame, face, slice. With two 8x8 frames
// in format 0 and two levels, frame 1 of level 0 starts at 128 + 256 = 384.
uint64_t subImageOffset(const VtfSpec& s, uint32_t frame, uint32_t face, uint32_t slice, uint32_t level) {
  uint64_t offset = 0;
  for (uint32_t smaller = level + 1; smaller < s.mipmaps; ++smaller) offset += levelSize(s, smaller);
  const uint64_t slices = levelSide(s.depth, level);
  const uint64_t one = imageSize(s.format, levelSide(s.width, level), levelSide(s.height, level));
  return offset + ((uint64_t(frame) * s.storedFaces + face) * slices + slice) * one;
}

// A xorshift generator, which would stay at zero if it ever started there. The same seed gives the
// same bytes, and a shorter result is a prefix of a longer one.
Bytes pattern(size_t size, uint32_t seed) {
  Bytes out(size);
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = uint8_t(x >> 24);
  }
  return out;
}

Written writeVtf(const VtfSpec& s) {
  const uint64_t thumbnailSize =
      s.thumbnailFormat == -1 ? 0 : imageSize(s.thumbnailFormat, s.thumbnailWidth, s.thumbnailHeight);
  // Given data is written as it stands, whatever its size, so a test can store too little or too
  // much.
  const Bytes thumbnail = s.thumbnail ? *s.thumbnail : pattern(thumbnailSize, 7);
  const Bytes image = s.imageData ? *s.imageData : pattern(imageDataSize(s), 11);
  Written out;

  if (s.minor < 3) {
    const uint32_t headerSize = s.headerSize ? s.headerSize : usualHeaderSize(s, 0);
    // A header size below the fields still gets all fields, and the thumbnail follows them.
    out.file.assign(std::max<size_t>({headerSize, 80}), 0);
    writeHeader(out.file, s, headerSize, 0);
    // Cuts the working buffer back to the header size, but not below the last field: 65 is the end
    // of the depth at 63, and 63 the end of the thumbnail height at 62.
    out.file.resize(std::max<size_t>(headerSize, s.minor == 2 ? 65 : 63));
    out.thumbnailOffset = out.file.size();
    append(out.file, thumbnail);
    out.imageOffset = out.file.size();
    append(out.file, image);
    return out;
  }

  struct Entry {
    uint32_t type, value;
    const ExtraResource* extra;
  };
  std::vector<Entry> entries;
  if (s.writeThumbnailEntry && thumbnailSize) entries.push_back({0x01, 0, nullptr});
  if (s.writeImageEntry) entries.push_back({0x30, 0, nullptr});
  for (const ExtraResource& r : s.resources) entries.push_back({r.type, r.value, &r});
  // Sorting compares the whole tag, so the flag in the high byte weighs most.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.type < b.type; });

  const uint32_t headerSize = s.headerSize ? s.headerSize : usualHeaderSize(s, entries.size());
  out.file.assign(std::max<uint64_t>(headerSize, 80 + 8 * entries.size()), 0);
  writeHeader(out.file, s, headerSize, uint32_t(entries.size()));
  // The entry's value becomes the offset of the length word, not of the data: a 5-byte chunk at
  // 200 gets 200, and the next one starts at 209.
  auto placeChunks = [&](bool afterImage) {
    for (Entry& e : entries) {
      if (!e.extra || (e.type & 0x02000000u) || e.extra->afterImage != afterImage) continue;
      e.value = uint32_t(out.file.size());
      append32(out.file, uint32_t(e.extra->data.size()));
      append(out.file, e.extra->data);
    }
  };
  // Leaving out the thumbnail's entry leaves out its bytes too, whereas the image is stored either
  // way.
  if (s.writeThumbnailEntry && thumbnailSize) {
    out.thumbnailOffset = out.file.size();
    append(out.file, thumbnail);
  }
  placeChunks(false);
  out.imageOffset = out.file.size();
  append(out.file, image);
  placeChunks(true);
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (!e.extra) e.value = uint32_t(e.type == 0x01 ? out.thumbnailOffset : out.imageOffset);
    put32(out.file, 80 + 8 * i, e.type);
    put32(out.file, 80 + 8 * i + 4, e.value);
  }
  return out;
}

}  // namespace vtftest
