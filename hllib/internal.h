// What the package readers share: byte sources, a bounds-checked cursor, the item tree and
// the reader interface. Nothing here crosses the C ABI; hllib.h is the library's face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hllib.h"

namespace hl {

class Package;

// Eight bytes at a time, for the names and paths of big directories. The top bit of each zero
// byte of word is set, exactly so for the first (lowest) one.
inline uint64_t zeroBytes(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  return (word - ones) & ~word & (0x80 * ones);
}
inline bool hasByte(uint64_t word, uint8_t b) { return zeroBytes(word ^ (b * 0x0101010101010101ull)) != 0; }

// Random-access bytes of a package file or of a buffer. Every read is checked against size().
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset, or fails (nothing is read past the end).
  virtual bool read(uint64_t offset, void* dst, size_t n) const = 0;
};

// A regular file opened read-only; NULL with a reason for anything else.
std::shared_ptr<Source> openFileSource(const std::string& path, std::string& reason);
std::shared_ptr<Source> memorySource(const void* data, size_t bytes);
bool isRegularFile(const std::string& path);

// Storage for the big arrays of an open package (directories, items, names: megabytes for a
// big package). Blocks from `hugeFrom` bytes up are mapped straight from the system in whole
// huge pages, asked for them: a first open then takes a few page faults where it would take
// thousands, and a package of a million entries costs the same per entry as a small one,
// whatever the heap's own thresholds. Here one ordinary page fault costs about as much as
// clearing a sixth of a huge page, so arrays that one thread fills take huge pages from
// kBulkBytes on; arrays that several threads fill at once take them only from
// kSpreadBulkBytes, below which their ordinary pages are faulted in side by side rather than one
// huge page by one thread while the others wait for it. Smaller blocks come from the heap.
// Throws bad_alloc.
constexpr size_t kBulkBytes = size_t{256} << 10;
constexpr size_t kSpreadBulkBytes = size_t{2} << 20;
void* allocateBulk(size_t bytes, size_t hugeFrom = kBulkBytes);
void releaseBulk(void* p, size_t bytes, size_t hugeFrom = kBulkBytes) noexcept;

// An allocator over that storage whose resize leaves new elements uninitialised: the arrays are
// filled at once (by a read, by the tree's layout), so they are written once, never zeroed first.
template <typename T, size_t HugeFrom = kBulkBytes>
struct BulkAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = BulkAllocator<U, HugeFrom>;
  };
  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U, HugeFrom>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(allocateBulk(n * sizeof(T), HugeFrom)); }
  void deallocate(T* p, size_t n) noexcept { releaseBulk(p, n * sizeof(T), HugeFrom); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const BulkAllocator&, const BulkAllocator&) { return true; }
};
template <typename T>
using BulkVector = std::vector<T, BulkAllocator<T>>;
// For arrays that several threads fill at once.
template <typename T>
using SpreadVector = std::vector<T, BulkAllocator<T, kSpreadBulkBytes>>;
using ByteBuffer = BulkVector<uint8_t>;

// Reads a whole range into a buffer, refusing ranges past the end or above a cap.
bool readRange(const Source& src, uint64_t offset, uint64_t n, ByteBuffer& out);

// Little-endian reader over a byte span. Reading past the end yields zeros and sets
// ranShort, which stays set; parsers check it before trusting what they read.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size, size_t pos = 0) : data_(data), size_(size), pos_(pos) {
    if (pos_ > size_) fail();
  }
  bool ranShort() const { return short_; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return short_ ? 0 : size_ - pos_; }
  void seek(size_t pos) {
    if (pos > size_) fail();
    else pos_ = pos;
  }
  bool need(size_t n) {
    if (short_ || n > size_ - pos_) {
      fail();
      return false;
    }
    return true;
  }
  const uint8_t* take(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  void skip(size_t n) { take(n); }
  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
             : 0;
  }

 private:
  void fail() {
    short_ = true;
    pos_ = size_;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  bool short_ = false;
};

