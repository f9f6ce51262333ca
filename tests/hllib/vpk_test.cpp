// VPK packages made by the test writer: where data lives, names, and malformed directories.
#include <filesystem>

#include "hltest.h"

using hltest::Listed;
using pkgw::Bytes;
using pkgw::bytesOf;
using pkgw::pattern;

namespace {

// Fixture for packages saved as real files, since the reader must find the archives beside the
// directory by name. The tests build a package, sometimes damage it in memory, save it, open it
// here and compare what comes back. An open result of 0 means failure.
class VpkTest : public hltest::PackageTest {
 protected:
  // Hides the base's open, so the call has to name the base class.
  hlUInt open(const std::string& path) { return PackageTest::open(HL_PACKAGE_VPK, path); }
};

// Every place a file's bytes can live, in both versions.
TEST_F(VpkTest, ReadsDataFromEveryPlace) {
  // The rows cover data inline, in an archive, split between preload and archive (blue.vtf: 100
  // bytes in the directory, 600 in archive 2), wholly preloaded, and empty.
  const std::vector<pkgw::VpkFile> files = {
      {"materials/wall.vmt", bytesOf("\"LightmappedGeneric\" {}"), 0, pkgw::kVpkInDirectory},
      {"materials/brick/red.vtf", pattern(3000, 1), 0, 0},
      {"materials/brick/blue.vtf", pattern(700, 2), 100, 2},
      {"sound/all_preload.wav", pattern(40, 3), 40, 0},
      {"readme.txt", bytesOf("top"), 1, pkgw::kVpkInDirectory},
      {"models/empty.mdl", {}, 0, 1},
  };
  for (int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    // Each version has its own base name, so the archives of one cannot serve the other.
    std::string base = dir_.path("v" + std::to_string(version));
    std::string dirPath = pkgw::saveVpk(pkgw::writeVpk(files, version), base);
    ASSERT_NE(open(dirPath), 0u) << hlGetString(HL_ERROR);
    for (const auto& f : files) {
      SCOPED_TRACE(f.path);
      HLItem* item = hltest::find(f.path);
      ASSERT_NE(item, nullptr);
      // The size must count preload and archive together: 700 for blue.vtf, not 600.
      EXPECT_EQ(hlFileGetSize(item), f.data.size());
      Bytes got;
      ASSERT_TRUE(hltest::readItem(item, got)) << hlGetString(HL_ERROR);
      EXPECT_EQ(got, f.data);
    }
  }
}

// Byte order would put "Zeta" before "alpha" and "Beta.txt" before "b", so these names tell the
// two orders apart.
TEST_F(VpkTest, ListsFoldersSortedIgnoringCase) {
  std::string path = pkgw::saveVpk(pkgw::writeVpk({{"b/Zeta.txt", bytesOf("1")},
                                                   {"b/alpha.txt", bytesOf("22")},
                                                   {"A/x.vtf", bytesOf("333")},
                                                   {"Beta.txt", bytesOf("4444")},
                                                   {"noext", bytesOf("55555")}}),
                                   dir_.path("sorted"));
  ASSERT_NE(open(path), 0u);
  std::vector<Listed> want = {{"A/", 0},           {"A/x.vtf", 3}, {"b/", 0},    {"b/alpha.txt", 2},
                              {"b/Zeta.txt", 1},   {"Beta.txt", 4}, {"noext", 5}};
  EXPECT_EQ(hltest::walk(), want);
}

// Path parts that must never become folders: "..", "." and empty parts are dropped.
TEST_F(VpkTest, OddPathPartsNeverBecomeFolders) {
  // ".." is dropped, not followed: "a/../b/up.vtf" lands in "a/b", not in "b". A backslash
  // separates folders just as a slash does.
  std::string path = pkgw::saveVpk(pkgw::writeVpk({{"a/../b/up.vtf", bytesOf("1")},
                                                   {"./dot.vtf", bytesOf("22")},
                                                   {"x//y/double.vtf", bytesOf("333")},
                                                   {"/lead.vtf", bytesOf("4444")},
                                                   {"w\\v.vtf", bytesOf("55555")}}),
                                   dir_.path("odd"));
  ASSERT_NE(open(path), 0u);
  std::vector<Listed> want = {{"a/", 0}, {"a/b/", 0},           {"a/b/up.vtf", 1}, {"dot.vtf", 2},
                              {"lead.vtf", 4}, {"w/", 0},        {"w/v.vtf", 5},    {"x/", 0},
                              {"x/y/", 0},     {"x/y/double.vtf", 3}};
  EXPECT_EQ(hltest::walk(), want);
}

TEST_F(VpkTest, OpensTheDirectoryFromAnArchivePart) {
  std::string base = dir_.path("parted");
  pkgw::saveVpk(pkgw::writeVpk({{"t.txt", bytesOf("archived"), 0, 0}}), base);
  // The path given is the archive's, so the reader has to get from "_000" to "_dir" by itself.
  ASSERT_NE(open(base + "_000.vpk"), 0u);
  Bytes got;
  ASSERT_TRUE(hltest::readItem(hltest::find("t.txt"), got));
  EXPECT_EQ(got, bytesOf("archived"));
  // An archive part whose directory file is absent opens nothing.
  std::filesystem::remove(base + "_dir.vpk");
  // The archive is still on disk, which shows that its presence alone is not enough.
  EXPECT_EQ(open(base + "_000.vpk"), 0u);
}

// A package without "_dir" finds its archives as <name>_NNN.vpk.
TEST_F(VpkTest, SingleFilePackageFindsArchivesByItsOwnName) {
  // a.txt keeps the default archive value and lies in the directory file; b.txt goes to archive 3,
  // hence the "_003" below.
  pkgw::VpkPackage pkg = pkgw::writeVpk({{"a.txt", bytesOf("inline")}, {"b.txt", bytesOf("outside"), 0, 3}});
  std::string single = dir_.save("single.vpk", pkg.dir);
  dir_.save("single_003.vpk", pkg.archives.at(3));
  ASSERT_NE(open(single), 0u);
  Bytes got;
  ASSERT_TRUE(hltest::readItem(hltest::find("a.txt"), got));
  EXPECT_EQ(got, bytesOf("inline"));
  ASSERT_TRUE(hltest::readItem(hltest::find("b.txt"), got));
  EXPECT_EQ(got, bytesOf("outside"));
}

// Data in an archive that is not there fails that item's stream and nothing else; an archive
// cut short lists and reads what it still holds.
TEST_F(VpkTest, MissingOrShortArchiveFailsOnlyThatStream) {
  std::string base = dir_.path("gaps");
  pkgw::VpkPackage pkg = pkgw::writeVpk({{"here.txt", bytesOf("present"), 0, 0},
                                         {"gone.txt", bytesOf("absent"), 0, 5},
                                         {"short.txt", bytesOf("truncated"), 0, 6},
                                         {"pre.txt", bytesOf("preloaded+gone"), 9, 5},
                                         {"past.txt", bytesOf("beyond"), 0, 7}});
  pkg.archives.erase(5);
  pkg.archives.at(6).resize(4);
  pkg.archives.at(7).clear();
  std::string path = pkgw::saveVpk(pkg, base);
  ASSERT_NE(open(path), 0u);
  Bytes got;
  EXPECT_TRUE(hltest::readItem(hltest::find("here.txt"), got));
  EXPECT_EQ(hlFileGetSize(hltest::find("short.txt")), 4u);
  ASSERT_TRUE(hltest::readItem(hltest::find("short.txt"), got));
  EXPECT_EQ(got, bytesOf("trun"));
  EXPECT_EQ(hlFileGetSize(hltest::find("past.txt")), 0u);
  EXPECT_EQ(hlFileGetSize(hltest::find("gone.txt")), 6u) << "an archive that is not there cannot be measured";
  for (const char* name : {"gone.txt", "pre.txt"}) {
    SCOPED_TRACE(name);
    HLItem* item = hltest::find(name);
    ASSERT_NE(item, nullptr);
    HLStream* s = nullptr;
    ASSERT_EQ(hlFileCreateStream(item, &s), 1);
    EXPECT_EQ(hlStreamOpen(s, HL_MODE_READ), 0);
    EXPECT_EQ(hlStreamRead(s, got.data(), 1), 0u);
    hlFileReleaseStream(item, s);
  }
  // Opened by a name relative to the working folder, the archives are measured all the same.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(path).parent_path());
  const hlUInt relative = open(std::filesystem::path(path).filename().string());
  std::filesystem::current_path(here);
  ASSERT_NE(relative, 0u);
  EXPECT_EQ(hlFileGetSize(hltest::find("short.txt")), 4u);
  EXPECT_EQ(hlFileGetSize(hltest::find("past.txt")), 0u);
}

// One row of the table below: `apply` damages a good package in memory before it is saved. Lambdas
// without captures convert to the plain function pointer.
struct Breakage {
  const char* what;
  void (*apply)(pkgw::VpkPackage&);
};

// Directories that must fail to open; each row says why it is bad.
TEST_F(VpkTest, MalformedDirectoriesFailToOpen) {
  // Offset 4 is the version and 8 the tree size. In an entry's record, 4 is the preload length and
  // 16 the terminator. In the cut-name row, 28 is the length of the version 2 header: taking it
  // off turns a file offset into a tree offset, and the tree then ends two bytes short of the
  // first record.
  const Breakage rows[] = {
      {"wrong signature", [](pkgw::VpkPackage& p) { p.dir[0] ^= 0xFF; }},
      {"version 3", [](pkgw::VpkPackage& p) { pkgw::put32(p.dir, 4, 3); }},
      {"tree runs past the end", [](pkgw::VpkPackage& p) { pkgw::put32(p.dir, 8, 0x7FFFFFFF); }},
      {"entry terminator not 0xFFFF", [](pkgw::VpkPackage& p) { pkgw::put16(p.dir, p.entryOffsets[0] + 16, 0xFFFE); }},
      {"preload runs past the tree", [](pkgw::VpkPackage& p) { pkgw::put16(p.dir, p.entryOffsets[1] + 4, 0xFFFF); }},
      {"tree cut inside a name", [](pkgw::VpkPackage& p) { pkgw::put32(p.dir, 8, static_cast<uint32_t>(p.entryOffsets[0] - 28 - 2)); }},
      {"header cut short", [](pkgw::VpkPackage& p) { p.dir.resize(10); }},
  };
  for (const Breakage& row : rows) {
    SCOPED_TRACE(row.what);
    // Built anew for each row, so that damage does not add up. The second file has 10 preload
    // bytes, which its row inflates to 65535.
    pkgw::VpkPackage pkg = pkgw::writeVpk({{"a/b.vtf", pattern(30, 1)}, {"a/c.vtf", pattern(20, 2), 10}});
    row.apply(pkg);
    EXPECT_EQ(open(pkgw::saveVpk(pkg, dir_.path("bad"))), 0u);
  }
}

// Every prefix of a package opens or fails cleanly; whatever opens reads without harm.
TEST_F(VpkTest, EveryTruncationFailsCleanly) {
  // Inline data and a preload put header, tree, preload and file data all into one file, so the
  // cuts fall in each of them.
  pkgw::VpkPackage pkg = pkgw::writeVpk({{"d/e/f.vtf", pattern(50, 1), 8}, {"g.txt", pattern(60, 2)}});
  // Starts with an empty file and stops one byte short of the whole package.
  for (size_t n = 0; n < pkg.dir.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes prefix(pkg.dir.begin(), pkg.dir.begin() + static_cast<ptrdiff_t>(n));
    // Opening is allowed, since a cut may cost only file data; the reads that follow must then
    // cope with the gap.
    if (!open(dir_.save("cut_dir.vpk", prefix))) continue;
    hltest::readEveryFile();
  }
}

// A directory of megabytes: names, entries and preload bytes of every length, and a name of
// 150,000 bytes, all list and read back.
TEST_F(VpkTest, BigDirectoryListsAndReadsEveryEntry) {
  std::vector<pkgw::VpkFile> files;
  for (size_t i = 0; i < 12000; ++i) {
    const size_t bytes = i * 37 % 300;
    files.push_back({"d" + std::to_string(i % 13) + "/f" + std::to_string(i) + std::string(i * 7 % 150, 'x') + ".vtf",
                     pattern(bytes, static_cast<uint8_t>(i)), static_cast<uint16_t>(i % 3 ? 0 : bytes / 2)});
  }
  files.push_back({"long/" + std::string(150000, 'n') + ".vmt", pattern(77, 9), 77});
  ASSERT_NE(open(pkgw::saveVpk(pkgw::writeVpk(files), dir_.path("big"))), 0u) << hlGetString(HL_ERROR);
  size_t listed = 0;
  for (const Listed& l : hltest::walk()) listed += l.path.back() != '/';
  EXPECT_EQ(listed, files.size());
  for (const auto& f : files) {
    Bytes got;
    ASSERT_TRUE(hltest::readItem(hltest::find(f.path), got)) << f.path.substr(0, 40);
    ASSERT_EQ(got, f.data) << f.path.substr(0, 40);
  }
}

// Preload and archive bytes together can pass 32 bits: the size reads as the largest 32-bit
// value and the stream refuses the file; a size of exactly that value opens.
TEST_F(VpkTest, SizeAboveThirtyTwoBitsIsHeldAndRefused) {
  pkgw::VpkPackage pkg = pkgw::writeVpk({{"over.bin", pattern(10, 1), 10, 0}, {"max.bin", pattern(10, 2), 10, 0}});
  pkgw::put32(pkg.dir, pkg.entryOffsets[0] + 12, 0xFFFFFFFFu);
  pkgw::put32(pkg.dir, pkg.entryOffsets[1] + 12, 0xFFFFFFFFu - 10);
  const std::string path = pkgw::saveVpk(pkg, dir_.path("huge"));
  // An archive that really holds that much, without the disk space for it.
  ASSERT_EQ(truncate(dir_.path("huge_000.vpk").c_str(), off_t{5} << 30), 0);
  ASSERT_NE(open(path), 0u);
  for (const char* name : {"over.bin", "max.bin"}) {
    SCOPED_TRACE(name);
    HLItem* item = hltest::find(name);
    EXPECT_EQ(hlFileGetSize(item), 0xFFFFFFFFu);
    HLStream* stream = nullptr;
    ASSERT_EQ(hlFileCreateStream(item, &stream), 1);
    const bool over = std::string(name) == "over.bin";
    EXPECT_EQ(hlStreamOpen(stream, HL_MODE_READ), over ? 0 : 1);
    if (over) EXPECT_STREQ(hlGetString(HL_ERROR), "file too large");
    hlStreamClose(stream);
    hlFileReleaseStream(item, stream);
  }
}

TEST_F(VpkTest, EmptyTreeOpensEmpty) {
  // A bare version 1 header of 12 bytes: signature, version and a tree size of 0, with no tree
  // bytes behind it. The second package is what the writer makes of an empty list in version 2.
  Bytes v1 = {0x34, 0x12, 0xAA, 0x55, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_NE(open(dir_.save("empty_dir.vpk", v1)), 0u);
  EXPECT_EQ(hlFolderGetCount(hlPackageGetRoot()), 0u);
  ASSERT_NE(open(pkgw::saveVpk(pkgw::writeVpk({}), dir_.path("empty2"))), 0u);
  EXPECT_EQ(hlFolderGetCount(hlPackageGetRoot()), 0u);
}

}  // namespace
