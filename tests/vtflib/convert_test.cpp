// Conversion between image formats: every decodable source to the four targets the program
// uses, the 8-bit mapping of wide channels, block formats at every small size against libsquish,
// DXT1's 3-colour mode, and a cross-check of the block decoders with Pillow reading a DDS.
#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "dxt.h"
#include "formats.h"
#include "rgba.h"
#include "vtf_writer.h"
#include "vtflib.h"

using vtftest::Bytes;
using vtftest::Rgba;

namespace {

Bytes convert(const Bytes& source, uint32_t w, uint32_t h, int32_t from, int32_t to, size_t destBytes) {
  Bytes out(destBytes, 0xCD);
  EXPECT_EQ(vlImageConvert(source.data(), out.data(), w, h, from, to), 1) << "format " << from << " to " << to;
  return out;
}

Bytes f32(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}
Bytes u16(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  return out;
}

// Two pixels of every per-pixel format with the RGBA they stand for.
struct PixelCase {
  int32_t format;
  Bytes source;
  Rgba first, second;
};

const PixelCase kPixelCases[] = {
    {0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {1, {4, 3, 2, 1, 8, 7, 6, 5}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}, {4, 5, 6, 255}},
    {3, {3, 2, 1, 6, 5, 4}, {1, 2, 3, 255}, {4, 5, 6, 255}},
    {4, u16({0x001F, 0xF800}), {255, 0, 0, 255}, {0, 0, 255, 255}},
    {5, {9, 200}, {9, 9, 9, 255}, {200, 200, 200, 255}},
    {6, {9, 10, 200, 0}, {9, 9, 9, 10}, {200, 200, 200, 0}},
    {8, {0, 77}, {0, 0, 0, 0}, {0, 0, 0, 77}},
    {9, {0, 0, 255, 0, 0, 254}, {0, 0, 255, 0}, {0, 0, 254, 255}},
    {10, {255, 0, 0, 254, 0, 0}, {0, 0, 255, 0}, {0, 0, 254, 255}},
    {11, {4, 1, 2, 3, 8, 5, 6, 7}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {12, {3, 2, 1, 4, 7, 6, 5, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {16, {3, 2, 1, 0, 7, 6, 5, 9}, {1, 2, 3, 255}, {5, 6, 7, 255}},
    {17, u16({0xF800, 0x07E0}), {255, 0, 0, 255}, {0, 255, 0, 255}},
    {18, u16({0x7C00, 0x801F}), {255, 0, 0, 255}, {0, 0, 255, 255}},
    {19, u16({0xF00F, 0x0F10}), {0, 0, 255, 255}, {255, 17, 0, 0}},
    {21, u16({0x7C00, 0x83E0}), {255, 0, 0, 0}, {0, 255, 0, 255}},
    {22, {10, 20, 30, 40}, {10, 20, 0, 255}, {30, 40, 0, 255}},
    {23, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    {24, u16({0x3C00, 0x3800, 0x0000, 0xBC00, 0x4000, 0x7E00, 0x3400, 0x3C00}), {255, 128, 0, 0}, {255, 0, 64, 255}},
    {25, u16({65535, 32768, 0, 257, 1, 129, 65534, 65535}), {255, 128, 0, 1}, {0, 1, 255, 255}},
    {26, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 255}, {5, 6, 7, 255}},
    {27, f32({0.5f, 2.0f}), {128, 128, 128, 255}, {255, 255, 255, 255}},
    {28, f32({1.0f, -1.0f, 0.25f, NAN, 0.0f, 1.5f}), {255, 0, 64, 255}, {0, 0, 255, 255}},
    {29, f32({0.1f, 0.2f, 0.3f, 0.4f, 1, 1, 1, 0}), {26, 51, 77, 102}, {255, 255, 255, 0}},
};

TEST(Convert, EveryPixelFormatToTheFourTargets) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    const Bytes rgba = convert(c.source, 2, 1, c.format, 0, 8);
    EXPECT_EQ((Rgba{rgba[0], rgba[1], rgba[2], rgba[3]}), c.first);
    EXPECT_EQ((Rgba{rgba[4], rgba[5], rgba[6], rgba[7]}), c.second);
    const Bytes rgb = convert(c.source, 2, 1, c.format, 2, 6);
    EXPECT_EQ(rgb, (Bytes{c.first.r, c.first.g, c.first.b, c.second.r, c.second.g, c.second.b}));
    const Bytes bgr = convert(c.source, 2, 1, c.format, 3, 6);
    EXPECT_EQ(bgr, (Bytes{c.first.b, c.first.g, c.first.r, c.second.b, c.second.g, c.second.r}));
    const Bytes bgra = convert(c.source, 2, 1, c.format, 12, 8);
    EXPECT_EQ(bgra, (Bytes{c.first.b, c.first.g, c.first.r, c.first.a, c.second.b, c.second.g, c.second.r, c.second.a}));
  }
}

TEST(Convert, WritesExactlyTheImageAndNothingOnFailure) {
  const Bytes source = vtftest::pattern(7 * 5 * 4, 3);
  for (int32_t to : {0, 2, 3, 12}) {
    const size_t bytes = 7 * 5 * (to == 2 || to == 3 ? 3 : 4);
    Bytes out(bytes + 16, 0xCD);
    ASSERT_EQ(vlImageConvert(source.data(), out.data(), 7, 5, 0, to), 1);
    EXPECT_EQ(Bytes(out.begin() + bytes, out.end()), Bytes(16, 0xCD)) << "target " << to;
  }
  struct Case {
    const char* why;
    const uint8_t* source;
    int32_t from, to;
  } refused[] = {
      {"null source", nullptr, 0, 0},        {"depth-stencil source", source.data(), 31, 0},
      {"palette without a palette", source.data(), 7, 0}, {"encoding to DXT1", source.data(), 0, 13},
      {"unknown source", source.data(), 39, 0}, {"unknown target", source.data(), 0, -1},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    Bytes out(64, 0xCD);
    EXPECT_EQ(vlImageConvert(c.source, out.data(), 2, 2, c.from, c.to), 0);
    EXPECT_EQ(out, Bytes(64, 0xCD));
  }
  EXPECT_EQ(vlImageConvert(source.data(), nullptr, 2, 2, 0, 0), 0);
  Bytes cleared(16, 0xCD);
  vlImageConvertToRGBA8888(source.data(), cleared.data(), 2, 2, 31);
  EXPECT_EQ(cleared, Bytes(16, 0));
}

// The vectored decoders and the plain loops agree for every format at every length, the
// vectors' tails included.
TEST(Convert, VectorsAndPlainLoopsAgree) {
  for (int32_t from = 0; from < vtf::kFormatCount; ++from) {
    if (!vtf::hasColourData(from)) continue;
    for (int32_t to : {0, 2, 3, 12}) {
      for (uint32_t w : {1u, 5u, 6u, 7u, 8u, 9u, 17u, 37u}) {
        SCOPED_TRACE("format " + std::to_string(from) + " to " + std::to_string(to) + " width " + std::to_string(w));
        const Bytes source = vtftest::pattern(vtftest::imageSize(from, w, 3), w);
        const size_t bytes = size_t(w) * 3 * (to == 2 || to == 3 ? 3 : 4);
        vtf::setSimd(false);
        const Bytes plain = convert(source, w, 3, from, to, bytes);
        vtf::setSimd(true);
        EXPECT_EQ(convert(source, w, 3, from, to, bytes), plain);
      }
    }
  }
}

// Blocks whose colour endpoints take both orders, so both DXT1 modes occur.
Bytes randomBlocks(size_t count, size_t blockBytes, uint32_t seed) { return vtftest::pattern(count * blockBytes, seed); }

// Debian's libsquish decodes BC4 and BC5 blocks into unrelated colours: those two formats are
// checked against Pillow below.
struct BlockFormat {
  int32_t format;
  int squishFlags;
  size_t blockBytes;
};
const BlockFormat kBlockFormats[] = {
    {13, squish::kDxt1, 8}, {20, squish::kDxt1, 8}, {14, squish::kDxt3, 16}, {15, squish::kDxt5, 16}};

// libsquish block by block, cropped to w x h (its whole-image call starts OpenMP threads for
// every image, which is slow for thousands of tiny ones).
Bytes squishDecode(const Bytes& blocks, uint32_t w, uint32_t h, int flags, size_t blockBytes) {
  Bytes out(size_t(w) * h * 4);
  const uint32_t blocksWide = (w + 3) / 4;
  for (uint32_t by = 0; by < (h + 3) / 4; ++by)
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      uint8_t block[64];
      squish::Decompress(block, blocks.data() + (size_t(by) * blocksWide + bx) * blockBytes, flags);
      for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
        for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
          std::memcpy(&out[((by * 4 + y) * size_t(w) + bx * 4 + x) * 4], block + (y * 4 + x) * 4, 4);
    }
  return out;
}

TEST(Convert, BlockFormatsAtEverySmallSizeMatchLibsquish) {
  for (bool simd : {true, false}) {
  SCOPED_TRACE(simd ? "shuffle decoders" : "plain decoders");
  vtf::setSimd(simd);
  for (const BlockFormat& f : kBlockFormats) {
    for (uint32_t h = 1; h <= 9; ++h) {
      for (uint32_t w = 1; w <= 9; ++w) {
        SCOPED_TRACE("format " + std::to_string(f.format) + " " + std::to_string(w) + "x" + std::to_string(h));
        const size_t blocks = size_t((w + 3) / 4) * ((h + 3) / 4);
        const Bytes source = randomBlocks(blocks, f.blockBytes, w * 31 + h);
        const Bytes expected = squishDecode(source, w, h, f.squishFlags, f.blockBytes);
        const Bytes rgba = convert(source, w, h, f.format, 0, w * h * 4);
        const Bytes rgb = convert(source, w, h, f.format, 2, w * h * 3);
        for (size_t i = 0; i < size_t(w) * h; ++i) {
          for (int c = 0; c < 4; ++c) ASSERT_EQ(rgba[4 * i + c], expected[4 * i + c]) << "pixel " << i << " channel " << c;
          for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[3 * i + c], rgba[4 * i + c]);
        }
      }
    }
  }
  }
  vtf::setSimd(true);
}

