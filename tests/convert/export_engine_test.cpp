// The export engine's loops, names, pixel depths and failures, over a stand-in texture library
// whose texture shape each test sets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include "convert.h"
#include "test_support.h"
#include "texlib.h"
#include "vtf_state.h"

namespace {

struct FakeTexture {
  uint32_t width = 4, height = 2, frames = 1, faces = 1, slices = 1, flags = 0;
  vlInt format = 13;
  uint32_t boundImage = 0;
  int loads = 0, destroys = 0;
  bool nullData = false;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> reads;  // GetData calls in order
  std::vector<vlInt> destinations;
  std::vector<uint8_t> imageIds;
};
FakeTexture fake;

void fakeSetInteger(vlInt, vlInt) {}
vlBool fakeBind(vlUInt image) {
  if (image == 0) return 0;
  fake.boundImage = image;
  return 1;
}
void fakeDestroy() { ++fake.destroys; }
vlBool fakeLoad(const void* data, vlUInt size, vlBool) {
  ++fake.loads;
  return size >= 4 && std::memcmp(data, "FAKE", 4) == 0 ? 1 : 0;
}
const char* fakeLastError() { return "not a texture"; }
vlUInt fakeFlags() { return fake.flags; }
vlUInt fakeWidth() { return fake.width; }
vlUInt fakeHeight() { return fake.height; }
vlUInt fakeFrames() { return fake.frames; }
vlUInt fakeFaces() { return fake.faces; }
vlUInt fakeDepth() { return fake.slices; }
vlInt fakeFormat() { return fake.format; }
vlByte* fakeData(vlUInt frame, vlUInt face, vlUInt slice, vlUInt mip) {
  if (fake.nullData || mip != 0) return nullptr;
  fake.reads.emplace_back(frame, face, slice);
  fake.imageIds.push_back(uint8_t(fake.imageIds.size() + 1));
  return &fake.imageIds.back();
}
// Every pixel of image n becomes n, n+1, n+2(, n+3).
vlBool fakeConvert(const vlByte* source, vlByte* dest, vlUInt width, vlUInt height, vlInt, vlInt destination) {
  fake.destinations.push_back(destination);
  const size_t bpp = destination == 0 || destination == 12 ? 4 : 3;
  for (size_t i = 0; i < size_t(width) * height * bpp; ++i) dest[i] = uint8_t(*source + i % bpp);
  return 1;
}

class ExportEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeTexture{};
    ConvertImage = 7;
    VTFLibProcs = TVTFLibProcs{};
    VTFLibProcs.vlSetInteger = fakeSetInteger;
    VTFLibProcs.vlBindImage = fakeBind;
    VTFLibProcs.vlImageDestroy = fakeDestroy;
    VTFLibProcs.vlImageLoadLump = fakeLoad;
    VTFLibProcs.vlGetLastError = fakeLastError;
    VTFLibProcs.vlImageGetFlags = fakeFlags;
    VTFLibProcs.vlImageGetWidth = fakeWidth;
    VTFLibProcs.vlImageGetHeight = fakeHeight;
    VTFLibProcs.vlImageGetFrameCount = fakeFrames;
    VTFLibProcs.vlImageGetFaceCount = fakeFaces;
    VTFLibProcs.vlImageGetDepth = fakeDepth;
    VTFLibProcs.vlImageGetFormat = fakeFormat;
    VTFLibProcs.vlImageGetData = fakeData;
    VTFLibProcs.vlImageConvert = fakeConvert;
    VTFLibHandle = this;  // "loaded"; never freed
    writeBytes(source_, {'F', 'A', 'K', 'E'});
    writeBytes(junk_, {'j', 'u', 'n', 'k'});
  }
  void TearDown() override {
    VTFLibHandle = nullptr;
    VTFLibProcs = TVTFLibProcs{};
  }
  ScratchFolder in_, out_;
  std::string source_ = in_ / "tex.vtf", junk_ = in_ / "junk.vtf";
};

