// XZP packages made by the test writer, and malformed tables.
#include "hltest.h"

using hltest::Listed;
using pkgw::Bytes;
using pkgw::bytesOf;
using pkgw::pattern;

namespace {

// The stored names mix backslashes, forward slashes and a leading parent step, and one file is
// empty. The tests below depend on the order here and on the lengths 900, 23, 301, 2 and 0.
const std::vector<pkgw::XzpFile> kFiles = {
    {"materials\\brick\\red.vtf", pattern(900, 1), 64},
    {"materials\\wall.vmt", bytesOf("\"LightmappedGeneric\" {}")},
    {"sound/a.wav", pattern(301, 2), 0, true},
    {"..\\up.txt", bytesOf("up")},
    {"empty.txt", {}},
};

class XzpTest : public hltest::PackageTest {
 protected:
  hlUInt open(const Bytes& bytes) { return openBytes(HL_PACKAGE_XZP, bytes, "test.xzp"); }
  // A failed ASSERT_TRUE leaves only this helper: the remaining paths go unchecked, but the
  // calling test carries on.
  void expectContents() {
    // These are the paths as the library gives them: separators become forward slashes, and the
    // leading parent step is dropped, so up.txt lands in the root.
    std::vector<std::pair<std::string, Bytes>> want = {{"materials/brick/red.vtf", kFiles[0].data},
                                                       {"materials/wall.vmt", kFiles[1].data},
                                                       {"sound/a.wav", kFiles[2].data},
                                                       {"up.txt", kFiles[3].data},
                                                       {"empty.txt", {}}};
    for (const auto& [path, data] : want) {
      SCOPED_TRACE(path);
      Bytes got;
      ASSERT_TRUE(hltest::readItem(hltest::find(path), got)) << hlGetString(HL_ERROR);
      EXPECT_EQ(got, data);
    }
  }
};

TEST_F(XzpTest, NamedFilesListAndReadInEveryVersionWithNames) {
  for (uint32_t version : {2u, 3u, 4u, 6u}) {
    SCOPED_TRACE(version);
    ASSERT_NE(open(pkgw::writeXzp(kFiles, version)), 0u) << hlGetString(HL_ERROR);
    // Folders exist only as parts of file names. They are listed with size 0, as empty.txt is, so
    // the trailing slash tells them apart.
    EXPECT_EQ(hltest::walk(), (std::vector<Listed>{{"empty.txt", 0},
                                                   {"materials/", 0},
                                                   {"materials/brick/", 0},
                                                   {"materials/brick/red.vtf", 900},
                                                   {"materials/wall.vmt", 23},
                                                   {"sound/", 0},
                                                   {"sound/a.wav", 301},
                                                   {"up.txt", 2}}));
    expectContents();
  }
  // Version 1 has no filename table: nothing can be named.
  ASSERT_NE(open(pkgw::writeXzp(kFiles, 1)), 0u);
  EXPECT_TRUE(hltest::walk().empty());
}

TEST_F(XzpTest, PackageAppendedToAnotherFileIsFoundByItsFooter) {
  Bytes xzp = pkgw::writeXzp(kFiles);
  // The 29 bytes in front move the whole package, so the contents match only if offsets are
  // counted from the package's start, not the file's.
  Bytes joined = bytesOf("some other file's bytes first");
  joined.insert(joined.end(), xzp.begin(), xzp.end());
  ASSERT_NE(open(joined), 0u) << hlGetString(HL_ERROR);
  expectContents();
}

// A chunk that runs past the end of the package ends its file there.
TEST_F(XzpTest, BadEntriesAreCutToThePackage) {
  Bytes xzp = pkgw::writeXzp({{"good.txt", bytesOf("good")}, {"bad.txt", bytesOf("bad")}});
  // Directory entries are sorted by key; find bad.txt's by its length.
  const size_t bad = pkgw::get32(xzp, 36 + 4) == 3 ? 36 : 48;
  const uint32_t badAt = pkgw::get32(xzp, bad + 8);
  // Added to the offset in 32 bits this length would wrap to badAt - 1, so a simple end check
  // would miss it.
  pkgw::put32(xzp, bad + 4, 0xFFFFFFFFu);
  ASSERT_NE(open(xzp), 0u);
  Bytes got;
  EXPECT_TRUE(hltest::readItem(hltest::find("good.txt"), got));
  EXPECT_EQ(hlFileGetSize(hltest::find("bad.txt")), xzp.size() - badAt);
  ASSERT_TRUE(hltest::readItem(hltest::find("bad.txt"), got));
  EXPECT_EQ(got, Bytes(xzp.begin() + badAt, xzp.end()));
  // An offset at the very end leaves no bytes, whatever the length field says.
  pkgw::put32(xzp, bad + 8, static_cast<uint32_t>(xzp.size()));
  ASSERT_NE(open(xzp), 0u);
  EXPECT_EQ(hlFileGetSize(hltest::find("bad.txt")), 0u);
}

TEST_F(XzpTest, MalformedTablesFailToOpen) {
  struct Row {
    const char* what;
    // Each row patches a fresh package. Rows that test the footer also spoil the first byte, since
    // a good signature at the start needs no footer.
    void (*apply)(Bytes&);
  } rows[] = {
      {"wrong signature and no footer", [](Bytes& b) { b[0] = 'q'; b[b.size() - 1] = 'q'; }},
      {"directory past the end", [](Bytes& b) { pkgw::put32(b, 12, 0x10000000); }},
      {"header length below 36", [](Bytes& b) { pkgw::put32(b, 20, 8); }},
      {"filename table past the end", [](Bytes& b) { pkgw::put32(b, 28, 0x7FFFFFF0); }},
      {"filename entries past the end", [](Bytes& b) { pkgw::put32(b, 24, 0x01000000); }},
      {"footer size larger than the file", [](Bytes& b) { b[0] = 'q'; pkgw::put32(b, b.size() - 8, 0xFFFFFF); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes xzp = pkgw::writeXzp(kFiles);
    row.apply(xzp);
    EXPECT_EQ(open(xzp), 0u);
  }
}

TEST_F(XzpTest, EveryTruncationFailsCleanly) {
  Bytes xzp = pkgw::writeXzp({{"a\\b.txt", pattern(40, 1), 8}, {"c.txt", bytesOf("c"), 0, true}});
  for (size_t n = 0; n < xzp.size(); ++n) {
    SCOPED_TRACE(n);
    // The prefix gets its own buffer without the bytes after n. It may be refused or may open; if
    // it opens, every file is read.
    if (!open(Bytes(xzp.begin(), xzp.begin() + static_cast<ptrdiff_t>(n)))) continue;
    hltest::readEveryFile();
  }
}

}  // namespace
