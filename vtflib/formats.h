// The image formats: one row per format value with its storage size and its decoder to
// RGBA8888, the sizes of images and mip chains, and the conversion between formats.
//
// Conversion goes through 8-bit RGBA. Sources without alpha get A = 255. Wider channels map to
// 8 bits by one rule: clamp to 0..1 (16-bit integers: divide by 65535), scale by 255 and round
// to nearest. Block formats decode whole 4x4 blocks and keep the texels inside w x h. DXT1 in
// its 3-colour mode (c0 <= c1) gives index 3 as transparent black (0, 0, 0, 0), for DXT1 and
// DXT1_ONEBITALPHA alike; DXT3/DXT5 colour blocks always use the 4-colour mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vtf {

// Decodes `count` pixels of a per-pixel format to RGBA8888.
using PixelDecoder = void (*)(const uint8_t* src, uint8_t* rgba, size_t count);
// Decodes `count` consecutive 4x4 blocks to RGBA8888: four rows `strideBytes` apart.
using BlockDecoder = void (*)(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t strideBytes);
// Encodes `count` RGBA8888 pixels into a destination format.
using PixelEncoder = void (*)(const uint8_t* rgba, uint8_t* dst, size_t count);

struct FormatInfo {
  int32_t value;
  uint8_t bytesPerPixel;  // 0 for block formats
  uint8_t blockBytes;     // bytes per 4x4 block, 0 for per-pixel formats
  bool loadable;          // its storage size is known, so a file of it can be laid out
  PixelDecoder decodePixels;
  BlockDecoder decodeBlock;
  PixelEncoder encode;    // null when conversion to this format is not offered
};

constexpr int32_t kFormatCount = 39;

// The row of a format value, or null for a value outside the table.
const FormatInfo* formatInfo(int32_t format);
bool isBlockFormat(int32_t format);
bool hasColourData(int32_t format);

// Bytes of one w x h image; nullopt for an unknown format or on overflow.
std::optional<uint64_t> imageBytes(int32_t format, uint64_t width, uint64_t height);

// Pixels from `source` to `dest` (exactly width*height*bpp(dest) bytes written). False, with
// nothing written, for null buffers, zero sizes or a pair that cannot be converted.
bool convertImage(const uint8_t* source, uint8_t* dest, uint32_t width, uint32_t height,
                  int32_t sourceFormat, int32_t destFormat);

// Upper bound on the threads one conversion may use; 0 means one per CPU the process may use.
void setMaxConversionThreads(unsigned threads);

// The threads a conversion that reads and writes `workBytes` in `units` rows (of pixels or of
// blocks) is split across: about one per 512 KB, no more than the rows, the CPUs of the
// process's affinity and the upper bound above.
unsigned conversionThreads(uint64_t workBytes, uint32_t units);

}  // namespace vtf
