// Writes small packages of every format in memory, for tests, fuzz seeds and benchmarks.
// The writers lay out what the formats describe and nothing more; tests patch bytes to break them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pkgw {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text);
// n bytes that do not repeat with any short period, so that misplaced blocks show.
Bytes pattern(size_t n, uint8_t seed);
uint32_t crc32(const Bytes& data);
void put32(Bytes& b, size_t at, uint32_t v);
void put16(Bytes& b, size_t at, uint16_t v);
uint32_t get32(const Bytes& b, size_t at);
// Writes bytes to a file, creating or truncating it; false on failure.
bool saveFile(const std::string& path, const Bytes& bytes);

// VPK ------------------------------------------------------------------------------------
constexpr uint16_t kVpkInDirectory = 0x7FFF;

struct VpkFile {
  std::string path;  // "folder/name.ext"; written raw into the tree, so odd names stay odd
  Bytes data;
  uint16_t preloadBytes = 0;  // leading bytes kept in the directory
  uint16_t archive = kVpkInDirectory;
};

struct VpkPackage {
  Bytes dir;                          // the `_dir.vpk` file
  std::map<uint16_t, Bytes> archives;  // numbered archive parts
  // Offset in `dir` of each entry's 18-byte record, in the order of the files given.
  std::vector<size_t> entryOffsets;
};

VpkPackage writeVpk(const std::vector<VpkFile>& files, int version = 2);
// Saves dir as <base>_dir.vpk and archives as <base>_NNN.vpk; returns the dir path.
std::string saveVpk(const VpkPackage& pkg, const std::string& base);

// PAK ------------------------------------------------------------------------------------
struct PakFile {
  std::string name;  // up to 55 bytes
  Bytes data;
};
Bytes writePak(const std::vector<PakFile>& files);

// GCF and NCF ------------------------------------------------------------------------------
struct CacheFile {
  std::string path;  // "folder/name"; an entry ending in '/' is an empty folder
  Bytes data;
  uint32_t flags = 0;         // node flags beyond "file" (0x100 = encrypted)
  uint32_t presentBytes = ~0u;  // GCF: bytes of data actually stored (a partial download)
};

struct GcfOptions {
  uint32_t version = 6;        // 1, 3, 5 or 6
  uint32_t blockSize = 512;    // small blocks make fragments in small fixtures
  bool interleave = true;      // alternate the blocks of files, so that fragments matter
  bool blockEntryMapInV6 = false;  // some readers expect the older table in version 6 too
};

struct CacheLayout {
  size_t directoryOffset = 0;  // directory header
  size_t nodesOffset = 0;      // first node
  size_t nameTableOffset = 0;
  size_t blockEntriesOffset = 0;
  size_t fragmentationMapOffset = 0;
  size_t dataBlockHeaderOffset = 0;
};

Bytes writeGcf(const std::vector<CacheFile>& files, const GcfOptions& options = {},
               CacheLayout* layout = nullptr);
Bytes writeNcf(const std::vector<CacheFile>& files, CacheLayout* layout = nullptr);

// XZP ------------------------------------------------------------------------------------
struct XzpFile {
  std::string name;  // "folder\\name.ext" as stored
  Bytes data;
  uint32_t preloadBytes = 0;  // leading bytes also copied into the preload section
  bool split = false;         // stored as two chunks of the same name
};
Bytes writeXzp(const std::vector<XzpFile>& files, uint32_t version = 6);

}  // namespace pkgw
