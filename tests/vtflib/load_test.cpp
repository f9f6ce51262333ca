// Loading textures through the entry points: header values, the stored order of sub-images,
// cube maps, volume textures, thumbnails, resources, image ids, and the refusal of files that
// do not fit their own header.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vtf_file.h"
#include "vtf_writer.h"
#include "vtflib.h"

using vtftest::Bytes;
using vtftest::VtfSpec;

namespace {

// Checks the loading entry points against files built in memory. A test describes a texture in a
// VtfSpec, writeVtf turns it into bytes and records where the parts went, and load hands them to
// the library; the getters are then compared with the description and the pixels with the writer's
// own offsets. The getters take no id and read whichever image is bound, so creating and binding
// must come before a load. Tests outside the fixture start the library themselves or do without
// it.
class Loaded : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vlInitialize(), 1);
    ASSERT_EQ(vlCreateImage(&image_), 1);
    ASSERT_EQ(vlBindImage(image_), 1);
  }
  void TearDown() override {
    vlDeleteImage(image_);
    vlShutdown();
  }
  // Loads through a buffer that is wiped afterwards, as the program reuses its buffer.
  vlBool load(const Bytes& file) {
    Bytes copy = file;
    vlSetInteger(VTFLIB_DXT_QUALITY, 3);
    const vlBool ok = vlImageLoadLump(copy.data(), vlUInt(copy.size()), 0);
    // An image that still pointed into this buffer would now read 0xEE, and the comparison in
    // expectSubImage would fail.
    std::fill(copy.begin(), copy.end(), 0xEE);
    return ok;
  }
  // The bytes vlImageGetData gives for one sub-image, compared with where the writer put them.
  void expectSubImage(const VtfSpec& spec, const vtftest::Written& w, uint32_t frame, uint32_t face, uint32_t slice,
                      uint32_t level) {
    SCOPED_TRACE("frame " + std::to_string(frame) + " face " + std::to_string(face) + " slice " +
                 std::to_string(slice) + " level " + std::to_string(level));
    const vlByte* data = vlImageGetData(frame, face, slice, level);
    ASSERT_NE(data, nullptr);
    // The writer works out this offset by its own rules, so a mistake in the library's layout is
    // not repeated in the expected value.
    const uint64_t offset = w.imageOffset + vtftest::subImageOffset(spec, frame, face, slice, level);
    // A side stops at 1 once the shift would bring it to 0: a 10x6 image at level 3 is 10 >> 3 = 1
    // by 6 >> 3 = 0, taken as 1x1.
    const uint64_t size = vtftest::imageSize(spec.format, std::max(1, spec.width >> level), std::max(1, spec.height >> level));
    EXPECT_EQ(std::memcmp(data, w.file.data() + offset, size), 0);
  }
  vlUInt image_ = 0;
};

