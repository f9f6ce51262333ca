// The item tree: folders made from path parts, files hung below them, one sort and one
// layout at the end.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "internal.h"

namespace hl {

namespace {

// Names are stored in blocks that double from a small one, so that a small package costs
// little; past kLastHeapNameBlockBytes they come in blocks of kBulkNameBlockBytes, whose pages
// are touched only as names fill them.
constexpr size_t kFirstNameBlockBytes = 4 * 1024;
constexpr size_t kLastHeapNameBlockBytes = 256 * 1024;
constexpr size_t kBulkNameBlockBytes = 4 * kBulkBytes;

inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

inline bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Calls f(part) for each part of a path between separators.
template <typename F>
void forEachPart(std::string_view path, F&& f) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || isSeparator(path[i])) {
      f(path.substr(start, i - start));
      start = i + 1;
    }
  }
}

}  // namespace

int compareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  // Names in one folder often share long prefixes: skip equal words before looking at bytes.
  for (uint64_t x, y; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    unsigned char x = lower(static_cast<unsigned char>(a[i]));
    unsigned char y = lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

int compareNames(std::string_view a, std::string_view b) {
  if (int c = compareIgnoringCase(a, b)) return c;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as a first and a last word that may overlap.
template <typename Word>
void copyEnds(char* dst, const char* src, size_t n) {
  Word head, tail;
  std::memcpy(&head, src, sizeof head);
  std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
  std::memcpy(dst, &head, sizeof head);
  std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
}

// Names are a few bytes long: small copies are a pair of moves rather than a call.
void copyBytes(char* dst, const char* src, size_t n) {
  if (n >= 16) std::memcpy(dst, src, n);
  else if (n >= 8) copyEnds<uint64_t>(dst, src, n);
  else if (n >= 4) copyEnds<uint32_t>(dst, src, n);
  else
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
}

}  // namespace

NamePool::~NamePool() {
  for (const Block& b : blocks_) releaseBulk(b.bytes, b.size);
}

const char* NamePool::add(std::string_view a, std::string_view b, std::string_view c) {
  size_t need = a.size() + b.size() + c.size() + 1;
  if (need > capacity_ - used_) {
    size_t grown = blocks_.empty()                           ? kFirstNameBlockBytes
                   : 2 * capacity_ <= kLastHeapNameBlockBytes ? 2 * capacity_
                                                              : kBulkNameBlockBytes;
    size_t blockBytes = std::max(need, grown);
    blocks_.push_back({static_cast<char*>(allocateBulk(blockBytes)), blockBytes});
    used_ = 0;
    capacity_ = blockBytes;
  }
  char* start = blocks_.back().bytes + used_;
  char* p = start;
  for (std::string_view part : {a, b, c}) {
    copyBytes(p, part.data(), part.size());
    p += part.size();
  }
  *p = '\0';
  used_ += need;
  return start;
}

// An item while the tree is built, in the order of adding.
struct Tree::Pending {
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

struct Tree::FolderInfo {
  uint32_t item;  // its place in pending_
  uint32_t childCount;
  size_t hash;    // of its parent and name, for the folder index
};

namespace {

constexpr Tree::Folder kNoFolder = UINT32_MAX;

size_t folderHash(Tree::Folder parent, std::string_view name) {
  return std::hash<std::string_view>{}(name) ^ (size_t{parent} + 1) * 0x9E3779B97F4A7C15ull;
}

}  // namespace

Tree::Tree() {
  pending_.emplace_back("", 0, kRoot, 0, kRoot, HL_ITEM_FOLDER, 0);
  folders_.push_back({0, 0, 0});
  folderSlots_.assign(16, 0);
}

Tree::~Tree() = default;

void Tree::reserve(size_t items) { pending_.reserve(items); }

uint32_t Tree::add(Folder parent, const char* name, size_t nameLength, uint16_t type, uint64_t size, uint32_t ref) {
  const uint32_t index = static_cast<uint32_t>(pending_.size());
  const bool clamped = size > UINT32_MAX;
  pending_.emplace_back(name, static_cast<uint32_t>(nameLength), parent,
                        clamped ? UINT32_MAX : static_cast<uint32_t>(size), ref, type, clamped);
  ++folders_[parent].childCount;
  return index;
}

Tree::Folder Tree::findFolder(Folder parent, std::string_view name, size_t hash) const {
  const size_t mask = folderSlots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = folderSlots_[i];
    if (slot == 0) return kNoFolder;
    const FolderInfo& f = folders_[slot - 1];
    if (f.hash != hash) continue;
    const Pending& p = pending_[f.item];
    if (p.parent == parent && std::string_view(p.name, p.nameLength) == name) return slot - 1;
  }
}

// Keeps the folder index at most half full.
void Tree::indexFolder(Folder f) {
  if (2 * folders_.size() > folderSlots_.size()) {
    folderSlots_.assign(2 * folderSlots_.size(), 0);
    for (Folder g = 1; g < f; ++g) {
      const size_t mask = folderSlots_.size() - 1;
      size_t i = folders_[g].hash & mask;
      while (folderSlots_[i]) i = (i + 1) & mask;
      folderSlots_[i] = g + 1;
    }
  }
  const size_t mask = folderSlots_.size() - 1;
  size_t i = folders_[f].hash & mask;
  while (folderSlots_[i]) i = (i + 1) & mask;
  folderSlots_[i] = f + 1;
}

Tree::Folder Tree::childFolder(Folder parent, std::string_view name) {
  const size_t hash = folderHash(parent, name);
  Folder found = findFolder(parent, name, hash);
  if (found != kNoFolder) return found;
  const Folder f = static_cast<Folder>(folders_.size());
  const uint32_t item = add(parent, names_.add(name), name.size(), HL_ITEM_FOLDER, 0, f);
  folders_.push_back({item, 0, hash});
  indexFolder(f);
  return f;
}

// Readers that give whole paths give many in a row from one folder.
Tree::Folder Tree::folder(std::string_view path) {
  if (path.empty()) return kRoot;
  if (lastPathValid_ && path == lastPath_) return lastPathFolder_;
  Folder f = kRoot;
  forEachPart(path, [&](std::string_view part) {
    if (isUsablePart(part)) f = childFolder(f, part);
  });
  lastPath_.assign(path);
  lastPathFolder_ = f;
  lastPathValid_ = true;
  return f;
}

void Tree::addFile(Folder parent, std::string_view name, uint64_t size, uint32_t ref) {
  add(parent, names_.add(name), name.size(), HL_ITEM_FILE, size, ref);
}

void Tree::addFile(Folder parent, std::string_view stem, std::string_view ext, uint64_t size, uint32_t ref) {
  add(parent, names_.add(stem, ".", ext), stem.size() + 1 + ext.size(), HL_ITEM_FILE, size, ref);
}

bool Tree::addFileByPath(std::string_view path, uint64_t size, uint32_t ref) {
  size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
  std::string_view name = path.substr(cut);
  if (!isUsablePart(name)) return false;
  addFile(folder(path.substr(0, cut == 0 ? 0 : cut - 1)), name, size, ref);
  return true;
}

namespace {

// ASCII upper case to lower case in eight bytes at once; other bytes stay.
uint64_t lowerEightBytes(uint64_t x) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  const uint64_t low7 = x & (0x7F * ones);
  const uint64_t atLeastA = low7 + (0x80 - 'A') * ones;
  const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * ones;
  const uint64_t upper = (atLeastA ^ aboveZ) & ~x & (0x80 * ones);
  return x | upper >> 2;
}

// `bytes` (at most eight) lower-cased bytes of a name from offset in the top of a word, the
// first the highest, zeros past its end and below them: comparing keys compares those bytes
// as compareIgnoringCase would.
uint64_t sortKey(std::string_view name, size_t offset, unsigned bytes) {
  static_assert(std::endian::native == std::endian::little);
  uint64_t key = 0;
  if (name.size() >= offset + 8) {
    uint64_t word;
    std::memcpy(&word, name.data() + offset, 8);
    key = __builtin_bswap64(lowerEightBytes(word));
  } else {
    for (size_t i = 0; i < 8; ++i) {
      unsigned char c = offset + i < name.size() ? lower(static_cast<unsigned char>(name[offset + i])) : 0;
      key = key << 8 | c;
    }
  }
  return bytes >= 8 ? key : key & ~(~uint64_t{0} >> (8 * bytes));
}

// How many leading bytes of a and b are equal ignoring case, at most limit.
size_t commonBeginning(std::string_view a, std::string_view b, size_t limit) {
  limit = std::min({limit, a.size(), b.size()});
  size_t i = 0;
  for (uint64_t x, y; i + 8 <= limit; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (const uint64_t differ = lowerEightBytes(x) ^ lowerEightBytes(y))
      return i + static_cast<size_t>(std::countr_zero(differ)) / 8;
  }
  while (i < limit && lower(static_cast<unsigned char>(a[i])) == lower(static_cast<unsigned char>(b[i]))) ++i;
  return i;
}

}  // namespace

