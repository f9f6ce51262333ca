#include "dxt.h"

#include <tmmintrin.h>

#include <array>
#include <cmath>
#include <cstring>

#include "shuffles.h"

namespace vtf {
namespace {

inline uint16_t load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the library targets little-endian hosts only
}
// Two loads joined in registers: a 6-byte copy into a zeroed variable goes through memory, and
// the 8-byte read after two narrower writes stalls.
inline uint64_t load48(const uint8_t* p) { return load32(p) | (uint64_t(load16(p + 4)) << 32); }
constexpr uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// The four colours of a BC1 colour block as packed RGBA. The thirds are taken in 16-bit lanes:
// (x * 21846) >> 16 equals x / 3 for every x up to 3 * 255.
inline __m128i colourPaletteVector(const uint8_t* block, bool alwaysFourColours) {
  const uint32_t c0 = load16(block), c1 = load16(block + 2);
  // c0 in lanes 0-3 and c1 in lanes 4-7; each lane's field moved to the top bits and masked, and
  // one high multiply by 2^8 + 2^(8 - bits) replicates its bits to 8: R, G, B, then 255.
  const __m128i words = _mm_cvtsi32_si128(int(c0 | (c1 << 16)));
  const __m128i spread = _mm_unpacklo_epi32(_mm_unpacklo_epi16(words, words), _mm_unpacklo_epi16(words, words));
  const __m128i top = _mm_and_si128(_mm_mullo_epi16(spread, _mm_setr_epi16(1, 32, 2048, 0, 1, 32, 2048, 0)),
                                    _mm_setr_epi16(-2048, -1024, -2048, 0, -2048, -1024, -2048, 0));
  const __m128i ends = _mm_or_si128(_mm_mulhi_epu16(top, _mm_setr_epi16(264, 260, 264, 0, 264, 260, 264, 0)),
                                    _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
  const __m128i swapped = _mm_shuffle_epi32(ends, _MM_SHUFFLE(1, 0, 3, 2));
  const __m128i thirds = _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(ends, ends), swapped), _mm_set1_epi16(21846));
  // The 3-colour mode: the midpoint, then transparent black. Chosen without a branch, since
  // encoders mix both modes freely.
  const __m128i halves = _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(ends, swapped), 1), _mm_setr_epi32(-1, -1, 0, 0));
  const __m128i fourColours = _mm_set1_epi16(short(alwaysFourColours || c0 > c1 ? -1 : 0));
  const __m128i derived = _mm_or_si128(_mm_and_si128(fourColours, thirds), _mm_andnot_si128(fourColours, halves));
  return _mm_packus_epi16(ends, derived);
}

inline void colourPalette(const uint8_t* block, bool alwaysFourColours, uint32_t palette[4]) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(palette), colourPaletteVector(block, alwaysFourColours));
}

// Each index byte covers one row, with the leftmost texel in its lowest two bits. Byte 0xE4
// therefore picks colours 0, 1, 2, 3 from left to right.
inline void writeColours(const uint32_t palette[4], uint32_t indices, uint8_t* rgba, size_t stride) {
  for (int row = 0; row < 4; ++row) {
    const uint32_t bits = indices >> (8 * row);
    const uint32_t px[4] = {palette[bits & 3], palette[(bits >> 2) & 3], palette[(bits >> 4) & 3],
                            palette[(bits >> 6) & 3]};
    std::memcpy(rgba + row * stride, px, 16);
  }
}

// The eight values of a BC3/BC4 alpha block, in 16-bit lanes: (x * 9363) >> 16 equals x / 7 for
// x up to 7 * 255, and (x * 13108) >> 16 equals x / 5 for x up to 5 * 255.
inline __m128i alphaPaletteVector(uint32_t a0, uint32_t a1) {
  // Lane i holds the value for index i, so the weights start with the two endpoints and then move
  // from a0 towards a1. For a0 = 200 and a1 = 60, index 2 is (6 * 200 + 60) / 7 = 180.
  const __m128i first = _mm_set1_epi16(short(a0)), second = _mm_set1_epi16(short(a1));
  const __m128i sevenths = _mm_mulhi_epu16(
      _mm_add_epi16(_mm_mullo_epi16(first, _mm_setr_epi16(7, 0, 6, 5, 4, 3, 2, 1)),
                    _mm_mullo_epi16(second, _mm_setr_epi16(0, 7, 1, 2, 3, 4, 5, 6))),
      _mm_set1_epi16(9363));
  // This mode, also taken for equal endpoints, has four steps between them; index 6 stays 0
  // through its zero weights and index 7 is forced to 255. For a0 = 60 and a1 = 200, index 2 is (4
  // * 60 + 200) / 5 = 88.
  const __m128i fifths = _mm_or_si128(
      _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(first, _mm_setr_epi16(5, 0, 4, 3, 2, 1, 0, 0)),
                                    _mm_mullo_epi16(second, _mm_setr_epi16(0, 5, 1, 2, 3, 4, 0, 0))),
                      _mm_set1_epi16(13108)),
      _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255));
  const __m128i eightSteps = _mm_set1_epi16(short(a0 > a1 ? -1 : 0));
  const __m128i v = _mm_or_si128(_mm_and_si128(eightSteps, sevenths), _mm_andnot_si128(eightSteps, fifths));
  return _mm_packus_epi16(v, v);
}