TEST_F(Loaded, HeaderValuesOfEveryVersion) {
  for (uint32_t minor : {0u, 1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("7." + std::to_string(minor));
    VtfSpec spec;
    spec.minor = minor;
    spec.width = 16;
    spec.height = 8;
    spec.format = 12;
    // The full chain for a longest side of 16: 16, 8, 4, 2, 1.
    spec.mipmaps = 5;
    spec.frames = 3;
    spec.firstFrame = 1;
    spec.flags = 0x2000 | 0x4;
    spec.bumpmapScale = 2.5f;
    spec.thumbnailFormat = 13;
    spec.thumbnailWidth = 16;
    spec.thumbnailHeight = 4;
    const auto w = vtftest::writeVtf(spec);
    ASSERT_EQ(load(w.file), 1) << vlGetLastError();
    EXPECT_EQ(vlImageGetMajorVersion(), 7u);
    EXPECT_EQ(vlImageGetMinorVersion(), minor);
    EXPECT_EQ(vlImageGetWidth(), 16u);
    EXPECT_EQ(vlImageGetHeight(), 8u);
    EXPECT_EQ(vlImageGetDepth(), 1u);
    EXPECT_EQ(vlImageGetFormat(), 12);
    EXPECT_EQ(vlImageGetFlags(), 0x2004u);
    EXPECT_EQ(vlImageGetFrameCount(), 3u);
    EXPECT_EQ(vlImageGetStartFrame(), 1u);
    EXPECT_EQ(vlImageGetFaceCount(), 1u);
    EXPECT_EQ(vlImageGetMipmapCount(), 5u);
    EXPECT_FLOAT_EQ(vlImageGetBumpmapScale(), 2.5f);
    float x = 0, y = 0, z = 0;
    vlImageGetReflectivity(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(z, 0.75f);
    EXPECT_EQ(vlImageGetSupportsResources(), minor >= 3 ? 1 : 0);
    // The two entries are the thumbnail and the image, which the writer adds by default from 7.3
    // on.
    EXPECT_EQ(vlImageGetResourceCount(), minor >= 3 ? 2u : 0u);
    ASSERT_EQ(vlImageGetHasThumbnail(), 1);
    EXPECT_EQ(vlImageGetThumbnailWidth(), 16u);
    EXPECT_EQ(vlImageGetThumbnailHeight(), 4u);
    EXPECT_EQ(vlImageGetThumbnailFormat(), 13);
    // A 16x4 DXT1 picture is four blocks of 8 bytes, hence 32.
    EXPECT_EQ(std::memcmp(vlImageGetThumbnailData(), w.file.data() + w.thumbnailOffset, 32), 0);
    for (uint32_t level = 0; level < 5; ++level)
      for (uint32_t frame = 0; frame < 3; ++frame) expectSubImage(spec, w, frame, 0, 0, level);
    // The size covers all frames and levels but not the thumbnail.
    EXPECT_EQ(vlImageGetSize(), vtftest::imageDataSize(spec));
  }
}

// Every format lays out with its own size per pixel or per block, odd sizes and tiny levels
// included, and every level of it converts, except the palette format, which stores no palette.
TEST_F(Loaded, EveryFormatLaysOutAndConverts) {
  for (int32_t format = 0; format <= 38; ++format) {
    if (format >= 30 && format <= 36) continue;  // depth-stencil formats are refused
    SCOPED_TRACE("format " + std::to_string(format));
    VtfSpec spec;
    spec.format = format;
    // 10x6 is no multiple of the 4x4 block and shrinks through 5x3 and 2x1 to 1x1, so block
    // formats must round up: the top level takes 3 by 2 blocks.
    spec.width = 10;
    spec.height = 6;
    spec.mipmaps = 4;
    spec.frames = 2;
    const auto w = vtftest::writeVtf(spec);
    ASSERT_EQ(load(w.file), 1) << vlGetLastError();
    EXPECT_EQ(vlImageGetSize(), vtftest::imageDataSize(spec));
    for (uint32_t level = 0; level < 4; ++level) {
      for (uint32_t frame = 0; frame < 2; ++frame) expectSubImage(spec, w, frame, 0, 0, level);
      vlUInt mw, mh, md;
      vlImageComputeMipmapDimensions(10, 6, 1, level, &mw, &mh, &md);
      Bytes out(size_t(mw) * mh * 3);
      // Frame 1 is the last one, so its data ends where the level ends. The output needs three
      // bytes per pixel whatever the source format is.
      EXPECT_EQ(vlImageConvert(vlImageGetData(1, 0, 0, level), out.data(), mw, mh, format, IMAGE_FORMAT_RGB888),
                format == 7 ? 0 : 1);
    }
  }
}

// The worked example of the format notes: a 7.2 256x256 DXT1 with 9 levels and a thumbnail.
TEST_F(Loaded, DxtLevelsSmallerThanABlockTakeAWholeBlock) {
  VtfSpec spec;
  spec.minor = 2;
  spec.width = spec.height = 256;
  spec.format = 13;
  spec.mipmaps = 9;
  spec.thumbnailFormat = 13;
  spec.thumbnailWidth = spec.thumbnailHeight = 16;
  const auto w = vtftest::writeVtf(spec);
  // 80 bytes of header, 128 of thumbnail (16 blocks of 8) and 43704 of image data.
  ASSERT_EQ(w.file.size(), 43912u);
  ASSERT_EQ(load(w.file), 1) << vlGetLastError();
  // Levels are stored smallest first, so level 8 opens the image data and level 0 closes it.
  // Levels 1 to 8 take 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8 = 10936 bytes, which is 11144 - 80
  // - 128.
  EXPECT_EQ(vlImageGetData(0, 0, 0, 0), vlImageGetData(0, 0, 0, 8) + (11144 - 80 - 128));
  EXPECT_EQ(vlImageGetSize(), 43704u);
  for (uint32_t level = 0; level < 9; ++level) expectSubImage(spec, w, 0, 0, 0, level);
}

TEST_F(Loaded, CubeMapFacesByTheBytesPresent) {
  // In each row the expected count equals the stored count, whatever the version or first frame
  // says: the amount of data decides. One face here is 64 + 16 + 4 + 1 = 85 pixels of 3 bytes, so
  // six faces take 1530 bytes and seven take 1785.
  struct Case {
    uint32_t minor;
    uint32_t storedFaces;
    uint16_t firstFrame;
    uint32_t expectedFaces;
  } cases[] = {
      {5, 6, 0, 6},       {4, 7, 0, 7},       {4, 6, 0xFFFF, 6}, {2, 7, 0xFFFF, 7},
      {1, 6, 0, 6},       {3, 7, 0, 7},       {0, 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("7." + std::to_string(c.minor) + " with " + std::to_string(c.storedFaces) + " faces stored");
    VtfSpec spec;
    spec.minor = c.minor;
    spec.width = spec.height = 8;
    spec.mipmaps = 4;
    spec.format = 2;
    spec.flags = 0x4000;
    spec.firstFrame = c.firstFrame;
    spec.storedFaces = c.storedFaces;
    const auto w = vtftest::writeVtf(spec);
    ASSERT_EQ(load(w.file), 1) << vlGetLastError();
    EXPECT_EQ(vlImageGetFaceCount(), c.expectedFaces);
    for (uint32_t face = 0; face < c.expectedFaces; ++face)
      for (uint32_t level = 0; level < 4; ++level) expectSubImage(spec, w, 0, face, 0, level);
    // The index just past the last face must give null, not the start of other data.
    EXPECT_EQ(vlImageGetData(0, c.expectedFaces, 0, 0), nullptr);
  }
}

// A 7.3 cube map of six faces followed by another resource: the 7th face would overlap it.
TEST_F(Loaded, SixFacesWhenAResourceFollowsTheImage) {
  VtfSpec spec;
  spec.minor = 3;
  spec.width = spec.height = 4;
  spec.flags = 0x4000;
  spec.storedFaces = 6;
  // Six faces of 4x4 RGBA8888 take 384 bytes, and this chunk adds 4 + 200 after them. A seventh
  // face of 64 bytes would fit before the end of the file, so the count must stop at the next
  // resource instead.
  vtftest::ExtraResource kvd{0x0044564B, 0, Bytes(200, 'x'), true};
  spec.resources.push_back(kvd);
  ASSERT_EQ(load(vtftest::writeVtf(spec).file), 1) << vlGetLastError();
  EXPECT_EQ(vlImageGetFaceCount(), 6u);
}

TEST_F(Loaded, VolumeSlicesShrinkWithTheLevel) {
  VtfSpec spec;
  spec.minor = 2;
  spec.width = 8;
  spec.height = 4;
  spec.depth = 4;
  spec.mipmaps = 4;
  spec.format = 0;
  const auto w = vtftest::writeVtf(spec);
  ASSERT_EQ(load(w.file), 1) << vlGetLastError();
  EXPECT_EQ(vlImageGetDepth(), 4u);
  // The depth halves with each level and stops at 1, like the sides.
  const uint32_t slices[] = {4, 2, 1, 1};
  for (uint32_t level = 0; level < 4; ++level) {
    for (uint32_t slice = 0; slice < slices[level]; ++slice) expectSubImage(spec, w, 0, 0, slice, level);
    // The bound is the level's own slice count, not the depth of level 0: slice 2 exists at level
    // 0 but not at level 1.
    EXPECT_EQ(vlImageGetData(0, 0, slices[level], level), nullptr);
  }
  vlUInt mw = 0, mh = 0, md = 0;
  vlImageComputeMipmapDimensions(8, 4, 4, 2, &mw, &mh, &md);
  EXPECT_EQ(mw, 2u);
  EXPECT_EQ(mh, 1u);
  EXPECT_EQ(md, 1u);
  // A shift by 40 is undefined for a 32-bit value, so such a level needs its own handling; each
  // side must come out as 1.
  vlImageComputeMipmapDimensions(8, 4, 4, 40, &mw, &mh, &md);
  EXPECT_EQ(mw + mh + md, 3u);
}

TEST_F(Loaded, OutOfRangeIndicesGiveNull) {
  VtfSpec spec;
  spec.frames = 2;
  spec.mipmaps = 3;
  ASSERT_EQ(load(vtftest::writeVtf(spec).file), 1);
  // The last valid frame and level together, so the nulls below come from one index being a single
  // step too far.
  EXPECT_NE(vlImageGetData(1, 0, 0, 2), nullptr);
  EXPECT_EQ(vlImageGetData(2, 0, 0, 0), nullptr);
  EXPECT_EQ(vlImageGetData(0, 1, 0, 0), nullptr);
  EXPECT_EQ(vlImageGetData(0, 0, 1, 0), nullptr);
  EXPECT_EQ(vlImageGetData(0, 0, 0, 3), nullptr);
  // With the largest values, an offset computed before the range check could wrap round to
  // something that looks valid.
  EXPECT_EQ(vlImageGetData(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), nullptr);
}

TEST_F(Loaded, ResourcesAsThePropertiesWindowReadsThem) {
  VtfSpec spec;
  spec.minor = 5;
  spec.thumbnailFormat = 13;
  spec.thumbnailWidth = spec.thumbnailHeight = 4;
  const std::string text = "\"Information\"\n{\n\"Author\" \"me\"\n}";
  spec.resources = {
      {0x02435243, 0xDEADBEEF, {}, false},                  // CRC, inline
      {0x02444F4C, 0x00000A0B, {}, false},                  // LOD, inline
      {0x0044564B, 0, Bytes(text.begin(), text.end()), false},  // key-value text
      {0x00000010, 0, Bytes{1, 2, 3}, true},                // sheet, after the image
  };
  const auto w = vtftest::writeVtf(spec);
  ASSERT_EQ(load(w.file), 1) << vlGetLastError();
  // Four extra resources plus the thumbnail and the image.
  ASSERT_EQ(vlImageGetResourceCount(), 6u);
  // Ascending by the whole tag with its flag byte. Without that byte 0x0044564B would come last,
  // as 0x444F4C is smaller than 0x44564B.
  const vlUInt sorted[] = {0x01, 0x10, 0x30, 0x0044564B, 0x02435243, 0x02444F4C};
  for (vlUInt i = 0; i < 6; ++i) EXPECT_EQ(vlImageGetResourceType(i), sorted[i]);
  // One past the last index gives 0 instead of reading beyond the list.
  EXPECT_EQ(vlImageGetResourceType(6), 0u);

  vlUInt size = 99;
  const auto* crc = static_cast<const uint8_t*>(vlImageGetResourceData(0x02435243, &size));
  ASSERT_NE(crc, nullptr);
  // An inline value is handed out as four bytes of data, in the same way as a chunk.
  EXPECT_EQ(size, 4u);
  uint32_t value;
  std::memcpy(&value, crc, 4);
  EXPECT_EQ(value, 0xDEADBEEFu);
  const auto* lod = static_cast<const uint8_t*>(vlImageGetResourceData(0x02444F4C, &size));
  ASSERT_NE(lod, nullptr);
  // The bytes keep the little-endian order of the file: 0x00000A0B reads as 0B, 0A, 00, 00.
  EXPECT_EQ(lod[0], 0x0B);
  EXPECT_EQ(lod[1], 0x0A);

  const char* kv = static_cast<const char*>(vlImageGetResourceData(0x0044564B, &size));
  ASSERT_NE(kv, nullptr);
  // The size leaves out both the length field before the chunk and the NUL after it.
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(std::string(kv), text);  // NUL-terminated by the library

  // The image and the thumbnail can also be reached as resources, and both ways must give the same
  // pointer. The sizes are 4 * 4 * 4 = 64 bytes and one 8-byte DXT1 block.
  EXPECT_EQ(vlImageGetResourceData(0x30, &size), vlImageGetData(0, 0, 0, 0));
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(vlImageGetResourceData(0x01, &size), vlImageGetThumbnailData());
  EXPECT_EQ(size, 8u);
  const auto* sheet = static_cast<const uint8_t*>(vlImageGetResourceData(0x10, &size));
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(sheet[2], 3);
  EXPECT_EQ(vlImageGetResourceData(0x12345678, &size), nullptr);
  // A miss also resets the size, so the 3 left by the previous call cannot be taken for this one.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(vlImageGetHasResource(0x10), 1);
  EXPECT_EQ(vlImageGetHasResource(0x11), 0);
}

TEST_F(Loaded, NoThumbnailWhenDeclaredEmptyOrMissing) {
  VtfSpec empty;  // declared DXT1 0x0, as some writers do
  empty.minor = 1;
  empty.thumbnailFormat = 13;
  ASSERT_EQ(load(vtftest::writeVtf(empty).file), 1) << vlGetLastError();
  EXPECT_EQ(vlImageGetHasThumbnail(), 0);
  EXPECT_EQ(vlImageGetThumbnailData(), nullptr);
  EXPECT_EQ(vlImageGetThumbnailWidth(), 0u);

  VtfSpec noEntry;  // 7.3+: the size is declared but no dictionary entry points at it
  noEntry.thumbnailFormat = 13;
  noEntry.thumbnailWidth = noEntry.thumbnailHeight = 16;
  // The header still declares 16x16, so the dictionary and not the header decides whether there is
  // a thumbnail.
  noEntry.writeThumbnailEntry = false;
  ASSERT_EQ(load(vtftest::writeVtf(noEntry).file), 1) << vlGetLastError();
  EXPECT_EQ(vlImageGetHasThumbnail(), 0);
}

TEST_F(Loaded, TwoImagesLiveSideBySide) {
  VtfSpec a, b;
  a.width = 8;
  b.width = 16;
  b.format = 13;
  ASSERT_EQ(load(vtftest::writeVtf(a).file), 1);
  const vlByte* viewerPixels = vlImageGetData(0, 0, 0, 0);
  vlUInt other = 0;
  ASSERT_EQ(vlCreateImage(&other), 1);
  EXPECT_NE(other, image_);
  ASSERT_EQ(vlBindImage(other), 1);
  // A new image starts empty and does not show the width of the one bound before.
  EXPECT_EQ(vlImageGetWidth(), 0u);
  ASSERT_EQ(load(vtftest::writeVtf(b).file), 1);
  EXPECT_EQ(vlImageGetWidth(), 16u);
  vlImageDestroy();
  vlDeleteImage(other);
  ASSERT_EQ(vlBindImage(image_), 1);
  EXPECT_EQ(vlImageGetWidth(), 8u);
  // The same address as before: loading, emptying and deleting the other image must not move or
  // free these pixels.
  EXPECT_EQ(vlImageGetData(0, 0, 0, 0), viewerPixels);
  // A deleted id is no longer accepted, and 0 is no image id, which is why the other fixture can
  // use it for "none".
  EXPECT_EQ(vlBindImage(other), 0);
  EXPECT_EQ(vlBindImage(0), 0);
}

TEST_F(Loaded, LoadingReplacesAndAFailedLoadEmpties) {
  VtfSpec spec;
  spec.width = 8;
  ASSERT_EQ(load(vtftest::writeVtf(spec).file), 1);
  spec.width = 32;
  ASSERT_EQ(load(vtftest::writeVtf(spec).file), 1);
  EXPECT_EQ(vlImageGetWidth(), 32u);
  const Bytes junk(100, 7);
  EXPECT_EQ(load(junk), 0);
  EXPECT_STRNE(vlGetLastError(), "");
  // The 32-wide texture loaded before is gone too: a failed load leaves an empty image, not the
  // old one.
  EXPECT_EQ(vlImageGetWidth(), 0u);
  EXPECT_EQ(vlImageGetFormat(), -1);
  EXPECT_EQ(vlImageGetData(0, 0, 0, 0), nullptr);
  vlImageDestroy();
  vlImageDestroy();  // harmless when empty
}

TEST_F(Loaded, HeaderOnlyKeepsNoPixels) {
  VtfSpec spec;
  const Bytes file = vtftest::writeVtf(spec).file;
  // Called directly because load passes 0 as the last argument; 1 asks for the header alone.
  ASSERT_EQ(vlImageLoadLump(file.data(), vlUInt(file.size()), 1), 1);
  EXPECT_EQ(vlImageGetWidth(), 4u);
  EXPECT_EQ(vlImageGetData(0, 0, 0, 0), nullptr);
}

TEST_F(Loaded, SaveLumpGivesTheFileBack) {
  const Bytes file = vtftest::writeVtf(VtfSpec{}).file;
  ASSERT_EQ(load(file), 1);
  // A buffer of exactly the file's size is enough.
  Bytes out(file.size());
  vlUInt written = 0;
  ASSERT_EQ(vlImageSaveLump(out.data(), vlUInt(out.size()), &written), 1);
  EXPECT_EQ(written, file.size());
  EXPECT_EQ(out, file);
  // A buffer that is too small is refused rather than filled with part of the file.
  EXPECT_EQ(vlImageSaveLump(out.data(), 10, &written), 0);
}

TEST_F(Loaded, ComputeImageSize) {
  EXPECT_EQ(vlImageComputeImageSize(256, 256, 1, 9, 13), 43704u);
  EXPECT_EQ(vlImageComputeImageSize(4, 4, 1, 1, 0), 64u);
  // 39 is one past the highest format number that the layout test above accepts.
  EXPECT_EQ(vlImageComputeImageSize(4, 4, 1, 1, 39), 0u);
  // Even at one byte per pixel, 65535 cubed is about 2.8e14. The answer is 0, not the low 32 bits,
  // which would look like a usable size.
  EXPECT_EQ(vlImageComputeImageSize(65535, 65535, 65535, 1, 29), 0u);  // beyond 32 bits
}

// Files that do not fit their own header: each refused with 0 and a reason, never read past.
TEST_F(Loaded, MalformedFilesAreRefused) {
  // Starts from a description that loads and applies one change, so a refusal can be put down to
  // that change. The writer then lays out the whole file to fit it.
  auto with = [](auto change) {
    VtfSpec spec;
    spec.minor = 4;
    spec.width = spec.height = 8;
    spec.mipmaps = 4;
    spec.thumbnailFormat = 13;
    spec.thumbnailWidth = spec.thumbnailHeight = 4;
    change(spec);
    return vtftest::writeVtf(spec).file;
  };
  // Overwrites bytes of a finished file and so makes headers that disagree with the data after
  // them. The file is taken by value, which leaves good intact, and only the first bytes of the
  // value are written: 2 for a 16-bit field, 4 for a 32-bit one.
  auto patched = [](Bytes file, size_t at, uint32_t value, size_t bytes) {
    std::memcpy(&file[at], &value, bytes);
    return file;
  };
  const Bytes good = with([](VtfSpec&) {});
  struct Case {
    const char* why;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"bad signature", patched(good, 0, 0x00465457, 4)},
      {"major version 8", patched(good, 4, 8, 4)},
      {"version 7.6", patched(good, 8, 6, 4)},
      {"zero width", with([](VtfSpec& s) { s.width = 0; })},
      {"zero height", with([](VtfSpec& s) { s.height = 0; })},
      {"zero frames", with([](VtfSpec& s) { s.frames = 0; })},
      {"zero depth", with([](VtfSpec& s) { s.depth = 0; })},
      {"zero mipmaps", with([](VtfSpec& s) { s.mipmaps = 0; })},
      {"more mipmaps than the chain", with([](VtfSpec& s) { s.mipmaps = 5; })},
      {"unknown format", patched(good, 52, 40, 4)},
      {"depth-stencil format", patched(good, 52, 31, 4)},
      {"negative format", patched(good, 52, 0xFFFFFFFE, 4)},
      {"unknown thumbnail format", patched(good, 57, 99, 4)},
      {"huge sides, little data", patched(patched(good, 16, 0xFFFF, 2), 18, 0xFFFF, 2)},
      {"huge frame count", patched(good, 24, 0xFFFF, 2)},
      {"image offset past the end", patched(good, 80 + 8 + 4, 0xFFFFFFF0, 4)},
      {"thumbnail offset past the end", patched(good, 80 + 4, 0xFFFFFFF0, 4)},
      {"resource count past the end", patched(good, 68, 0x7FFFFFFF, 4)},
      {"resource count overflowing 32 bits", patched(good, 68, 0xFFFFFFFF, 4)},
      {"no image entry", with([](VtfSpec& s) { s.writeImageEntry = false; })},
      {"chunk length past the end", with([](VtfSpec& s) { s.resources = {{0x0044564B, 0, Bytes(8, 'a'), true}}; })},
      {"7.2 header size below the fields", with([](VtfSpec& s) { s.minor = 2; s.headerSize = 40; })},
      {"7.1 header size past the end", patched(with([](VtfSpec& s) { s.minor = 1; }), 12, 0xFFFFFF00, 4)},
      {"counts whose product overflows 64 bits",
       with([](VtfSpec& s) {
         s.format = 29;
         // 65535 to the fourth power is just below 2 to the 64th, so the faces of a cube map push
         // the product over. A wrapped result could be small enough to seem to fit the data.
         s.width = s.height = s.depth = s.frames = 0xFFFF;
         s.mipmaps = 1;
         s.flags = 0x4000;
         // Given explicitly so that the writer does not try to fill a pattern of the declared
         // size.
         s.imageData = Bytes(16);
       })},
  };
  // The length of the key-value chunk is made to run one byte past the end.
  Bytes& chunk = cases[21].file;
  // The chunk ends the file as a 4-byte length and 8 bytes of data, so the length is 12 bytes from
  // the end. It becomes 9 where 8 bytes remain. The case is picked by its index, 21, so a case
  // added before it means changing that number.
  std::memcpy(&chunk[chunk.size() - 12], "\x09\0\0\0", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(load(c.file), 0);
    EXPECT_STRNE(vlGetLastError(), "");
    // Each refusal must also leave the image empty, whatever stage of the checks it came from.
    EXPECT_EQ(vlImageGetWidth(), 0u);
  }
  // Cut anywhere, including inside every header field, the file is refused.
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length));
    // Every shorter length is tried, from 0 up to one byte missing. It asserts, so the first
    // length accepted ends the test.
    ASSERT_EQ(load(Bytes(good.begin(), good.begin() + length)), 0);
  }
  // The unchanged file loads after all the refusals, which shows that they came from the changes
  // and left the image usable.
  EXPECT_EQ(load(good), 1);
}

