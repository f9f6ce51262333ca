// The item tree: folders made from path parts, files hung below them, one sort and one
// layout at the end.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "internal.h"
#include "../vtflib/parallel.h"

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

NamePool::~NamePool() {
  for (const Block& b : blocks_) releaseBulk(b.bytes, b.size);
  for (const Block& b : laidOut_) releaseBulk(b.bytes, b.size, kSpreadBulkBytes);
}

char* NamePool::block(size_t bytes) {
  laidOut_.reserve(laidOut_.size() + 1);
  char* const b = static_cast<char*>(allocateBulk(bytes, kSpreadBulkBytes));
  laidOut_.push_back({b, bytes});
  return b;
}

void NamePool::newBlock(size_t need) {
  const size_t last = blocks_.empty() ? 0 : blocks_.back().size;
  const size_t grown = last == 0                             ? kFirstNameBlockBytes
                       : 2 * last <= kLastHeapNameBlockBytes ? 2 * last
                                                             : kBulkNameBlockBytes;
  const size_t blockBytes = std::max(need, grown);
  blocks_.push_back({static_cast<char*>(allocateBulk(blockBytes)), blockBytes});
  next_ = blocks_.back().bytes;
  left_ = blockBytes;
}

namespace {

constexpr Tree::Folder kNoFolder = UINT32_MAX;

size_t folderHash(Tree::Folder parent, std::string_view name) {
  return std::hash<std::string_view>{}(name) ^ (size_t{parent} + 1) * 0x9E3779B97F4A7C15ull;
}

}  // namespace

Tree::Tree() {
  pending_.emplace_back("", 0, kRoot, 0, kRoot, HL_ITEM_FOLDER, 0);
  folders_.push_back({0, 0, 0, "", 0, kRoot});
  folderSlots_.assign(16, 0);
}

Tree::~Tree() = default;

void Tree::reserve(size_t items, size_t folders) {
  pending_.reserve(items);
  folders_.reserve(folders_.size() + folders);
  runs_.reserve(runs_.size() + folders);
}

Tree::Folder Tree::findFolder(Folder parent, std::string_view name, size_t hash) const {
  const size_t mask = folderSlots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = folderSlots_[i];
    if (slot == 0) return kNoFolder;
    const FolderInfo& f = folders_[slot - 1];
    if (f.hash == hash && f.parent == parent && std::string_view(f.name, f.nameLength) == name) return slot - 1;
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
  const char* stored = names_.add(name);
  const uint32_t item = add(parent, stored, name.size(), HL_ITEM_FOLDER, 0, f);
  folders_.push_back({item, 0, hash, stored, static_cast<uint32_t>(name.size()), parent});
  indexFolder(f);
  return f;
}