inline void alphaPalette(uint32_t a0, uint32_t a1, uint8_t values[8]) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(values), alphaPaletteVector(a0, a1));
}

inline void dxt1Block(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint32_t palette[4];
  colourPalette(block, false, palette);
  writeColours(palette, load32(block + 4), rgba, stride);
}

inline void dxt3Block(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint32_t palette[4];
  colourPalette(block + 8, true, palette);
  // The palette carries alpha 255; it is cleared so that the block's own alpha can be ORed in.
  for (uint32_t& colour : palette) colour &= 0x00FFFFFFu;
  const uint32_t indices = load32(block + 12);
  for (int row = 0; row < 4; ++row) {
    const uint32_t bits = indices >> (8 * row);
    const uint32_t alphas = load16(block + 2 * row);
    uint32_t px[4];
    for (int col = 0; col < 4; ++col) {
      // Multiplying by 17 repeats the four bits: 8 becomes 136 and 15 becomes 255.
      const uint32_t a = ((alphas >> (4 * col)) & 15) * 17;
      px[col] = palette[(bits >> (2 * col)) & 3] | (a << 24);
    }
    std::memcpy(rgba + row * stride, px, 16);
  }
}

inline void dxt5Block(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint32_t palette[4];
  colourPalette(block + 8, true, palette);
  for (uint32_t& colour : palette) colour &= 0x00FFFFFFu;
  uint8_t values[8];
  alphaPalette(block[0], block[1], values);
  const uint64_t alphaBits = load48(block + 2);
  const uint32_t indices = load32(block + 12);
  for (int row = 0; row < 4; ++row) {
    const uint32_t bits = indices >> (8 * row);
    // Four 3-bit indices make 12 bits a row; row 3 starts at bit 36, so the shift is done in 64
    // bits before narrowing.
    const uint32_t rowAlpha = uint32_t(alphaBits >> (12 * row));
    uint32_t px[4];
    for (int col = 0; col < 4; ++col) {
      const uint32_t a = values[(rowAlpha >> (3 * col)) & 7];
      px[col] = palette[(bits >> (2 * col)) & 3] | (a << 24);
    }
    std::memcpy(rgba + row * stride, px, 16);
  }
}

inline void ati1nBlock(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint8_t values[8];
  alphaPalette(block[0], block[1], values);
  const uint64_t bits = load48(block + 2);
  for (int row = 0; row < 4; ++row) {
    uint32_t px[4];
    for (int col = 0; col < 4; ++col) {
      const uint32_t v = values[(bits >> (3 * (4 * row + col))) & 7];
      px[col] = pack(v, v, v, 255);
    }
    std::memcpy(rgba + row * stride, px, 16);
  }
}

// Z of the unit normal as a byte, for every X | Y << 8: with x = X / 127.5 - 1 and y likewise,
// z = sqrt(max(0, 1 - x^2 - y^2)) and the byte (z + 1) * 127.5, rounded. Worked out once.
const std::array<uint8_t, 65536>& normalZ() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t;
    for (uint32_t xy = 0; xy < t.size(); ++xy) {
      const float x = float(xy & 255) / 127.5f - 1.0f, y = float(xy >> 8) / 127.5f - 1.0f;
      const float z = std::sqrt(std::fmax(0.0f, 1.0f - x * x - y * y));
      t[xy] = uint8_t((z + 1.0f) * 127.5f + 0.5f);
    }
    return t;
  }();
  return table;
}

inline uint32_t normalTexel(uint32_t x, uint32_t y, const std::array<uint8_t, 65536>& z) {
  const uint32_t xy = x | (y << 8);
  return xy | (uint32_t(z[xy]) << 16) | 0xFF000000u;
}

void ati2nRow(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  const std::array<uint8_t, 65536>& z = normalZ();
  for (size_t i = 0; i < count; ++i, blocks += 16, rgba += 16) {
    uint8_t xs[8], ys[8];
    alphaPalette(blocks[0], blocks[1], xs);
    alphaPalette(blocks[8], blocks[9], ys);
    const uint64_t xBits = load48(blocks + 2), yBits = load48(blocks + 10);
    for (int t = 0; t < 16; ++t) {
      const uint32_t px = normalTexel(xs[(xBits >> (3 * t)) & 7], ys[(yBits >> (3 * t)) & 7], z);
      std::memcpy(rgba + (t >> 2) * stride + (t & 3) * 4, &px, 4);
    }
  }
}