inline uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Case-insensitive (ASCII) order of names, ties broken by the bytes: one total order.
int compareNames(std::string_view a, std::string_view b);
int compareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace hl

// A folder or a file of an open package. A package's items lie in one array, each folder's
// items side by side in their sorted order, so that big packages (a million entries) cost
// 24 bytes an item and walk in address order. Links are distances within that array.
struct HLItem {
  struct FileFields {
    uint32_t size;  // bytes, held at UINT32_MAX when larger (see sizeIsClamped)
    uint32_t ref;   // the reader's own index
  };
  struct FolderFields {
    uint32_t firstChildDistance;  // items on to the first child
    uint32_t childCount;
  };
  const char* name;         // zero-terminated, in the tree's name pool
  uint32_t parentDistance;  // items back to the parent; 0 for the root
  uint16_t type;
  uint16_t sizeIsClamped;   // files: the real size does not fit in 32 bits
  union {
    FileFields file;
    FolderFields folder;
  };

  bool isRoot() const { return parentDistance == 0; }
  HLItem* parent() { return isRoot() ? nullptr : this - parentDistance; }
  const HLItem* parent() const { return isRoot() ? nullptr : this - parentDistance; }
  uint32_t childCount() const { return type == HL_ITEM_FOLDER ? folder.childCount : 0; }
  HLItem* children() { return this + folder.firstChildDistance; }
  std::string_view nameView() const { return name; }
};
static_assert(sizeof(HLItem) == 24);

namespace hl {

// n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as a first and a last word that may overlap.
template <typename Word>
inline void copyEnds(char* dst, const char* src, size_t n) {
  Word head, tail;
  std::memcpy(&head, src, sizeof head);
  std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
  std::memcpy(dst, &head, sizeof head);
  std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
}

// Names are a few bytes long: small copies are a pair of moves rather than a call.
inline void copyBytes(char* dst, const char* src, size_t n) {
  if (n > 16) std::memcpy(dst, src, n);
  else if (n >= 8) copyEnds<uint64_t>(dst, src, n);
  else if (n >= 4) copyEnds<uint32_t>(dst, src, n);
  else
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
}

// Stable storage for names: pointers stay valid until the pool is destroyed.
class NamePool {
 public:
  NamePool() = default;
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;
  ~NamePool();
  // Stores the concatenation of the parts, zero-terminated.
  const char* add(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    const size_t need = a.size() + b.size() + c.size() + 1;
    if (need > left_) newBlock(need);
    char* const start = next_;
    char* p = start;
    copyBytes(p, a.data(), a.size());
    p += a.size();
    if (!b.empty()) {
      copyBytes(p, b.data(), b.size());
      p += b.size();
    }
    if (!c.empty()) {
      copyBytes(p, c.data(), c.size());
      p += c.size();
    }
    *p = '\0';
    next_ += need;
    left_ -= need;
    return start;
  }
  // A block of its own of `bytes`, filled by the caller.
  char* block(size_t bytes);

 private:
  void newBlock(size_t need);
  struct Block {
    char* bytes;
    size_t size;
  };
  std::vector<Block> blocks_;  // the last one is filled by add()
  std::vector<Block> laidOut_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

// The items of one package, built once at open. Readers add folders and files as they meet
// them; finish() sorts each folder (ignoring ASCII case, ties by the bytes, then by the order
// of adding) and lays the items out. Paths are split at '/' and '\'; empty parts, "." and
// ".." never become folders.
class Tree {
 public:
  using Folder = uint32_t;  // a folder while the tree is built
  static constexpr Folder kRoot = 0;

