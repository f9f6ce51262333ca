#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "convert.h"
#include "pillow_reader.h"
#include "test_support.h"
#include "unprivileged.h"

namespace {

// W x H pixels whose every byte differs: byte c of pixel (x, y) is 40*y + 10*x + c + 1.
std::vector<uint8_t> distinctPixels(int width, int height, int bpp) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c) pixels.push_back(uint8_t(40 * y + 10 * x + c + 1));
  return pixels;
}

std::string formatName(uint8_t format) { return VC_OutputExtension(format) + 1; }

struct SizeCase {
  uint8_t format;
  int width, height, bpp;
  size_t fileSize;
};

TEST(ImageWriter, FileSizesFollowTheLayouts) {
  const SizeCase cases[] = {
      {OutputBMP, 1, 1, 3, 58}, {OutputBMP, 1, 1, 4, 58},  {OutputBMP, 3, 1, 3, 54 + 12},
      {OutputBMP, 4, 2, 3, 54 + 24}, {OutputTGA, 1, 1, 3, 21}, {OutputTGA, 1, 1, 4, 22},
      {OutputDDS, 1, 1, 3, 131}, {OutputDDS, 1, 1, 4, 132},  {OutputDDS, 5, 3, 4, 128 + 60},
  };
  ScratchFolder folder;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(formatName(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                 std::to_string(c.bpp));
    const auto pixels = distinctPixels(c.width, c.height, c.bpp);
    std::string error;
    ASSERT_TRUE(VC_SaveImage(folder / "img", c.format, c.width, c.height, c.bpp, pixels.data(), &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(folder / ("img" + std::string(VC_OutputExtension(c.format)))),
              c.fileSize);
  }
}

// The 18-byte TGA header and the 128-byte DDS header of a 2 x 3 image, field by field.
struct HeaderField {
  size_t offset, size;
  uint32_t value;
};

std::vector<uint8_t> headerOf(size_t length, std::initializer_list<HeaderField> fields) {
  std::vector<uint8_t> header(length, 0);
  for (const HeaderField& f : fields)
    for (size_t i = 0; i < f.size; ++i) header[f.offset + i] = uint8_t(f.value >> (8 * i));
  return header;
}

TEST(ImageWriter, HeadersAreByteExact) {
  struct Case {
    uint8_t format;
    int bpp;
    std::vector<uint8_t> header;
  };
  const uint32_t dds = 0x20534444;  // "DDS "
  const Case cases[] = {
      {OutputTGA, 3, headerOf(18, {{2, 1, 2}, {12, 2, 2}, {14, 2, 3}, {16, 1, 24}, {17, 1, 0}})},
      {OutputTGA, 4, headerOf(18, {{2, 1, 2}, {12, 2, 2}, {14, 2, 3}, {16, 1, 32}, {17, 1, 8}})},
      {OutputDDS, 3,
       headerOf(128, {{0, 4, dds}, {4, 4, 124}, {8, 4, 0x1007}, {12, 4, 3}, {16, 4, 2}, {20, 4, 6}, {76, 4, 32},
                      {80, 4, 0x40}, {88, 4, 24}, {92, 4, 0xFF0000}, {96, 4, 0xFF00}, {100, 4, 0xFF},
                      {104, 4, 0}, {108, 4, 0x1000}})},
      {OutputDDS, 4,
       headerOf(128, {{0, 4, dds}, {4, 4, 124}, {8, 4, 0x1007}, {12, 4, 3}, {16, 4, 2}, {20, 4, 8}, {76, 4, 32},
                      {80, 4, 0x41}, {88, 4, 32}, {92, 4, 0xFF0000}, {96, 4, 0xFF00}, {100, 4, 0xFF},
                      {104, 4, 0xFF000000}, {108, 4, 0x1000}})},
      {OutputBMP, 3,
       headerOf(54, {{0, 2, 0x4D42}, {2, 4, 54 + 8 * 3}, {10, 4, 54}, {14, 4, 40}, {18, 4, 2}, {22, 4, 3},
                     {26, 2, 1}, {28, 2, 24}, {34, 4, 8 * 3}})},
      {OutputBMP, 4,
       headerOf(54, {{0, 2, 0x4D42}, {2, 4, 54 + 8 * 3}, {10, 4, 54}, {14, 4, 40}, {18, 4, 2}, {22, 4, 3},
                     {26, 2, 1}, {28, 2, 24}, {34, 4, 8 * 3}})},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(formatName(c.format) + " at " + std::to_string(c.bpp * 8) + " bits");
    const auto pixels = distinctPixels(2, 3, c.bpp);
    ASSERT_TRUE(VC_SaveImage(folder / "h", c.format, 2, 3, c.bpp, pixels.data()));
    const auto bytes = readBytes(folder / ("h" + std::string(VC_OutputExtension(c.format))));
    ASSERT_GE(bytes.size(), c.header.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.header.size())), c.header);
  }
  // The 32-bit pixel format as published: flags, FourCC, bit count and the four masks.
  const auto pixels = distinctPixels(2, 3, 4);
  ASSERT_TRUE(VC_SaveImage(folder / "p", OutputDDS, 2, 3, 4, pixels.data()));
  const auto bytes = readBytes(folder / "p.dds");
  const std::vector<uint8_t> published = {0x41, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0,    0,
                                          0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0,    0, 0, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 80, bytes.begin() + 108), published);
}

