// The vectored decoders and their plain twins against reference decoders written here from the
// formats' definitions, one pixel at a time: every value where the domain is small (each half
// float, each 16-bit packed pixel, each ATI2N X,Y pair), chosen edge cases elsewhere. Widths that
// are no multiple of the vector width put pixels in the tails as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats.h"
#include "rgba.h"
#include "simd.h"
#include "vtf_writer.h"
#include "vtflib.h"

using vtftest::Bytes;
using vtftest::Rgba;

namespace {

// The conversion's rule for wide channels: clamp to 0..1 (NaN to 0), scale by 255, round half up.
uint8_t unitToByte(float f) {
  if (std::isnan(f) || f <= 0.0f) return 0;
  if (f >= 1.0f) return 255;
  return uint8_t(f * 255.0f + 0.5f);
}

float halfValue(uint16_t h) {
  const int exponent = (h >> 10) & 31, mantissa = h & 1023;
  const float magnitude = exponent == 0    ? std::ldexp(float(mantissa), -24)
                          : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                           : std::ldexp(float(1024 + mantissa), exponent - 25);
  return (h & 0x8000) ? -magnitude : magnitude;
}

// Bit replication from n bits to 8.
uint8_t widen(uint32_t v, int bits) {
  v &= (1u << bits) - 1;
  uint32_t out = 0;
  for (int shift = 8 - bits; shift > -bits; shift -= bits) out |= shift >= 0 ? v << shift : v >> -shift;
  return uint8_t(out);
}

// Fields of a little-endian u16, from bit `at` upward.
uint32_t field(uint16_t v, int at, int bits) { return (v >> at) & ((1u << bits) - 1); }

// Every format whose pixel is one 16-bit value.
const std::pair<int32_t, std::function<Rgba(uint16_t)>> kSixteenBit[] = {
    {4, [](uint16_t v) { return Rgba{widen(field(v, 0, 5), 5), widen(field(v, 5, 6), 6), widen(field(v, 11, 5), 5), 255}; }},
    {17, [](uint16_t v) { return Rgba{widen(field(v, 11, 5), 5), widen(field(v, 5, 6), 6), widen(field(v, 0, 5), 5), 255}; }},
    {18, [](uint16_t v) { return Rgba{widen(field(v, 10, 5), 5), widen(field(v, 5, 5), 5), widen(field(v, 0, 5), 5), 255}; }},
    {19, [](uint16_t v) {
       return Rgba{widen(field(v, 8, 4), 4), widen(field(v, 4, 4), 4), widen(field(v, 0, 4), 4), widen(field(v, 12, 4), 4)};
     }},
    {21, [](uint16_t v) {
       return Rgba{widen(field(v, 10, 5), 5), widen(field(v, 5, 5), 5), widen(field(v, 0, 5), 5), uint8_t(field(v, 15, 1) * 255)};
     }},
    {6, [](uint16_t v) { return Rgba{uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v >> 8)}; }},
    {22, [](uint16_t v) { return Rgba{uint8_t(v), uint8_t(v >> 8), 0, 255}; }},
};

// Texel t of an 8-byte BC4 block (a DXT5 alpha block; ATI1N; each half of ATI2N).
uint8_t bc4Value(const uint8_t* block, int t) {
  const int a0 = block[0], a1 = block[1];
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
  const int index = int(bits >> (3 * t)) & 7;
  if (index < 2) return uint8_t(index ? a1 : a0);
  if (a0 > a1) return uint8_t(((8 - index) * a0 + (index - 1) * a1) / 7);
  if (index >= 6) return index == 6 ? 0 : 255;
  return uint8_t(((6 - index) * a0 + (index - 1) * a1) / 5);
}

// Z of the unit normal with the given X and Y, as a byte.
uint8_t normalZ(uint8_t X, uint8_t Y) {
  const float x = X / 127.5f - 1.0f, y = Y / 127.5f - 1.0f;
  const float z = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y));
  return uint8_t((z + 1.0f) * 127.5f + 0.5f);
}

// Texel (x, y) of an image of 4x4 blocks.
Rgba referenceTexel(const Bytes& blocks, uint32_t w, uint32_t x, uint32_t y, int32_t format) {
  const size_t blockBytes = format == 37 ? 16 : 8;
  const uint8_t* block = blocks.data() + (size_t(y / 4) * ((w + 3) / 4) + x / 4) * blockBytes;
  const int t = int(4 * (y % 4) + x % 4);
  if (format == 38) return Rgba{bc4Value(block, t), bc4Value(block, t), bc4Value(block, t), 255};
  const uint8_t X = bc4Value(block, t), Y = bc4Value(block + 8, t);
  return Rgba{X, Y, normalZ(X, Y), 255};
}