// The block function is a template argument, so the call can be inlined. Blocks advance 16 bytes
// to the right, so a `stride` below 16 * count would make the rows overlap.
template <void (*Block)(const uint8_t*, uint8_t*, size_t), size_t BlockBytes>
void decodeRow(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  for (size_t i = 0; i < count; ++i) Block(blocks + i * BlockBytes, rgba + i * 16, stride);
}

// With SSSE3 a row of four texels is one byte shuffle of the palette, its control looked up
// by the row's index bits: 2-bit colour indices -> the palette bytes of its 4 texels.
struct ColourShuffles {
  uint8_t row[256][16];
};

constexpr ColourShuffles makeColourShuffles() {
  ColourShuffles t{};
  for (int bits = 0; bits < 256; ++bits)
    for (int texel = 0; texel < 4; ++texel)
      for (int byte = 0; byte < 4; ++byte) t.row[bits][4 * texel + byte] = uint8_t(4 * ((bits >> (2 * texel)) & 3) + byte);
  return t;
}
alignas(16) constexpr ColourShuffles kColourRows = makeColourShuffles();

inline __m128i tableRow(const uint8_t (&row)[16]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(row)); }

__attribute__((target("ssse3"))) void dxt1RowSsse3(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  for (size_t i = 0; i < count; ++i, blocks += 8, rgba += 16) {
    const __m128i palette = colourPaletteVector(blocks, false);
    const uint32_t indices = load32(blocks + 4);
    for (int row = 0; row < 4; ++row)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + row * stride),
                       _mm_shuffle_epi8(palette, tableRow(kColourRows.row[(indices >> (8 * row)) & 255])));
  }
}

// The 16 values of an alpha block, texel t in byte t. Each texel's 3 index bits lie within the
// two bytes a shuffle puts in its 16-bit lane; a multiply moves them to the lane's top bits.
alignas(16) constexpr uint8_t kIndexBytes[2][16] = {{0, 1, 0, 1, 0, 1, 1, 2, 1, 2, 1, 2, 2, 3, 2, 3},
                                                    {3, 4, 3, 4, 3, 4, 4, 5, 4, 5, 4, 5, 5, 6, 5, 6}};

// alphaPaletteVector with one multiply-add of the (a0, a1) byte pair per group of weights.
__attribute__((target("ssse3"))) inline __m128i alphaPaletteSsse3(const uint8_t* block) {
  const __m128i ends = _mm_set1_epi16(short(load16(block)));
  const __m128i sevenths = _mm_mulhi_epu16(
      _mm_maddubs_epi16(ends, _mm_setr_epi8(7, 0, 0, 7, 6, 1, 5, 2, 4, 3, 3, 4, 2, 5, 1, 6)), _mm_set1_epi16(9363));
  const __m128i fifths = _mm_or_si128(
      _mm_mulhi_epu16(_mm_maddubs_epi16(ends, _mm_setr_epi8(5, 0, 0, 5, 4, 1, 3, 2, 2, 3, 1, 4, 0, 0, 0, 0)),
                      _mm_set1_epi16(13108)),
      _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255));
  const __m128i eightSteps = _mm_cmpgt_epi16(_mm_and_si128(ends, _mm_set1_epi16(255)), _mm_srli_epi16(ends, 8));
  const __m128i v = _mm_or_si128(_mm_and_si128(eightSteps, sevenths), _mm_andnot_si128(eightSteps, fifths));
  return _mm_packus_epi16(v, v);
}

__attribute__((target("ssse3"))) inline __m128i alphaTexels(const uint8_t* block) {
  const __m128i bits = _mm_insert_epi16(_mm_cvtsi32_si128(int(load32(block + 2))), load16(block + 6), 2);
  const __m128i toTop = _mm_setr_epi16(1 << 13, 1 << 10, 1 << 7, 1 << 12, 1 << 9, 1 << 6, 1 << 11, 1 << 8);
  const __m128i first = _mm_srli_epi16(_mm_mullo_epi16(_mm_shuffle_epi8(bits, tableRow(kIndexBytes[0])), toTop), 13);
  const __m128i second = _mm_srli_epi16(_mm_mullo_epi16(_mm_shuffle_epi8(bits, tableRow(kIndexBytes[1])), toTop), 13);
  return _mm_shuffle_epi8(alphaPaletteSsse3(block), _mm_packus_epi16(first, second));
}

