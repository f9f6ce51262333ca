// XZP (the original Xbox's packages): a directory of chunks keyed by a name CRC, a preload
// section, the data, and a filename table that gives each CRC its name. A file's chunks are
// the directory entries of its CRC, in the order of their offsets. The preload section only
// repeats the beginnings of files and is not needed to read them. Entries that no filename
// names are not listed. A package appended to another file is found through its footer.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace hl {

namespace {

constexpr uint8_t kHeaderMagic[4] = {'p', 'i', 'Z', 'x'};
constexpr uint8_t kFooterMagic[4] = {'t', 'F', 'z', 'X'};
constexpr size_t kHeaderBytes = 36;
constexpr size_t kEntryBytes = 12;
constexpr size_t kFooterBytes = 8;
constexpr size_t kMaxNameBytes = 1024;

struct Chunk {
  uint32_t crc;
  uint32_t length;
  uint64_t offset;  // absolute in the file
};

struct Header {
  uint32_t version, preloadDirectoryEntries, directoryEntries, preloadBytes, headerLength;
  uint32_t filenameEntries, filenameStringsOffset, filenameStringsLength;
};

class XzpReader final : public Reader {
 public:
  bool open(OpenContext& ctx) override;
  bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) override;

 private:
  bool findStart(const Source& src, std::string& reason);
  bool readChunks(const Source& src, const Header& h, std::string& reason);
  bool readNames(const Source& src, const Header& h, Tree& tree, std::string& reason);

  std::shared_ptr<Source> source_;
  uint64_t base_ = 0;
  std::vector<Chunk> chunks_;  // sorted by crc, then offset
  struct Range {
    size_t first, count;
  };
  std::vector<Range> files_;
};

bool XzpReader::findStart(const Source& src, std::string& reason) {
  uint8_t magic[4];
  if (src.size() >= kHeaderBytes && src.read(0, magic, 4) && std::memcmp(magic, kHeaderMagic, 4) == 0) return true;
  uint8_t footer[kFooterBytes];
  if (src.size() >= kFooterBytes && src.read(src.size() - kFooterBytes, footer, kFooterBytes) &&
      std::memcmp(footer + 4, kFooterMagic, 4) == 0) {
    uint64_t size = le32(footer);
    if (size >= kHeaderBytes + kFooterBytes && size <= src.size()) {
      base_ = src.size() - size;
      if (src.read(base_, magic, 4) && std::memcmp(magic, kHeaderMagic, 4) == 0) return true;
    }
  }
  reason = "no XZP signature";
  return false;
}

bool XzpReader::readChunks(const Source& src, const Header& h, std::string& reason) {
  ByteBuffer dir;
  if (h.headerLength < kHeaderBytes ||
      !readRange(src, base_ + h.headerLength, uint64_t{kEntryBytes} * h.directoryEntries, dir)) {
    reason = "directory runs past the end of the file";
    return false;
  }
  chunks_.reserve(h.directoryEntries);
  for (size_t at = 0; at < dir.size(); at += kEntryBytes) {
    uint32_t stored = le32(dir.data() + at + 8);
    if (stored > INT32_MAX) continue;  // a negative offset names no data
    chunks_.push_back({le32(dir.data() + at), le32(dir.data() + at + 4), base_ + stored});
  }
  std::sort(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) {
    return a.crc != b.crc ? a.crc < b.crc : a.offset < b.offset;
  });
  return true;
}

// Version 4 on stores each name's offset; earlier versions its length, the names following
// the entries back to back.
bool XzpReader::readNames(const Source& src, const Header& h, Tree& tree, std::string& reason) {
  if (h.version < 2 || h.filenameEntries == 0) return true;
  uint64_t tableAt = base_ + h.filenameStringsOffset;
  ByteBuffer entries;
  if (!readRange(src, tableAt, uint64_t{kEntryBytes} * h.filenameEntries, entries)) {
    reason = "filename table runs past the end of the file";
    return false;
  }
  uint64_t tableEnd = std::min<uint64_t>(src.size(), tableAt + std::max<uint64_t>(h.filenameStringsLength, entries.size()));
  uint64_t sequential = tableAt + entries.size();
  char name[kMaxNameBytes + 1];
  for (size_t at = 0; at < entries.size(); at += kEntryBytes) {
    uint32_t crc = le32(entries.data() + at);
    uint32_t field = le32(entries.data() + at + 4);
    uint64_t nameAt = h.version >= 4 ? base_ + field : sequential;
    uint64_t limit = h.version >= 4 ? std::min<uint64_t>(src.size(), nameAt + kMaxNameBytes)
                                    : std::min<uint64_t>(tableEnd, nameAt + std::min<uint64_t>(field, kMaxNameBytes));
    if (h.version < 4) sequential += field;
    if (nameAt >= limit) continue;
    size_t n = static_cast<size_t>(limit - nameAt);
    if (!src.read(nameAt, name, n)) continue;
    std::string_view text(name, strnlen(name, n));
    auto range = std::equal_range(chunks_.begin(), chunks_.end(), Chunk{crc, 0, 0},
                                  [](const Chunk& a, const Chunk& b) { return a.crc < b.crc; });
    if (range.first == range.second) continue;
    uint64_t size = 0;
    for (auto it = range.first; it != range.second; ++it) size += it->length;
    Range r{static_cast<size_t>(range.first - chunks_.begin()), static_cast<size_t>(range.second - range.first)};
    if (tree.addFileByPath(text, size, static_cast<uint32_t>(files_.size()))) files_.push_back(r);
  }
  return true;
}

bool XzpReader::open(OpenContext& ctx) {
  const Source& src = *ctx.source;
  if (!findStart(src, ctx.reason)) return false;
  uint8_t b[kHeaderBytes];
  if (src.size() - base_ < kHeaderBytes || !src.read(base_, b, kHeaderBytes)) {
    ctx.reason = "header runs past the end of the file";
    return false;
  }
  Header h{le32(b + 4), le32(b + 8), le32(b + 12), le32(b + 16), le32(b + 20), le32(b + 24), le32(b + 28), le32(b + 32)};
  if (!readChunks(src, h, ctx.reason) || !readNames(src, h, *ctx.tree, ctx.reason)) return false;
  source_ = ctx.source;
  return true;
}

bool XzpReader::plan(const HLItem& file, StreamPlan& plan, std::string& reason) {
  if (file.file.ref >= files_.size()) return false;
  const Range& r = files_[file.file.ref];
  plan.sources.push_back(source_);
  uint64_t pos = 0;
  for (size_t i = r.first; i < r.first + r.count; ++i) {
    const Chunk& c = chunks_[i];
    if (c.offset > source_->size() || c.length > source_->size() - c.offset) {
      reason = "file data runs past the end of the package";
      return false;
    }
    plan.extents.push_back({pos, c.length, 0, c.offset});
    pos += c.length;
  }
  return true;
}

int bidXzp(const uint8_t* head, size_t n) {
  if (n < kHeaderBytes || std::memcmp(head, kHeaderMagic, 4) != 0) return 0;
  return le32(head + 20) == kHeaderBytes ? 64 : 32;
}

}  // namespace

const Format kXzpFormat{HL_PACKAGE_XZP, "XZP", bidXzp, [] { return std::unique_ptr<Reader>(new XzpReader); }};

}  // namespace hl
