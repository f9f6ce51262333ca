// Reading texture files from disk: only the bytes a texture uses, whatever follows it, and
// only regular files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "peak_memory.h"
#include "texlib.h"
#include "texture_file.h"
#include "vtf_writer.h"

namespace {

using vtftest::Bytes;

class TextureFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(VTFLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libvtflib.so")); }
  static void TearDownTestSuite() { VTFLib_Free(); }
  void SetUp() override {
    char pattern[] = "/tmp/texture_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // The file with `trailing` bytes after it; sparse, so it costs no disk.
  std::string save(const Bytes& bytes, uint64_t trailing = 0, const char* name = "t.vtf") {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() + trailing)), 0);
    return path;
  }
  std::string dir_;
};

vtftest::VtfSpec withResources() {
  vtftest::VtfSpec s;
  s.width = s.height = 64;
  s.mipmaps = 7;
  s.format = 13;  // DXT1
  s.resources.push_back({0x02435243, 0x1234, {}, false});  // CRC, inline
  s.resources.push_back({0x44564B, 0, Bytes(300, 'k'), true});  // key values, after the image
  return s;
}

TEST_F(TextureFile, ReadsWhatTheTextureUsesWhateverFollowsIt) {
  struct Case {
    const char* what;
    vtftest::VtfSpec spec;
  } cases[] = {{"7.5, a resource after the image", withResources()}, {"7.2, thumbnail", {}}, {"7.1 cube map", {}}};
  cases[1].spec.minor = 2;
  cases[1].spec.thumbnailFormat = 13;
  cases[1].spec.thumbnailWidth = cases[1].spec.thumbnailHeight = 16;
  cases[2].spec.minor = 1;
  cases[2].spec.flags = 0x4000;
  cases[2].spec.storedFaces = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = vtftest::writeVtf(c.spec).file;
    for (uint64_t trailing : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 20}) {
      platform::ByteBuffer got;
      ASSERT_EQ(VTF_ReadFile(save(file, trailing), got, VTFLibProcs.vlImageComputeImageSize), TextureRead::Ok);
      ASSERT_GE(got.size(), file.size());
      EXPECT_TRUE(std::equal(file.begin(), file.end(), got.begin()));
      // A six-face cube map of an old version may be followed by a seventh face; nothing more.
      const uint64_t slack = (c.spec.flags & 0x4000) ? file.size() / 6 : 0;
      EXPECT_LE(got.size(), file.size() + std::min(trailing, slack)) << trailing;
    }
  }
}

TEST_F(TextureFile, ReadsNoMoreOfAFileThatIsNoTexture) {
  platform::ByteBuffer got;
  ASSERT_EQ(VTF_ReadFile(save(Bytes(100, 'x'), uint64_t{1} << 30), got, VTFLibProcs.vlImageComputeImageSize),
            TextureRead::Ok);
  EXPECT_LE(got.size(), 4096u);
  // Without the library nothing is known of the file: it is read whole.
  ASSERT_EQ(VTF_ReadFile(save(Bytes(100, 'x'), 5000), got, nullptr), TextureRead::Ok);
  EXPECT_EQ(got.size(), 5100u);
}

TEST_F(TextureFile, RefusesWhatIsNotARegularFile) {
  platform::ByteBuffer got{1, 2, 3};
  ASSERT_EQ(mkfifo((dir_ + "/pipe.vtf").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_ + "/dir.vtf").c_str(), 0700), 0);
  EXPECT_EQ(VTF_ReadFile(dir_ + "/pipe.vtf", got, VTFLibProcs.vlImageComputeImageSize), TextureRead::NotAFile);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(VTF_ReadFile(dir_ + "/dir.vtf", got, VTFLibProcs.vlImageComputeImageSize), TextureRead::NotAFile);
  EXPECT_EQ(VTF_ReadFile(dir_ + "/absent.vtf", got, VTFLibProcs.vlImageComputeImageSize), TextureRead::Error);
  EXPECT_EQ(errno, ENOENT);
}

// A texture of 350 KB followed by 2 GB of zeros: read and loaded into the library within
// 100 MB more memory.
TEST_F(TextureFile, TrailingGigabytesCostNoMemory) {
  vtftest::VtfSpec spec;
  spec.width = spec.height = 256;
  spec.mipmaps = 9;
  spec.frames = 1;
  spec.format = 0;  // RGBA8888: about 350 KB with its mipmaps
  const Bytes file = vtftest::writeVtf(spec).file;
  const std::string path = save(file, uint64_t{2} << 30);
  auto load = [](const void* bytes, uint64_t size) {
    vlUInt image = 0;
    if (!VTFLibProcs.vlCreateImage(&image) || !VTFLibProcs.vlBindImage(image)) return false;
    const bool loaded = VTFLibProcs.vlImageLoadLump(bytes, vlUInt(size), 0) == 1;
    return loaded && VTFLibProcs.vlImageGetWidth() == 256;
  };
  const int64_t read = testsupport::extraPeakKiB([&] {
    platform::ByteBuffer got;
    return VTF_ReadFile(path, got, VTFLibProcs.vlImageComputeImageSize) == TextureRead::Ok && load(got.data(), got.size());
  });
  EXPECT_GE(read, 0) << "the texture did not load";
  EXPECT_LT(read, 100 * 1024);
  // Handed the whole file, the library keeps only the texture: the zeros it is not given a
  // reason to read stay unread.
  const int64_t whole = testsupport::extraPeakKiB([&] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const uint64_t size = file.size() + (uint64_t{2} << 30);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    return map != MAP_FAILED && load(map, size);
  });
  EXPECT_GE(whole, 0) << "the texture did not load";
  EXPECT_LT(whole, 100 * 1024);
}

}  // namespace
