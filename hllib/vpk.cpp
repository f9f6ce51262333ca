// VPK, versions 1 and 2: the directory tree of a `_dir.vpk` (or single-file) package, preload
// bytes kept in the directory, data in the directory file or in numbered archives beside it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.h"
#include "../vtflib/parallel.h"

namespace hl {

namespace {

constexpr uint32_t kSignature = 0x55AA1234;
constexpr uint16_t kInDirectory = 0x7FFF;
constexpr uint16_t kEntryTerminator = 0xFFFF;
constexpr size_t kHeaderV1 = 12;
constexpr size_t kHeaderV2 = 28;
constexpr size_t kEntryBytes = 18;

// A directory entry as plan() reads it again from the directory file.
struct Entry {
  uint16_t preloadBytes;
  uint16_t archive;
  uint32_t offset;
  uint32_t length;
};

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

Entry readEntry(const uint8_t* e) { return {le16(e + 4), le16(e + 6), le32(e + 8), le32(e + 12)}; }

bool hasTerminator(const uint8_t* e) { return (e[16] | e[17] << 8) == kEntryTerminator; }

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

// The size of each data file of a package: the directory's own data, and the archives by
// number; kUnknownSize where there is none to check against (not found beside the
// directory, or opened from memory).
constexpr uint64_t kUnknownSize = UINT64_MAX;
struct ArchiveSizes {
  uint64_t inDirectory = 0;
  std::vector<uint64_t> numbered;  // up to the highest number found
  uint64_t of(uint16_t archive) const {
    if (archive == kInDirectory) return inDirectory;
    return archive < numbered.size() ? numbered[archive] : kUnknownSize;
  }
};

// What of an entry can be read: its preload bytes, and the part of its data that lies inside
// its archive. An archive that cannot be checked keeps the declared size.
inline uint64_t readableSize(const ArchiveSizes& sizes, const uint8_t* e) {
  const uint64_t preload = le16(e + 4), offset = le32(e + 8), length = le32(e + 12);
  const uint64_t archiveBytes = sizes.of(le16(e + 6));
  if (archiveBytes == kUnknownSize) return preload + length;
  return preload + (offset >= archiveBytes ? 0 : std::min(length, archiveBytes - offset));
}

// The directory tree is read whole, with kSlack zero bytes after it so that a name's end is
// looked for sixteen bytes at a time without a bounds check: the slack's first zero ends every
// search, and the entry that would follow it is then found to run past the tree.
constexpr size_t kSlack = 16;

// How long the string at p is, and whether '/' or '\' comes in it.
struct StringEnd {
  size_t length;
  bool separator;
};

inline StringEnd stringEnd(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), slash = _mm_set1_epi8('/'), backslash = _mm_set1_epi8('\\');
  uint32_t separators = 0;
  for (size_t i = 0;; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const uint32_t zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    const uint32_t seps = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, backslash))));
    if (zeros) {
      const uint32_t beforeZero = (zeros & -zeros) - 1;
      return {i + static_cast<size_t>(__builtin_ctz(zeros)), (separators | (seps & beforeZero)) != 0};
    }
    separators |= seps;
  }
#else
  size_t i = 0;
  while (p[i]) ++i;
  return {i, Tree::hasSeparator({reinterpret_cast<const char*>(p), i})};
#endif
}

// Entries of one path block, side by side in the tree, whose names need no splitting: the
// items they make are filled in on any thread, at places set aside in the order of adding.
struct Chunk {
  uint32_t begin;  // in the tree
  uint32_t count;
  uint32_t first;  // the tree's index of the first item
  Tree::Folder folder;
  std::string_view ext;  // in the tree; empty for none
  size_t names;          // where its names go in the block of them, and how many bytes they take
  size_t nameBytes;
};
constexpr size_t kNameSlack = 32;

// A chunk ends after this many entries, or after the entry that passes this many bytes, so
// that threads share big path blocks too.
constexpr uint32_t kChunkEntries = 2048;
constexpr uint32_t kChunkBytes = 256 * 1024;
// Trees from this size are read in bands on several threads, each band paying for its own
// pages.
constexpr size_t kReadBandBytes = size_t{2} << 20;