// Raw pixel rows on disk: TGA and BMP bottom row first, DDS top row first; B,G,R on disk.
TEST(ImageWriter, PixelRowsAndChannelOrderOnDisk) {
  ScratchFolder folder;
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    const auto pixels = distinctPixels(2, 3, bpp);
    const size_t row = size_t(2 * bpp);
    ASSERT_TRUE(VC_SaveImage(folder / "r", OutputTGA, 2, 3, bpp, pixels.data()));
    ASSERT_TRUE(VC_SaveImage(folder / "r", OutputDDS, 2, 3, bpp, pixels.data()));
    ASSERT_TRUE(VC_SaveImage(folder / "r", OutputBMP, 2, 3, bpp, pixels.data()));
    const auto tga = readBytes(folder / "r.tga");
    const auto dds = readBytes(folder / "r.dds");
    const auto bmp = readBytes(folder / "r.bmp");
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
      const int imageRow = 2 - fileRow;  // the middle row of the odd height stays put
      EXPECT_TRUE(std::equal(tga.begin() + 18 + std::ptrdiff_t(fileRow * row),
                             tga.begin() + 18 + std::ptrdiff_t((fileRow + 1) * row),
                             pixels.begin() + std::ptrdiff_t(imageRow * row)));
      EXPECT_TRUE(std::equal(dds.begin() + 128 + std::ptrdiff_t(fileRow * row),
                             dds.begin() + 128 + std::ptrdiff_t((fileRow + 1) * row),
                             pixels.begin() + std::ptrdiff_t(fileRow * row)));
      for (int x = 0; x < 2; ++x) {
        const uint8_t* source = &pixels[size_t(imageRow) * row + size_t(x * bpp)];
        const size_t at = 54 + size_t(fileRow) * 8 + size_t(x) * 3;
        EXPECT_EQ(bmp[at], source[2]);
        EXPECT_EQ(bmp[at + 1], source[1]);
        EXPECT_EQ(bmp[at + 2], source[0]);
      }
      EXPECT_EQ(bmp[54 + size_t(fileRow) * 8 + 6], 0);  // row padding
      EXPECT_EQ(bmp[54 + size_t(fileRow) * 8 + 7], 0);
    }
  }
}

class PillowReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = pillowUnavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
};

TEST_F(PillowReadBack, EveryLosslessFormatReadsBackPixelForPixel) {
  struct Case {
    uint8_t format;
    int bpp;
    const char* mode;
  };
  const Case cases[] = {{OutputTGA, 4, "RGBA"}, {OutputTGA, 3, "RGB"}, {OutputDDS, 4, "RGBA"},
                        {OutputDDS, 3, "RGB"},  {OutputBMP, 4, "RGB"}, {OutputBMP, 3, "RGB"}};
  ScratchFolder folder;
  for (const Case& c : cases)
    for (auto [width, height] : {std::pair{2, 3}, std::pair{5, 7}}) {
      SCOPED_TRACE(formatName(c.format) + " " + std::to_string(c.bpp) + " " + std::to_string(width));
      const auto pixels = distinctPixels(width, height, c.bpp);
      ASSERT_TRUE(VC_SaveImage(folder / "p", c.format, width, height, c.bpp, pixels.data()));
      const PillowImage image = readWithPillow(folder / ("p" + std::string(VC_OutputExtension(c.format))));
      ASSERT_TRUE(image.ok) << image.failure;
      EXPECT_EQ(image.facts.at("mode"), c.mode);
      ASSERT_EQ(image.width, width);
      ASSERT_EQ(image.height, height);
      const bool bgr = c.format != OutputBMP;
      for (int i = 0; i < width * height; ++i) {
        const uint8_t* source = &pixels[size_t(i * c.bpp)];
        const uint8_t* read = &image.rgba[size_t(i) * 4];
        ASSERT_EQ(read[0], source[bgr ? 2 : 0]) << "pixel " << i;
        ASSERT_EQ(read[1], source[1]) << "pixel " << i;
        ASSERT_EQ(read[2], source[bgr ? 0 : 2]) << "pixel " << i;
        ASSERT_EQ(read[3], c.bpp == 4 && bgr ? source[3] : 255) << "pixel " << i;
      }
    }
}

