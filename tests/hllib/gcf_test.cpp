// GCF and NCF packages made by the test writer: versions, fragments, partial downloads,
// files outside the package, and malformed tables.
#include <filesystem>

#include "hltest.h"

using hltest::Listed;
using pkgw::Bytes;
using pkgw::bytesOf;
using pkgw::pattern;

namespace {

const std::vector<pkgw::CacheFile> kFiles = {
    {"materials/brick/red.vtf", pattern(2000, 1)},  // four blocks in two entries
    {"materials/wall.vmt", bytesOf("\"VertexLitGeneric\" {}")},
    {"materials/empty/", {}},
    {"sound/a.wav", pattern(1024, 2)},  // exactly two blocks
    {"zero.txt", {}},
    {"Top.TXT", pattern(513, 3)},
};

const std::vector<Listed> kListing = {
    {"materials/", 0},     {"materials/brick/", 0}, {"materials/brick/red.vtf", 2000}, {"materials/empty/", 0},
    {"materials/wall.vmt", 21}, {"sound/", 0},       {"sound/a.wav", 1024},             {"Top.TXT", 513},
    {"zero.txt", 0}};

class CacheTest : public hltest::PackageTest {
 protected:
  hlUInt open(hlInt type, const Bytes& bytes, const std::string& name) { return openBytes(type, bytes, name); }
  void expectContents(const std::vector<pkgw::CacheFile>& files) {
    for (const auto& f : files) {
      if (f.path.back() == '/') continue;
      SCOPED_TRACE(f.path);
      Bytes got;
      ASSERT_TRUE(hltest::readItem(hltest::find(f.path), got)) << hlGetString(HL_ERROR);
      EXPECT_EQ(got, f.data);
    }
  }
};

TEST_F(CacheTest, GcfEveryVersionReadsFragmentedFiles) {
  struct Row {
    uint32_t version;
    bool interleave;
    bool blockEntryMapInV6;
  } rows[] = {{1, true, false}, {3, true, false}, {5, true, false}, {6, true, false},
              {6, false, false}, {6, true, true}, {5, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE("version " + std::to_string(row.version) + (row.interleave ? " interleaved" : " in order") +
                 (row.blockEntryMapInV6 ? " with block entry map" : ""));
    pkgw::GcfOptions o;
    o.version = row.version;
    o.interleave = row.interleave;
    o.blockEntryMapInV6 = row.blockEntryMapInV6;
    ASSERT_NE(open(HL_PACKAGE_GCF, pkgw::writeGcf(kFiles, o), "test.gcf"), 0u) << hlGetString(HL_ERROR);
    EXPECT_EQ(hltest::walk(), kListing);
    expectContents(kFiles);
  }
}

// The rule for partial downloads: a file is listed and read up to its last byte present;
// nothing present lists as empty; an encrypted file does not open.
TEST_F(CacheTest, GcfPartialAndEncryptedFiles) {
  std::vector<pkgw::CacheFile> files = {{"half.bin", pattern(1500, 4), 0, 700},
                                        {"none.bin", pattern(300, 5), 0, 0},
                                        {"secret.bin", pattern(100, 6), 0x100}};
  ASSERT_NE(open(HL_PACKAGE_GCF, pkgw::writeGcf(files), "partial.gcf"), 0u);
  Bytes got;
  EXPECT_EQ(hlFileGetSize(hltest::find("half.bin")), 700u);
  ASSERT_TRUE(hltest::readItem(hltest::find("half.bin"), got));
  EXPECT_EQ(got, Bytes(files[0].data.begin(), files[0].data.begin() + 700));
  EXPECT_EQ(hlFileGetSize(hltest::find("none.bin")), 0u);
  EXPECT_FALSE(hltest::readItem(hltest::find("secret.bin"), got));
  EXPECT_EQ(hlFileGetSize(hltest::find("secret.bin")), 100u) << "listed with its size all the same";
}

// A node declaring 4 GB, or a block entry claiming data far beyond the package, lists no more
// than the package holds.
TEST_F(CacheTest, GcfDeclaredSizesAreCutToThePackage) {
  pkgw::CacheLayout layout;
  const Bytes data = pattern(1200, 8);
  Bytes gcf = pkgw::writeGcf({{"big.bin", data}}, {}, &layout);
  struct Row {
    const char* what;
    void (*apply)(Bytes&, const pkgw::CacheLayout&);
  } rows[] = {
      {"size of the node", [](Bytes& b, const pkgw::CacheLayout& l) { pkgw::put32(b, l.nodesOffset + 28 + 4, 0xFFFFFFFFu); }},
      {"size and place of its data", [](Bytes& b, const pkgw::CacheLayout& l) {
         pkgw::put32(b, l.nodesOffset + 28 + 4, 0xFFFFFFFFu);
         pkgw::put32(b, l.blockEntriesOffset + 4, 0xFFFFF000u);  // where its first piece lies in the file
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes broken = gcf;
    row.apply(broken, layout);
    ASSERT_NE(open(HL_PACKAGE_GCF, broken, "big.gcf"), 0u);
    HLItem* item = hltest::find("big.bin");
    ASSERT_NE(item, nullptr);
    EXPECT_LE(hlFileGetSize(item), broken.size());
    Bytes got;
    if (hlFileGetSize(item) > 0) EXPECT_TRUE(hltest::readItem(item, got));
  }
}

TEST_F(CacheTest, GcfOddNamesAndLoopsAreHarmless) {
  pkgw::CacheLayout layout;
  Bytes gcf = pkgw::writeGcf({{"a/../b.txt", bytesOf("b")}, {"./c.txt", bytesOf("c")}, {"ok.txt", pattern(1200, 7)}},
                             {}, &layout);
  ASSERT_NE(open(HL_PACKAGE_GCF, gcf, "odd.gcf"), 0u);
  EXPECT_EQ(hltest::walk(), (std::vector<Listed>{{"a/", 0}, {"ok.txt", 1200}}));
  // Every fragmentation link pointing at itself, and every entry at itself: reads end.
  uint32_t blocks = pkgw::get32(gcf, 36);
  for (uint32_t b = 0; b < blocks; ++b) {
    pkgw::put32(gcf, layout.fragmentationMapOffset + 4 * b, b);
    pkgw::put32(gcf, layout.blockEntriesOffset + 28 * b + 16, b);
  }
  // Node 1 and node 2 each other's parent: unreachable from the root.
  pkgw::put32(gcf, layout.nodesOffset + 28 * 1 + 16, 2);
  pkgw::put32(gcf, layout.nodesOffset + 28 * 2 + 16, 1);
  ASSERT_NE(open(HL_PACKAGE_GCF, gcf, "loops.gcf"), 0u);
  for (const Listed& l : hltest::walk()) {
    Bytes got;
    if (l.path.back() != '/') hltest::readItem(hltest::find(l.path), got);
  }
}

TEST_F(CacheTest, GcfMalformedTablesFailToOpen) {
  struct Row {
    const char* what;
    void (*apply)(Bytes&, const pkgw::CacheLayout&);
  } rows[] = {
      {"header version 2", [](Bytes& b, const pkgw::CacheLayout&) { pkgw::put32(b, 0, 2); }},
      {"an NCF's cache type", [](Bytes& b, const pkgw::CacheLayout&) { pkgw::put32(b, 4, 2); }},
      {"format version 4", [](Bytes& b, const pkgw::CacheLayout&) { pkgw::put32(b, 8, 4); }},
      {"block count past the file", [](Bytes& b, const pkgw::CacheLayout&) { pkgw::put32(b, 36, 0x10000000); }},
      {"zero block size", [](Bytes& b, const pkgw::CacheLayout&) { pkgw::put32(b, 32, 0); }},
      {"block entry header disagrees", [](Bytes& b, const pkgw::CacheLayout&) { pkgw::put32(b, 44, 1); }},
      {"directory version 9", [](Bytes& b, const pkgw::CacheLayout& l) { pkgw::put32(b, l.directoryOffset, 9); }},
      {"item count past the file",
       [](Bytes& b, const pkgw::CacheLayout& l) { pkgw::put32(b, l.directoryOffset + 12, 0x08000000); }},
      {"name table past the file",
       [](Bytes& b, const pkgw::CacheLayout& l) { pkgw::put32(b, l.directoryOffset + 28, 0x7FFFFFFF); }},
      {"no data block header",
       [](Bytes& b, const pkgw::CacheLayout& l) { pkgw::put32(b, l.dataBlockHeaderOffset, 12345); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pkgw::CacheLayout layout;
    Bytes gcf = pkgw::writeGcf(kFiles, {}, &layout);
    row.apply(gcf, layout);
    EXPECT_EQ(open(HL_PACKAGE_GCF, gcf, "bad.gcf"), 0u);
  }
}

TEST_F(CacheTest, GcfChecksumSizeOffByFourStillFindsTheData) {
  for (int delta : {-4, 4}) {
    SCOPED_TRACE(delta);
    pkgw::CacheLayout layout;
    Bytes gcf = pkgw::writeGcf(kFiles, {}, &layout);
    // The checksum header sits 8 + checksumSize + 4 bytes before the data block header (v6).
    size_t at = layout.dataBlockHeaderOffset - 4;
    size_t checksumAt = 0;
    for (size_t p = layout.nodesOffset; p + 8 <= at; ++p)
      if (p + 8 + pkgw::get32(gcf, p + 4) == at && pkgw::get32(gcf, p) == 1) checksumAt = p;
    ASSERT_NE(checksumAt, 0u);
    pkgw::put32(gcf, checksumAt + 4, static_cast<uint32_t>(pkgw::get32(gcf, checksumAt + 4) + delta));
    ASSERT_NE(open(HL_PACKAGE_GCF, gcf, "quirk.gcf"), 0u);
    expectContents(kFiles);
  }
}

TEST_F(CacheTest, GcfEveryTruncationFailsCleanly) {
  Bytes gcf = pkgw::writeGcf({{"a/b.txt", pattern(700, 1)}, {"c.txt", bytesOf("c")}});
  for (size_t n = 0; n < gcf.size(); n += 5) {
    SCOPED_TRACE(n);
    if (!open(HL_PACKAGE_GCF, Bytes(gcf.begin(), gcf.begin() + static_cast<ptrdiff_t>(n)), "cut.gcf")) continue;
    hltest::readEveryFile();
  }
}

// An NCF's files live in common/<its name>/ beside it.
TEST_F(CacheTest, NcfReadsItsFilesFromTheCommonFolder) {
  std::vector<pkgw::CacheFile> files = {{"cfg/game.cfg", bytesOf("exec autoexec")},
                                        {"maps/start.bsp", pattern(300, 1)},
                                        {"short.bin", pattern(50, 2)},
                                        {"missing.txt", bytesOf("nowhere")},
                                        {"sneaky\\..\\escape.txt", bytesOf("x")}};
  dir_.save("game/common/game/cfg/game.cfg", files[0].data);
  dir_.save("game/common/game/maps/start.bsp", files[1].data);
  dir_.save("game/common/game/short.bin", Bytes(files[2].data.begin(), files[2].data.begin() + 20));
  dir_.save("game/escape.txt", bytesOf("x"));
  ASSERT_NE(open(HL_PACKAGE_NCF, pkgw::writeNcf(files), "game/game.ncf"), 0u) << hlGetString(HL_ERROR);
  EXPECT_EQ(hltest::walk(), (std::vector<Listed>{{"cfg/", 0},
                                                 {"cfg/game.cfg", 13},
                                                 {"maps/", 0},
                                                 {"maps/start.bsp", 300},
                                                 {"missing.txt", 7},
                                                 {"short.bin", 20},
                                                 {"sneaky\\..\\escape.txt", 1}}));
  expectContents({files[0], files[1]});
  Bytes got;
  ASSERT_TRUE(hltest::readItem(hltest::find("short.bin"), got));
  EXPECT_EQ(got, Bytes(files[2].data.begin(), files[2].data.begin() + 20)) << "a shorter file on disk reads as far as it goes";
  EXPECT_FALSE(hltest::readItem(hltest::find("missing.txt"), got));
  HLItem* sneaky = hlFolderGetItem(hlPackageGetRoot(), 4);
  ASSERT_STREQ(hlItemGetName(sneaky), "sneaky\\..\\escape.txt");
  EXPECT_FALSE(hltest::readItem(sneaky, got)) << "a name with separators never becomes a path";
}

TEST_F(CacheTest, NcfWithoutContentFolderListsButDoesNotRead) {
  ASSERT_NE(open(HL_PACKAGE_NCF, pkgw::writeNcf({{"a/b.txt", bytesOf("b")}}), "lonely.ncf"), 0u);
  EXPECT_EQ(hltest::walk(), (std::vector<Listed>{{"a/", 0}, {"a/b.txt", 1}}));
  Bytes got;
  EXPECT_FALSE(hltest::readItem(hltest::find("a/b.txt"), got));
  EXPECT_EQ(open(HL_PACKAGE_NCF, pkgw::writeGcf(kFiles), "a_gcf.ncf"), 0u) << "a GCF is no NCF";
  EXPECT_EQ(open(HL_PACKAGE_GCF, pkgw::writeNcf(kFiles), "an_ncf.gcf"), 0u) << "an NCF is no GCF";
}

TEST_F(CacheTest, NcfEveryTruncationFailsCleanly) {
  Bytes ncf = pkgw::writeNcf({{"a/b.txt", bytesOf("b")}, {"c.txt", bytesOf("c")}});
  for (size_t n = 0; n < ncf.size(); n += 3) {
    SCOPED_TRACE(n);
    if (!open(HL_PACKAGE_NCF, Bytes(ncf.begin(), ncf.begin() + static_cast<ptrdiff_t>(n)), "cut.ncf")) continue;
    hltest::walk();
  }
}

}  // namespace
