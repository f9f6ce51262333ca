// GCF, versions 1, 3, 5 and 6: block entries, fragmentation map, directory and data blocks.
// A file is assembled from its chain of block entries, each a run of data blocks linked by
// the fragmentation map. Bytes that no entry covers, or whose blocks lie past the end of the
// package, read as zeros (a partly downloaded file); a file with no bytes at all, or an
// encrypted one, does not open.
#include "cachefile.h"

namespace hl {

namespace {

using namespace cache;

constexpr size_t kBlockEntryHeaderBytes = 32;
constexpr size_t kBlockEntryBytes = 28;
constexpr size_t kFragmentationHeaderBytes = 16;
constexpr size_t kBlockEntryMapHeaderBytes = 20;
constexpr size_t kDirectoryMapHeaderBytes = 8;
constexpr size_t kChecksumHeaderBytes = 8;
constexpr size_t kDataBlockHeaderBytes = 20;

struct BlockEntry {
  uint32_t fileDataOffset, fileDataSize, firstDataBlock, nextEntry;
};

class GcfReader final : public Reader {
 public:
  bool open(OpenContext& ctx) override;
  bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) override;

 private:
  bool readBlocks(const Source& src, uint64_t& pos, std::string& reason);
  uint64_t findDataBlocks(const Source& src, uint64_t afterDirectoryMap, std::string& reason);