TEST(Convert, Dxt1ThreeColourModeGivesTransparentBlackAtIndexThree) {
  // c0 = 0x0000 (black) <= c1 = 0xFFFF (white): 3-colour mode; texels use indices 0, 1, 2, 3.
  const Bytes threeColour = {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4};
  const Bytes fourColour = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  for (int32_t format : {13, 20}) {
    SCOPED_TRACE("format " + std::to_string(format));
    const Bytes three = convert(threeColour, 4, 1, format, 0, 16);
    EXPECT_EQ(three, (Bytes{0, 0, 0, 255, 255, 255, 255, 255, 127, 127, 127, 255, 0, 0, 0, 0}));
    const Bytes four = convert(fourColour, 4, 1, format, 0, 16);
    EXPECT_EQ(four, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 170, 170, 170, 255, 85, 85, 85, 255}));
  }
  // In DXT3 and DXT5 the same colour block is always read with four colours.
  // Alpha endpoints 255 and 0 with every index 0 (opaque), then the 3-colour block above.
  const Bytes dxt5 = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4};
  const Bytes five = convert(dxt5, 4, 1, 15, 0, 16);
  EXPECT_EQ(Bytes(five.begin() + 12, five.end()), (Bytes{170, 170, 170, 255}));
}

TEST(Convert, ManyThreadsGiveTheSameBytesAsOne) {
  const uint32_t w = 1030, h = 1030;  // not a multiple of 4, large enough to split
  for (int32_t format : {15, 12, 24}) {
    SCOPED_TRACE("format " + std::to_string(format));
    const Bytes source = vtftest::pattern(vtftest::imageSize(format, w, h), uint32_t(format));
    for (int32_t to : {0, 2}) {
      vtf::setMaxConversionThreads(1);
      const Bytes one = convert(source, w, h, format, to, size_t(w) * h * (to ? 3 : 4));
      vtf::setMaxConversionThreads(0);
      const Bytes many = convert(source, w, h, format, to, size_t(w) * h * (to ? 3 : 4));
      EXPECT_TRUE(one == many);
    }
  }
}