// The four rows of a DXT3 or DXT5 block: its colour block in the 4-colour mode, with the
// sixteen alphas (texel t in byte t).
__attribute__((target("ssse3"))) inline void colourWithAlphas(const uint8_t* colourBlock, __m128i alphas, uint8_t* rgba,
                                                               size_t stride) {
  const __m128i palette = _mm_and_si128(colourPaletteVector(colourBlock, true), _mm_set1_epi32(0x00FFFFFF));
  const uint32_t indices = load32(colourBlock + 4);
  for (int row = 0; row < 4; ++row) {
    const __m128i colour = _mm_shuffle_epi8(palette, tableRow(kColourRows.row[(indices >> (8 * row)) & 255]));
    const __m128i alpha = _mm_shuffle_epi8(alphas, tableRow(kAlphaRows[row]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + row * stride), _mm_or_si128(colour, alpha));
  }
}

__attribute__((target("ssse3"))) void dxt5RowSsse3(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  for (size_t i = 0; i < count; ++i, blocks += 16, rgba += 16) {
    const __m128i alphas = alphaTexels(blocks);
    colourWithAlphas(blocks + 8, alphas, rgba, stride);
  }
}

// DXT3's explicit alphas: texel t in nibble t, low nibble first, widened by times 17.
__attribute__((target("ssse3"))) void dxt3RowSsse3(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  const __m128i nibble = _mm_set1_epi8(15);
  for (size_t i = 0; i < count; ++i, blocks += 16, rgba += 16) {
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blocks));
    const __m128i fours = _mm_unpacklo_epi8(_mm_and_si128(packed, nibble), _mm_and_si128(_mm_srli_epi16(packed, 4), nibble));
    const __m128i alphas = _mm_or_si128(fours, _mm_slli_epi16(fours, 4));
    colourWithAlphas(blocks + 8, alphas, rgba, stride);
  }
}

__attribute__((target("ssse3"))) void ati1nRowSsse3(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  for (size_t i = 0; i < count; ++i, blocks += 8, rgba += 16) {
    const __m128i values = alphaTexels(blocks);
    for (int row = 0; row < 4; ++row)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + row * stride),
                       _mm_or_si128(_mm_shuffle_epi8(values, tableRow(kGreyRows[row])), opaque));
  }
}

__attribute__((target("ssse3"))) void ati2nRowSsse3(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t stride) {
  const std::array<uint8_t, 65536>& z = normalZ();
  const __m128i opaque = _mm_set1_epi8(-1);
  for (size_t i = 0; i < count; ++i, blocks += 16, rgba += 16) {
    const __m128i x = alphaTexels(blocks), y = alphaTexels(blocks + 8);
    const __m128i xy[2] = {_mm_unpacklo_epi8(x, y), _mm_unpackhi_epi8(x, y)};
    alignas(16) uint16_t pairs[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs), xy[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 8), xy[1]);
    uint64_t zs[2] = {0, 0};
    for (int t = 0; t < 16; ++t) zs[t >> 3] |= uint64_t(z[pairs[t]]) << (8 * (t & 7));
    for (int half = 0; half < 2; ++half) {
      const __m128i za = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(zs[half])), opaque);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + 2 * half * stride), _mm_unpacklo_epi16(xy[half], za));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + (2 * half + 1) * stride), _mm_unpackhi_epi16(xy[half], za));
    }
  }
}

}  // namespace

void decodeDxt1Blocks(const uint8_t* b, size_t n, uint8_t* rgba, size_t stride) {
  if (useSsse3())
    dxt1RowSsse3(b, n, rgba, stride);
  else
    decodeRow<dxt1Block, 8>(b, n, rgba, stride);
}
void decodeDxt3Blocks(const uint8_t* b, size_t n, uint8_t* rgba, size_t stride) {
  if (useSsse3())
    dxt3RowSsse3(b, n, rgba, stride);
  else
    decodeRow<dxt3Block, 16>(b, n, rgba, stride);
}
void decodeDxt5Blocks(const uint8_t* b, size_t n, uint8_t* rgba, size_t stride) {
  if (useSsse3())
    dxt5RowSsse3(b, n, rgba, stride);
  else
    decodeRow<dxt5Block, 16>(b, n, rgba, stride);
}
void decodeAti1nBlocks(const uint8_t* b, size_t n, uint8_t* rgba, size_t stride) {
  if (useSsse3())
    ati1nRowSsse3(b, n, rgba, stride);
  else
    decodeRow<ati1nBlock, 8>(b, n, rgba, stride);
}
void decodeAti2nBlocks(const uint8_t* b, size_t n, uint8_t* rgba, size_t stride) {
  if (useSsse3())
    ati2nRowSsse3(b, n, rgba, stride);
  else
    ati2nRow(b, n, rgba, stride);
}

}  // namespace vtf
