// PAK packages made by the test writer, malformed directories, and real packages.
#include "hltest.h"

using hltest::Listed;
using pkgw::Bytes;
using pkgw::bytesOf;
using pkgw::pattern;
using hltest::fixture;

namespace {

class PakTest : public hltest::PackageTest {
 protected:
  // Hides the base class's two-argument open within these tests. openBytes still reaches that one,
  // since it is called from inside the base, so each call here deletes the package opened before
  // it.
  hlUInt open(const Bytes& pak) { return openBytes(HL_PACKAGE_PAK, pak, "test.pak"); }
};

TEST_F(PakTest, NamesBecomeFoldersAndFilesReadBack) {
  // An entry is 64 bytes, with 56 for the name and four each for offset and length, so 55
  // characters are the longest name that leaves room for its terminator.
  const std::string full55(55, 'n');
  std::vector<pkgw::PakFile> files = {{"maps/e1m1.bsp", bytesOf("bsp data")},
                                      {"maps/sub/deep.txt", bytesOf("deep")},
                                      {"gfx.wad", Bytes(1000, 7)},
                                      {"a/../b/./c.txt", bytesOf("c")},
                                      {"empty.txt", {}},
                                      {full55, bytesOf("fills the name field")}};
  Bytes pak = pkgw::writePak(files);
  // Garbage after a name's terminator is ignored.
  size_t dirAt = pkgw::get32(pak, 4);
  // The first entry's name, "maps/e1m1.bsp", takes 13 bytes and its terminator is at index 13, so
  // index 20 is still in the name field but past the end of the string.
  pak[dirAt + 20] = 'X';
  ASSERT_NE(open(pak), 0u) << hlGetString(HL_ERROR);
  // ".." is dropped and not resolved: "a/../b/./c.txt" lists as a/b/c.txt, where resolving it
  // would give b/c.txt. Files and folders sort together by name, so gfx.wad comes before maps/.
  std::vector<Listed> want = {{"a/", 0},           {"a/b/", 0},          {"a/b/c.txt", 1},
                              {"empty.txt", 0},    {"gfx.wad", 1000},    {"maps/", 0},
                              {"maps/e1m1.bsp", 8}, {"maps/sub/", 0},     {"maps/sub/deep.txt", 4},
                              {full55, 20}};
  EXPECT_EQ(hltest::walk(), want);
  for (const auto& [path, data] : std::vector<std::pair<std::string, Bytes>>{
           {"maps/e1m1.bsp", bytesOf("bsp data")}, {"gfx.wad", Bytes(1000, 7)}, {"a/b/c.txt", bytesOf("c")},
           {"empty.txt", {}}, {full55, bytesOf("fills the name field")}}) {
    SCOPED_TRACE(path);
    Bytes got;
    ASSERT_TRUE(hltest::readItem(hltest::find(path), got));
    EXPECT_EQ(got, data);
  }
}

TEST_F(PakTest, EntriesWithoutAFileNameAreLeftOut) {
  // "folder/" ends in a separator, so nothing is left to name a file, and its folder does not
  // appear either.
  ASSERT_NE(open(pkgw::writePak({{"folder/", bytesOf("x")}, {"", bytesOf("y")}, {"..", bytesOf("z")},
                                 {"ok.txt", bytesOf("ok")}})),
            0u);
  EXPECT_EQ(hltest::walk(), (std::vector<Listed>{{"ok.txt", 2}}));
}

// An entry is listed with what of it the file holds: a declared length is never trusted.
TEST_F(PakTest, DataPastTheEndIsCutToThePackage) {
  Bytes pak = pkgw::writePak({{"good.txt", bytesOf("good")}, {"bad.txt", bytesOf("bad")}});
  const size_t dirAt = pkgw::get32(pak, 4);
  // The entry of bad.txt is the second, 64 bytes into the directory; its offset field is at 56 and
  // its length field at 60.
  const uint32_t badAt = pkgw::get32(pak, dirAt + 64 + 56);
  // The second row lists everything from badAt to the end of the file. The directory comes last in
  // the package, so that takes in its two 64-byte entries as well as the three bytes of data.
  struct Row {
    uint32_t offset, length, listed;
  } rows[] = {{badAt, 0xFFFFFFFFu, 0},  // a negative length
              {badAt, 0x7FFFFFFFu, static_cast<uint32_t>(pak.size() - badAt)},
              {0x80000000u, 3, 0},  // a negative offset
              {static_cast<uint32_t>(pak.size()), 3, 0},
              {badAt, 3, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    // Each row overwrites both fields, so the same buffer serves all rows and nothing carries over
    // from the row before.
    pkgw::put32(pak, dirAt + 64 + 56, row.offset);
    pkgw::put32(pak, dirAt + 64 + 60, row.length);
    ASSERT_NE(open(pak), 0u);
    Bytes got;
    // A bad entry must not disturb its neighbour, so good.txt is read again for each row.
    EXPECT_TRUE(hltest::readItem(hltest::find("good.txt"), got));
    EXPECT_EQ(got, bytesOf("good"));
    EXPECT_EQ(hlFileGetSize(hltest::find("bad.txt")), row.listed);
    ASSERT_TRUE(hltest::readItem(hltest::find("bad.txt"), got));
    // The rows that list any bytes all start at badAt, so it can stand in for the row's offset;
    // the others compare with an empty range. An entry cut to nothing must still open and read as
    // empty.
    EXPECT_EQ(got, Bytes(pak.begin() + (row.listed ? badAt : 0), pak.begin() + (row.listed ? badAt : 0) + row.listed));
  }
}

TEST_F(PakTest, MalformedDirectoriesFailToOpen) {
  // 0xFFFFFFC0 is -64 as a signed number and a multiple of 64, so those two rows do not break the
  // multiple-of-64 rule. Adding 1 to the offset is enough to pass the end because the directory is
  // the last thing in the file. Eight bytes of header keep the signature and the directory offset
  // but lose the length.
  struct Row {
    const char* what;
    void (*apply)(Bytes&);
  } rows[] = {
      {"wrong signature", [](Bytes& b) { b[0] = 'Q'; }},
      {"length not a multiple of 64", [](Bytes& b) { pkgw::put32(b, 8, 65); }},
      {"directory past the end", [](Bytes& b) { pkgw::put32(b, 4, pkgw::get32(b, 4) + 1); }},
      {"negative directory offset", [](Bytes& b) { pkgw::put32(b, 4, 0xFFFFFFC0u); }},
      {"negative directory length", [](Bytes& b) { pkgw::put32(b, 8, 0xFFFFFFC0u); }},
      {"header cut short", [](Bytes& b) { b.resize(8); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Built anew for each row, because the patch changes the package in place.
    Bytes pak = pkgw::writePak({{"a/b.txt", bytesOf("ab")}});
    row.apply(pak);
    EXPECT_EQ(open(pak), 0u);
  }
}

TEST_F(PakTest, EveryTruncationFailsCleanly) {
  Bytes pak = pkgw::writePak({{"a/b.txt", bytesOf("ab")}, {"c.txt", bytesOf("ccc")}});
  for (size_t n = 0; n < pak.size(); ++n) {
    SCOPED_TRACE(n);
    // Whether a prefix opens is not checked, from the empty file up to one byte short of the
    // whole; one that does open must also survive having all its files read.
    if (!open(Bytes(pak.begin(), pak.begin() + static_cast<ptrdiff_t>(n)))) continue;
    hltest::readEveryFile();
  }
}

TEST(PakFixtures, RealPackagesListAndRead) {
  REQUIRE_FIXTURES();
  // A null item skips the check of a single file, and a null text checks only that file's size, as
  // for the 768-byte palette.
  struct Row {
    const char* file;
    size_t files;
    const char* item;  // one item whose contents are known
    uint32_t size;
    const char* text;  // its contents, when text
  } rows[] = {
      {"pak/pakify/foo.pak", 1, "folder/foo.txt", 13, "hello, world!"},
      {"pak/7dfps2020/pak0.pak", 1, "gfx/palette.lmp", 768, nullptr},
      {"pak/copper/pak1.pak", 52, nullptr, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    hlUInt id = hltest::openPackage(HL_PACKAGE_PAK, fixture(row.file));
    ASSERT_NE(id, 0u) << hlGetString(HL_ERROR);
    size_t files = 0;
    for (const hltest::Listed& l : hltest::walk()) {
      // Folders are listed with a trailing '/', so this leaves only files in the count.
      if (l.path.back() == '/') continue;
      ++files;
      Bytes got;
      EXPECT_TRUE(hltest::readItem(hltest::find(l.path), got)) << l.path;
    }
    EXPECT_EQ(files, row.files);
    if (row.item) {
      HLItem* item = hltest::find(row.item);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(hlFileGetSize(item), row.size);
      Bytes got;
      ASSERT_TRUE(hltest::readItem(item, got));
      if (row.text) {
        EXPECT_EQ(std::string(got.begin(), got.end()), row.text);
      }
    }
    // There is no fixture object here to delete the package, so each pass does it before the next
    // one opens.
    hlDeletePackage(id);
  }
}

}  // namespace