TEST_F(Loaded, SevenSixIsRefusedWithTheVersionNamed) {
  VtfSpec spec;
  spec.minor = 6;
  EXPECT_EQ(load(vtftest::writeVtf(spec).file), 0);
  // The message has to name the version, so that a user can tell an unsupported file from a
  // damaged one.
  EXPECT_NE(std::string(vlGetLastError()).find("7.6"), std::string::npos) << vlGetLastError();
}

// Works on a filled struct with no file behind it, so it covers only the rules that the header
// fields must meet among themselves.
TEST(Validation, HeaderChecksNeedNoBytes) {
  vtf::Header good;
  good.signature = 0x00465456;
  good.majorVersion = 7;
  good.minorVersion = 5;
  good.width = good.height = 4;
  good.frames = 1;
  good.mipmapCount = 3;
  good.format = 0;
  std::string reason;
  EXPECT_TRUE(vtf::validateHeader(good, reason)) << reason;
  vtf::Header bad = good;
  // A 4x4 image has three levels, 4, 2 and 1, so a fourth is one too many.
  bad.mipmapCount = 4;
  EXPECT_FALSE(vtf::validateHeader(bad, reason));
  // Reset first, so that the mipmap count from the last check does not decide this one.
  bad = good;
  bad.format = 7;  // P8 lays out, though it cannot be shown
  EXPECT_TRUE(vtf::validateHeader(bad, reason));
  // The longest side sets the length: 4096 is 2 to the 12th, which gives 12 halvings plus the top
  // level.
  EXPECT_EQ(vtf::fullChainLevels(4096, 1, 1), 13u);
  EXPECT_EQ(vtf::fullChainLevels(1, 1, 1), 1u);
}

