// The item tree: folders made from path parts, files hung below them, one sort at the end.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace hl {

namespace {

constexpr size_t kItemsPerChunk = 4096;
constexpr size_t kNameBlockBytes = 64 * 1024;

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
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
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

const char* NamePool::add(std::string_view s) {
  size_t need = s.size() + 1;
  if (need > capacity_ - used_) {
    size_t blockBytes = std::max(need, kNameBlockBytes);
    blocks_.push_back(std::make_unique<char[]>(blockBytes));
    used_ = 0;
    capacity_ = blockBytes;
  }
  char* p = blocks_.back().get() + used_;
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  used_ += need;
  return p;
}

Tree::Tree() {
  root_ = newItem();
  root_->type = HL_ITEM_FOLDER;
  root_->name = "";
}

HLItem* Tree::newItem() {
  if (chunks_.empty() || chunkUsed_ == kItemsPerChunk) {
    chunks_.push_back(std::make_unique<HLItem[]>(kItemsPerChunk));
    chunkUsed_ = 0;
  }
  ++count_;
  return &chunks_.back()[chunkUsed_++];
}

static void link(HLItem* parent, HLItem* child) {
  child->parent = parent;
  if (parent->lastChild) parent->lastChild->nextSibling = child;
  else parent->firstChild = child;
  parent->lastChild = child;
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

bool Tree::addFileByPath(std::string_view path, uint64_t size, uint64_t ref) {
  size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
  std::string_view name = path.substr(cut);
  if (!isUsablePart(name)) return false;
  addFile(folder(path.substr(0, cut == 0 ? 0 : cut - 1)), name, size, ref);
  return true;
}

void Tree::finish(Package* owner) {
  childStore_.assign(count_ > 0 ? count_ - 1 : 0, nullptr);
  size_t next = 0;
  for (auto& chunk : chunks_) {
    size_t n = chunk.get() == chunks_.back().get() ? chunkUsed_ : kItemsPerChunk;
    for (size_t i = 0; i < n; ++i) {
      HLItem* item = &chunk[i];
      item->owner = owner;
      if (item->type != HL_ITEM_FOLDER) continue;
      HLItem* child = item->firstChild;
      HLItem** first = childStore_.data() + next;
      for (uint32_t k = 0; k < item->childCount; ++k, child = child->nextSibling) first[k] = child;
      next += item->childCount;
      item->children = item->childCount ? first : nullptr;
      std::stable_sort(first, first + item->childCount, [](const HLItem* a, const HLItem* b) {
        return compareNames(a->nameView(), b->nameView()) < 0;
      });
    }
  }
  folderByPath_.clear();
  subfolder_.clear();
}

}  // namespace hl