  Tree();
  ~Tree();
  // The folder for a path below root, made on first use.
  Folder folder(std::string_view path);
  Folder childFolder(Folder parent, std::string_view name);
  void addFile(Folder parent, std::string_view name, uint64_t size, uint32_t ref) {
    add(parent, names_.add(name), name.size(), HL_ITEM_FILE, size, ref);
  }
  // A file named stem + "." + ext, without assembling the name first.
  void addFile(Folder parent, std::string_view stem, std::string_view ext, uint64_t size, uint32_t ref) {
    add(parent, names_.add(stem, ".", ext), stem.size() + 1 + ext.size(), HL_ITEM_FILE, size, ref);
  }
  // Sets places aside for count files of parent, in the order of adding; setFile() fills them
  // in, from several threads at once as long as each fills places of its own.
  uint32_t reserveFiles(Folder parent, uint32_t count) {
    const uint32_t first = static_cast<uint32_t>(pending_.size());
    pending_.resize(pending_.size() + count);
    extendRuns(parent, first, count);
    return first;
  }
  void setFile(uint32_t index, Folder parent, const char* name, size_t nameLength, uint64_t size, uint32_t ref) {
    const bool clamped = size > UINT32_MAX;
    pending_[index] = Pending(name, static_cast<uint32_t>(nameLength), parent,
                              clamped ? UINT32_MAX : static_cast<uint32_t>(size), ref, HL_ITEM_FILE, clamped);
  }
  // Room for names of `bytes` in all, kept as long as the tree, for callers that lay names out
  // themselves (on several threads, say).
  char* nameBlock(size_t bytes) { return names_.block(bytes); }
  // Adds a file by full path; false (nothing added) when the path has no usable file name.
  bool addFileByPath(std::string_view path, uint64_t size, uint32_t ref);
  // A hint of how many items, and of them folders, are coming, so that their storage grows once.
  void reserve(size_t items, size_t folders = 0);
  // Sorts and lays out the items; nothing can be added after. False when there are more
  // items than the array can address.
  bool finish();

  // After finish():
  HLItem* root() { return items_.data(); }
  bool contains(const HLItem* item) const { return item >= items_.data() && item < items_.data() + items_.size(); }
  size_t itemCount() const { return items_.size(); }

  static bool isUsablePart(std::string_view part) {
    return !part.empty() && part != "." && part != "..";
  }
  // Looks at eight bytes at a time: VPK readers ask this of every name.
  static bool hasSeparator(std::string_view s) {
    size_t i = 0;
    for (uint64_t word; i + 8 <= s.size(); i += 8) {
      std::memcpy(&word, s.data() + i, 8);
      if (hasByte(word, '/') || hasByte(word, '\\')) return true;
    }
    for (; i < s.size(); ++i)
      if (s[i] == '/' || s[i] == '\\') return true;
    return false;
  }

 private:
  // An item while the tree is built, in the order of adding.
  struct Pending {
    Pending() = default;
    Pending(const char* n, uint32_t length, Folder p, uint32_t s, uint32_t r, uint16_t t, uint16_t clamped)
        : name(n), nameLength(length), parent(p), size(s), ref(r), type(t), sizeIsClamped(clamped) {}
    const char* name;
    uint32_t nameLength;
    Folder parent;
    uint32_t size;  // files
    uint32_t ref;   // files: the reader's index; folders: the folder's number
    uint16_t type;
    uint16_t sizeIsClamped;
  };
  // What the folder index compares is here, not in pending_, whose records lie far apart.
  struct FolderInfo {
    uint32_t item;  // its place in pending_
    uint32_t childCount;
    size_t hash;    // of its parent and name, for the folder index
    const char* name;
    uint32_t nameLength;
    Folder parent;
  };
  // Items added one after another to one folder, which finish() moves to the folder's run
  // together.
  struct Run {
    uint32_t first, count;
    Folder parent;
  };
  void extendRuns(Folder parent, uint32_t first, uint32_t count) {
    if (!runs_.empty() && runs_.back().parent == parent && runs_.back().first + runs_.back().count == first)
      runs_.back().count += count;
    else
      runs_.push_back({first, count, parent});
    folders_[parent].childCount += count;
  }
  uint32_t add(Folder parent, const char* name, size_t nameLength, uint16_t type, uint64_t size, uint32_t ref) {
    const uint32_t index = static_cast<uint32_t>(pending_.size());
    const bool clamped = size > UINT32_MAX;
    pending_.emplace_back(name, static_cast<uint32_t>(nameLength), parent,
                          clamped ? UINT32_MAX : static_cast<uint32_t>(size), ref, type, clamped);
    extendRuns(parent, index, 1);
    return index;
  }
  Folder findFolder(Folder parent, std::string_view name, size_t hash) const;
  void indexFolder(Folder f);
  struct SortScratch;
  void sortGroup(uint32_t* group, uint32_t count, SortScratch& scratch) const;
  void sortTies(uint64_t* keys, uint32_t count, size_t offset, unsigned keyBytes, uint64_t indexMask,
                SortScratch& scratch) const;