Rgba pixel(const Bytes& rgba, size_t i) { return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}; }

Bytes toRgba(const Bytes& source, uint32_t w, uint32_t h, int32_t format) {
  Bytes out(size_t(w) * h * 4, 0xCD);
  EXPECT_EQ(vlImageConvert(source.data(), out.data(), w, h, format, IMAGE_FORMAT_RGBA8888), 1);
  return out;
}

// Each case runs with the vectors the processor has, then with the plain code.
class Decode : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { vtf::setSimd(GetParam()); }
  void TearDown() override { vtf::setSimd(true); }
};
INSTANTIATE_TEST_SUITE_P(Paths, Decode, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vectors" : "Plain"; });

// Four 16-bit channels a pixel, 65750 pixels (263 x 250): every value in every channel, and a
// tail. Channel c of pixel i holds channelValue(i, c).
constexpr uint32_t kSweepWidth = 263, kSweepHeight = 250;
uint16_t channelValue(size_t i, int c) { return uint16_t(i + 0x4000u * c); }

// Each sweep pixel decoded by the format at hand against `byte` of each channel value.
void checkChannelSweep(int32_t format, uint8_t (*byte)(uint16_t)) {
  Bytes source(size_t(kSweepWidth) * kSweepHeight * 8);
  for (size_t i = 0; i < source.size() / 8; ++i)
    for (int c = 0; c < 4; ++c) {
      source[8 * i + 2 * c] = uint8_t(channelValue(i, c));
      source[8 * i + 2 * c + 1] = uint8_t(channelValue(i, c) >> 8);
    }
  const Bytes rgba = toRgba(source, kSweepWidth, kSweepHeight, format);
  for (size_t i = 0; i < source.size() / 8; ++i) {
    const Rgba expected{byte(channelValue(i, 0)), byte(channelValue(i, 1)), byte(channelValue(i, 2)), byte(channelValue(i, 3))};
    ASSERT_EQ(pixel(rgba, i), expected) << "pixel " << i << ", red 0x" << std::hex << channelValue(i, 0);
  }
}

TEST_P(Decode, EveryHalfFloatInEveryChannel) {
  checkChannelSweep(24, [](uint16_t h) { return unitToByte(halfValue(h)); });
}

TEST_P(Decode, EverySixteenBitIntegerInEveryChannel) {
  checkChannelSweep(25, [](uint16_t v) { return uint8_t(std::lround(v * 255.0 / 65535.0)); });
}

// Floats of every sign and exponent (each high half with low halves from both ends), and those
// on either side of each rounding step k + 1/2, in every channel of the three float formats.
TEST_P(Decode, FloatsOfEveryExponentAndAtEveryRoundingStep) {
  std::vector<float> values;
  for (uint32_t high = 0; high < 65536; ++high)
    for (uint32_t low : {0x0000u, 0x0001u, 0x7FFFu, 0x8000u, 0xFFFFu}) values.push_back(std::bit_cast<float>((high << 16) | low));
  for (int k = 0; k < 255; ++k) {
    const float step = (k + 0.5f) / 255.0f;
    float f = std::nextafter(std::nextafter(step, 0.0f), 0.0f);
    for (int i = 0; i < 5; ++i, f = std::nextafter(f, 1.0f)) values.push_back(f);
  }
  for (const auto& [format, channels] : {std::pair{27, 1}, std::pair{28, 3}, std::pair{29, 4}}) {
    SCOPED_TRACE("format " + std::to_string(format));
    const size_t pixels = values.size() + 3;  // a tail
    std::vector<float> source(pixels * channels);
    for (size_t i = 0; i < source.size(); ++i) source[i] = values[(i * 7) % values.size()];
    Bytes bytes(source.size() * 4);
    std::memcpy(bytes.data(), source.data(), bytes.size());
    const Bytes rgba = toRgba(bytes, uint32_t(pixels), 1, format);
    for (size_t i = 0; i < pixels; ++i) {
      const float* f = &source[i * channels];
      const Rgba expected = channels == 1 ? Rgba{unitToByte(f[0]), unitToByte(f[0]), unitToByte(f[0]), 255}
                            : channels == 3 ? Rgba{unitToByte(f[0]), unitToByte(f[1]), unitToByte(f[2]), 255}
                                            : Rgba{unitToByte(f[0]), unitToByte(f[1]), unitToByte(f[2]), unitToByte(f[3])};
      ASSERT_EQ(pixel(rgba, i), expected) << "pixel " << i << ", first channel " << f[0];
    }
  }
}

TEST_P(Decode, EverySixteenBitPixel) {
  const uint32_t w = 257, h = 256;  // 65792 pixels: every value, and a tail
  Bytes source(size_t(w) * h * 2);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    source[2 * i] = uint8_t(i);
    source[2 * i + 1] = uint8_t(i >> 8);
  }
  for (const auto& [format, reference] : kSixteenBit) {
    SCOPED_TRACE("format " + std::to_string(format));
    const Bytes rgba = toRgba(source, w, h, format);
    for (size_t i = 0; i < size_t(w) * h; ++i) ASSERT_EQ(pixel(rgba, i), reference(uint16_t(i))) << "value 0x" << std::hex << i;
  }
}