// Names in one folder tend to share a beginning (texture_01, texture_02): each item gets a key
// of the bytes after it, as many whole bytes as leave room for the item's place in the group
// in the low bits, so that one sort of integers orders the items and keeps equal keys in the
// order of adding. Items whose keys are equal are sorted again on their next bytes.
void Tree::sortGroup(uint32_t* group, uint32_t count) {
  if (count < 2) return;
  auto nameOf = [&](uint32_t i) { return std::string_view(pending_[group[i]].name, pending_[group[i]].nameLength); };
  const std::string_view first = nameOf(0);
  size_t common = first.size();
  for (uint32_t i = 1; i < count && common > 0; ++i) common = commonBeginning(first, nameOf(i), common);
  const unsigned indexBits = static_cast<unsigned>(std::bit_width(count - 1));
  const unsigned keyBytes = (64 - indexBits) / 8;
  const uint64_t indexMask = (uint64_t{1} << indexBits) - 1;
  sortKeys_.resize(count);
  uint64_t* keys = sortKeys_.data();
  bool inOrder = true;
  for (uint32_t i = 0; i < count; ++i) {
    keys[i] = sortKey(nameOf(i), common, keyBytes) | i;
    inOrder = inOrder && (i == 0 || keys[i] > keys[i - 1]);
  }
  if (!inOrder) std::sort(keys, keys + count);
  bool tied = false;
  for (uint32_t i = 1; i < count && !tied; ++i) tied = (keys[i] & ~indexMask) == (keys[i - 1] & ~indexMask);
  if (inOrder && !tied) return;
  sortScratch_.assign(group, group + count);
  if (tied) sortTies(keys, count, common + keyBytes, keyBytes, indexMask);
  for (uint32_t i = 0; i < count; ++i) group[i] = sortScratch_[keys[i] & indexMask];
}