  NamePool names_;
  SpreadVector<HLItem> items_;
  // While building.
  SpreadVector<Pending> pending_;
  // Bulk storage: beyond the heap's own threshold it would take fresh ordinary pages.
  BulkVector<FolderInfo> folders_;
  BulkVector<Run> runs_;
  BulkVector<uint32_t> folderSlots_;  // open addressing: folder number + 1, 0 = empty
  // The last path given to folder(), and for each of its parts where it ends there and the
  // folder reached with it.
  struct PathPart {
    size_t end;
    Folder folder;
  };
  std::string lastPath_;
  std::vector<PathPart> lastParts_;
};

// One contiguous piece of a file's bytes: [filePos, filePos+length) of the file comes from
// source at sourceOffset. Bytes covered by no extent read as zeros.
struct Extent {
  uint64_t filePos = 0;
  uint64_t length = 0;
  uint32_t source = 0;
  uint64_t sourceOffset = 0;
};

// What a stream needs to deliver one file: its sources and extents, sorted and disjoint.
struct StreamPlan {
  std::vector<std::shared_ptr<Source>> sources;
  std::vector<Extent> extents;
  uint64_t size = 0;
  // Sorts, clips overlaps and drops extents outside [0, size) or their source.
  void normalise();
};

struct OpenContext {
  std::shared_ptr<Source> source;
  std::string path;  // empty when opened from memory
  Tree* tree = nullptr;
  std::string reason;
};

// One package format. open() fills the tree; plan() says where a file's bytes are.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual bool open(OpenContext& ctx) = 0;
  virtual bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) = 0;
};

struct Format {
  hlInt type;
  const char* name;
  // Roughly the bits of the first bytes that the format's signature verified; 0 = not this.
  int (*bid)(const uint8_t* head, size_t n);
  std::unique_ptr<Reader> (*make)();
};

// Cuts [0, count) into runs whose weights add up to about `per` each: band b is
// [cuts[b], cuts[b + 1]).
template <typename Weight>
inline std::vector<uint32_t> cutIntoBands(uint32_t count, size_t per, Weight&& weight) {
  std::vector<uint32_t> cuts{0};
  size_t load = 0;
  for (uint32_t i = 0; i < count; ++i) {
    load += weight(i);
    if (load >= per && i + 1 < count) {
      cuts.push_back(i + 1);
      load = 0;
    }
  }
  cuts.push_back(count);
  return cuts;
}

// How many threads a package of this many items is built on: one below a few tens of
// thousands, then one for every few thousand items, within the CPUs the process may run on.
unsigned threadsFor(size_t items);

// How many leading bytes the bidders look at.
constexpr size_t kBidBytes = 64;

extern const Format kVpkFormat, kPakFormat, kGcfFormat, kNcfFormat, kXzpFormat;
const Format* formatOf(hlInt type);
hlInt detectType(const uint8_t* head, size_t n, hlInt typeByName);
hlInt typeFromExtension(std::string_view name);

class Package {
 public:
  explicit Package(const Format& f) : format(f) {}
  const Format& format;
  std::unique_ptr<Reader> reader;
  std::unique_ptr<Tree> tree;
  std::shared_ptr<Source> source;
};

}  // namespace hl
