// VPK, versions 1 and 2: the directory tree of a `_dir.vpk` (or single-file) package, preload
// bytes kept in the directory, data in the directory file or in numbered archives beside it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace hl {

namespace {

constexpr uint32_t kSignature = 0x55AA1234;
constexpr uint16_t kInDirectory = 0x7FFF;
constexpr uint16_t kEntryTerminator = 0xFFFF;
constexpr size_t kHeaderV1 = 12;
constexpr size_t kHeaderV2 = 28;
constexpr size_t kEntryBytes = 18;
// The window the directory tree is read through: small enough to stay in cache and to come
// from the heap's reused memory.
constexpr size_t kWindowBytes = 64 * 1024;

// 16 bytes: the directory of a big package holds hundreds of thousands.
struct Entry {
  uint32_t preloadPos;  // in the tree, which is below 4 GiB
  uint32_t offset;
  uint32_t length;
  uint16_t preloadBytes;
  uint16_t archive;
};
static_assert(sizeof(Entry) == 16);

bool hasSignature(const Source& src) {
  uint8_t b[4];
  return src.size() >= 4 && src.read(0, b, 4) && le32(b) == kSignature;
}

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && compareIgnoringCase(s.substr(s.size() - suffix.size()), suffix) == 0;
}

// "<base>_NNN.vpk" → length of "<base>_", or 0.
size_t archivePartPrefix(std::string_view path) {
  if (!endsWithIgnoringCase(path, ".vpk")) return 0;
  size_t end = path.size() - 4, i = end;
  while (i > 0 && path[i - 1] >= '0' && path[i - 1] <= '9') --i;
  if (end - i < 3 || i == 0 || path[i - 1] != '_') return 0;
  return i;
}

// The name an archive of the package at path gets, up to its number: "<base>_".
std::string archivePrefixFor(std::string_view path) {
  if (endsWithIgnoringCase(path, "_dir.vpk")) return std::string(path.substr(0, path.size() - 7));
  if (endsWithIgnoringCase(path, ".vpk")) return std::string(path.substr(0, path.size() - 4)) + "_";
  return std::string(path) + "_";
}

// The directory tree read through a window that slides over it, so that a directory of many
// megabytes is never held whole and what is being parsed stays in cache. What string() and
// bytes() give is valid until the next call.
class TreeWindow {
 public:
  TreeWindow(const Source& src, uint64_t start, uint64_t length) : src_(src), start_(start), length_(length) {}
  bool atEnd() const { return pos() == length_; }
  uint64_t pos() const { return windowAt_ + begin_; }
  bool unreadable() const { return unreadable_; }

  // The next zero-terminated string; false when the tree ends before its terminator. With
  // `thenBytes`, that many bytes after it are brought in as well where the tree has them, so
  // that reading them with bytes() leaves the string where it is.
  bool string(std::string_view& s, size_t thenBytes = 0) {
    size_t scanned = begin_;
    for (;;) {
      const size_t zero = zeroAt(buf_.data() + scanned, end_ - scanned);
      if (zero < end_ - scanned) {
        const size_t length = scanned + zero - begin_;
        if (end_ - begin_ < length + 1 + thenBytes && !fill(length + 1 + thenBytes) && unreadable_) return false;
        s = {reinterpret_cast<const char*>(buf_.data() + begin_), length};
        begin_ += length + 1;
        return true;
      }
      const size_t have = end_ - begin_;
      if (!fill(have + 1)) return false;
      scanned = begin_ + have;
    }
  }

  // The next n bytes; nullptr when fewer remain. Moves the window only when the bytes were not
  // brought in already.
  const uint8_t* bytes(size_t n) {
    if (!fill(n)) return nullptr;
    const uint8_t* p = buf_.data() + begin_;
    begin_ += n;
    return p;
  }

  bool skip(uint64_t n) {
    if (n <= end_ - begin_) {
      begin_ += static_cast<size_t>(n);
      return true;
    }
    const uint64_t after = windowAt_ + end_ + (n - (end_ - begin_));
    if (after > length_) return false;
    windowAt_ = after;
    begin_ = end_ = 0;
    return true;
  }

 private:
  // Where the first zero byte of p[0, n) is, eight bytes at a time; n when there is none.
  static size_t zeroAt(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (uint64_t word; i + 8 <= n; i += 8) {
      std::memcpy(&word, p + i, 8);
      if (const uint64_t zeros = zeroBytes(word)) return i + static_cast<size_t>(__builtin_ctzll(zeros)) / 8;
    }
    while (i < n && p[i] != 0) ++i;
    return i;
  }

