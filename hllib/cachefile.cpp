// The cache-file header and directory shared by GCF and NCF.
#include "cachefile.h"

#include <cstring>

namespace hl::cache {

namespace {

struct DirectoryHeader {
  uint32_t version, applicationId, applicationVersion, itemCount, fileCount, checksumBlockSize;
  uint32_t directorySize, nameSize, hashKeyCount, copyCount, localCount, flags, fingerprint, checksum;
};

bool readDirectoryHeader(const Source& src, uint64_t offset, DirectoryHeader& h) {
  uint8_t b[kDirectoryHeaderBytes];
  if (offset > src.size() || src.size() - offset < sizeof b || !src.read(offset, b, sizeof b)) return false;
  uint32_t* fields[] = {&h.version,       &h.applicationId, &h.applicationVersion, &h.itemCount, &h.fileCount,
                        &h.checksumBlockSize, &h.directorySize, &h.nameSize,       &h.hashKeyCount, &h.copyCount,
                        &h.localCount,    &h.flags,         &h.fingerprint,        &h.checksum};
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = le32(b + 4 * i);
  return true;
}

// Bytes from the header to the end of the local table, placed from the counts (directorySize
// is unreliable in early files).
uint64_t directoryBytes(const DirectoryHeader& h) {
  return kDirectoryHeaderBytes + uint64_t{kNodeBytes} * h.itemCount + h.nameSize +
         4 * (uint64_t{h.itemCount} + h.hashKeyCount + h.copyCount + h.localCount);
}

bool plausible(const Source& src, uint64_t offset, const DirectoryHeader& h) {
  if (h.version != 3 && h.version != 4) return false;
  if (h.itemCount == 0 || h.fileCount > h.itemCount) return false;
  return offset <= src.size() && directoryBytes(h) <= src.size() - offset;
}

}  // namespace

std::string_view Directory::name(const Node& n) const {
  if (n.nameOffset >= names.size()) return {};
  const char* p = names.data() + n.nameOffset;
  return {p, strnlen(p, names.size() - n.nameOffset)};
}

bool readFileHeader(const Source& src, FileHeader& h, std::string& reason) {
  uint8_t b[kFileHeaderBytes];
  if (src.size() < sizeof b || !src.read(0, b, sizeof b)) {
    reason = "header runs past the end of the file";
    return false;
  }
  uint32_t* fields[] = {&h.headerVersion, &h.cacheType, &h.formatVersion, &h.applicationId,
                        &h.applicationVersion, &h.isMounted, &h.dummy, &h.fileSize,
                        &h.blockSize, &h.blockCount, &h.checksum};
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = le32(b + 4 * i);
  if (h.headerVersion != 1) {
    reason = "not a cache file";
    return false;
  }
  return true;
}

bool looksLikeDirectory(const Source& src, uint64_t offset) {
  DirectoryHeader h{};
  return readDirectoryHeader(src, offset, h) && plausible(src, offset, h);
}

bool readDirectory(const Source& src, uint64_t offset, Directory& dir, std::string& reason) {
  DirectoryHeader h{};
  if (!readDirectoryHeader(src, offset, h) || !plausible(src, offset, h)) {
    reason = "bad directory header";
    return false;
  }
  ByteBuffer nodes;
  uint64_t nodesAt = offset + kDirectoryHeaderBytes;
  uint64_t namesAt = nodesAt + uint64_t{kNodeBytes} * h.itemCount;
  if (!readRange(src, nodesAt, namesAt - nodesAt, nodes)) {
    reason = "unreadable directory";
    return false;
  }
  ByteBuffer names;
  if (!readRange(src, namesAt, h.nameSize, names)) {
    reason = "unreadable name table";
    return false;
  }
  dir.offset = offset;
  dir.end = offset + directoryBytes(h);
  dir.version = h.version;
  dir.itemCount = h.itemCount;
  dir.fileCount = h.fileCount;
  dir.names.assign(names.begin(), names.end());
  dir.nodes.resize(h.itemCount);
  for (uint32_t i = 0; i < h.itemCount; ++i) {
    const uint8_t* p = nodes.data() + size_t{kNodeBytes} * i;
    dir.nodes[i] = {le32(p), le32(p + 4), le32(p + 8), le32(p + 12), le32(p + 16), le32(p + 20), le32(p + 24)};
  }
  return true;
}

// Children come from each node's parent index, not from the sibling links: every node has one
// parent, so a walk from the root meets each node at most once and cycles stay unreachable.
void buildTree(const Directory& dir, Tree& tree) {
  const uint32_t n = dir.itemCount;
  std::vector<uint32_t> firstChild(n, kNone), nextSibling(n, kNone), lastChild(n, kNone);
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t p = dir.nodes[i].parentIndex;
    if (p >= n || p == i || dir.nodes[p].isFile()) continue;
    if (lastChild[p] == kNone) firstChild[p] = i;
    else nextSibling[lastChild[p]] = i;
    lastChild[p] = i;
  }
  std::vector<Tree::Folder> folderOf(n, Tree::kRoot);
  std::vector<uint32_t> queue = {0};
  for (size_t q = 0; q < queue.size(); ++q) {
    uint32_t f = queue[q];
    for (uint32_t c = firstChild[f]; c != kNone; c = nextSibling[c]) {
      const Node& node = dir.nodes[c];
      std::string_view name = dir.name(node);
      if (!Tree::isUsablePart(name)) continue;
      if (node.isFile()) {
        tree.addFile(folderOf[f], name, node.itemSize, c);
      } else {
        folderOf[c] = tree.childFolder(folderOf[f], name);
        queue.push_back(c);
      }
    }
  }
}

int bidCacheFile(const uint8_t* head, size_t n, uint32_t cacheType) {
  if (n < kFileHeaderBytes || le32(head) != 1 || le32(head + 4) != cacheType) return 0;
  uint32_t version = le32(head + 8);
  bool knownVersion = cacheType == kTypeGcf ? (version == 1 || version == 3 || version == 5 || version == 6)
                                            : version == 1;
  if (!knownVersion) return 0;
  uint32_t sum = 0;
  for (size_t i = 0; i < 40; ++i) sum += head[i];
  return sum == le32(head + 40) ? 128 : 96;
}

}  // namespace hl::cache
