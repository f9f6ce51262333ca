// Whole listings held against stored ones: every item of generated packages of each format
// and of every real pack in the fixtures, with its path, type, size and the CRC of what it
// reads, in the library's order. A change to how the tree is built or sorted shows here as
// the first line that moved.
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "hltest.h"

using pkgw::Bytes;
using pkgw::pattern;

namespace {

// Bytes outside printable ASCII, blanks and backslashes as \xNN, so that a dump is one line
// per item whatever the names hold.
std::string escaped(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c > ' ' && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void dumpFolder(HLItem* folder, const std::string& prefix, std::string& out, size_t& items) {
  const hlUInt n = hlFolderGetCount(folder);
  for (hlUInt i = 0; i < n; ++i) {
    HLItem* item = hlFolderGetItem(folder, i);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(hlItemGetParent(item), folder) << prefix << hlItemGetName(item);
    ++items;
    std::string path = prefix + escaped(hlItemGetName(item));
    if (hlItemGetType(item) == HL_ITEM_FOLDER) {
      out += "D " + path + "/\n";
      dumpFolder(item, path + "/", out, items);
      continue;
    }
    Bytes data;
    char crc[16] = "-";
    if (hltest::readItem(item, data)) std::snprintf(crc, sizeof crc, "%08X", pkgw::crc32(data));
    out += "F " + path + " " + std::to_string(hlFileGetSize(item)) + " " + crc + "\n";
  }
}

// Every item of the bound package, depth first.
std::string dump(size_t* itemCount = nullptr) {
  std::string out;
  size_t items = 0;
  if (HLItem* root = hlPackageGetRoot()) dumpFolder(root, "", out, items);
  if (itemCount) *itemCount = items;
  return out;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fails at the first line that differs, and leaves the whole listing beside the test.
void expectSameListing(const std::string& actual, const std::string& goldenName) {
  const std::string golden = readText(std::string(HLLIB_GOLDEN_DIR) + "/" + goldenName);
  if (actual == golden) return;
  const std::string actualPath = std::string(MORVANE_TEST_BIN_DIR) + "/" + goldenName + ".actual";
  std::ofstream(actualPath, std::ios::binary) << actual;
  ASSERT_FALSE(golden.empty()) << "no stored listing " << goldenName << "; this run's: " << actualPath;
  std::istringstream a(actual), g(golden);
  std::string al, gl;
  for (size_t line = 1;; ++line) {
    bool moreA = static_cast<bool>(std::getline(a, al)), moreG = static_cast<bool>(std::getline(g, gl));
    if (!moreA && !moreG) break;
    if (!moreA || !moreG || al != gl) {
      ADD_FAILURE() << goldenName << " line " << line << ":\n  stored: " << (moreG ? gl : "(end)")
                    << "\n  now:    " << (moreA ? al : "(end)") << "\nwhole listing: " << actualPath;
      return;
    }
  }
}

// Names that test the order (case, bytes, repeats, shared prefixes, bytes above 0x7F) and the
// folders made from paths (case, empty parts, "." and "..", both separators).
const std::vector<std::string> kNames = {
    "Zeta.vtf",
    "alpha.vtf",
    "ALPHA.vtf",
    "Alpha.vtf",
    "alpha.vtf",
    "alpha.VTF",
    "alpha_.vtf",
    "alpha~.vtf",
    "alpha0.vtf",
    "alphA.vmt",
    "texture_prefix_long_0010.vtf",
    "texture_prefix_long_0002.vtf",
    "Texture_Prefix_Long_0002.vtf",
    "texture_prefix_long_00020.vtf",
    "texture_prefix_long_0002_x.vtf",
    "texture_prefix_long_0002.vtf",
    "\xC3\xA9t\xC3\xA9.vtf",
    "\xC9T\xC9.vtf",
    "materials/Sub/x.vtf",
    "materials/sub/y.vmt",
    "materials/sub/Y.vmt",
    "Materials/z.vtf",
    "materials/sub/deeper/still/w.vtf",
    "materials//empty_part.vtf",
    "./materials/dot.vtf",
    "materials/../up.vtf",
    "materials\\back\\slash.vtf",
    "same/inner.vtf",
    "same",
    "noext",
    "materials/sub/deeper/z_last.vmt",
    "materials/textures_with_a_long_shared_beginning_b.vtf",
    "materials/textures_with_a_long_shared_beginning_a.vtf",
    "materials/textures_with_a_long_shared_beginning_A.vtf",
    "long/" + std::string(300, 'n') + ".vtf",
    // A folder whose names all share a long beginning, differing in case and length after it.
    "prefix/texture_prefix_long_0010.vtf",
    "prefix/texture_prefix_long_0002.vtf",
    "prefix/Texture_Prefix_Long_0002.vtf",
    "prefix/texture_prefix_long_00020.vtf",
    "prefix/texture_prefix_long_0002_x.vtf",
    "prefix/texture_prefix_long_0002.vtf",
    "prefix/texture_prefix_long_001.vtf",
    "prefix/TEXTURE_PREFIX_LONG_0001.vmt",
    // Two names that part inside their ninth to sixteenth bytes, the larger added first.
    "pair/texture_prefix_long_Ba.vtf",
    "pair/texture_prefix_long_ab.vtf",
};

size_t sizeOf(size_t i) { return i % 7 == 3 ? 0 : (i * 53) % 700 + 1; }
Bytes dataOf(size_t i) { return pattern(sizeOf(i), static_cast<uint8_t>(i * 31 + 1)); }

std::string withBackslashes(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// Names a cache file's content folder can hold as they stand.
bool isPlainPath(const std::string& path) {
  std::stringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');)
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) return false;
  return true;
}

class Listing : public hltest::PackageTest {
 protected:
  void add(const std::string& label, hlUInt id) {
    ASSERT_NE(id, 0u) << label << ": " << hlGetString(HL_ERROR);
    listings_ += "== " + label + "\n" + dump();
    close();
  }
  std::string listings_;
};

TEST_F(Listing, GeneratedPackagesOfEveryFormatListAsStored) {
  for (int version : {1, 2}) {
    std::vector<pkgw::VpkFile> files;
    for (size_t i = 0; i < kNames.size(); ++i)
      files.push_back({kNames[i], dataOf(i), static_cast<uint16_t>(i % 3 == 0 ? 16 : 0),
                       static_cast<uint16_t>(i % 4 == 0 ? 0 : i % 4 == 1 ? 1 : pkgw::kVpkInDirectory)});
    std::string base = dir_.path("v" + std::to_string(version));
    std::string path = pkgw::saveVpk(pkgw::writeVpk(files, version), base);
    if (version == 1) std::filesystem::remove(base + "_001.vpk");  // those files do not read
    add("vpk version " + std::to_string(version), open(HL_PACKAGE_VPK, path));
  }

  std::vector<pkgw::PakFile> pak;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i].size() < 56) pak.push_back({kNames[i], dataOf(i)});
  add("pak", openBytes(HL_PACKAGE_PAK, pkgw::writePak(pak), "test.pak"));

  std::vector<pkgw::CacheFile> cache;
  for (size_t i = 0; i < kNames.size(); ++i)
    cache.push_back({kNames[i], dataOf(i), i % 11 == 3 ? 0x100u : 0u, i % 13 == 5 ? 200u : ~0u});
  cache.push_back({"materials/empty/", {}});
  for (uint32_t version : {1u, 3u, 5u, 6u}) {
    pkgw::GcfOptions o;
    o.version = version;
    add("gcf version " + std::to_string(version), openBytes(HL_PACKAGE_GCF, pkgw::writeGcf(cache, o), "test.gcf"));
  }
  // Every third file is missing; the file "same" cannot sit beside the folder "same/", and the
  // long name is too long for the file system: those do not read either.
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (i % 3 == 2 || !isPlainPath(kNames[i])) continue;
    std::filesystem::path content = dir_.path("ncf/common/game/" + kNames[i]);
    std::error_code ec;
    std::filesystem::create_directories(content.parent_path(), ec);
    pkgw::saveFile(content.string(), dataOf(i));
  }
  add("ncf", openBytes(HL_PACKAGE_NCF, pkgw::writeNcf(cache), "ncf/game.ncf"));