  std::shared_ptr<Source> source_;
  FileHeader header_{};
  std::vector<BlockEntry> entries_;
  std::vector<uint32_t> nextBlock_;
  std::vector<uint32_t> firstEntryOf_;  // per node
  std::vector<uint32_t> flagsOf_;       // per node
  uint64_t firstBlockOffset_ = 0;
};

bool GcfReader::readBlocks(const Source& src, uint64_t& pos, std::string& reason) {
  const uint64_t n = header_.blockCount;
  ByteBuffer bytes;
  if (!readRange(src, pos, kBlockEntryHeaderBytes + kBlockEntryBytes * n + kFragmentationHeaderBytes + 4 * n,
                 bytes)) {
    reason = "block tables run past the end of the file";
    return false;
  }
  Cursor c(bytes.data(), bytes.size());
  if (c.u32() != header_.blockCount) {
    reason = "block entry header disagrees with the file header";
    return false;
  }
  c.seek(kBlockEntryHeaderBytes);
  entries_.resize(n);
  for (BlockEntry& e : entries_) {
    c.skip(4);  // flags, dummy
    e.fileDataOffset = c.u32();
    e.fileDataSize = c.u32();
    e.firstDataBlock = c.u32();
    e.nextEntry = c.u32();
    c.skip(8);  // previous entry, directory index
  }
  if (c.u32() != header_.blockCount) {
    reason = "fragmentation map header disagrees with the file header";
    return false;
  }
  c.skip(kFragmentationHeaderBytes - 4);
  nextBlock_.resize(n);
  for (uint32_t& next : nextBlock_) next = c.u32();
  if (c.ranShort()) return false;
  pos += bytes.size();
  return true;
}

// After the directory map: the checksums (v3+), the application version (v5+), then the data
// block header. Some files count 4 bytes more or fewer in the checksum size; the header is
// known by its block count and size.
uint64_t GcfReader::findDataBlocks(const Source& src, uint64_t pos, std::string& reason) {
  const uint32_t v = header_.formatVersion;
  if (v >= 3) {
    uint8_t b[kChecksumHeaderBytes];
    if (pos > src.size() || src.size() - pos < sizeof b || !src.read(pos, b, sizeof b)) {
      reason = "checksum header runs past the end of the file";
      return 0;
    }
    pos += kChecksumHeaderBytes + uint64_t{le32(b + 4)};
  }
  if (v >= 5) pos += 4;
  for (int64_t shift : {0, -4, 4}) {
    uint64_t at = pos + static_cast<uint64_t>(shift);
    uint8_t b[kDataBlockHeaderBytes];
    if (at > src.size() || src.size() - at < sizeof b || !src.read(at, b, sizeof b)) continue;
    if (le32(b) == header_.blockCount && le32(b + 4) == header_.blockSize) return at;
  }
  reason = "data block header not found";
  return 0;
}

bool GcfReader::open(OpenContext& ctx) {
  const Source& src = *ctx.source;
  if (!readFileHeader(src, header_, ctx.reason)) return false;
  const uint32_t v = header_.formatVersion;
  if (header_.cacheType != kTypeGcf || (v != 1 && v != 3 && v != 5 && v != 6)) {
    ctx.reason = "not a GCF of version 1, 3, 5 or 6";
    return false;
  }
  if (header_.blockCount > 0 && header_.blockSize == 0) {
    ctx.reason = "zero block size";
    return false;
  }
  uint64_t pos = kFileHeaderBytes;
  if (!readBlocks(src, pos, ctx.reason)) return false;
  // Versions before 6 have a block entry map here; sources disagree for 6, so both places
  // are tried, the version's own first, and the directory header decides.
  const uint64_t withMap = pos + kBlockEntryMapHeaderBytes + 8 * uint64_t{header_.blockCount};
  uint64_t dirAt = v < 6 ? withMap : pos;
  if (!looksLikeDirectory(src, dirAt)) dirAt = v < 6 ? pos : withMap;
  Directory dir;
  if (!readDirectory(src, dirAt, dir, ctx.reason)) return false;
  pos = dir.end + (v >= 5 ? kDirectoryMapHeaderBytes : 0);
  ByteBuffer map;
  if (!readRange(src, pos, 4 * uint64_t{dir.itemCount}, map)) {
    ctx.reason = "directory map runs past the end of the file";
    return false;
  }
  firstEntryOf_.resize(dir.itemCount);
  flagsOf_.resize(dir.itemCount);
  for (uint32_t i = 0; i < dir.itemCount; ++i) {
    firstEntryOf_[i] = le32(map.data() + 4 * i);
    flagsOf_[i] = dir.nodes[i].flags;
  }
  pos += map.size();
  if (header_.blockCount > 0) {
    uint64_t blocksAt = findDataBlocks(src, pos, ctx.reason);
    if (blocksAt == 0) return false;
    uint8_t b[kDataBlockHeaderBytes];
    if (!src.read(blocksAt, b, sizeof b)) return false;
    firstBlockOffset_ = le32(b + 8);
  }
  buildTree(dir, *ctx.tree);
  source_ = ctx.source;
  return true;
}

bool GcfReader::plan(const HLItem& file, StreamPlan& plan, std::string& reason) {
  const uint64_t node = file.file.ref;
  if (node >= firstEntryOf_.size()) return false;
  if (flagsOf_[node] & kNodeEncrypted) {
    reason = "the file is encrypted";
    return false;
  }
  plan.sources.push_back(source_);
  const uint32_t blockCount = header_.blockCount;
  const uint64_t blockSize = header_.blockSize;
  // Each block and each entry is used at most once: a longer chain is a loop.
  uint64_t steps = 0;
  bool anyPresent = false;
  for (uint32_t e = firstEntryOf_[node]; e < blockCount && steps++ <= blockCount; e = entries_[e].nextEntry) {
    const BlockEntry& entry = entries_[e];
    uint64_t pos = entry.fileDataOffset, remain = entry.fileDataSize;
    for (uint32_t b = entry.firstDataBlock; remain > 0 && b < blockCount && steps++ <= 2 * uint64_t{blockCount};
         b = nextBlock_[b]) {
      uint64_t take = std::min(blockSize, remain);
      uint64_t at = firstBlockOffset_ + b * blockSize;
      anyPresent = anyPresent || at < source_->size();
      Extent* last = plan.extents.empty() ? nullptr : &plan.extents.back();
      if (last && last->filePos + last->length == pos && last->sourceOffset + last->length == at) last->length += take;
      else plan.extents.push_back({pos, take, 0, at});
      pos += take;
      remain -= take;
    }
  }
  if (file.file.size > 0 && !anyPresent) {
    reason = "no data of the file is present";
    return false;
  }
  return true;
}

int bidGcf(const uint8_t* head, size_t n) { return bidCacheFile(head, n, kTypeGcf); }

}  // namespace

const Format kGcfFormat{HL_PACKAGE_GCF, "GCF", bidGcf, [] { return std::unique_ptr<Reader>(new GcfReader); }};

}  // namespace hl
