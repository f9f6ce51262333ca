#include "dxt.h"

#include <cmath>
#include <cstring>

namespace vtf {
namespace {

inline uint16_t load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the library targets little-endian hosts only
}
inline uint64_t load48(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 6);
  return v;
}
constexpr uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// The four colours of a BC1 colour block as packed RGBA.
inline void colourPalette(const uint8_t* block, bool alwaysFourColours, uint32_t palette[4]) {
  const uint32_t c0 = load16(block), c1 = load16(block + 2);
  const uint32_t r0 = (c0 >> 11) & 31, g0 = (c0 >> 5) & 63, b0 = c0 & 31;
  const uint32_t r1 = (c1 >> 11) & 31, g1 = (c1 >> 5) & 63, b1 = c1 & 31;
  const uint32_t R0 = (r0 << 3) | (r0 >> 2), G0 = (g0 << 2) | (g0 >> 4), B0 = (b0 << 3) | (b0 >> 2);
  const uint32_t R1 = (r1 << 3) | (r1 >> 2), G1 = (g1 << 2) | (g1 >> 4), B1 = (b1 << 3) | (b1 >> 2);
  palette[0] = pack(R0, G0, B0, 255);
  palette[1] = pack(R1, G1, B1, 255);
  if (alwaysFourColours || c0 > c1) {
    palette[2] = pack((2 * R0 + R1) / 3, (2 * G0 + G1) / 3, (2 * B0 + B1) / 3, 255);
    palette[3] = pack((R0 + 2 * R1) / 3, (G0 + 2 * G1) / 3, (B0 + 2 * B1) / 3, 255);
  } else {
    palette[2] = pack((R0 + R1) / 2, (G0 + G1) / 2, (B0 + B1) / 2, 255);
    palette[3] = 0;
  }
}

inline void writeColours(const uint32_t palette[4], uint32_t indices, uint8_t* rgba, size_t stride) {
  for (int row = 0; row < 4; ++row) {
    const uint32_t bits = indices >> (8 * row);
    const uint32_t px[4] = {palette[bits & 3], palette[(bits >> 2) & 3], palette[(bits >> 4) & 3],
                            palette[(bits >> 6) & 3]};
    std::memcpy(rgba + row * stride, px, 16);
  }
}

// The eight values of a BC3/BC4 alpha block.
inline void alphaPalette(uint32_t a0, uint32_t a1, uint8_t values[8]) {
  values[0] = uint8_t(a0);
  values[1] = uint8_t(a1);
  if (a0 > a1) {
    for (uint32_t i = 1; i < 7; ++i) values[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
  } else {
    for (uint32_t i = 1; i < 5; ++i) values[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
    values[6] = 0;
    values[7] = 255;
  }
}

// Decodes the 16 values of an alpha block into byte `channel` of each pixel.
inline void writeAlphaChannel(const uint8_t* block, uint8_t* rgba, size_t stride, int channel) {
  uint8_t values[8];
  alphaPalette(block[0], block[1], values);
  const uint64_t bits = load48(block + 2);
  for (int t = 0; t < 16; ++t) rgba[(t >> 2) * stride + (t & 3) * 4 + channel] = values[(bits >> (3 * t)) & 7];
}

}  // namespace

void decodeDxt1Block(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint32_t palette[4];
  colourPalette(block, false, palette);
  writeColours(palette, load32(block + 4), rgba, stride);
}

void decodeDxt3Block(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint32_t palette[4];
  colourPalette(block + 8, true, palette);
  const uint32_t indices = load32(block + 12);
  for (int row = 0; row < 4; ++row) {
    const uint32_t bits = indices >> (8 * row);
    const uint32_t alphas = load16(block + 2 * row);
    uint32_t px[4];
    for (int col = 0; col < 4; ++col) {
      const uint32_t a = ((alphas >> (4 * col)) & 15) * 17;
      px[col] = (palette[(bits >> (2 * col)) & 3] & 0x00FFFFFFu) | (a << 24);
    }
    std::memcpy(rgba + row * stride, px, 16);
  }
}

void decodeDxt5Block(const uint8_t* block, uint8_t* rgba, size_t stride) {
  uint32_t palette[4];
  colourPalette(block + 8, true, palette);
  uint8_t values[8];
  alphaPalette(block[0], block[1], values);
  const uint64_t alphaBits = load48(block + 2);
  const uint32_t indices = load32(block + 12);
  for (int row = 0; row < 4; ++row) {
    const uint32_t bits = indices >> (8 * row);
    const uint32_t rowAlpha = uint32_t(alphaBits >> (12 * row));
    uint32_t px[4];
    for (int col = 0; col < 4; ++col) {
      const uint32_t a = values[(rowAlpha >> (3 * col)) & 7];
      px[col] = (palette[(bits >> (2 * col)) & 3] & 0x00FFFFFFu) | (a << 24);
    }
    std::memcpy(rgba + row * stride, px, 16);
  }
}

void decodeAti1nBlock(const uint8_t* block, uint8_t* rgba, size_t stride) {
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

void decodeAti2nBlock(const uint8_t* block, uint8_t* rgba, size_t stride) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) std::memcpy(rgba + row * stride + col * 4, "\0\0\0\xff", 4);
  writeAlphaChannel(block, rgba, stride, 0);
  writeAlphaChannel(block + 8, rgba, stride, 1);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      uint8_t* px = rgba + row * stride + col * 4;
      const float x = px[0] / 127.5f - 1.0f, y = px[1] / 127.5f - 1.0f;
      const float z = std::sqrt(std::fmax(0.0f, 1.0f - x * x - y * y));
      px[2] = uint8_t((z + 1.0f) * 127.5f + 0.5f);
    }
  }
}

}  // namespace vtf
