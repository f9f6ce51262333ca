#include "texture_doc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>

#include "fake_vtflib.h"

using namespace viewer;
using namespace viewer_test;

namespace {

struct RecordingUploader : Uploader {
  struct Upload { int face; int w, h; bool rgba; size_t firstBytes; };
  std::vector<Upload> uploads;
  int cubeBegins = 0, cubeEnds = 0;
  void upload2D(const uint8_t* p, int w, int h, bool rgba) override {
    // Touch the last byte: the buffer must hold w x h x (4|3).
    const size_t n = size_t(w) * h * (rgba ? 4 : 3);
    uploads.push_back({-1, w, h, rgba, size_t(p[n - 1])});
  }
  void beginCube() override { ++cubeBegins; }
  void uploadCubeFace(int face, const uint8_t* p, int w, int h, bool rgba) override {
    uploads.push_back({face, w, h, rgba, size_t(p[0])});
  }
  void endCube() override { ++cubeEnds; }
};

Bytes someBytes() { return Bytes(32, 'x'); }

}  // namespace

TEST(TextureOpen, SizeLimitIs4096) {
  struct Case { uint32_t w, h; bool opens; } cases[] = {
      {4096, 4096, true}, {4096, 1, true}, {4097, 16, false}, {16, 4097, false},
      {0, 16, false}, {16, 0, false}, {0x80000000u, 16, false}, {0xFFFFFFFFu, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    FakeImage img;
    img.width = c.w;
    img.height = c.h;
    DocState st;
    Bytes buffer = someBytes();
    const OpenOutcome out = openTexture(FakeVl{&img}, st, "", buffer);
    EXPECT_EQ(st.Loaded, c.opens);
    EXPECT_EQ(out.status, c.opens ? OpenOutcome::Loaded : OpenOutcome::Silent);
    EXPECT_EQ(img.destroyed, c.opens ? 0 : 1);  // a refusal releases the loaded data
    if (c.opens) {
      EXPECT_EQ(st.Zoom, 100);
      EXPECT_FALSE(st.Zooming);
      EXPECT_FALSE(st.Dragging);
    }
  }
}

TEST(TextureOpen, MissingEmptyOrRefusedLeavesNothingLoaded) {
  QTemporaryDir dir;
  const std::string empty = dir.filePath("empty.vtf").toStdString();
  std::ofstream(empty).close();
  const std::string fifo = dir.filePath("x.vtf").toStdString();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = dir.filePath("none.vtf").toStdString();
  const std::string folder = dir.path().toStdString();
  for (const std::string& path : {empty, fifo, missing, folder}) {
    SCOPED_TRACE(path);
    FakeImage img;
    DocState st;
    st.Loaded = true;
    Bytes buffer;
    const OpenOutcome out = openTexture(FakeVl{&img}, st, path, buffer);
    EXPECT_FALSE(st.Loaded);
    EXPECT_EQ(out.status, OpenOutcome::Silent);
    EXPECT_EQ(img.loads, 0);
  }
  FakeImage refused;
  refused.loadOk = false;
  DocState st;
  Bytes buffer = someBytes();
  EXPECT_EQ(openTexture(FakeVl{&refused}, st, "", buffer).status, OpenOutcome::Silent);
  EXPECT_FALSE(st.Loaded);
}

TEST(TextureOpen, ReadErrorReportsTheNamePart) {
  FakeImage img;
  DocState st;
  Bytes buffer = someBytes();
  const FileReader failing = [](const std::string&, Bytes& out) {
    out.clear();
    return ReadStatus::Error;
  };
  const OpenOutcome out = openTexture(FakeVl{&img}, st, "/some/dir/locked.vtf", buffer, failing);
  EXPECT_EQ(out.status, OpenOutcome::ReadError);
  EXPECT_EQ(out.name, "locked.vtf");
  EXPECT_FALSE(st.Loaded);
  EXPECT_EQ(img.loads, 0);
}

TEST(TextureOpen, ReadsTheWholeRegularFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("a.VTF").toStdString();
  std::string bytes(100000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  std::ofstream(path, std::ios::binary) << bytes;
  FakeImage img;
  DocState st;
  Bytes buffer{1, 2, 3};
  const OpenOutcome out = openTexture(FakeVl{&img}, st, path, buffer);
  EXPECT_EQ(out.status, OpenOutcome::Loaded);
  EXPECT_EQ(out.folder, dir.path().toStdString() + "/");
  EXPECT_EQ(out.name, "a.VTF");
  EXPECT_EQ(out.size, 100000);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);
  EXPECT_TRUE(isVtfFile(path));
  EXPECT_FALSE(isVtfFile(dir.filePath("none.vtf").toStdString()));
  EXPECT_FALSE(isVtfFile(dir.path().toStdString()));
}

TEST(TextureDecode, AlphaOnlyByTheFlags) {
  struct Case { uint32_t flags; bool rgba; } cases[] = {{0, false}, {0x1000, true}, {0x2000, true}, {0x4, false}};
  for (const auto& c : cases) {
    FakeImage img;
    img.format = 15;  // DXT5 carries alpha, but the flags decide
    img.flags = c.flags;
    img.width = 3;
    img.height = 3;
    DocState st;
    Bytes buffer = someBytes();
    openTexture(FakeVl{&img}, st, "", buffer);
    RecordingUploader up;
    ASSERT_TRUE(getTexture(FakeVl{&img}, st, false, up));
    ASSERT_EQ(up.uploads.size(), 1u);
    EXPECT_EQ(up.uploads[0].rgba, c.rgba);
    EXPECT_EQ(img.convertTargets.back(), c.rgba ? 0 : 2);
  }
}

TEST(TextureDecode, VolumeSliceClampsAndStaysLowered) {
  FakeImage img;
  img.width = img.height = 16;
  img.depth = 8;
  img.mips = 5;
  DocState st;
  Bytes buffer = someBytes();
  openTexture(FakeVl{&img}, st, "", buffer);
  RecordingUploader up;
  st.Slice = 7;
  st.Mip = 2;
  getTexture(FakeVl{&img}, st, false, up);
  EXPECT_EQ(st.Depth, 2);
  EXPECT_EQ(st.Slice, 1);
  EXPECT_EQ(st.Width, 4);
  st.Mip = 0;
  getTexture(FakeVl{&img}, st, false, up);
  EXPECT_EQ(st.Depth, 8);
  EXPECT_EQ(st.Slice, 1);
  EXPECT_EQ(std::get<2>(img.dataCalls.back()), 1u);
}

TEST(TextureDecode, NothingWhenUnloadedOrWhenTheLibraryGivesNothing) {
  FakeImage img;
  DocState st;
  RecordingUploader up;
  EXPECT_FALSE(getTexture(FakeVl{&img}, st, false, up));  // not loaded: no panel refresh either
  EXPECT_TRUE(img.dataCalls.empty());

  Bytes buffer = someBytes();
  openTexture(FakeVl{&img}, st, "", buffer);
  st.Frame = 5;  // out of range: the library gives NULL
  EXPECT_TRUE(getTexture(FakeVl{&img}, st, false, up));
  EXPECT_TRUE(img.convertTargets.empty());
  EXPECT_TRUE(up.uploads.empty());

  st.Frame = 0;
  img.convertResult = 0;
  getTexture(FakeVl{&img}, st, false, up);
  EXPECT_TRUE(up.uploads.empty());
}

TEST(TextureDecode, CubePathUploadsSixFacesNeverTheSeventh) {
  FakeImage img;
  img.faces = 7;
  img.width = img.height = 8;
  img.mips = 4;
  DocState st;
  Bytes buffer = someBytes();
  openTexture(FakeVl{&img}, st, "", buffer);
  st.Mip = 1;
  st.Face = 3;
  RecordingUploader up;
  getTexture(FakeVl{&img}, st, true, up);
  EXPECT_EQ(up.cubeBegins, 1);
  EXPECT_EQ(up.cubeEnds, 1);
  ASSERT_EQ(up.uploads.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(up.uploads[f].face, f);
    EXPECT_EQ(up.uploads[f].w, 4);
    EXPECT_EQ(std::get<1>(img.dataCalls[f]), uint32_t(f));
  }
}

TEST(TextureClose, ReleasesTheImage) {
  FakeImage img;
  DocState st;
  Bytes buffer = someBytes();
  openTexture(FakeVl{&img}, st, "", buffer);
  closeTexture(FakeVl{&img}, st, true);
  EXPECT_FALSE(st.Loaded);
  EXPECT_EQ(img.destroyed, 1);
  RecordingUploader up;
  EXPECT_FALSE(getTexture(FakeVl{&img}, st, false, up));
}