bool containsMarker(const std::vector<uint8_t>& bytes, uint8_t marker) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
  return false;
}

TEST_F(PillowReadBack, JpegIsBaselineColourAtQuality90) {
  ScratchFolder folder;
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    // Flat blocks of four colours survive the loss within a small tolerance.
    const uint8_t colours[4][3] = {{200, 40, 90}, {20, 220, 60}, {30, 60, 230}, {250, 250, 250}};
    const int side = 32;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const uint8_t* colour = colours[(y / 16) * 2 + x / 16];
        pixels.insert(pixels.end(), colour, colour + 3);
        if (bpp == 4) pixels.push_back(7);
      }
    std::string error;
    ASSERT_TRUE(VC_SaveImage(folder / "j", OutputJPEG, side, side, bpp, pixels.data(), &error)) << error;
    const auto bytes = readBytes(folder / "j.jpg");
    EXPECT_TRUE(containsMarker(bytes, 0xC0)) << "no baseline frame";
    EXPECT_FALSE(containsMarker(bytes, 0xC2)) << "progressive frame";
    const PillowImage image = readWithPillow(folder / "j.jpg");
    ASSERT_TRUE(image.ok) << image.failure;
    EXPECT_EQ(image.facts.at("format"), "JPEG");
    EXPECT_EQ(image.facts.at("mode"), "RGB");
    EXPECT_EQ(image.facts.at("layers"), "3");
    EXPECT_EQ(image.facts.at("progressive"), "0");
    EXPECT_EQ(image.facts.at("quant0"), "3");  // the first luma entry at quality 90
    for (int y = 2; y < side; y += 4)
      for (int x = 2; x < side; x += 4) {
        if (x % 16 >= 14 || y % 16 >= 14) continue;  // away from the colour edges
        const uint8_t* colour = colours[(y / 16) * 2 + x / 16];
        const uint8_t* read = &image.rgba[size_t(y * side + x) * 4];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(read[c], colour[c], 6) << x << "," << y << " channel " << c;
      }
  }
}

// Runs `write` with the process's file-size limit at `limit` bytes, so writes fail with EFBIG.
template <typename Write>
bool withFileSizeLimit(rlim_t limit, Write write) {
  rlimit previous;
  getrlimit(RLIMIT_FSIZE, &previous);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit capped = previous;
  capped.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &capped);
  const bool result = write();
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, oldHandler);
  return result;
}

TEST(ImageWriter, AFailedWriteLeavesNoPartFileAndKeepsTheOldOne) {
  const auto pixels = distinctPixels(64, 64, 4);
  for (uint8_t format : {OutputBMP, OutputJPEG, OutputTGA, OutputDDS}) {
    SCOPED_TRACE(formatName(format));
    ScratchFolder folder;
    const std::string target = folder / ("old" + std::string(VC_OutputExtension(format)));
    const std::vector<uint8_t> older(100, 0x5A);
    writeBytes(target, older);
    std::string error;
    EXPECT_FALSE(withFileSizeLimit(1000, [&] {
      return VC_SaveImage(folder / "old", format, 64, 64, 4, pixels.data(), &error);
    }));
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(readBytes(target), older);
    EXPECT_EQ(folder.names(), std::vector<std::string>{std::filesystem::path(target).filename()});
  }
}