// The tree's bytes and kSlack zeros after them; large trees in bands on several threads.
bool readTree(const Source& src, uint64_t start, size_t bytes, ByteBuffer& out) {
  out.resize(bytes + kSlack);
  std::memset(out.data() + bytes, 0, kSlack);
  const unsigned bands = static_cast<unsigned>((bytes + kReadBandBytes - 1) / kReadBandBytes);
  struct Job {
    const Source& src;
    uint64_t start;
    size_t bytes;
    uint8_t* out;
    std::atomic<bool> failed{false};
  } job{src, start, bytes, out.data()};
  vtf::runBands(
      bands, bands > 1 ? vtf::usableCpus() : 1,
      [](unsigned band, unsigned, void* context) {
        Job& j = *static_cast<Job*>(context);
        const size_t at = size_t{band} * kReadBandBytes, n = std::min(kReadBandBytes, j.bytes - at);
        if (!j.src.read(j.start + at, j.out + at, n)) j.failed = true;
      },
      &job);
  return !job.failed;
}

// Fills the items of one chunk: the names it holds joined to its extension, sizes, and where
// each entry lies, which is what plan() reads again.
void fillChunk(const uint8_t* tree, const Chunk& c, const ArchiveSizes& sizes, Tree& out, char* names) {
  // Short names are stored as a few whole words: sixteen bytes of the name (the tree has them,
  // with its slack), the dot, and the extension with its zero and the zeros after it. Each
  // chunk's names have kNameSlack bytes more than they need, so the words stay in its own room.
  const size_t extLength = c.ext.size();
  const bool wordExt = extLength < 8;
  uint64_t extWord = 0;
  if (wordExt && extLength) std::memcpy(&extWord, c.ext.data(), extLength);
  const size_t joined = extLength == 0 ? 0 : extLength + 1;
  const uint8_t* p = tree + c.begin;
  for (uint32_t k = 0; k < c.count; ++k) {
    const size_t length = stringEnd(p).length;
    const uint8_t* e = p + length + 1;
    const uint32_t preload = le16(e + 4);
    const size_t nameLength = length + joined;
    char* const name = names;
    if (length <= 16 && wordExt) {
      std::memcpy(name, p, 16);
      if (joined) {
        name[length] = '.';
        std::memcpy(name + length + 1, &extWord, 8);
      } else {
        name[length] = '\0';
      }
    } else {
      copyBytes(name, reinterpret_cast<const char*>(p), length);
      if (joined) {
        name[length] = '.';
        copyBytes(name + length + 1, c.ext.data(), extLength);
      }
      name[nameLength] = '\0';
    }
    names += nameLength + 1;
    out.setFile(c.first + k, c.folder, name, nameLength, readableSize(sizes, e), static_cast<uint32_t>(e - tree));
    p = e + kEntryBytes + preload;
  }
}

class VpkReader final : public Reader {
 public:
  bool open(OpenContext& ctx) override;
  bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) override;

 private:
  bool findDirectory(OpenContext& ctx);
  void measureArchives(const std::string& dirPath, uint64_t dirBytes);
  bool parseTree(const uint8_t* tree, uint32_t treeBytes, Tree& out, std::string& reason);

  std::shared_ptr<Source> dir_;
  std::string archivePrefix_, archiveExt_;
  uint64_t treeStart_ = 0;
  uint64_t dataBase_ = 0;
  ArchiveSizes archiveSizes_;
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
  ByteBuffer tree;
  if (!readTree(src, headerBytes, static_cast<size_t>(treeBytes), tree)) {
    ctx.reason = "unreadable directory";
    return false;
  }
  dataBase_ = headerBytes + treeBytes;
  if (!ctx.path.empty()) {
    archivePrefix_ = archivePrefixFor(ctx.path);
    archiveExt_ = endsWithIgnoringCase(ctx.path, ".vpk") ? ctx.path.substr(ctx.path.size() - 4) : ".vpk";
  }
  measureArchives(ctx.path, src.size());
  if (!parseTree(tree.data(), static_cast<uint32_t>(treeBytes), *ctx.tree, ctx.reason)) return false;
  dir_ = ctx.source;
  return true;
}

