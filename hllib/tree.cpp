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

HLItem* Tree::childFolder(HLItem* parent, std::string_view name) {
  std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
  key.append(name);
  auto [it, isNew] = subfolder_.try_emplace(std::move(key), nullptr);
  if (!isNew) return it->second;
  HLItem* f = newItem();
  f->type = HL_ITEM_FOLDER;
  f->name = names_.add(name);
  f->nameLength = static_cast<uint32_t>(name.size());
  link(parent, f);
  it->second = f;
  return f;
}

HLItem* Tree::folder(std::string_view path) {
  if (path.empty()) return root_;
  auto [it, isNew] = folderByPath_.try_emplace(std::string(path), nullptr);
  if (!isNew) return it->second;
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

void Tree::finish() {
  childStore_.assign(count_ > 0 ? count_ - 1 : 0, nullptr);
  size_t next = 0;
  for (size_t k = 0; k < chunks_.size(); ++k) {
    HLItem* chunk = chunks_[k].get();
    size_t n = k + 1 == chunks_.size() ? chunkUsed_ : chunkSizes_[k];
    for (size_t i = 0; i < n; ++i) {
      HLItem* item = &chunk[i];
      if (item->type != HL_ITEM_FOLDER) continue;
      // The build list is newest first: filled from the back it is in insertion order.
      HLItem* child = item->firstChild;
      HLItem** first = childStore_.data() + next;
      for (uint32_t k = item->childCount; k > 0; --k, child = child->nextSibling) first[k - 1] = child;
      item->firstChild = nullptr;
      next += item->childCount;
      item->children = item->childCount ? first : nullptr;
      auto before = [](const HLItem* a, const HLItem* b) { return compareNames(a->nameView(), b->nameView()) < 0; };
      if (!std::is_sorted(first, first + item->childCount, before))
        std::stable_sort(first, first + item->childCount, before);
    }
  }
  folderByPath_.clear();
  subfolder_.clear();
}

}  // namespace hl