TEST(ImageWriter, UnwritableTargetsFailWithoutStrayFiles) {
  const auto pixels = distinctPixels(2, 2, 3);
  struct Case {
    const char* what;
    const char* name;  // under the scratch folder
    void (*prepare)(const ScratchFolder&);
  };
  const Case cases[] = {
      {"missing folder", "missing/x", [](const ScratchFolder&) {}},
      {"a file where a folder should be", "file/x", [](const ScratchFolder& f) { writeBytes(f / "file", {1}); }},
      {"a folder of the target's name", "dir",
       [](const ScratchFolder& f) { std::filesystem::create_directory(f / "dir.tga"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    c.prepare(folder);
    const auto before = folder.names();
    std::string error;
    EXPECT_FALSE(VC_SaveImage(folder / c.name, OutputTGA, 2, 2, 3, pixels.data(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder.names(), before);
  }
}

TEST(ImageWriter, ReadOnlyFileAndFolderFail) {
  const auto pixels = distinctPixels(2, 2, 3);
  ScratchFolder folder;
  const std::string file = folder / "ro.dds";
  writeBytes(file, {1, 2, 3});
  const UnprivilegedScope user({folder.path()});
  ASSERT_TRUE(user.ok()) << user.error();
  chmod(file.c_str(), 0444);
  EXPECT_FALSE(VC_SaveImage(folder / "ro", OutputDDS, 2, 2, 3, pixels.data()));
  EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{1, 2, 3}));
  chmod(folder.path().c_str(), 0555);
  std::string error;
  EXPECT_FALSE(VC_SaveImage(folder / "new", OutputTGA, 2, 2, 3, pixels.data(), &error));
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"ro.dds"});
}

TEST(ImageWriter, ReplacingKeepsTheFilesPermissions) {
  ScratchFolder folder;
  const auto pixels = distinctPixels(2, 2, 3);
  const std::string file = folder / "kept.tga";
  writeBytes(file, {1});
  chmod(file.c_str(), 0640);
  ASSERT_TRUE(VC_SaveImage(folder / "kept", OutputTGA, 2, 2, 3, pixels.data()));
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(info.st_size, 18 + 12);
}

TEST(ImageWriter, RejectsImpossibleImages) {
  struct Case {
    const char* what;
    uint8_t format;
    int width, height, bpp;
    bool nullData;
  };
  const Case cases[] = {
      {"two bytes a pixel", OutputTGA, 2, 2, 2, false}, {"five bytes a pixel", OutputDDS, 2, 2, 5, false},
      {"zero width", OutputBMP, 0, 2, 3, false},        {"negative height", OutputTGA, 2, -1, 3, false},
      {"wider than 16 bits", OutputTGA, 65536, 1, 3, false}, {"no pixels", OutputDDS, 2, 2, 3, true},
      {"unknown format", 4, 2, 2, 3, false},
  };
  const std::vector<uint8_t> pixels(64, 9);
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(
        VC_SaveImage(folder / "bad", c.format, c.width, c.height, c.bpp, c.nullData ? nullptr : pixels.data(), &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(folder.names().empty());
}

TEST(FlipRows, SwapsRowsAndKeepsAnOddMiddle) {
  struct Case {
    int width, height, bits;
  };
  for (const Case& c : {Case{2, 1, 24}, Case{2, 2, 32}, Case{3, 3, 24}, Case{1, 4, 32}, Case{2, 5, 24}}) {
    SCOPED_TRACE(std::to_string(c.height) + " rows");
    const int bpp = c.bits / 8;
    auto pixels = distinctPixels(c.width, c.height, bpp);
    const auto original = pixels;
    VC_FlipRows(pixels.data(), c.width, c.height, c.bits);
    const size_t row = size_t(c.width * bpp);
    for (int y = 0; y < c.height; ++y)
      EXPECT_TRUE(std::equal(pixels.begin() + std::ptrdiff_t(y * row), pixels.begin() + std::ptrdiff_t((y + 1) * row),
                             original.begin() + std::ptrdiff_t((c.height - 1 - y) * row)))
          << "row " << y;
  }
}

TEST(ForceFolders, CreatesEveryMissingLevel) {
  ScratchFolder folder;
  writeBytes(folder / "file", {1});
  struct Case {
    std::string path;
    bool result;
    const char* mustExist;  // relative to the scratch folder, "" for none
  };
  const Case cases[] = {
      {"", false, ""},
      {"/", false, ""},
      {folder / "a/b/c", true, "a/b/c"},
      {folder / "d/e/", true, "d/e"},
      {folder / "a/b", true, "a/b"},  // already there
      {folder / "a//f", true, "a/f"},
      {folder / "file", false, ""},
      {folder / "file/g", false, ""},
      {folder.path(), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.path + "\"");
    EXPECT_EQ(VC_ForceFolders(c.path), c.result);
    if (*c.mustExist) {
      EXPECT_TRUE(std::filesystem::is_directory(folder / c.mustExist));
    }
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "file"));
}

}  // namespace