  // Makes at least `want` unread bytes present: the unread rest moves to the front and the
  // window is filled from the file, grown when one string is longer than it.
  bool fill(size_t want) {
    if (end_ - begin_ >= want) return true;
    const uint64_t left = length_ - (windowAt_ + end_);
    if (want - (end_ - begin_) > left) return false;
    if (end_ > begin_) std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    windowAt_ += begin_;
    end_ -= begin_;
    begin_ = 0;
    if (buf_.size() < std::max(want, kWindowBytes)) buf_.resize(std::max({want, kWindowBytes, 2 * buf_.size()}));
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buf_.size() - end_, left));
    if (!src_.read(start_ + windowAt_ + end_, buf_.data() + end_, n)) {
      unreadable_ = true;
      return false;
    }
    end_ += n;
    return true;
  }

  const Source& src_;
  const uint64_t start_, length_;
  uint64_t windowAt_ = 0;  // tree position of buf_[0]
  ByteBuffer buf_;
  size_t begin_ = 0, end_ = 0;  // the unread bytes are buf_[begin_, end_)
  bool unreadable_ = false;
};

class VpkReader final : public Reader {
 public:
  bool open(OpenContext& ctx) override;
  bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) override;

 private:
  bool findDirectory(OpenContext& ctx);
  bool parseTree(TreeWindow& tree, uint64_t treeBytes, Tree& out, std::string& reason);

  std::shared_ptr<Source> dir_;
  std::string archivePrefix_, archiveExt_;
  uint64_t treeStart_ = 0;
  uint64_t dataBase_ = 0;
  BulkVector<Entry> entries_;  // reserved for the most a directory can hold; the rest is never touched
};

// An archive part holds no directory: its `_dir.vpk` sibling is what opens.
bool VpkReader::findDirectory(OpenContext& ctx) {
  if (hasSignature(*ctx.source)) return true;
  size_t prefix = archivePartPrefix(ctx.path);
  if (prefix == 0) {
    ctx.reason = "no VPK signature";
    return false;
  }
  std::string dirPath = ctx.path.substr(0, prefix) + "dir" + ctx.path.substr(ctx.path.size() - 4);
  std::string reason;
  auto dir = openFileSource(dirPath, reason);
  if (!dir || !hasSignature(*dir)) {
    ctx.reason = "an archive part without its directory file";
    return false;
  }
  ctx.source = std::move(dir);
  ctx.path = std::move(dirPath);
  return true;
}

bool VpkReader::open(OpenContext& ctx) {
  if (!findDirectory(ctx)) return false;
  const Source& src = *ctx.source;
  uint8_t head[kHeaderV2] = {};
  if (!src.read(0, head, std::min<uint64_t>(src.size(), kHeaderV2))) {
    ctx.reason = "unreadable header";
    return false;
  }
  uint32_t version = le32(head + 4);
  size_t headerBytes = version == 1 ? kHeaderV1 : version == 2 ? kHeaderV2 : 0;
  if (headerBytes == 0) {
    ctx.reason = "unsupported version " + std::to_string(version);
    return false;
  }
  if (src.size() < headerBytes) {
    ctx.reason = "header runs past the end of the file";
    return false;
  }
  uint64_t treeBytes = le32(head + 8);
  if (treeBytes > src.size() - headerBytes) {
    ctx.reason = "directory runs past the end of the file";
    return false;
  }
  treeStart_ = headerBytes;
  TreeWindow tree(src, headerBytes, treeBytes);
  if (!parseTree(tree, treeBytes, *ctx.tree, ctx.reason)) {
    if (tree.unreadable()) ctx.reason = "unreadable directory";
    return false;
  }
  dir_ = ctx.source;
  dataBase_ = headerBytes + treeBytes;
  if (!ctx.path.empty()) {
    archivePrefix_ = archivePrefixFor(ctx.path);
    archiveExt_ = endsWithIgnoringCase(ctx.path, ".vpk") ? ctx.path.substr(ctx.path.size() - 4) : ".vpk";
  }
  return true;
}