// One look at the directory's folder finds the archives beside it: a package names at most a
// few hundred, out of the 32,767 numbers it could use.
void VpkReader::measureArchives(const std::string& dirPath, uint64_t dirBytes) {
  archiveSizes_ = {};
  archiveSizes_.inDirectory = dirBytes > dataBase_ ? dirBytes - dataBase_ : 0;
  if (dirPath.empty() || archivePrefix_.empty()) return;
  const size_t slash = archivePrefix_.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : archivePrefix_.substr(0, slash + 1);
  const std::string stem = slash == std::string::npos ? archivePrefix_ : archivePrefix_.substr(slash + 1);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name(entry->d_name);
    if (name.size() < stem.size() + 3 + archiveExt_.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - archiveExt_.size()) != archiveExt_)
      continue;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - archiveExt_.size());
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const unsigned number = static_cast<unsigned>(std::stoul(std::string(digits)));
    char expected[8];
    std::snprintf(expected, sizeof expected, "%03u", number);
    if (number >= kInDirectory || digits != expected) continue;
    struct stat st {};
    if (::stat((folder + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (archiveSizes_.numbered.size() <= number) archiveSizes_.numbered.resize(number + 1, kUnknownSize);
    archiveSizes_.numbered[number] = static_cast<uint64_t>(st.st_size);
  }
  ::closedir(d);
}

// ext { path { name { entry, preload } "" } "" } "": three levels of strings, each closed by an
// empty one. A tree that stops exactly where an extension would begin is taken as ended. A file's
// reader index is where its entry lies in the tree: plan() reads the entry from there again.
//
// The tree is first cut into tokens: extensions, paths, runs of entries whose names need no
// splitting, and single entries whose names do. A big tree is cut in segments on several
// threads: each segment but the first starts at the first place that reads as a few entries
// in a row, and its tokens count only when the segment before ends exactly there, expecting a
// name; where one does not, the rest is cut again from where that segment ended. Tokens depend
// on nothing but the bytes from such a place on, so they are those of one pass from the start.
// One pass over the tokens then makes the folders and sets places aside for the files in the
// order of adding, and the runs' items are filled in on several threads.
namespace {

enum class Expect : uint8_t { kExt, kPath, kName };
enum class TokenKind : uint8_t { kExt, kPath, kRun, kOdd, kEnd };

struct Token {
  uint32_t at;     // the string, or the first name of a run
  uint32_t count;  // entries of a run
  uint32_t stemBytes;  // a run's names' bytes
  TokenKind kind;
};

struct Tokens {
  BulkVector<Token> list;
  uint32_t end = 0;  // where cutting stopped
  Expect next = Expect::kExt;
  const char* error = nullptr;  // why the tree is malformed, at end
};

// Cuts the tree from pos, where `next` is expected, until a name is expected at or after stopAt
// or the tree ends. `limit` tokens at most (0: no limit): the sync test stops early.
void tokenize(const uint8_t* tree, uint32_t treeBytes, uint32_t pos, Expect next, uint32_t stopAt, Tokens& out,
              size_t limit = 0) {
  Token run{0, 0, 0, TokenKind::kRun};
  auto closeRun = [&] {
    if (run.count == 0) return;
    out.list.push_back(run);
    run.count = run.stemBytes = 0;
  };
  auto fail = [&](const char* why) {
    closeRun();
    out.error = why;
    out.end = pos;
    out.next = next;
  };
  for (;;) {
    if (limit && out.list.size() >= limit) break;
    if (next == Expect::kExt && pos >= treeBytes) break;
    if (next == Expect::kName && pos >= stopAt) break;
    const StringEnd end = stringEnd(tree + pos);
    if (end.length >= treeBytes - pos) {
      return fail(next == Expect::kExt    ? "directory ends inside an extension"
                  : next == Expect::kPath ? "directory ends inside a path"
                                          : "directory ends inside a name");
    }
    const uint32_t at = pos;
    pos += static_cast<uint32_t>(end.length) + 1;
    if (next == Expect::kExt) {
      if (end.length == 0) {
        out.list.push_back({at, 0, 0, TokenKind::kEnd});
        break;
      }
      out.list.push_back({at, 0, 0, TokenKind::kExt});
      next = Expect::kPath;
      continue;
    }
    if (next == Expect::kPath) {
      if (end.length == 0) {
        next = Expect::kExt;
        continue;
      }
      out.list.push_back({at, 0, 0, TokenKind::kPath});
      next = Expect::kName;
      continue;
    }
    if (end.length == 0) {
      closeRun();
      next = Expect::kPath;
      continue;
    }
    if (treeBytes - pos < kEntryBytes) return fail("directory ends inside an entry");
    const uint8_t* e = tree + pos;
    if (!hasTerminator(e)) return fail("bad entry terminator");
    const uint32_t preload = le16(e + 4);
    if (treeBytes - pos - kEntryBytes < preload) return fail("preload bytes run past the directory");
    pos += kEntryBytes + preload;
    const std::string_view name(reinterpret_cast<const char*>(tree + at), end.length);
    if (end.separator || !Tree::isUsablePart(name)) {
      closeRun();
      out.list.push_back({at, 0, 0, TokenKind::kOdd});
      continue;
    }
    if (run.count == 0) run.at = at;
    ++run.count;
    run.stemBytes += static_cast<uint32_t>(end.length);
    if (run.count == kChunkEntries || pos - run.at >= kChunkBytes) closeRun();
  }
  closeRun();
  out.end = pos;
  out.next = next;
}

// Where a segment's tokens may start: the first place in [from, to) right after an entry, read
// as one behind a zero byte, from which kSyncBytes more read as entries; kNoSync when there is
// none. Such a place is exact, unlike the start of the name before it.
constexpr uint32_t kNoSync = UINT32_MAX;
constexpr uint32_t kSyncBytes = 512;
constexpr uint32_t kSegmentBytes = 256 * 1024;

uint32_t syncPoint(const uint8_t* tree, uint32_t treeBytes, uint32_t from, uint32_t to) {
  for (uint32_t q = from; q < to;) {
    const auto* zero = static_cast<const uint8_t*>(std::memchr(tree + q, 0, treeBytes - q));
    if (!zero) return kNoSync;
    const uint32_t e = static_cast<uint32_t>(zero - tree) + 1;
    q = e;
    if (treeBytes - e < kEntryBytes || !hasTerminator(tree + e)) continue;
    const uint32_t preload = le16(tree + e + 4);
    if (treeBytes - e - kEntryBytes < preload) continue;
    const uint32_t after = e + kEntryBytes + preload;
    if (after >= to) return kNoSync;
    Tokens probe;
    tokenize(tree, treeBytes, after, Expect::kName, after + kSyncBytes, probe);
    if (!probe.error) return after;
  }
  return kNoSync;
}

// The tokens of the whole tree, as one pass from its start would make them.
void tokenizeTree(const uint8_t* tree, uint32_t treeBytes, std::vector<Tokens>& segments) {
  const unsigned threads = treeBytes / kSegmentBytes < 2 ? 1 : std::min(vtf::usableCpus(), treeBytes / kSegmentBytes);
  segments.assign(threads, {});
  // starts[k]: where segment k starts; kNoSync past the last.
  std::vector<uint32_t> starts(threads + 1, kNoSync);
  starts[0] = 0;
  struct Job {
    const uint8_t* tree;
    uint32_t treeBytes;
    unsigned threads;
    std::vector<uint32_t>& starts;
    std::vector<Tokens>& segments;
  } job{tree, treeBytes, threads, starts, segments};
  if (threads > 1) {
    vtf::runBands(
        threads - 1, threads,
        [](unsigned band, unsigned, void* context) {
          Job& j = *static_cast<Job*>(context);
          const uint32_t from = static_cast<uint32_t>(uint64_t{j.treeBytes} * (band + 1) / j.threads);
          const uint32_t to = static_cast<uint32_t>(uint64_t{j.treeBytes} * (band + 2) / j.threads);
          j.starts[band + 1] = syncPoint(j.tree, j.treeBytes, from, to);
        },
        &job);
  }
  // A segment that found no place to start is joined to the one before it: it starts where the
  // next one does and holds nothing.
  for (unsigned k = threads - 1; k > 0; --k)
    if (starts[k] == kNoSync) starts[k] = starts[k + 1];
  auto empty = [&](unsigned k) { return k > 0 && starts[k] == starts[k + 1]; };
  vtf::runBands(
      threads, threads,
      [](unsigned k, unsigned, void* context) {
        Job& j = *static_cast<Job*>(context);
        if (k > 0 && j.starts[k] == j.starts[k + 1]) return;
        tokenize(j.tree, j.treeBytes, j.starts[k], k == 0 ? Expect::kExt : Expect::kName, j.starts[k + 1],
                 j.segments[k]);
      },
      &job);
  // Each segment must start where the one before it ended; one that does not is cut again from
  // there (up to where the next one starts, which is then checked in its turn).
  unsigned last = 0;
  for (unsigned k = 1; k < threads; ++k) {
    if (empty(k)) continue;
    const Tokens& before = segments[last];
    if (before.error || (!before.list.empty() && before.list.back().kind == TokenKind::kEnd)) break;
    if (before.end != starts[k] || before.next != Expect::kName) {
      Tokens again;
      tokenize(tree, treeBytes, before.end, before.next, starts[k + 1], again);
      segments[k] = std::move(again);
    }
    last = k;
  }
  std::vector<Tokens> kept;
  for (unsigned k = 0; k <= last; ++k)
    if (!empty(k)) kept.push_back(std::move(segments[k]));
  segments = std::move(kept);
}

}  // namespace

bool VpkReader::parseTree(const uint8_t* tree, uint32_t treeBytes, Tree& out, std::string& reason) {
  std::vector<Tokens> segments;
  tokenizeTree(tree, treeBytes, segments);
  size_t runs = 0, paths = 0;
  for (const Tokens& segment : segments)
    for (const Token& t : segment.list) {
      runs += t.kind == TokenKind::kRun;
      paths += t.kind == TokenKind::kPath;
    }
  // Every entry takes at least a one-byte name, its terminator and 18 bytes: storage the entries
  // do not need is reserved but never touched. A path block makes a folder or two, and a run of
  // items for each folder and each run of entries.
  out.reserve(treeBytes / (kEntryBytes + 2), 2 * paths + runs);
  BulkVector<Chunk> chunks;
  chunks.reserve(runs);
  size_t entries = 0, nameBytes = 0;
  std::string fullPath;
  std::string_view ext, joinedExt, path;
  bool simpleExt = true, haveFolder = false;
  Tree::Folder folder = Tree::kRoot;
  auto stringAt = [&](uint32_t at) {
    return std::string_view(reinterpret_cast<const char*>(tree + at), stringEnd(tree + at).length);
  };
  // Names that hold separators are split into folders as they come.
  auto addOdd = [&](uint32_t at) {
    const std::string_view name = stringAt(at);
    const uint32_t entryPos = at + static_cast<uint32_t>(name.size()) + 1;
    const Entry entry = readEntry(tree + entryPos);
    fullPath.assign(path).append("/").append(name);
    if (!joinedExt.empty()) fullPath.append(".").append(joinedExt);
    out.addFileByPath(fullPath, readableSize(archiveSizes_, tree + entryPos), entryPos);
    return entryPos + kEntryBytes + entry.preloadBytes;
  };
  // The strings that tokens point at lie far apart in the tree: they are asked for a few tokens
  // ahead.
  constexpr size_t kAhead = 8;
  for (const Tokens& segment : segments) {
    for (size_t i = 0; i < segment.list.size(); ++i) {
      const Token& t = segment.list[i];
      if (i + kAhead < segment.list.size()) __builtin_prefetch(tree + segment.list[i + kAhead].at);
      switch (t.kind) {
        case TokenKind::kEnd: break;
        case TokenKind::kExt:
          ext = stringAt(t.at);
          simpleExt = !stringEnd(tree + t.at).separator;
          joinedExt = ext == " " ? std::string_view{} : ext;
          break;
        case TokenKind::kPath:
          path = stringAt(t.at);
          if (path == " ") path = {};
          haveFolder = false;
          break;
        case TokenKind::kOdd: addOdd(t.at); break;
        case TokenKind::kRun: {
          if (!simpleExt) {
            for (uint32_t k = 0, at = t.at; k < t.count; ++k) at = addOdd(at);
            break;
          }
          if (!haveFolder) folder = out.folder(path);
          haveFolder = true;
          const size_t bytes = t.stemBytes + size_t{t.count} * (joinedExt.empty() ? 1 : joinedExt.size() + 2);
          chunks.push_back({t.at, t.count, out.reserveFiles(folder, t.count), folder, joinedExt, nameBytes, bytes});
          nameBytes += bytes + kNameSlack;
          entries += t.count;
          break;
        }
      }
    }
    if (segment.error) {
      reason = segment.error;
      return false;
    }
  }
  const unsigned threads = threadsFor(entries);
  // One band of neighbouring chunks for each thread, so that each thread meets pages of its own.
  const std::vector<uint32_t> bands =
      cutIntoBands(static_cast<uint32_t>(chunks.size()), (entries + threads - 1) / threads,
                   [&](uint32_t c) { return size_t{chunks[c].count}; });
  struct Job {
    const uint8_t* tree;
    const BulkVector<Chunk>& chunks;
    const std::vector<uint32_t>& bands;
    const ArchiveSizes& sizes;
    Tree& out;
    char* names;
  } job{tree, chunks, bands, archiveSizes_, out, nameBytes ? out.nameBlock(nameBytes) : nullptr};
  vtf::runBands(
      static_cast<unsigned>(bands.size() - 1), threads,
      [](unsigned band, unsigned, void* context) {
        Job& j = *static_cast<Job*>(context);
        for (uint32_t c = j.bands[band]; c < j.bands[band + 1]; ++c)
          fillChunk(j.tree, j.chunks[c], j.sizes, j.out, j.names + j.chunks[c].names);
      },
      &job);
  return true;
}

bool VpkReader::plan(const HLItem& file, StreamPlan& plan, std::string& reason) {
  uint8_t bytes[kEntryBytes];
  const uint64_t at = treeStart_ + file.file.ref;
  if (!dir_->read(at, bytes, kEntryBytes)) {
    reason = "unreadable directory";
    return false;
  }
  const Entry e = readEntry(bytes);
  // The item was listed with what of the entry could be read at open.
  const uint64_t size = uint64_t{e.preloadBytes} + e.length;
  const bool sameSize = file.sizeIsClamped ? size > UINT32_MAX : size >= file.file.size;
  if (!hasTerminator(bytes) || !sameSize) {
    reason = "the directory changed on disk";
    return false;
  }
  plan.sources.push_back(dir_);
  if (e.preloadBytes) plan.extents.push_back({0, e.preloadBytes, 0, at + kEntryBytes});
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
  const uint64_t listed = file.file.size;
  const uint64_t length = file.sizeIsClamped || listed < e.preloadBytes ? e.length
                                                                          : std::min<uint64_t>(e.length, listed - e.preloadBytes);
  if (length > 0 && offset >= data->size()) {
    reason = "file data runs past the end of its archive";
    return false;
  }
  plan.sources.push_back(std::move(data));
  plan.extents.push_back({e.preloadBytes, length, 1, offset});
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