TEST_F(ExportEngine, NamesOneFilePerFrameFaceAndSlice) {
  struct Case {
    const char* what;
    uint32_t frames, faces, slices;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"single image", 1, 1, 1, {"tex.tga"}},
      {"cube map", 1, 6, 1,
       {"tex_0_0_0.tga", "tex_0_1_0.tga", "tex_0_2_0.tga", "tex_0_3_0.tga", "tex_0_4_0.tga", "tex_0_5_0.tga"}},
      {"volume", 1, 1, 4, {"tex_0_0_0.tga", "tex_0_0_1.tga", "tex_0_0_2.tga", "tex_0_0_3.tga"}},
      {"two frames", 2, 1, 1, {"tex_0_0_0.tga", "tex_1_0_0.tga"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder out;
    fake.frames = c.frames, fake.faces = c.faces, fake.slices = c.slices;
    std::string error;
    ASSERT_TRUE(VC_ConvertVTF(source_, out.path(), "tex", OutputTGA, &error)) << error;
    EXPECT_EQ(out.names(), c.names);
  }
}

TEST_F(ExportEngine, TwelveFramesCountFromZeroWithoutPadding) {
  fake.frames = 12;
  ASSERT_TRUE(VC_ConvertVTF(source_, out_.path() + "/", "anim", OutputDDS));
  const auto names = out_.names();
  ASSERT_EQ(names.size(), 12u);
  EXPECT_TRUE(std::filesystem::exists(out_ / "anim_11_0_0.dds"));
  EXPECT_TRUE(std::filesystem::exists(out_ / "anim_0_0_0.dds"));
  EXPECT_FALSE(std::filesystem::exists(out_ / "anim_01_0_0.dds"));
}

TEST_F(ExportEngine, FramesOuterFacesMiddleSlicesInner) {
  fake.frames = 2, fake.faces = 3, fake.slices = 2;
  ASSERT_TRUE(VC_ConvertVTF(source_, out_.path(), "t", OutputBMP));
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected;
  for (uint32_t frame = 0; frame < 2; ++frame)
    for (uint32_t face = 0; face < 3; ++face)
      for (uint32_t slice = 0; slice < 2; ++slice) expected.emplace_back(frame, face, slice);
  EXPECT_EQ(fake.reads, expected);
  // Each file holds its own image: image n is filled with n, n+1, n+2 (R,G,B; BMP stores B,G,R).
  for (size_t n = 1; n <= expected.size(); ++n) {
    const auto [frame, face, slice] = expected[n - 1];
    const std::string name = "t_" + std::to_string(frame) + "_" + std::to_string(face) + "_" + std::to_string(slice);
    const auto bytes = readBytes(out_ / (name + ".bmp"));
    ASSERT_GT(bytes.size(), 56u) << name;
    EXPECT_EQ(bytes[54], n + 2) << name;
    EXPECT_EQ(bytes[56], n) << name;
  }
}

TEST_F(ExportEngine, AlphaFlagsDecideTheDepth) {
  struct Case {
    uint32_t flags;
    uint8_t format;
    vlInt destination;
    int fileBits;
  };
  const Case cases[] = {
      {0x2000, OutputTGA, 12, 32}, {0x1000, OutputDDS, 12, 32}, {0x2000, OutputBMP, 0, 24},
      {0x2000, OutputJPEG, 0, 24}, {0, OutputTGA, 3, 24},       {0, OutputDDS, 3, 24},
      {0, OutputBMP, 2, 24},       {0x4000, OutputTGA, 3, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + VC_OutputExtension(c.format));
    ScratchFolder out;
    fake.flags = c.flags;
    fake.format = 12;  // an alpha format does not decide: the flags do
    fake.destinations.clear();
    ASSERT_TRUE(VC_ConvertVTF(source_, out.path(), "a", c.format));
    EXPECT_EQ(fake.destinations, std::vector<vlInt>{c.destination});
    const auto bytes = readBytes(out / ("a" + std::string(VC_OutputExtension(c.format))));
    ASSERT_GT(bytes.size(), 30u);
    const uint32_t bits = c.format == OutputTGA   ? bytes[16]
                          : c.format == OutputDDS ? le32(bytes, 88)
                          : c.format == OutputBMP ? le16(bytes, 28)
                                                  : uint32_t(bytes[0] == 0xFF ? 24 : 0);  // JPEG is always 24
    EXPECT_EQ(bits, uint32_t(c.fileBits));
  }
}

TEST_F(ExportEngine, SizeLimitIs4096EachWay) {
  struct Case {
    uint32_t width, height;
    bool exported;
  };
  for (const Case& c : {Case{4096, 1, true}, Case{1, 4096, true}, Case{4097, 1, false}, Case{1, 4097, false},
                        Case{0x80000000u, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ScratchFolder out;
    fake.width = c.width, fake.height = c.height;
    std::string error;
    EXPECT_EQ(VC_ConvertVTF(source_, out.path(), "big", OutputDDS, &error), c.exported) << error;
    EXPECT_EQ(out.names().size(), c.exported ? 1u : 0u);
  }
}

TEST_F(ExportEngine, FailuresWriteNothingAndSayWhy) {
  struct Case {
    const char* what;
    void (*prepare)();
    bool junkFile;
    const char* reason;
  };
  const Case cases[] = {
      {"not a texture", [] {}, true, "Not a readable texture: not a texture"},
      {"no frames", [] { fake.frames = 0; }, false, "Holds no image"},
      {"no faces", [] { fake.faces = 0; }, false, "Holds no image"},
      {"no slices", [] { fake.slices = 0; }, false, "Holds no image"},
      {"zero width", [] { fake.width = 0; }, false, "Holds no image"},
      {"no pixel data", [] { fake.nullData = true; }, false, "Can't decode image"},
      {"export image missing", [] { VTFLibProcs.vlBindImage = [](vlUInt) -> vlBool { return 0; }; }, false,
       "export image"},
      {"library not loaded", [] { VTFLibHandle = nullptr; }, false, "not loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ScratchFolder out;
    c.prepare();
    std::string error;
    EXPECT_FALSE(VC_ConvertVTF(c.junkFile ? junk_ : source_, out.path(), "x", OutputTGA, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(out.names().empty());
  }
  SetUp();
  std::string error;
  EXPECT_FALSE(VC_ConvertVTF(in_ / "absent.vtf", out_.path(), "x", OutputTGA, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(VC_ConvertVTF(in_.path(), out_.path(), "x", OutputTGA, &error));  // a folder
  EXPECT_TRUE(out_.names().empty());
}

TEST_F(ExportEngine, AFailedImageKeepsTheEarlierOnesAndStops) {
  fake.faces = 6;
  std::filesystem::create_directory(out_ / "c_0_2_0.tga");  // the third target is a folder
  std::string error;
  EXPECT_FALSE(VC_ConvertVTF(source_, out_.path(), "c", OutputTGA, &error));
  EXPECT_NE(error.find("c_0_2_0.tga"), std::string::npos) << error;
  EXPECT_EQ(out_.names(), (std::vector<std::string>{"c_0_0_0.tga", "c_0_1_0.tga", "c_0_2_0.tga"}));
  EXPECT_EQ(fake.reads.size(), 3u);
}

// The batch learns every name before anything is written, and each file around its write.
TEST_F(ExportEngine, TellsItsTargetsEveryFileFirstAndEachAroundItsWrite) {
  fake.frames = 2;
  const std::string a0 = out_ / "a_0_0_0.tga", a1 = out_ / "a_1_0_0.tga";
  struct Case {
    const char* what;
    bool claimed;
    size_t preparedUpTo;  // prepare refuses the file of this index
    std::vector<std::string> log, names;
    const char* error;
  };
  const Case cases[] = {
      {"all written", true, 9,
       {"claim " + a0 + " " + a1, "prepare " + a0, "written " + a0, "prepare " + a1, "written " + a1},
       {"a_0_0_0.tga", "a_1_0_0.tga"}, ""},
      {"names refused", false, 9, {"claim " + a0 + " " + a1}, {}, "taken"},
      {"second file refused", true, 1,
       {"claim " + a0 + " " + a1, "prepare " + a0, "written " + a0, "prepare " + a1}, {"a_0_0_0.tga"}, "no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(out_ / "a_0_0_0.tga");
    std::filesystem::remove_all(out_ / "a_1_0_0.tga");
    fake.reads.clear();
    std::vector<std::string> log;
    size_t prepared = 0;
    ExportTargets targets;
    targets.claim = [&](const ExportFiles& files, std::string& error) {
      EXPECT_EQ(files.size(), 2u);
      log.push_back("claim " + files[0] + " " + files[1]);
      EXPECT_TRUE(out_.names().empty());
      error = "taken";
      return c.claimed;
    };
    targets.prepare = [&](const std::string& file, std::string& error) {
      log.push_back("prepare " + file);
      EXPECT_FALSE(std::filesystem::exists(file));
      error = "no folder";
      return prepared++ < c.preparedUpTo;
    };
    targets.written = [&](const std::string& file) {
      log.push_back("written " + file);
      EXPECT_TRUE(std::filesystem::exists(file));
    };
    std::string error;
    EXPECT_EQ(VC_ConvertVTF(source_, out_.path(), "a", OutputTGA, &error, &targets), c.error[0] == 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(out_.names(), c.names);
    if (!c.claimed) {
      EXPECT_TRUE(fake.reads.empty());  // refused before any decode
    }
  }
}

TEST_F(ExportEngine, LoadsIntoTheExportImageAndLeavesItBound) {
  ASSERT_TRUE(VC_ConvertVTF(source_, out_.path(), "b", OutputTGA));
  EXPECT_EQ(fake.boundImage, ConvertImage);
  EXPECT_EQ(fake.destroys, 1);  // the previous texture is let go before loading
  {
    VC_RebindGuard guard(3);
    ASSERT_TRUE(VC_ConvertVTFInto(9, source_, out_.path(), "b", OutputTGA));
    EXPECT_EQ(fake.boundImage, 9u);
  }
  EXPECT_EQ(fake.boundImage, 3u);
  { VC_RebindGuard nothingToRestore(0); }
  EXPECT_EQ(fake.boundImage, 3u);
}

}  // namespace
