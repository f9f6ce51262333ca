// Real texture files made by other tools: each loads with the header values its manifest row
// gives, every sub-image converts (alike with and without the vectored decoders), and the top
// level matches the reference decodes beside it.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "simd.h"
#include "vtflib.h"

namespace fs = std::filesystem;

namespace {

// Checks the library against real texture files listed in a manifest and against reference
// pictures. The manifest is parsed into rows of named text cells; each row's file is loaded into
// the one bound image, whose getters are then compared with the cells. Decoding is run twice per
// sub-image, with a process-wide switch on and then off, and the fixture turns that switch back on
// after each test. A second test pairs PNG files with textures by name and compares their pixels.
// Both tests count their work, so missing data cannot pass as success.
const char* const kFormatNames[] = {
    "RGBA8888", "ABGR8888", "RGB888", "BGR888", "RGB565", "I8", "IA88", "P8", "A8", "RGB888_BLUESCREEN",
    "BGR888_BLUESCREEN", "ARGB8888", "BGRA8888", "DXT1", "DXT3", "DXT5", "BGRX8888", "BGR565", "BGRX5551",
    "BGRA4444", "DXT1_ONEBITALPHA", "BGRA5551", "UV88", "UVWQ8888", "RGBA16161616F", "RGBA16161616", "UVLX8888"};

// The position in the table is the format number, so the order of the names must not change:
// "DXT1" is found at 13 and "DXT1_ONEBITALPHA" at 20.
int formatValue(const std::string& name) {
  for (int i = 0; i < int(std::size(kFormatNames)); ++i)
    if (name == kFormatNames[i]) return i;
  // Not -1, because an empty image reports -1 as its format and a misspelt name would then match
  // it.
  return -2;
}

using Row = std::map<std::string, std::string>;

// The first line names the columns, and cells are stored under those names, so columns may move
// without changing the tests. A short line leaves its last columns out of the row, and at() then
// throws for them.
std::vector<Row> manifestRows(const fs::path& manifest) {
  std::ifstream in(manifest);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> columns;
  {
    std::istringstream header(line);
    for (std::string cell; std::getline(header, cell, '\t');) columns.push_back(cell);
  }
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    Row row;
    size_t i = 0;
    // Cells beyond the named columns are dropped; the size check also guards the index into
    // columns.
    for (std::string cell; std::getline(cells, cell, '\t') && i < columns.size(); ++i) row[columns[i]] = cell;
    if (row["kind"] == "vtf") rows.push_back(row);
  }
  return rows;
}

// A file that cannot be opened gives an empty vector rather than an error; the load that follows
// then reports the failure.
std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(MORVANE_FIXTURES_DIR);
    // The skip returns from SetUp at once, so image_ stays 0, but TearDown still runs.
    if (!fs::exists(root_ / "MANIFEST.tsv")) GTEST_SKIP() << "no shared fixtures at " << root_;
    ASSERT_EQ(vlInitialize(), 1);
    ASSERT_EQ(vlCreateImage(&image_), 1);
    ASSERT_EQ(vlBindImage(image_), 1);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test while the switch may be off; without this the next test would
    // run on the plain decoders only.
    vtf::setSimd(true);
    if (image_) vlDeleteImage(image_);
    vlShutdown();
  }
  bool load(const fs::path& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    vlSetInteger(VTFLIB_DXT_QUALITY, 3);
    // The vector is freed on return while the tests go on reading pixels, so the image must hold
    // its own copy.
    return vlImageLoadLump(bytes.data(), vlUInt(bytes.size()), 0) == 1;
  }
  fs::path root_;
  vlUInt image_ = 0;
};