// A DDS file of the given blocks, read back by Pillow as RGBA.
std::string pythonWithPillow() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import PIL' 2>/dev/null";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

void writeDds(const std::string& path, const Bytes& blocks, uint32_t w, uint32_t h, const char* fourCC) {
  Bytes header(128, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&header[at], &v, 4); };
  std::memcpy(&header[0], "DDS ", 4);
  put(4, 124);
  put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
  put(12, h);
  put(16, w);
  put(20, uint32_t(blocks.size()));
  put(76, 32);
  put(80, 0x4);  // four-character code
  std::memcpy(&header[84], fourCC, 4);
  put(108, 0x1000);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), 128);
  out.write(reinterpret_cast<const char*>(blocks.data()), std::streamsize(blocks.size()));
}

TEST(Convert, BlockDecodersAgreeWithPillow) {
  const std::string python = pythonWithPillow();
  if (python.empty()) GTEST_SKIP() << "Pillow is not installed; the cross-check with it is skipped";
  const uint32_t w = 64, h = 32;
  struct Case {
    int32_t format;
    const char* fourCC;
    size_t blockBytes;
    int channels;
  } cases[] = {{13, "DXT1", 8, 4}, {14, "DXT3", 16, 4}, {15, "DXT5", 16, 4}, {38, "ATI1", 8, 1}, {37, "ATI2", 16, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fourCC);
    const Bytes blocks = randomBlocks((w / 4) * (h / 4), c.blockBytes, uint32_t(c.format) * 7);
    const std::string dds = std::string(MORVANE_TEST_BIN_DIR) + "/pillow_" + c.fourCC + ".dds";
    const std::string raw = dds + ".rgba";
    writeDds(dds, blocks, w, h, c.fourCC);
    const std::string command = python + " -c \"import sys; from PIL import Image; "
                                         "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" '" +
                                dds + "' '" + raw + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    const Bytes pillow((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pillow.size(), size_t(w) * h * 4);
    const Bytes ours = convert(blocks, w, h, c.format, 0, size_t(w) * h * 4);
    int worst = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      // Pillow shows one channel as grey; compare what the format stores.
      for (int ch = 0; ch < c.channels; ++ch) {
        const int theirs = c.channels == 1 ? pillow[4 * i] : pillow[4 * i + ch];
        worst = std::max(worst, std::abs(int(ours[4 * i + ch]) - theirs));
      }
    }
    // The formats' interpolations differ between decoders only in the last bit.
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