  std::vector<pkgw::XzpFile> xzp;
  for (size_t i = 0; i < kNames.size(); ++i)
    xzp.push_back({i % 2 ? withBackslashes(kNames[i]) : kNames[i], dataOf(i), i % 3 == 1 ? 24u : 0u, i % 5 == 1});
  for (uint32_t version : {3u, 6u})
    add("xzp version " + std::to_string(version),
        openBytes(HL_PACKAGE_XZP, pkgw::writeXzp(xzp, version), "test.xzp"));

  expectSameListing(listings_, "generated.listing");
}

// One line per file of the fixtures' vpk/ and pak/ folders: its item count and the CRC of its
// whole dump, or that it does not open.
TEST(FixtureListing, EveryRealPackListsAsStored) {
  REQUIRE_FIXTURES();
  std::vector<std::string> files;
  for (const char* folder : {"vpk", "pak"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(hltest::fixture(folder)))
      if (entry.is_regular_file())
        files.push_back(std::filesystem::relative(entry.path(), MORVANE_FIXTURES_DIR).generic_string());
  std::sort(files.begin(), files.end());
  std::string lines;
  for (const std::string& rel : files) {
    hlInt type = rel.rfind("pak/", 0) == 0 ? HL_PACKAGE_PAK : HL_PACKAGE_VPK;
    hlUInt id = hltest::openPackage(type, hltest::fixture(rel));
    if (!id) {
      lines += rel + " does not open\n";
      continue;
    }
    size_t items = 0;
    std::string text = dump(&items);
    hlDeletePackage(id);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", pkgw::crc32(Bytes(text.begin(), text.end())));
    lines += rel + " " + std::to_string(items) + " items " + crc + "\n";
  }
  expectSameListing(lines, "fixtures.listing");
}


// A package big enough to be built on several threads: path blocks of thousands of entries,
// cut into pieces by their count and by their preload bytes, odd names (backslashes, "." and
// "..") among plain ones, names of every length around sixteen bytes, extensions of eight
// bytes and more and none at all, case variants and exact repeats in one folder. Some files
// hold, as preload bytes, tens of kilobytes of another directory's entries: read from inside
// them, the directory seems to go on in another way than it does.
std::vector<pkgw::VpkFile> threadedPackage() {
  const char* const exts[] = {".vtf", ".material", "", ".vmt", ".x"};
  std::vector<pkgw::VpkFile> decoys;
  for (size_t i = 0; i < 3000; ++i) decoys.push_back({"decoy/d" + std::to_string(i) + ".vtf", pattern(4, 1)});
  const Bytes decoyTree = pkgw::writeVpk(decoys, 1).dir;
  const Bytes decoy(decoyTree.begin() + 100, decoyTree.begin() + 100 + 50000);
  std::vector<pkgw::VpkFile> files;
  for (size_t i = 0; i < 40000; ++i) {
    std::string name = "t" + std::string(i % 23, "abc"[i % 3]) + std::to_string(i * 7919 % 5000);
    if (i % 11 == 0) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c == 'a' ? 'A' : c; });
    if (i % 101 == 50) name = "sub\\" + name;
    const std::string ext = exts[i < 12000 ? i / 4000 * 2 % 5 : i % 1000 == 999 ? i % 5 : i / 10 % 5];
    if (!ext.empty() && i % 211 == 7) name = ".";
    if (!ext.empty() && i % 307 == 11) name = "..";
    const std::string path = i < 12000       ? "materials/Big/" + name + ext
                             : i % 1000 == 999 ? name + ext
                                               : "materials/set" + std::to_string(i / 100 % 97) + "/g" +
                                                     std::to_string(i % 3) + "/" + name + ext;
    const size_t bytes = i % 3 == 0 ? i % 50 * 20 : i * 13 % 64;
    if (i % 1000 == 500) files.push_back({path + "_decoy", decoy, static_cast<uint16_t>(decoy.size())});
    files.push_back({path, pattern(bytes, static_cast<uint8_t>(i)), static_cast<uint16_t>(i % 4 == 0 ? bytes : 0)});
    if (i % 17 == 9) files.push_back({path, pattern(bytes + 1, static_cast<uint8_t>(i + 1))});
  }
  return files;
}