// Each run of keys with equal bytes so far is sorted again on the next bytes of its names,
// until the names part or end. Names that end together are equal but for case: they go by
// their bytes, then by the order of adding. A list of runs, not recursion: names can be long.
void Tree::sortTies(uint64_t* keys, uint32_t count, size_t offset, unsigned keyBytes, uint64_t indexMask) {
  auto nameAt = [&](uint64_t key) {
    const Pending& p = pending_[sortScratch_[key & indexMask]];
    return std::string_view(p.name, p.nameLength);
  };
  auto addTies = [&](uint32_t begin, uint32_t end, size_t next) {
    for (uint32_t i = begin, j; i < end; i = j) {
      for (j = i + 1; j < end && (keys[j] & ~indexMask) == (keys[i] & ~indexMask);) ++j;
      if (j - i > 1) tieRuns_.push_back({i, j, next});
    }
  };
  addTies(0, count, offset);
  while (!tieRuns_.empty()) {
    const TieRun run = tieRuns_.back();
    tieRuns_.pop_back();
    uint64_t* k = keys + run.begin;
    const uint32_t n = run.end - run.begin;
    if ((k[0] & ~indexMask) == 0) {
      std::sort(k, k + n, [&](uint64_t a, uint64_t b) {
        const int c = nameAt(a).compare(nameAt(b));
        return c != 0 ? c < 0 : (a & indexMask) < (b & indexMask);
      });
      continue;
    }
    for (uint32_t i = 0; i < n; ++i) k[i] = sortKey(nameAt(k[i]), run.offset, keyBytes) | (k[i] & indexMask);
    std::sort(k, k + n);
    addTies(run.begin, run.end, run.offset + keyBytes);
  }
}

// Each folder's items get one run of the array, the runs in the order the folders were made.
// A folder is made after its parent, so the run that holds a folder lies before the folder's
// own run: distances to parents point back and distances to children forward.
bool Tree::finish() {
  const size_t n = pending_.size();
  if (n > UINT32_MAX) return false;
  std::vector<uint32_t> groupStart(folders_.size());
  uint32_t next = 1;
  for (size_t f = 0; f < folders_.size(); ++f) {
    groupStart[f] = next;
    next += folders_[f].childCount;
  }
  BulkVector<uint32_t> order(n);
  order[0] = 0;  // the root
  {
    std::vector<uint32_t> cursor = groupStart;
    for (uint32_t i = 1; i < n; ++i) order[cursor[pending_[i].parent]++] = i;
  }
  for (size_t f = 0; f < folders_.size(); ++f) sortGroup(order.data() + groupStart[f], folders_[f].childCount);
  layOut(order, groupStart);
  // What only building needed goes (assigning {} would keep the capacity).
  BulkVector<Pending>().swap(pending_);
  std::vector<FolderInfo>().swap(folders_);
  std::vector<uint32_t>().swap(folderSlots_);
  std::string().swap(lastPath_);
  lastPathValid_ = false;
  std::vector<uint64_t>().swap(sortKeys_);
  std::vector<uint32_t>().swap(sortScratch_);
  std::vector<TieRun>().swap(tieRuns_);
  return true;
}

void Tree::layOut(const BulkVector<uint32_t>& order, const std::vector<uint32_t>& groupStart) {
  const uint32_t n = static_cast<uint32_t>(order.size());
  items_.resize(n);
  std::vector<uint32_t> position(folders_.size(), 0);
  for (uint32_t pos = 0; pos < n; ++pos) {
    const Pending& p = pending_[order[pos]];
    HLItem& item = items_[pos];
    item.name = p.name;
    item.type = p.type;
    item.sizeIsClamped = p.sizeIsClamped;
    item.parentDistance = pos == 0 ? 0 : pos - position[p.parent];
    if (p.type == HL_ITEM_FOLDER) {
      position[p.ref] = pos;
      item.folder = {groupStart[p.ref] - pos, folders_[p.ref].childCount};
    } else {
      item.file = {p.size, p.ref};
    }
  }
}

}  // namespace hl
