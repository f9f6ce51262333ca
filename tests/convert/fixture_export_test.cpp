// The export engine over the real texture library: real sample textures exported to every
// format read back with Pillow and match the texture's own decode; textures built in code
// check the names, sizes and limits.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "batch.h"
#include "convert.h"
#include "pillow_reader.h"
#include "test_support.h"
#include "texlib.h"
#include "vtf_state.h"
#include "vtf_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(MORVANE_FIXTURES_DIR) + "/";

class RealLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    loaded_ = VTFLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libvtflib.so");
    if (loaded_) loaded_ = VTFLibProcs.vlCreateImage(&exportImage_) == 1 && VTFLibProcs.vlCreateImage(&viewImage_) == 1;
  }
  static void TearDownTestSuite() {
    if (VTFLib_Loaded()) {
      VTFLibProcs.vlDeleteImage(exportImage_);
      VTFLibProcs.vlDeleteImage(viewImage_);
    }
    VTFLib_Free();
  }
  void SetUp() override { ASSERT_TRUE(loaded_) << "the texture library did not load"; }

  // The texture's first image as RGBA8888 through the library, as the viewer decodes it.
  static bool decode(const std::string& path, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                     bool& hasAlpha) {
    const auto bytes = readBytes(path);
    const TVTFLibProcs& vl = VTFLibProcs;
    if (vl.vlBindImage(viewImage_) != 1 || vl.vlImageLoadLump(bytes.data(), vlUInt(bytes.size()), 0) != 1) return false;
    width = vl.vlImageGetWidth();
    height = vl.vlImageGetHeight();
    hasAlpha = (vl.vlImageGetFlags() & 0x3000) != 0;
    rgba.resize(size_t(width) * height * 4);
    return vl.vlImageConvertToRGBA8888(vl.vlImageGetData(0, 0, 0, 0), rgba.data(), width, height,
                                       vl.vlImageGetFormat()) == 1;
  }

  static inline bool loaded_ = false;
  static inline uint32_t exportImage_ = 0, viewImage_ = 0;
};

struct Difference {
  int maximum = 0;
  double mean = 0;
  double psnr = 0;  // dB
};

// Compares the colour channels, and alpha when `alpha` is set (else the file must be opaque).
Difference compare(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read, bool alpha) {
  Difference d;
  uint64_t total = 0, squares = 0;
  const size_t pixels = expected.size() / 4;
  for (size_t i = 0; i < pixels; ++i)
    for (size_t c = 0; c < 4; ++c) {
      const int want = c < 3 || alpha ? expected[i * 4 + c] : 255;
      const int diff = std::abs(want - int(read[i * 4 + c]));
      d.maximum = std::max(d.maximum, diff);
      total += uint64_t(diff);
      squares += uint64_t(diff * diff);
    }
  const double values = double(pixels * 4);
  d.mean = pixels ? double(total) / values : 0;
  d.psnr = squares ? 10 * std::log10(255.0 * 255.0 / (double(squares) / values)) : 99;
  return d;
}