// Readers that give whole paths give many in a row from one folder, or from folders that share
// their first parts: parts the last path had too are not looked up again.
Tree::Folder Tree::folder(std::string_view path) {
  if (path.empty()) return kRoot;
  const size_t limit = std::min(path.size(), lastPath_.size());
  size_t same = 0;
  for (uint64_t x, y; same + 8 <= limit; same += 8) {
    std::memcpy(&x, path.data() + same, 8);
    std::memcpy(&y, lastPath_.data() + same, 8);
    if (x != y) {
      same += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      break;
    }
  }
  while (same < limit && path[same] == lastPath_[same]) ++same;
  if (same == path.size() && same == lastPath_.size() && !lastParts_.empty()) return lastParts_.back().folder;
  // A part of the last path is kept when the new path has it and a separator after it.
  size_t kept = 0, start = 0;
  Folder f = kRoot;
  while (kept < lastParts_.size() && lastParts_[kept].end <= same && lastParts_[kept].end < path.size() &&
         isSeparator(path[lastParts_[kept].end])) {
    f = lastParts_[kept].folder;
    start = lastParts_[kept].end + 1;
    ++kept;
  }
  lastParts_.resize(kept);
  for (size_t i = start; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    const std::string_view part = path.substr(start, i - start);
    if (isUsablePart(part)) f = childFolder(f, part);
    lastParts_.push_back({i, f});
    start = i + 1;
  }
  lastPath_.assign(path);
  return f;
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

// What one thread needs to sort folders: reused from folder to folder.
struct Tree::SortScratch {
  struct TieRun {
    uint32_t begin, end;
    size_t offset;
  };
  std::vector<uint64_t> keys;
  std::vector<uint32_t> items;
  std::vector<TieRun> ties;
};

// Names in one folder tend to share a beginning (texture_01, texture_02): each item gets a key
// of the bytes after it, as many whole bytes as leave room for the item's place in the group
// in the low bits, so that one sort of integers orders the items and keeps equal keys in the
// order of adding. Items whose keys are equal are sorted again on their next bytes.
void Tree::sortGroup(uint32_t* group, uint32_t count, SortScratch& scratch) const {
  if (count < 2) return;
  auto nameOf = [&](uint32_t i) { return std::string_view(pending_[group[i]].name, pending_[group[i]].nameLength); };
  const std::string_view first = nameOf(0);
  size_t common = first.size();
  for (uint32_t i = 1; i < count && common > 0; ++i) common = commonBeginning(first, nameOf(i), common);
  const unsigned indexBits = static_cast<unsigned>(std::bit_width(count - 1));
  const unsigned keyBytes = (64 - indexBits) / 8;
  const uint64_t indexMask = (uint64_t{1} << indexBits) - 1;
  scratch.keys.resize(count);
  uint64_t* keys = scratch.keys.data();
  bool inOrder = true;
  for (uint32_t i = 0; i < count; ++i) {
    keys[i] = sortKey(nameOf(i), common, keyBytes) | i;
    inOrder = inOrder && (i == 0 || keys[i] > keys[i - 1]);
  }
  if (!inOrder) std::sort(keys, keys + count);
  bool tied = false;
  for (uint32_t i = 1; i < count && !tied; ++i) tied = (keys[i] & ~indexMask) == (keys[i - 1] & ~indexMask);
  if (inOrder && !tied) return;
  scratch.items.assign(group, group + count);
  if (tied) sortTies(keys, count, common + keyBytes, keyBytes, indexMask, scratch);
  for (uint32_t i = 0; i < count; ++i) group[i] = scratch.items[keys[i] & indexMask];
}

// Each run of keys with equal bytes so far is sorted again on the next bytes of its names,
// until the names part or end. Names that end together are equal but for case: they go by
// their bytes, then by the order of adding. A list of runs, not recursion: names can be long.
void Tree::sortTies(uint64_t* keys, uint32_t count, size_t offset, unsigned keyBytes, uint64_t indexMask,
                    SortScratch& scratch) const {
  auto nameAt = [&](uint64_t key) {
    const Pending& p = pending_[scratch.items[key & indexMask]];
    return std::string_view(p.name, p.nameLength);
  };
  auto addTies = [&](uint32_t begin, uint32_t end, size_t next) {
    for (uint32_t i = begin, j; i < end; i = j) {
      for (j = i + 1; j < end && (keys[j] & ~indexMask) == (keys[i] & ~indexMask);) ++j;
      if (j - i > 1) scratch.ties.push_back({i, j, next});
    }
  };
  addTies(0, count, offset);
  while (!scratch.ties.empty()) {
    const SortScratch::TieRun run = scratch.ties.back();
    scratch.ties.pop_back();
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

namespace {

// Bands of about this many items go to the threads a big package is built on.
constexpr size_t kItemsPerBand = 2 * 1024;

template <typename F>
void forEachBand(const std::vector<uint32_t>& cuts, unsigned threads, F& f) {
  vtf::runBands(
      static_cast<unsigned>(cuts.size() - 1), threads,
      [](unsigned band, unsigned worker, void* context) { (*static_cast<F*>(context))(band, worker); }, &f);
}

}  // namespace

unsigned threadsFor(size_t items) {
  if (items < 2 * kItemsPerBand) return 1;
  return static_cast<unsigned>(std::min<size_t>(vtf::usableCpus(), items / kItemsPerBand));
}

// Each folder's items get one run of the array, the runs in the order the folders were made.
// A folder is made after its parent, so the run that holds a folder lies before the folder's
// own run: distances to parents point back and distances to children forward. Folders are
// sorted, and items laid out, in bands on several threads when the package is big: every band
// writes only its own places, so the array is the same whatever the number of threads.
bool Tree::finish() {
  const size_t n = pending_.size();
  if (n > UINT32_MAX) return false;
  const uint32_t folderCount = static_cast<uint32_t>(folders_.size());
  std::vector<uint32_t> groupStart(folderCount);
  uint32_t next = 1;
  for (uint32_t f = 0; f < folderCount; ++f) {
    groupStart[f] = next;
    next += folders_[f].childCount;
  }
  SpreadVector<uint32_t> order(n);
  order[0] = 0;  // the root
  // Each folder's runs in the order of adding, so that a folder's items are gathered where the
  // folder is sorted.
  constexpr uint32_t kNoRun = UINT32_MAX;
  std::vector<uint32_t> firstRun(folderCount, kNoRun), lastRun(folderCount, kNoRun);
  std::vector<uint32_t> nextRun(runs_.size(), kNoRun);
  for (uint32_t r = 0; r < runs_.size(); ++r) {
    const Folder parent = runs_[r].parent;
    (firstRun[parent] == kNoRun ? firstRun[parent] : nextRun[lastRun[parent]]) = r;
    lastRun[parent] = r;
  }
  const unsigned threads = threadsFor(n);
  // Where each folder's own item lands, found as its parent's run is sorted.
  std::vector<uint32_t> position(folderCount, 0);
  std::vector<SortScratch> scratch(threads);
  const std::vector<uint32_t> folderBands =
      cutIntoBands(folderCount, kItemsPerBand, [&](uint32_t f) { return size_t{folders_[f].childCount} + 8; });
  auto sortBand = [&](unsigned band, unsigned worker) {
    for (uint32_t f = folderBands[band]; f < folderBands[band + 1]; ++f) {
      uint32_t* group = order.data() + groupStart[f];
      const uint32_t count = folders_[f].childCount;
      uint32_t* to = group;
      for (uint32_t r = firstRun[f]; r != kNoRun; r = nextRun[r])
        for (uint32_t k = 0; k < runs_[r].count; ++k) *to++ = runs_[r].first + k;
      sortGroup(group, count, scratch[worker]);
      for (uint32_t k = 0; k < count; ++k)
        if (pending_[group[k]].type == HL_ITEM_FOLDER) position[pending_[group[k]].ref] = groupStart[f] + k;
    }
  };
  forEachBand(folderBands, threads, sortBand);
  items_.resize(n);
  // One band of neighbouring places for each thread, so that each thread meets pages of its own.
  const std::vector<uint32_t> itemBands =
      cutIntoBands(static_cast<uint32_t>(n), (n + threads - 1) / threads, [](uint32_t) { return size_t{1}; });
  auto layOutBand = [&](unsigned band, unsigned) {
    for (uint32_t pos = itemBands[band]; pos < itemBands[band + 1]; ++pos) {
      const Pending& p = pending_[order[pos]];
      HLItem& item = items_[pos];
      item.name = p.name;
      item.type = p.type;
      item.sizeIsClamped = p.sizeIsClamped;
      item.parentDistance = pos == 0 ? 0 : pos - position[p.parent];
      if (p.type == HL_ITEM_FOLDER) item.folder = {groupStart[p.ref] - pos, folders_[p.ref].childCount};
      else item.file = {p.size, p.ref};
    }
  };
  forEachBand(itemBands, threads, layOutBand);
  // What only building needed goes (assigning {} would keep the capacity).
  SpreadVector<Pending>().swap(pending_);
  BulkVector<FolderInfo>().swap(folders_);
  BulkVector<Run>().swap(runs_);
  BulkVector<uint32_t>().swap(folderSlots_);
  std::string().swap(lastPath_);
  std::vector<PathPart>().swap(lastParts_);
  return true;
}

}  // namespace hl