// ext { path { name { entry, preload } "" } "" } "": three levels of strings, each closed by an
// empty one. A tree that stops exactly where an extension would begin is taken as ended.
bool VpkReader::parseTree(TreeWindow& c, uint64_t treeBytes, Tree& out, std::string& reason) {
  // Every entry takes at least a one-byte name, its terminator and 18 bytes. Storage the
  // entries do not need is reserved but never touched.
  entries_.reserve(static_cast<size_t>(treeBytes / (kEntryBytes + 2)));
  out.reserve(static_cast<size_t>(treeBytes / (kEntryBytes + 2)));
  std::string ext, path, fileName, fullPath;
  auto malformed = [&](const char* why) {
    reason = why;
    return false;
  };
  // The window moves on as it is read: the extension and the path are copied.
  std::string_view s;
  while (!c.atEnd()) {
    if (!c.string(s)) return malformed("directory ends inside an extension");
    if (s.empty()) break;
    ext.assign(s);
    const bool noExt = ext == " ";
    const bool simpleExt = !Tree::hasSeparator(ext);
    for (;;) {
      if (!c.string(s)) return malformed("directory ends inside a path");
      if (s.empty()) break;
      path.assign(s == " " ? std::string_view{} : s);
      Tree::Folder folder = Tree::kRoot;
      bool haveFolder = false;
      for (;;) {
        std::string_view name;
        if (!c.string(name, kEntryBytes)) return malformed("directory ends inside a name");
        if (name.empty()) break;
        const uint8_t* e = c.bytes(kEntryBytes);
        if (!e) return malformed("directory ends inside an entry");
        if ((e[16] | e[17] << 8) != kEntryTerminator) return malformed("bad entry terminator");
        Entry entry;
        entry.preloadBytes = static_cast<uint16_t>(e[4] | e[5] << 8);
        entry.archive = static_cast<uint16_t>(e[6] | e[7] << 8);
        entry.offset = le32(e + 8);
        entry.length = le32(e + 12);
        entry.preloadPos = static_cast<uint32_t>(c.pos());
        const uint64_t size = uint64_t{entry.preloadBytes} + entry.length;
        const uint32_t ref = static_cast<uint32_t>(entries_.size());
        bool added = true;
        if (simpleExt && Tree::isUsablePart(name) && !Tree::hasSeparator(name)) {
          if (!haveFolder) folder = out.folder(path);
          haveFolder = true;
          if (noExt) out.addFile(folder, name, size, ref);
          else out.addFile(folder, name, ext, size, ref);
        } else {
          fileName.assign(name);
          if (!noExt) fileName.append(".").append(ext);
          fullPath.assign(path).append("/").append(fileName);
          added = out.addFileByPath(fullPath, size, ref);
        }
        if (!c.skip(entry.preloadBytes)) return malformed("preload bytes run past the directory");
        if (added) entries_.push_back(entry);
      }
    }
  }
  return true;
}

bool VpkReader::plan(const HLItem& file, StreamPlan& plan, std::string& reason) {
  if (file.file.ref >= entries_.size()) return false;
  const Entry& e = entries_[file.file.ref];
  plan.sources.push_back(dir_);
  if (e.preloadBytes) plan.extents.push_back({0, e.preloadBytes, 0, treeStart_ + e.preloadPos});
  if (e.length == 0) return true;
  std::shared_ptr<Source> data;
  uint64_t offset = e.offset;
  if (e.archive == kInDirectory) {
    data = dir_;
    offset += dataBase_;
  } else {
    if (archivePrefix_.empty()) {
      reason = "archive parts are not available";
      return false;
    }
    char number[8];
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(e.archive));
    data = openFileSource(archivePrefix_ + number + archiveExt_, reason);
    if (!data) {
      reason = std::string("archive ") + number + ": " + reason;
      return false;
    }
  }
  if (offset > data->size() || e.length > data->size() - offset) {
    reason = "file data runs past the end of its archive";
    return false;
  }
  plan.sources.push_back(std::move(data));
  plan.extents.push_back({e.preloadBytes, e.length, 1, offset});
  return true;
}

int bidVpk(const uint8_t* head, size_t n) {
  if (n < 12 || le32(head) != kSignature) return 0;
  uint32_t version = le32(head + 4);
  return (version == 1 || version == 2) ? 64 : 32;
}

}  // namespace

const Format kVpkFormat{HL_PACKAGE_VPK, "VPK", bidVpk, [] { return std::unique_ptr<Reader>(new VpkReader); }};

}  // namespace hl
