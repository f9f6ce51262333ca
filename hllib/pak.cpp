// Quake PAK: a "PACK" header and a directory of 64-byte entries; folders exist only in names.
#include <cstring>

#include "internal.h"

namespace hl {

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kEntryBytes = 64;
constexpr size_t kNameBytes = 56;

struct Entry {
  uint32_t offset;
  uint32_t length;
};

class PakReader final : public Reader {
 public:
  bool open(OpenContext& ctx) override {
    const Source& src = *ctx.source;
    uint8_t head[kHeaderBytes];
    if (src.size() < kHeaderBytes || !src.read(0, head, kHeaderBytes) || std::memcmp(head, "PACK", 4) != 0) {
      ctx.reason = "no PACK signature";
      return false;
    }
    // Both fields are signed in the format: a negative value is as bad as one past the end.
    uint64_t dirOffset = le32(head + 4), dirBytes = le32(head + 8);
    if (dirOffset > INT32_MAX || dirBytes > INT32_MAX || dirBytes % kEntryBytes != 0) {
      ctx.reason = "bad directory size";
      return false;
    }
    ByteBuffer dir;
    if (!readRange(src, dirOffset, dirBytes, dir)) {
      ctx.reason = "directory runs past the end of the file";
      return false;
    }
    entries_.reserve(dir.size() / kEntryBytes);
    for (size_t at = 0; at < dir.size(); at += kEntryBytes) {
      const uint8_t* e = dir.data() + at;
      const char* name = reinterpret_cast<const char*>(e);
      // Bytes after the terminator may be garbage; a name that fills all 56 bytes has none.
      size_t nameLength = strnlen(name, kNameBytes);
      Entry entry{le32(e + 56), le32(e + 60)};
      if (ctx.tree->addFileByPath({name, nameLength}, entry.length, static_cast<uint32_t>(entries_.size())))
        entries_.push_back(entry);
    }
    source_ = ctx.source;
    return true;
  }

  bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) override {
    if (file.file.ref >= entries_.size()) return false;
    const Entry& e = entries_[file.file.ref];
    if (e.offset > INT32_MAX || e.length > INT32_MAX || uint64_t{e.offset} + e.length > source_->size()) {
      reason = "file data runs past the end of the package";
      return false;
    }
    plan.sources.push_back(source_);
    plan.extents.push_back({0, e.length, 0, e.offset});
    return true;
  }

 private:
  std::shared_ptr<Source> source_;
  std::vector<Entry> entries_;
};

int bidPak(const uint8_t* head, size_t n) {
  if (n < kHeaderBytes || std::memcmp(head, "PACK", 4) != 0) return 0;
  return le32(head + 8) % kEntryBytes == 0 ? 40 : 32;
}

}  // namespace

const Format kPakFormat{HL_PACKAGE_PAK, "PAK", bidPak, [] { return std::unique_ptr<Reader>(new PakReader); }};

}  // namespace hl