TEST_F(RealFiles, LoadWithTheirHeaderValuesAndEverySubImageConverts) {
  int loaded = 0;
  for (const Row& row : manifestRows(root_ / "MANIFEST.tsv")) {
    const std::string& path = row.at("path");
    SCOPED_TRACE(path);
    const std::string version = row.at("vtf_version");
    if (version == "7.6") {
      EXPECT_FALSE(load(root_ / path));
      EXPECT_NE(std::string(vlGetLastError()).find("7.6"), std::string::npos) << vlGetLastError();
      // A refused file is not counted in loaded, so a manifest of nothing but 7.6 rows fails at
      // the end.
      continue;
    }
    ASSERT_TRUE(load(root_ / path)) << vlGetLastError();
    ++loaded;
    EXPECT_EQ(std::to_string(vlImageGetMajorVersion()) + "." + std::to_string(vlImageGetMinorVersion()), version);
    EXPECT_EQ(vlImageGetFormat(), formatValue(row.at("format")));
    EXPECT_EQ(std::to_string(vlImageGetWidth()), row.at("width"));
    EXPECT_EQ(std::to_string(vlImageGetHeight()), row.at("height"));
    EXPECT_EQ(std::to_string(vlImageGetDepth()), row.at("depth"));
    EXPECT_EQ(std::to_string(vlImageGetFrameCount()), row.at("frames"));
    EXPECT_EQ(std::to_string(vlImageGetFaceCount()), row.at("faces"));
    EXPECT_EQ(std::to_string(vlImageGetMipmapCount()), row.at("mipmaps"));
    EXPECT_EQ(vlImageGetFlags(), std::stoul(row.at("flags"), nullptr, 16));
    const std::string lowres = row.at("lowres");
    // The space ties the match to the start of the size: a cell ending in " 0x0" means no
    // thumbnail, while " 10x0" would not match.
    EXPECT_EQ(vlImageGetHasThumbnail(), lowres.find(" 0x0") == std::string::npos ? 1 : 0);

    for (vlUInt level = 0; level < vlImageGetMipmapCount(); ++level) {
      vlUInt w, h, d;
      vlImageComputeMipmapDimensions(vlImageGetWidth(), vlImageGetHeight(), vlImageGetDepth(), level, &w, &h, &d);
      // Four bytes per pixel is enough for both targets. BGR888 fills only three quarters, and the
      // rest still holds the RGBA8888 result just found equal, so comparing whole buffers stays
      // valid.
      std::vector<uint8_t> vectors(size_t(w) * h * 4), plain(vectors.size());
      for (vlUInt frame = 0; frame < vlImageGetFrameCount(); ++frame)
        for (vlUInt face = 0; face < vlImageGetFaceCount(); ++face)
          for (vlUInt slice = 0; slice < d; ++slice) {
            const vlByte* data = vlImageGetData(frame, face, slice, level);
            ASSERT_NE(data, nullptr);
            // The vectored decoders and the plain ones give the same bytes.
            for (vlInt target : {IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_BGR888}) {
              ASSERT_EQ(vlImageConvert(data, vectors.data(), w, h, vlImageGetFormat(), target), 1);
              vtf::setSimd(false);
              ASSERT_EQ(vlImageConvert(data, plain.data(), w, h, vlImageGetFormat(), target), 1);
              // Switched back before the comparison, so that the next target again starts with the
              // vectored decoders.
              vtf::setSimd(true);
              ASSERT_TRUE(vectors == plain) << "level " << level << " frame " << frame << " face " << face << " slice " << slice;
            }
          }
    }
    if (vlImageGetHasThumbnail()) {
      std::vector<uint8_t> thumb(size_t(vlImageGetThumbnailWidth()) * vlImageGetThumbnailHeight() * 4);
      EXPECT_EQ(vlImageConvertToRGBA8888(vlImageGetThumbnailData(), thumb.data(), vlImageGetThumbnailWidth(),
                                         vlImageGetThumbnailHeight(), vlImageGetThumbnailFormat()),
                1);
    }
  }
  EXPECT_GT(loaded, 0);
}

// Reference decodes: expected/<tool>/<name>.png beside vtf/<tool>/<name>.vtf.
TEST_F(RealFiles, TopLevelMatchesTheReferenceDecodes) {
  int compared = 0;
  for (const char* tool : {"pillow", "vtf-rs"}) {
    const fs::path expected = root_ / "expected" / tool;
    if (!fs::exists(expected)) continue;
    for (const auto& entry : fs::directory_iterator(expected)) {
      if (entry.path().extension() != ".png") continue;
      const fs::path vtf = root_ / "vtf" / tool / (entry.path().stem().string() + ".vtf");
      if (!fs::exists(vtf)) continue;
      SCOPED_TRACE(vtf.string());
      ASSERT_TRUE(load(vtf)) << vlGetLastError();
      QImage reference(QString::fromStdString(entry.path().string()));
      ASSERT_FALSE(reference.isNull());
      // Must be read before the conversion below, since the RGBA8888 format has an alpha channel
      // whatever the source had.
      const bool referenceHasAlpha = reference.hasAlphaChannel();
      reference = reference.convertToFormat(QImage::Format_RGBA8888);
      const vlUInt w = vlImageGetWidth(), h = vlImageGetHeight();
      ASSERT_EQ(reference.width(), int(w));
      ASSERT_EQ(reference.height(), int(h));
      std::vector<uint8_t> ours(size_t(w) * h * 4);
      ASSERT_EQ(vlImageConvert(vlImageGetData(0, 0, 0, 0), ours.data(), w, h, vlImageGetFormat(), 0), 1);
      // Stored pixels match exactly. The references of block formats are the pictures the blocks
      // were made from, so those compare by the mean difference the reference tools allow.
      const int format = vlImageGetFormat();
      // These are the positions of DXT1, DXT3, DXT5 and DXT1_ONEBITALPHA in kFormatNames.
      const bool isBlock = format == 13 || format == 14 || format == 15 || format == 20;
      // Converting an opaque reference fills its alpha with 255, which says nothing about the
      // stored alpha, so that channel is left out.
      const int channels = referenceHasAlpha ? 4 : 3;
      int worst = 0;
      double total = 0;
      for (vlUInt y = 0; y < h; ++y) {
        const uint8_t* theirs = reference.constScanLine(int(y));
        for (vlUInt x = 0; x < w; ++x)
          for (int c = 0; c < channels; ++c) {
            // Our buffer has no row padding: with w = 8, the green of pixel (2, 1) is at (1 * 8 +
            // 2) * 4 + 1 = 41. Their rows come from QImage one at a time.
            const int diff = std::abs(int(ours[(size_t(y) * w + x) * 4 + c]) - int(theirs[x * 4 + c]));
            worst = std::max(worst, diff);
            total += diff;
          }
      }
      if (isBlock)
        EXPECT_LE(total / (double(w) * h * channels), format == 20 ? 8.0 : 3.0);
      else
        EXPECT_EQ(worst, 0);
      ++compared;
    }
  }
  // Absent tool folders and pictures without a texture are passed over above, so this catches a
  // run that compared nothing.
  EXPECT_GT(compared, 0);
}

}  // namespace