std::vector<std::string> fixtureTextures() {
  std::vector<std::string> found;
  for (const char* folder : {"vtf/pillow", "vtf/srctools", "vtf/galaco", "vtf/vtf-rs"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kFixtures + folder, error))
      if (entry.path().extension() == ".vtf") found.push_back(entry.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(RealLibrary, RealTexturesExportToEveryFormatAsTheyDecode) {
  const auto textures = fixtureTextures();
  if (textures.empty()) GTEST_SKIP() << "no sample textures in " << kFixtures;
  const std::string reason = pillowUnavailable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  ScratchFolder out;
  struct Export {
    std::string texture, file;
    uint8_t format;
    std::vector<uint8_t> reference;
    bool alpha;
  };
  std::vector<Export> exports;
  for (const std::string& texture : textures) {
    if (texture.find("rust_rgb_8.vtf") != std::string::npos) continue;  // malformed on purpose, below
    std::vector<uint8_t> reference;
    uint32_t width = 0, height = 0;
    bool hasAlpha = false;
    ASSERT_TRUE(decode(texture, reference, width, height, hasAlpha)) << texture;
    const std::string base = fs::path(texture).stem().string();
    for (uint8_t format : {OutputBMP, OutputJPEG, OutputTGA, OutputDDS}) {
      std::string error;
      ASSERT_TRUE(VC_ConvertVTFInto(exportImage_, texture, out.path(), base, format, &error)) << texture << ": " << error;
      exports.push_back({texture, out / (base + VC_OutputExtension(format)), format, reference,
                         hasAlpha && (format == OutputTGA || format == OutputDDS)});
    }
  }
  std::vector<std::string> files;
  for (const Export& e : exports) files.push_back(e.file);
  const auto images = readWithPillow(files);
  for (size_t i = 0; i < exports.size(); ++i) {
    const Export& e = exports[i];
    SCOPED_TRACE(e.file);
    ASSERT_TRUE(images[i].ok) << images[i].failure;
    EXPECT_EQ(images[i].facts.at("mode"), e.alpha ? "RGBA" : "RGB");
    ASSERT_EQ(images[i].rgba.size(), e.reference.size());
    const Difference d = compare(e.reference, images[i].rgba, e.alpha);
    if (e.format == OutputJPEG) {
      // Quality 90 with halved chroma stays near 30 dB on these pictures (28 on a photograph); a
      // channel swap or a shifted row falls far below.
      EXPECT_GT(d.psnr, 25.0) << "JPEG further from the texture than its loss explains; mean " << d.mean;
    } else {
      EXPECT_EQ(d.maximum, 0) << "mean difference " << d.mean;
    }
  }
}

// The files another program decoded agree with what the export writes.
TEST_F(RealLibrary, ExportsAgreeWithAnIndependentDecode) {
  struct Case {
    const char* texture;
    const char* png;
    double meanTolerance;  // block formats: the reference is the picture the blocks were made from
  };
  const Case cases[] = {
      {"vtf/pillow/vtf_rgba8888.vtf", "expected/pillow/vtf_rgba8888.png", 0},  // exact
      {"vtf/pillow/vtf_bgr888.vtf", "expected/pillow/vtf_bgr888.png", 0},
      {"vtf/pillow/vtf_rgb888.vtf", "expected/pillow/vtf_rgb888.png", 0},
      {"vtf/pillow/vtf_dxt1.vtf", "expected/pillow/vtf_dxt1.png", 3},
      {"vtf/pillow/vtf_dxt1A.vtf", "expected/pillow/vtf_dxt1A.png", 8},
      {"vtf/vtf-rs/rust_dxt5.vtf", "expected/vtf-rs/rust_dxt5.png", 3},
      {"vtf/vtf-rs/rust_rgb_8_alpha.vtf", "expected/vtf-rs/rust_rgb_8_alpha.png", 0},
  };
  if (!fs::exists(kFixtures + cases[0].texture)) GTEST_SKIP() << "no sample textures in " << kFixtures;
  const std::string reason = pillowUnavailable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  ScratchFolder out;
  std::vector<std::string> files;
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(VC_ConvertVTFInto(exportImage_, kFixtures + c.texture, out.path(), fs::path(c.texture).stem(),
                                  OutputTGA, &error))
        << error;
    files.push_back(out / (fs::path(c.texture).stem().string() + ".tga"));
    files.push_back(kFixtures + c.png);
  }
  const auto images = readWithPillow(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].texture);
    const PillowImage& exported = images[2 * i];
    const PillowImage& expected = images[2 * i + 1];
    ASSERT_TRUE(exported.ok) << exported.failure;
    ASSERT_TRUE(expected.ok) << expected.failure;
    ASSERT_EQ(exported.rgba.size(), expected.rgba.size());
    const bool alpha = exported.facts.at("mode") == "RGBA";
    const Difference d = compare(expected.rgba, exported.rgba, alpha);
    if (cases[i].meanTolerance == 0) {
      EXPECT_EQ(d.maximum, 0);
    } else {
      EXPECT_LE(d.mean, cases[i].meanTolerance);
    }
  }
}

