// Real packages made by other tools: every item lists with its size, and every file whose
// data is present reads back with the checksum its package or its notes give.
#include <filesystem>
#include <map>

#include "hltest.h"

using hltest::fixture;
using hltest::load;

using pkgw::Bytes;

namespace {

// The CRC of every entry, read from the directory by a parser independent of the library's.
std::map<std::string, uint32_t> vpkCrcs(const Bytes& dir) {
  std::map<std::string, uint32_t> out;
  size_t pos = pkgw::get32(dir, 4) == 1 ? 12 : 28;
  auto str = [&] {
    std::string s;
    while (pos < dir.size() && dir[pos]) s += static_cast<char>(dir[pos++]);
    ++pos;
    return s;
  };
  for (std::string ext; !(ext = str()).empty();)
    for (std::string path; !(path = str()).empty();)
      for (std::string name; !(name = str()).empty();) {
        std::string full = (path == " " ? "" : path + "/") + name + (ext == " " ? "" : "." + ext);
        out[full] = pkgw::get32(dir, pos);
        pos += 18 + (dir[pos + 4] | dir[pos + 5] << 8);
      }
  return out;
}

struct VpkFixture {
  const char* file;
  size_t files;     // entries listed
  bool dataThere;   // archives present: every CRC must verify
};

TEST(Fixtures, VpkPackagesListAndVerify) {
  REQUIRE_FIXTURES();
  const VpkFixture rows[] = {
      {"vpk/srcrs/Misc_dir.vpk", 6, true},
      {"vpk/srcrs/blastoffold.vpk", 3, true},
      {"vpk/valvepak/broken_dir.vpk", 6, true},
      {"vpk/valvepak/preload.vpk", 1, true},
      {"vpk/valvepak/steamdb_test_dir.vpk", 3, true},
      {"vpk/valvepak/steamdb_test_single.vpk", 3, true},
      {"vpk/valvepak/steamdb_test_without_suffix.vpk", 3, true},
      {"vpk/valvepak/cs2_new_signature_actually_signed.vpk", 7, true},
      {"vpk/valvepak/fall_2025_rewardfx.vpk", 12, true},
      {"vpk/valvepak/monster_hunter_dashboard_balek3_chunk_hash.vpk", 13, true},
      {"vpk/valvepak/bad_hash_a.vpk", 18, false},
      {"vpk/valvepak/cs2_new_signature.vpk", 18, false},
      {"vpk/valvepak/platform_misc_dir.vpk", 393, false},
      {"vpk/valvepak/vpk_file_not_ending_in_vpk.vpk.0123456789abc", 3, false},
      {"vpk/valvepython/test_dir.vpk", 3, true},
      {"vpk/vpk-plumber/v1/single_file_dir.vpk", 1, true},
      {"vpk/vpk-plumber/v2/single_file_dir.vpk", 1, true},
      {"vpk/vpk-plumber/v1/single_file_eof_dir.vpk", 1, false},
      {"vpk/vpk-plumber/v1/empty_dir.vpk", 0, true},
      {"vpk/vpk-plumber/v2/empty_dir.vpk", 0, true},
      {"vpk/vpk-plumber/v2/portal/portal_pak_dir.vpk", 3509, false},
      {"vpk/vpk-plumber/v1/portal2/pak01_dir.vpk", 29657, false},
  };
  for (const VpkFixture& row : rows) {
    SCOPED_TRACE(row.file);
    std::string path = fixture(row.file);
    hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, path);
    ASSERT_NE(id, 0u) << hlGetString(HL_ERROR);
    std::map<std::string, uint32_t> crcs = vpkCrcs(load(path));
    size_t files = 0, verified = 0;
    for (const hltest::Listed& l : hltest::walk()) {
      if (l.path.back() == '/') continue;
      ++files;
      HLItem* item = hltest::find(l.path);
      Bytes got;
      bool read = hltest::readItem(item, got);
      if (row.dataThere) {
        ASSERT_TRUE(read) << l.path << ": " << hlGetString(HL_ERROR);
      }
      if (!read) continue;
      ASSERT_TRUE(crcs.count(l.path)) << l.path;
      EXPECT_EQ(pkgw::crc32(got), crcs[l.path]) << l.path;
      ++verified;
    }
    EXPECT_EQ(files, row.files);
    EXPECT_EQ(crcs.size(), row.files);
    if (row.dataThere) {
      EXPECT_EQ(verified, files);
    } else if (files > 0) {
      EXPECT_LT(verified, files) << "archives are absent: only wholly preloaded files read";
    }
    hlDeletePackage(id);
  }
}

TEST(Fixtures, BrokenVpkPackagesFailToOpen) {
  REQUIRE_FIXTURES();
  for (const char* file : {"vpk/valvepak/invalid_terminator.vpk", "vpk/vpk-plumber/revpk/single_file_dir.vpk",
                           "vpk/valvepython/test_099.vpk" /* an archive whose directory is test_dir */}) {
    SCOPED_TRACE(file);
    hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, fixture(file));
    if (std::string(file).find("test_099") != std::string::npos) {
      // An archive part opens its directory.
      ASSERT_NE(id, 0u);
      EXPECT_EQ(hltest::walk().size(), 8u);
      hlDeletePackage(id);
    } else {
      EXPECT_EQ(id, 0u);
    }
  }
}

// Contents the notes give in full: the CRLF copies of two text files, and a known CRC.
TEST(Fixtures, VpkContentsMatchTheirNotes) {
  REQUIRE_FIXTURES();
  struct Row {
    const char* package;
    const char* item;
    uint32_t size;
    uint32_t crc;
  } rows[] = {
      {"vpk/srcrs/blastoffold.vpk", "blastoff.nut", 3056, 0xF8FE5B67},
      {"vpk/srcrs/Misc_dir.vpk", "cfg/chapter1.cfg", 18, 0x6F9192C8},
      {"vpk/valvepak/preload.vpk", nullptr, 644, 0xF2CAFA54},
      {"vpk/valvepak/steamdb_test_single.vpk", "kitten.jpg", 0, 0x9C800116},
      {"vpk/vpk-plumber/v1/single_file_dir.vpk", "test/file.txt", 9, 0x4570FA16},
      {"vpk/valvepak/broken_dir.vpk", "folder with space/space_extension. txt", 0, 0x09321FC0},
      {"vpk/valvepak/broken_dir.vpk", "test", 0, 0x0BA144CC},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.package) + " " + (row.item ? row.item : "(only file)"));
    hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, fixture(row.package));
    ASSERT_NE(id, 0u);
    HLItem* item = nullptr;
    if (row.item) {
      item = hltest::find(row.item);
    } else {
      for (const auto& l : hltest::walk())
        if (l.path.back() != '/') item = hltest::find(l.path);
    }
    ASSERT_NE(item, nullptr);
    Bytes got;
    ASSERT_TRUE(hltest::readItem(item, got));
    if (row.size) {
      EXPECT_EQ(got.size(), row.size);
    }
    EXPECT_EQ(pkgw::crc32(got), row.crc);
    hlDeletePackage(id);
  }
  Bytes expected = load(fixture("expected/srcrs/chapter1.cfg"));
  hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, fixture("vpk/srcrs/Misc_dir.vpk"));
  Bytes got;
  ASSERT_TRUE(hltest::readItem(hltest::find("cfg/chapter1.cfg"), got));
  std::string text(got.begin(), got.end()), lf;
  for (char c : text)
    if (c != '\r') lf += c;
  EXPECT_EQ(lf, std::string(expected.begin(), expected.end()));
  hlDeletePackage(id);
}

}  // namespace
