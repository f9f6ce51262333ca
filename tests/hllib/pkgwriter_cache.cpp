// Small package writers: GCF and NCF.
#include <algorithm>

#include "pkgwriter.h"

namespace pkgw {

namespace {

// Stands for "nothing" in several fields: the root's parent, a folder's file id, an empty hash
// slot and the end of a fragment chain.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kIsFile = 0x4000;

// Works only because put32 grows the buffer when the offset is the current end; elsewhere it
// patches words in place.
void append32(Bytes& b, uint32_t v) { put32(b, b.size(), v); }

// A node's id is its index in the vector, and parent and children hold such ids. `file` points
// into the caller's list, so that list must outlive the nodes; it stays null for folders.
struct Node {
  std::string name;
  uint32_t parent = kNone;
  bool isFile = false;
  uint32_t flags = 0;
  const CacheFile* file = nullptr;
  std::vector<uint32_t> children;
};

// Node 0 is the root; folders come from path parts, made once each.
std::vector<Node> makeNodes(const std::vector<CacheFile>& files) {
  std::vector<Node> nodes(1);
  // Takes and returns ids, not references, because push_back may move the nodes. Only folders
  // match, so a file and a folder of the same name can stand side by side.
  auto child = [&](uint32_t parent, const std::string& name) -> uint32_t {
    for (uint32_t c : nodes[parent].children)
      if (!nodes[c].isFile && nodes[c].name == name) return c;
    nodes.push_back({name, parent, false, 0, nullptr, {}});
    uint32_t id = static_cast<uint32_t>(nodes.size() - 1);
    nodes[parent].children.push_back(id);
    return id;
  };
  for (const CacheFile& f : files) {
    uint32_t at = 0;
    size_t start = 0;
    // "a/b/c.txt" finds or makes "a" under the root, then "b" under "a", and leaves "c.txt" as the
    // file name.
    for (size_t slash; (slash = f.path.find('/', start)) != std::string::npos; start = slash + 1)
      at = child(at, f.path.substr(start, slash - start));
    std::string name = f.path.substr(start);
    if (name.empty()) continue;  // "folder/": only the folder
    // Files are not checked for duplicates: the same path given twice makes two nodes.
    nodes.push_back({name, at, true, kIsFile | f.flags, &f, {}});
    nodes[at].children.push_back(static_cast<uint32_t>(nodes.size() - 1));
  }
  return nodes;
}

// Directory header, nodes, names, hash tables, copy and local lists.
Bytes writeDirectory(const std::vector<Node>& nodes, size_t base, CacheLayout* layout) {
  Bytes names(1, 0);  // the root's empty name
  std::vector<uint32_t> nameOffset(nodes.size(), 0);
  for (size_t i = 1; i < nodes.size(); ++i) {
    // Offsets count from the start of the name table. Byte 0 is the root's terminator, so a first
    // name "a" is at 1 and the one after it at 3.
    nameOffset[i] = static_cast<uint32_t>(names.size());
    names.insert(names.end(), nodes[i].name.begin(), nodes[i].name.end());
    names.push_back(0);
  }
  const uint32_t itemCount = static_cast<uint32_t>(nodes.size());
  uint32_t fileCount = 0;
  for (const Node& n : nodes) fileCount += n.isFile;
  const uint32_t hashKeys = 4;
  Bytes d;
  for (uint32_t v : {4u, 220u, 1u, itemCount, fileCount, 0x8000u, 0u, static_cast<uint32_t>(names.size()), hashKeys,
                     0u, 0u, 0u, 0x12345678u, 0u})
    append32(d, v);
  // File ids count files only, in node order, so they run from 0 to fileCount - 1 and fit the
  // checksum map's indexes.
  uint32_t fileId = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    // 0 can mean "no next sibling", and below "no first child", because id 0 is the root, which is
    // nobody's sibling or child.
    uint32_t next = 0;
    if (n.parent != kNone) {
      const auto& sib = nodes[n.parent].children;
      auto it = std::find(sib.begin(), sib.end(), static_cast<uint32_t>(i));
      if (it + 1 != sib.end()) next = *(it + 1);
    }
    append32(d, nameOffset[i]);
    // A file gives its full size here even when presentBytes stores less of it, which is how a
    // partial download shows.
    append32(d, n.isFile ? static_cast<uint32_t>(n.file->data.size()) : static_cast<uint32_t>(n.children.size()));
    append32(d, n.isFile ? fileId++ : kNone);
    append32(d, n.isFile ? n.flags : 0);
    append32(d, n.parent);
    append32(d, next);
    append32(d, n.isFile || n.children.empty() ? 0 : n.children.front());
  }
  if (layout) {
    // `base` is where the caller will append this directory, so the offsets hold in the finished
    // package. The header is 14 words (56 bytes) and each node 7 words (28 bytes).
    layout->directoryOffset = base;
    layout->nodesOffset = base + 56;
    layout->nameTableOffset = base + 56 + 28 * nodes.size();
  }
  d.insert(d.end(), names.begin(), names.end());
  // The hash tables have the right length but hold no entries, so no name can be found through
  // them.
  for (uint32_t i = 0; i < hashKeys + itemCount; ++i) append32(d, kNone);
  // The size is known only once the tables are in; it replaces the zero written as word 6 of the
  // header (6 * 4 = 24).
  put32(d, 24, static_cast<uint32_t>(d.size()));  // directorySize
  return d;
}

// Checksum header, map header, one checksum per file, signature.
Bytes writeChecksums(uint32_t fileCount) {
  Bytes c;
  append32(c, 1);
  append32(c, 0);  // size, set below
  for (uint32_t v : {0x14893721u, 1u, fileCount, fileCount}) append32(c, v);
  // Each file gets one checksum, and its first index is its own file id.
  for (uint32_t i = 0; i < fileCount; ++i) {
    append32(c, 1);
    append32(c, i);
  }
  for (uint32_t i = 0; i < fileCount; ++i) append32(c, 0);
  c.resize(c.size() + 128, 0);
  // The stored size leaves out its own word and the one before it. Two files take 8 + 16 + 16 + 8
  // + 128 = 176 bytes, so 168 is stored.
  put32(c, 4, static_cast<uint32_t>(c.size() - 8));
  return c;
}

// Sums the ten header words before the checksum. Run it again after patching any of them.
void fixHeaderChecksum(Bytes& out) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 40; ++i) sum += out[i];
  put32(out, 40, sum);
}