TEST_F(RealLibrary, RefusedAndMalformedTexturesWriteNothingOrExactly) {
  if (!fs::exists(kFixtures + "vtf/strata")) GTEST_SKIP() << "no sample textures in " << kFixtures;
  ScratchFolder out;
  for (const char* texture : {"vtf/strata/sample_strata_comp_0.vtf", "vtf/strata/sample_strata_comp_9.vtf",
                              "vtf/strata/test_python_strata_save_comp_0.vtf"}) {
    SCOPED_TRACE(texture);
    std::string error;
    EXPECT_FALSE(VC_ConvertVTFInto(exportImage_, kFixtures + texture, out.path(), "s", OutputTGA, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(out.names().empty());
  // Read as its header says or refused; either way never more than the one file.
  const bool exported = VC_ConvertVTFInto(exportImage_, kFixtures + "vtf/vtf-rs/rust_rgb_8.vtf", out.path(), "m",
                                          OutputDDS);
  if (exported) {
    EXPECT_EQ(fs::file_size(out / "m.dds"), 128u + 512u * 512u * 4u);
  } else {
    EXPECT_TRUE(out.names().empty());
  }
}

// Textures written in code: every frame, face and slice of the top level, and the size limit.
TEST_F(RealLibrary, ShapesAndLimitsOfTexturesBuiltInCode) {
  struct Case {
    const char* what;
    vtftest::VtfSpec spec;
    bool exported;
    std::vector<std::string> names;
    uint32_t width;
  };
  auto spec = [](uint16_t width, uint16_t height, auto change) {
    vtftest::VtfSpec s;
    s.width = width;
    s.height = height;
    s.format = 3;  // BGR888
    change(s);
    return s;
  };
  const Case cases[] = {
      {"single", spec(8, 4, [](auto&) {}), true, {"t.tga"}, 8},
      {"cube map", spec(4, 4, [](auto& s) { s.flags = 0x4000; s.storedFaces = 6; }), true,
       {"t_0_0_0.tga", "t_0_1_0.tga", "t_0_2_0.tga", "t_0_3_0.tga", "t_0_4_0.tga", "t_0_5_0.tga"}, 4},
      {"volume", spec(4, 4, [](auto& s) { s.depth = 4; }), true,
       {"t_0_0_0.tga", "t_0_0_1.tga", "t_0_0_2.tga", "t_0_0_3.tga"}, 4},
      {"mipmaps", spec(16, 8, [](auto& s) { s.mipmaps = 4; }), true, {"t.tga"}, 16},
      {"widest", spec(4096, 1, [](auto&) {}), true, {"t.tga"}, 4096},
      {"too wide", spec(4097, 1, [](auto&) {}), false, {}, 0},
      {"too high", spec(1, 4097, [](auto&) {}), false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder in, out;
    writeBytes(in / "t.vtf", vtftest::writeVtf(c.spec).file);
    std::string error;
    EXPECT_EQ(VC_ConvertVTFInto(exportImage_, in / "t.vtf", out.path(), "t", OutputTGA, &error), c.exported) << error;
    EXPECT_EQ(out.names(), c.names);
    for (const std::string& name : c.names) EXPECT_EQ(le16(readBytes(out / name), 12), c.width) << name;
  }
}

TEST_F(RealLibrary, TwelveFramesAndTheAlphaFlag) {
  ScratchFolder in, out;
  vtftest::VtfSpec s;
  s.width = 4, s.height = 4, s.frames = 12, s.format = 12;  // BGRA8888
  s.flags = 0x2000;
  writeBytes(in / "a.vtf", vtftest::writeVtf(s).file);
  ASSERT_TRUE(VC_ConvertVTFInto(exportImage_, in / "a.vtf", out.path(), "a", OutputDDS));
  EXPECT_EQ(out.names().size(), 12u);
  EXPECT_EQ(le32(readBytes(out / "a_11_0_0.dds"), 88), 32u);
  s.flags = 0;  // the same alpha format without the flag: 24 bits
  s.frames = 1;
  writeBytes(in / "b.vtf", vtftest::writeVtf(s).file);
  ASSERT_TRUE(VC_ConvertVTFInto(exportImage_, in / "b.vtf", out.path(), "b", OutputTGA));
  EXPECT_EQ(readBytes(out / "b.tga")[16], 24);
}

// x.vtf of two frames writes x_0_0_0.tga, the very name that x_0_0_0.vtf beside it writes.
// Whichever the scan lists first converts; the other is an error row and writes nothing.
TEST_F(RealLibrary, ABatchNeverReplacesAnImageItWroteFromAnotherSource) {
  ScratchFolder in, out;
  vtftest::VtfSpec animated;
  animated.width = 4, animated.height = 4, animated.frames = 2, animated.format = 3;
  vtftest::VtfSpec single;
  single.width = 8, single.height = 2, single.format = 3;
  writeBytes(in / "x.vtf", vtftest::writeVtf(animated).file);
  writeBytes(in / "x_0_0_0.vtf", vtftest::writeVtf(single).file);
  QList<BatchListItem> rows;
  ScanHooks hooks;
  hooks.add = [&](const BatchListItem& row) { rows.append(row); };
  VC_ScanFolder(QString::fromStdString(in.path()), true, hooks);
  ASSERT_EQ(rows.size(), 2);

  ConvertImage = exportImage_;
  BatchRun run({rows, QString::fromStdString(out.path()), OutputTGA}, VC_ConvertRow);
  while (!run.finished()) run.step();
  ConvertImage = 0;

  ASSERT_EQ(run.failures().size(), 1);
  const BatchRun::Failure& clash = run.failures()[0];
  EXPECT_EQ(clash.row, 1);
  EXPECT_EQ(clash.path, rows[1].fullPath);
  const std::string folder = out / rows[0].relFolder.toStdString();
  EXPECT_TRUE(clash.reason.contains(QString::fromStdString(folder + "/x_0_0_0.tga"))) << clash.reason.toStdString();
  EXPECT_TRUE(clash.reason.contains(rows[0].fullPath)) << clash.reason.toStdString();
  // Only the first source's images are on disk, each at that source's width.
  const bool animatedFirst = rows[0].fullPath.endsWith("/x.vtf");
  const std::vector<std::string> names =
      animatedFirst ? std::vector<std::string>{"x_0_0_0.tga", "x_1_0_0.tga"} : std::vector<std::string>{"x_0_0_0.tga"};
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, names);
  for (const std::string& name : found) EXPECT_EQ(le16(readBytes(folder + "/" + name), 12), animatedFirst ? 4u : 8u);
}

}  // namespace