TEST(Library, BooleansAreExactlyOneAndIdsAreChecked) {
  ASSERT_EQ(vlInitialize(), 1);
  vlUInt material = 0;
  ASSERT_EQ(vlCreateMaterial(&material), 1);
  EXPECT_EQ(vlBindMaterial(material), 1);
  // An id that was not given out is refused, as is the deleted one below.
  EXPECT_EQ(vlBindMaterial(material + 100), 0);
  vlDeleteMaterial(material);
  EXPECT_EQ(vlBindMaterial(material), 0);
  // With nowhere to put the id, the call must fail instead of writing through the null pointer.
  EXPECT_EQ(vlCreateImage(nullptr), 0);
  EXPECT_EQ(vlImageLoadLump(nullptr, 0, 0), 0);  // nothing bound
  vlSetInteger(77, 5);
  // A setting number with no meaning to these tests is still kept and read back.
  EXPECT_EQ(vlGetInteger(77), 5);
  vlShutdown();
  // The second call finds the library already shut down and must do no harm.
  vlShutdown();
}

TEST(Library, SharedObjectExportsEveryEntryPoint) {
  // RTLD_NOW resolves the functions it needs at once, so a missing one fails here and not at a
  // later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void* handle = dlopen(VTFLIB_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
// The list macro applies this to each entry point and only the name is used, so a new entry in the
// list is checked without a change here. The lookup is by plain name, so a function exported with
// C++ name mangling would not be found.
#define EXPECT_EXPORTED(result, name, params, called) EXPECT_NE(dlsym(handle, #name), nullptr) << #name;
  VTFLIB_ENTRY_POINTS(EXPECT_EXPORTED)
#undef EXPECT_EXPORTED
  dlclose(handle);
}

}  // namespace