// Needs an empty buffer, because it sums all bytes in `out`. Word 7, the total size, is left 0;
// whoever fills it in must also redo the checksum.
void finishHeader(Bytes& out, uint32_t cacheType, uint32_t version, uint32_t blockSize, uint32_t blockCount) {
  for (uint32_t v : {1u, cacheType, version, 220u, 1u, 0u, 0u, 0u, blockSize, blockCount}) append32(out, v);
  uint32_t sum = 0;
  for (uint8_t b : out) sum += b;
  append32(out, sum);
}

}  // namespace

// Cuts each file into pieces, numbers their blocks, writes the tables in the order the version
// asks for, and copies the data last. Total size and checksum are patched in at the end. The block
// size must not be 0, since the piece loop steps by twice that.
Bytes writeGcf(const std::vector<CacheFile>& files, const GcfOptions& o, CacheLayout* layout) {
  std::vector<Node> nodes = makeNodes(files);
  // Pieces: runs of up to two blocks, one block entry each.
  struct Piece {
    uint32_t node, offset, size;
    std::vector<uint32_t> blocks;
  };
  std::vector<Piece> pieces;
  std::vector<std::vector<size_t>> piecesOf(nodes.size());
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].isFile) continue;
    const CacheFile& f = *nodes[i].file;
    // The default of ~0 is cut down to the file's size, so it means "all of it". A file with
    // nothing present gets no piece at all.
    uint32_t present = std::min<uint32_t>(f.presentBytes, static_cast<uint32_t>(f.data.size()));
    // With 512-byte blocks, 1300 bytes make a piece of 1024 (two blocks) and one of 276 (one
    // block).
    for (uint32_t off = 0; off < present; off += 2 * o.blockSize) {
      piecesOf[i].push_back(pieces.size());
      pieces.push_back({i, off, std::min(2 * o.blockSize, present - off), {}});
    }
  }
  // Hand out block numbers round robin over the pieces, so that each piece's blocks are apart.
  uint32_t blockCount = 0;
  // Two pieces of two blocks get 0 and 1 in the first round, 2 and 3 in the second, so the first
  // piece holds 0 and 2. Without interleaving the zeros pushed here only reserve room.
  for (bool more = true; more;) {
    more = false;
    for (Piece& p : pieces) {
      uint32_t need = (p.size + o.blockSize - 1) / o.blockSize;
      if (p.blocks.size() < need) {
        p.blocks.push_back(o.interleave ? blockCount++ : 0);
        more = true;
      }
    }
  }
  // Numbers the reserved blocks piece by piece, so each piece's blocks are consecutive: 0, 1 and
  // then 2, 3.
  if (!o.interleave) {
    blockCount = 0;
    for (Piece& p : pieces)
      for (uint32_t& b : p.blocks) b = blockCount++;
  }
  blockCount = std::max<uint32_t>(blockCount, static_cast<uint32_t>(pieces.size()));

  Bytes out;
  finishHeader(out, 1, o.version, o.blockSize, blockCount);
  // Block entries: entry k describes piece k.
  for (uint32_t v : {blockCount, static_cast<uint32_t>(pieces.size()), 0u, 0u, 0u, 0u, 0u, 0u}) append32(out, v);
  if (layout) layout->blockEntriesOffset = out.size();
  // The table has one slot per block, not per piece; slots beyond the last piece are zeroed.
  for (uint32_t k = 0; k < blockCount; ++k) {
    if (k >= pieces.size()) {
      out.resize(out.size() + 28, 0);
      continue;
    }
    const Piece& p = pieces[k];
    const auto& mine = piecesOf[p.node];
    size_t idx = std::find(mine.begin(), mine.end(), k) - mine.begin();
    // Entry ids end at blockCount - 1, so blockCount itself marks "no next" and "no previous".
    uint32_t next = idx + 1 < mine.size() ? static_cast<uint32_t>(mine[idx + 1]) : blockCount;
    uint32_t prev = idx > 0 ? static_cast<uint32_t>(mine[idx - 1]) : blockCount;
    append32(out, 0x8000);
    for (uint32_t v : {p.offset, p.size, p.blocks.front(), next, prev, p.node}) append32(out, v);
  }
  // Fragmentation map.
  for (uint32_t v : {blockCount, 0u, 1u, 0u}) append32(out, v);
  if (layout) layout->fragmentationMapOffset = out.size();
  // Each block names the one that follows it in its piece, and the last keeps kNone. A piece on
  // blocks 0 and 2 sets frag[0] = 2.
  std::vector<uint32_t> frag(blockCount, kNone);
  for (const Piece& p : pieces)
    for (size_t i = 0; i + 1 < p.blocks.size(); ++i) frag[p.blocks[i]] = p.blocks[i + 1];
  for (uint32_t f : frag) append32(out, f);
  if (o.version < 6 || o.blockEntryMapInV6) {
    for (uint32_t v : {blockCount, 0u, 0u, 0u, 0u}) append32(out, v);
    // A plain doubly linked list of all slots: blockCount ends it at both sides, as k + 1 reaches
    // it for the last slot.
    for (uint32_t k = 0; k < blockCount; ++k) {
      append32(out, k ? k - 1 : blockCount);
      append32(out, k + 1);
    }
  }
  Bytes dir = writeDirectory(nodes, out.size(), layout);
  out.insert(out.end(), dir.begin(), dir.end());
  if (o.version >= 5) {
    append32(out, 1);
    append32(out, 0);
  }
  // Leads from a node to its first block entry. Folders and files with no stored bytes get
  // blockCount, which no entry has.
  for (uint32_t i = 0; i < nodes.size(); ++i)
    append32(out, piecesOf[i].empty() ? blockCount : static_cast<uint32_t>(piecesOf[i].front()));
  uint32_t fileCount = 0;
  for (const Node& n : nodes) fileCount += n.isFile;
  if (o.version >= 3) {
    Bytes c = writeChecksums(fileCount);
    out.insert(out.end(), c.begin(), c.end());
  }
  if (o.version >= 5) append32(out, 1);
  if (layout) layout->dataBlockHeaderOffset = out.size();
  // Measured before the header is appended, so its five words (20 bytes) are added by hand.
  uint32_t firstBlock = static_cast<uint32_t>(out.size() + 20);
  for (uint32_t v : {blockCount, o.blockSize, firstBlock, blockCount, 0u}) append32(out, v);
  // Zero-fills every block first, so the tail of a partly used block stays zero.
  out.resize(out.size() + size_t{blockCount} * o.blockSize, 0);
  for (const Piece& p : pieces) {
    const CacheFile& f = *nodes[p.node].file;
    for (size_t i = 0; i < p.blocks.size(); ++i) {
      // For the piece at 1024 with 276 bytes, the first block copies min(512, 1300 - 1024) = 276
      // bytes.
      size_t from = p.offset + i * o.blockSize;
      size_t n = std::min<size_t>(o.blockSize, p.offset + p.size - from);
      std::copy(f.data.begin() + from, f.data.begin() + from + n, out.begin() + firstBlock + p.blocks[i] * o.blockSize);
    }
  }
  // The total size lies inside the summed bytes, so the checksum has to come after it.
  put32(out, 28, static_cast<uint32_t>(out.size()));
  fixHeaderChecksum(out);
  return out;
}

// An NCF carries the directory and checksums but no file data, so presentBytes has no effect.
// Nothing in the header is patched later, so the checksum from finishHeader stays valid.
Bytes writeNcf(const std::vector<CacheFile>& files, CacheLayout* layout) {
  std::vector<Node> nodes = makeNodes(files);
  Bytes out;
  finishHeader(out, 2, 1, 0, 0);
  Bytes dir = writeDirectory(nodes, out.size(), layout);
  out.insert(out.end(), dir.begin(), dir.end());
  for (size_t i = 0; i < nodes.size(); ++i) append32(out, 0);
  uint32_t fileCount = 0;
  for (const Node& n : nodes) fileCount += n.isFile;
  Bytes c = writeChecksums(fileCount);
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

}  // namespace pkgw