unsigned processThreads() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<unsigned>(std::distance(begin(tasks), end(tasks)));
}

// Keeps the first `count` CPUs of the process's affinity; returns how many it kept.
unsigned keepCpus(unsigned count) {
  cpu_set_t set, kept;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  CPU_ZERO(&kept);
  for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<unsigned>(CPU_COUNT(&kept)) < count; ++cpu)
    if (CPU_ISSET(cpu, &set)) CPU_SET(cpu, &kept);
  return sched_setaffinity(0, sizeof kept, &kept) == 0 ? static_cast<unsigned>(CPU_COUNT(&kept)) : 0;
}

// The big package lists the same, item for item, whether the process may run on one CPU (and
// then starts no thread) or on all it has (and then builds the tree on several); a copy with one
// entry broken deep inside fails to open, for the same reason, either way. Each case runs in a
// fresh process, so no earlier test has started threads in it.
TEST(ThreadListingDeathTest, OneCpuAndManyListABigPackageAsStored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  hltest::ScratchDir dir;
  pkgw::VpkPackage package = pkgw::writeVpk(threadedPackage());
  const std::string path = pkgw::saveVpk(package, dir.path("threads"));
  pkgw::put16(package.dir, package.entryOffsets[package.entryOffsets.size() * 3 / 4] + 16, 0xFFFE);
  const std::string broken = pkgw::saveVpk(package, dir.path("broken"));
  const std::string golden = readText(std::string(HLLIB_GOLDEN_DIR) + "/threads.listing");
  ASSERT_FALSE(golden.empty());
  for (unsigned cpus : {1u, unsigned{CPU_SETSIZE}}) {
    SCOPED_TRACE(cpus);
    EXPECT_EXIT(
        {
          const unsigned kept = keepCpus(cpus);
          const hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, path);
          const unsigned threads = processThreads();
          size_t items = 0;
          const std::string text = id ? dump(&items) : "";
          char crc[16];
          std::snprintf(crc, sizeof crc, "%08X", pkgw::crc32(Bytes(text.begin(), text.end())));
          const std::string line = std::to_string(items) + " items " + crc + "\n";
          if (line != golden) std::ofstream(std::string(MORVANE_TEST_BIN_DIR) + "/threads.listing.actual") << line;
          const bool threadsRight = kept == 1 ? threads == 1 : threads > 1;
          const bool brokenFails = hltest::openPackage(HL_PACKAGE_VPK, broken) == 0 &&
                                   std::string(hlGetString(HL_ERROR)) == "VPK: bad entry terminator";
          std::fprintf(stderr, "%u CPUs, %u threads, %zu items; broken copy: %s\n", kept, threads, items,
                       hlGetString(HL_ERROR));
          std::exit(line == golden && threadsRight && brokenFails ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