// Each block holds two X,Y pairs, texels 0-7 the first (index 0) and 8-15 the second (index 1).
TEST_P(Decode, EveryAti2nXYPair) {
  const uint32_t blocksWide = 128, blocksHigh = 256, w = blocksWide * 4, h = blocksHigh * 4;
  Bytes blocks(size_t(blocksWide) * blocksHigh * 16, 0);
  uint64_t secondHalf = 0;
  for (int t = 8; t < 16; ++t) secondHalf |= uint64_t(1) << (3 * t);
  for (uint32_t b = 0; b < blocksWide * blocksHigh; ++b) {
    uint8_t* block = &blocks[16 * b];
    const uint32_t first = 2 * b, second = 2 * b + 1;
    block[0] = uint8_t(first), block[1] = uint8_t(second);
    block[8] = uint8_t(first >> 8), block[9] = uint8_t(second >> 8);
    for (int i = 0; i < 6; ++i) block[2 + i] = block[10 + i] = uint8_t(secondHalf >> (8 * i));
  }
  const Bytes rgba = toRgba(blocks, w, h, 37);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t pair = 2 * ((y / 4) * blocksWide + x / 4) + (y % 4 >= 2);
      const uint8_t X = uint8_t(pair), Y = uint8_t(pair >> 8);
      ASSERT_EQ(pixel(rgba, size_t(y) * w + x), (Rgba{X, Y, normalZ(X, Y), 255})) << "X " << int(X) << " Y " << int(Y);
    }
}

// Blocks of random bytes, so both palette modes and every index occur, at every small size.
TEST_P(Decode, Bc4AndBc5BlocksAtEverySmallSize) {
  for (int32_t format : {37, 38}) {
    for (uint32_t h = 1; h <= 9; ++h)
      for (uint32_t w = 1; w <= 9; ++w) {
        SCOPED_TRACE("format " + std::to_string(format) + " " + std::to_string(w) + "x" + std::to_string(h));
        const Bytes blocks = vtftest::pattern(vtftest::imageSize(format, w, h), w * 17 + h);
        const Bytes rgba = toRgba(blocks, w, h, format);
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(pixel(rgba, size_t(y) * w + x), referenceTexel(blocks, w, x, y, format)) << "texel " << x << "," << y;
      }
  }
}

// Only exactly (0, 0, 255) is transparent: every pixel of channels near 0 and 255.
TEST_P(Decode, BlueScreenKeysOnlyExactBlue) {
  const uint8_t near[] = {0, 1, 254, 255};
  Bytes rgb;
  for (uint8_t r : near)
    for (uint8_t g : near)
      for (uint8_t b : near) rgb.insert(rgb.end(), {r, g, b});
  rgb.insert(rgb.end(), {0, 0, 255, 7, 8, 9, 0, 0, 255});  // 67 pixels: a tail, ending on the key
  const uint32_t w = uint32_t(rgb.size() / 3);
  for (int32_t format : {9, 10}) {
    SCOPED_TRACE("format " + std::to_string(format));
    Bytes source = rgb;
    if (format == 10)
      for (size_t i = 0; i < w; ++i) std::swap(source[3 * i], source[3 * i + 2]);
    const Bytes rgba = toRgba(source, w, 1, format);
    for (size_t i = 0; i < w; ++i) {
      const uint8_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
      ASSERT_EQ(pixel(rgba, i), (Rgba{r, g, b, uint8_t(r == 0 && g == 0 && b == 255 ? 0 : 255)})) << "pixel " << i;
    }
  }
}

}  // namespace
