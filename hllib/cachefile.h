// What GCF and NCF share: the 44-byte cache-file header and the directory of nodes and names
// that becomes the item tree. The GCF reader adds blocks; the NCF reader, files on disk.
#pragma once

#include <functional>

#include "internal.h"

namespace hl::cache {

constexpr uint32_t kTypeGcf = 1;
constexpr uint32_t kTypeNcf = 2;
constexpr uint32_t kNodeIsFile = 0x4000;
constexpr uint32_t kNodeEncrypted = 0x100;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr size_t kFileHeaderBytes = 44;
constexpr size_t kDirectoryHeaderBytes = 56;
constexpr size_t kNodeBytes = 28;

struct FileHeader {
  uint32_t headerVersion, cacheType, formatVersion, applicationId, applicationVersion;
  uint32_t isMounted, dummy, fileSize, blockSize, blockCount, checksum;
};

struct Node {
  uint32_t nameOffset, itemSize, fileId, flags, parentIndex, nextIndex, firstIndex;
  bool isFile() const { return (flags & kNodeIsFile) != 0; }
};

struct Directory {
  uint64_t offset = 0;  // of its header in the file
  uint64_t end = 0;     // just past the local table
  uint32_t version = 0, itemCount = 0, fileCount = 0;
  std::vector<Node> nodes;
  std::vector<char> names;
  std::string_view name(const Node& n) const;
};

bool readFileHeader(const Source& src, FileHeader& h, std::string& reason);
// True when a plausible directory header sits at offset (version 3 or 4, parts inside the file).
bool looksLikeDirectory(const Source& src, uint64_t offset);
bool readDirectory(const Source& src, uint64_t offset, Directory& dir, std::string& reason);
// Hangs the nodes reachable from node 0 below the tree's root; a file's ref is its node index.
// Nodes whose names are empty, "." or ".." are left out with everything below them.
// sizeOf(node, declared size) gives the size a file is listed with: what of it can be read.
void buildTree(const Directory& dir, Tree& tree,
               const std::function<uint64_t(uint32_t node, uint64_t declared)>& sizeOf);

int bidCacheFile(const uint8_t* head, size_t n, uint32_t cacheType);

}  // namespace hl::cache
