// What the package readers share: byte sources, a bounds-checked cursor, the item tree and
// the reader interface. Nothing here crosses the C ABI; hllib.h is the library's face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hllib.h"

namespace hl {

class Package;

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

// Reads a whole range into a vector, refusing ranges past the end or above a cap.
bool readRange(const Source& src, uint64_t offset, uint64_t n, std::vector<uint8_t>& out);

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
  // A zero-terminated string; running off the end without a terminator sets ranShort.
  std::string_view cstr();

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

// A folder or a file of an open package. Items live in the package's tree until it is
// deleted; one item fills one cache line, since big packages hold hundreds of thousands.
struct HLItem {
  const char* name = "";
  uint32_t nameLength = 0;
  uint32_t type = HL_ITEM_NONE;
  HLItem* parent = nullptr;
  HLItem* nextSibling = nullptr;  // while building: the parent's items, newest first
  HLItem* firstChild = nullptr;   // while building
  uint64_t size = 0;              // files: bytes
  union {
    uint64_t ref = 0;    // files: the reader's own index
    HLItem** children;   // folders: sorted by compareNames
  };
  uint32_t childCount = 0;
  std::string_view nameView() const { return {name, nameLength}; }
  bool isRoot() const { return parent == nullptr; }
};
static_assert(sizeof(HLItem) <= 64);

namespace hl {

// Stable storage for names: pointers stay valid until the pool is destroyed.
class NamePool {
 public:
  // Stores the concatenation of the parts, zero-terminated.
  const char* add(std::string_view a, std::string_view b = {}, std::string_view c = {});

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0, capacity_ = 0;
};

// The items of one package, built once at open. Paths are split at '/' and '\'; empty parts,
// "." and ".." never become folders.
class Tree {
 public:
  Tree();
  HLItem* root() { return root_; }
  // The folder for a path below root, made on first use.
  HLItem* folder(std::string_view path);
  HLItem* childFolder(HLItem* parent, std::string_view name);
  HLItem* addFile(HLItem* parent, std::string_view name, uint64_t size, uint64_t ref);
  // A file named stem + "." + ext, without assembling the name first.
  HLItem* addFile(HLItem* parent, std::string_view stem, std::string_view ext, uint64_t size, uint64_t ref);
  // Adds a file by full path; false (nothing added) when the path has no usable file name.
  bool addFileByPath(std::string_view path, uint64_t size, uint64_t ref);
  // Sorts every folder's items; called once when the readers are done.
  void finish();
  size_t itemCount() const { return count_; }

  static bool isUsablePart(std::string_view part) {
    return !part.empty() && part != "." && part != "..";
  }
  static bool hasSeparator(std::string_view s) {
    for (char c : s)
      if (c == '/' || c == '\\') return true;
    return false;
  }

 private:
  HLItem* newItem();
  void sortItems(HLItem** items, uint32_t count);
  std::vector<std::unique_ptr<HLItem[]>> chunks_;
  std::vector<size_t> chunkSizes_;
  size_t chunkUsed_ = 0;
  size_t count_ = 0;
  HLItem* root_ = nullptr;
  NamePool names_;
  std::unordered_map<std::string, HLItem*> folderByPath_;
  std::unordered_map<std::string, HLItem*> subfolder_;  // key: parent pointer bytes + name
  std::string key_, pathKey_;
  std::vector<HLItem*> folders_;
  std::vector<HLItem*> childStore_;
  struct SortSlot {
    uint64_t key;
    uint32_t order;
    HLItem* item;
  };
  std::vector<SortSlot> sortScratch_;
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
