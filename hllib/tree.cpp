// The item tree: folders made from path parts, files hung below them, one sort at the end.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace hl {

namespace {

// Storage grows in doubling chunks, so that a small package costs little and a big one few
// allocations.
constexpr size_t kFirstChunkItems = 64;
constexpr size_t kMaxChunkItems = 8192;
constexpr size_t kFirstNameBlockBytes = 4 * 1024;
constexpr size_t kMaxNameBlockBytes = 1024 * 1024;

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

const char* NamePool::add(std::string_view a, std::string_view b, std::string_view c) {
  size_t need = a.size() + b.size() + c.size() + 1;
  if (need > capacity_ - used_) {
    size_t grown = blocks_.empty() ? kFirstNameBlockBytes : std::min(2 * capacity_, kMaxNameBlockBytes);
    size_t blockBytes = std::max(need, grown);
    blocks_.push_back(std::unique_ptr<char[]>(new char[blockBytes]));
    used_ = 0;
    capacity_ = blockBytes;
  }
  char* start = blocks_.back().get() + used_;
  char* p = start;
  for (std::string_view part : {a, b, c}) {
    if (!part.empty()) std::memcpy(p, part.data(), part.size());
    p += part.size();
  }
  *p = '\0';
  used_ += need;
  return start;
}

Tree::Tree() {
  root_ = newItem();
  root_->type = HL_ITEM_FOLDER;
  root_->name = "";
  folders_.push_back(root_);
}

HLItem* Tree::newItem() {
  if (chunks_.empty() || chunkUsed_ == chunkSizes_.back()) {
    size_t items = chunkSizes_.empty() ? kFirstChunkItems : std::min(2 * chunkSizes_.back(), kMaxChunkItems);
    chunks_.push_back(std::make_unique<HLItem[]>(items));
    chunkSizes_.push_back(items);
    chunkUsed_ = 0;
  }
  ++count_;
  return &chunks_.back()[chunkUsed_++];
}

static void link(HLItem* parent, HLItem* child) {
  child->parent = parent;
  child->nextSibling = parent->firstChild;
  parent->firstChild = child;
  ++parent->childCount;
}

// Look-ups reuse one key buffer, so that finding a known folder allocates nothing.
HLItem* Tree::childFolder(HLItem* parent, std::string_view name) {
  key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
  key_.append(name);
  auto found = subfolder_.find(key_);
  if (found != subfolder_.end()) return found->second;
  HLItem* f = newItem();
  f->type = HL_ITEM_FOLDER;
  f->name = names_.add(name);
  f->nameLength = static_cast<uint32_t>(name.size());
  link(parent, f);
  subfolder_.emplace(key_, f);
  folders_.push_back(f);
  return f;
}

HLItem* Tree::folder(std::string_view path) {
  if (path.empty()) return root_;
  pathKey_.assign(path);
  auto found = folderByPath_.find(pathKey_);
  if (found != folderByPath_.end()) return found->second;
  auto it = folderByPath_.emplace(pathKey_, nullptr).first;
  HLItem* f = root_;
  forEachPart(path, [&](std::string_view part) {
    if (isUsablePart(part)) f = childFolder(f, part);
  });
  it->second = f;
  return f;
}

HLItem* Tree::addFile(HLItem* parent, std::string_view name, uint64_t size, uint64_t ref) {
  HLItem* f = newItem();
  f->type = HL_ITEM_FILE;
  f->name = names_.add(name);
  f->nameLength = static_cast<uint32_t>(name.size());
  f->size = size;
  f->ref = ref;
  link(parent, f);
  return f;
}

HLItem* Tree::addFile(HLItem* parent, std::string_view stem, std::string_view ext, uint64_t size, uint64_t ref) {
  HLItem* f = newItem();
  f->type = HL_ITEM_FILE;
  f->name = names_.add(stem, ".", ext);
  f->nameLength = static_cast<uint32_t>(stem.size() + 1 + ext.size());
  f->size = size;
  f->ref = ref;
  link(parent, f);
  return f;
}

bool Tree::addFileByPath(std::string_view path, uint64_t size, uint64_t ref) {
  size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
  std::string_view name = path.substr(cut);
  if (!isUsablePart(name)) return false;
  addFile(folder(path.substr(0, cut == 0 ? 0 : cut - 1)), name, size, ref);
  return true;
}

namespace {

// Eight lower-cased bytes of a name from offset, big-endian, zeros past its end: comparing
// keys compares those bytes as compareIgnoringCase would.
uint64_t sortKey(std::string_view name, size_t offset) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    unsigned char c = offset + i < name.size() ? lower(static_cast<unsigned char>(name[offset + i])) : 0;
    key = key << 8 | c;
  }
  return key;
}

}  // namespace

// Names in one folder tend to share a prefix (texture_01, texture_02): the items are sorted by
// a key of the eight bytes after it, and only equal keys compare whole names.
void Tree::sortItems(HLItem** items, uint32_t count) {
  auto before = [](const HLItem* a, const HLItem* b) { return compareNames(a->nameView(), b->nameView()) < 0; };
  if (count < 2 || std::is_sorted(items, items + count, before)) return;
  std::string_view firstName = items[0]->nameView();
  size_t common = firstName.size();
  for (uint32_t i = 1; i < count && common > 0; ++i) {
    std::string_view n = items[i]->nameView();
    size_t j = 0, limit = std::min(common, n.size());
    while (j < limit && lower(static_cast<unsigned char>(n[j])) == lower(static_cast<unsigned char>(firstName[j]))) ++j;
    common = j;
  }
  sortScratch_.resize(count);
  SortSlot* keyed = sortScratch_.data();
  for (uint32_t i = 0; i < count; ++i) keyed[i] = {sortKey(items[i]->nameView(), common), i, items[i]};
  std::sort(keyed, keyed + count, [](const SortSlot& a, const SortSlot& b) {
    if (a.key != b.key) return a.key < b.key;
    if (int c = compareNames(a.item->nameView(), b.item->nameView())) return c < 0;
    return a.order < b.order;
  });
  for (uint32_t i = 0; i < count; ++i) items[i] = keyed[i].item;
}

void Tree::finish() {
  childStore_.assign(count_ > 0 ? count_ - 1 : 0, nullptr);
  size_t next = 0;
  for (HLItem* folder : folders_) {
    // The build list is newest first: filled from the back it is in insertion order.
    HLItem* child = folder->firstChild;
    HLItem** first = childStore_.data() + next;
    for (uint32_t k = folder->childCount; k > 0; --k, child = child->nextSibling) first[k - 1] = child;
    folder->firstChild = nullptr;
    next += folder->childCount;
    folder->children = folder->childCount ? first : nullptr;
    sortItems(first, folder->childCount);
  }
  folderByPath_.clear();
  subfolder_.clear();
  folders_.clear();
  folders_.shrink_to_fit();
}

}  // namespace hl
