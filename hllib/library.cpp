// Library state and the entry points: package ids and the bound package, the item tree as
// the program walks it, and streams over one file item. No exception leaves an entry point.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "hllib.h"
#include "internal.h"

struct HLStream {
  HLItem* file = nullptr;
  hl::Package* package = nullptr;
  hl::StreamPlan plan;
  uint64_t pos = 0;
  bool opened = false;
};

namespace {

using hl::Package;

struct PackageSlot {
  std::unique_ptr<Package> package;
  std::unordered_map<HLStream*, std::unique_ptr<HLStream>> streams;
};

struct State {
  hlUInt nextPackageId = 1;
  std::map<hlUInt, PackageSlot> packages;
  hlUInt boundPackage = 0;
  std::unordered_map<const Package*, hlUInt> idOf;
  // Every stream handed out and not yet released, so that a stale pointer is never followed.
  std::unordered_map<const HLStream*, hlUInt> streamOwner;
  std::string lastError;
};

State& state() {
  static State s;
  return s;
}

void setError(std::string reason) { state().lastError = std::move(reason); }

PackageSlot* boundSlot() {
  State& s = state();
  auto it = s.packages.find(s.boundPackage);
  return it == s.packages.end() ? nullptr : &it->second;
}

PackageSlot* slotOf(const Package* p) {
  State& s = state();
  auto id = s.idOf.find(p);
  if (id == s.idOf.end()) return nullptr;
  auto it = s.packages.find(id->second);
  return it == s.packages.end() ? nullptr : &it->second;
}

// A stream pointer the library handed out and has not released.
HLStream* liveStream(HLStream* stream) {
  return stream && state().streamOwner.count(stream) ? stream : nullptr;
}

void dropStreams(PackageSlot& slot) {
  for (const auto& entry : slot.streams) state().streamOwner.erase(entry.first);
  slot.streams.clear();
}

void closeContents(PackageSlot& slot) {
  dropStreams(slot);
  slot.package->tree.reset();
  slot.package->reader.reset();
  slot.package->source.reset();
}

// The open package an item belongs to: the one whose item array holds it.
std::pair<hlUInt, PackageSlot*> packageOf(const HLItem* item) {
  for (auto& [id, slot] : state().packages)
    if (slot.package->tree && slot.package->tree->contains(item)) return {id, &slot};
  return {0, nullptr};
}

bool isFolder(const HLItem* item) { return item && item->type == HL_ITEM_FOLDER; }
bool isFile(const HLItem* item) { return item && item->type == HL_ITEM_FILE; }

bool openBound(std::shared_ptr<hl::Source> source, std::string path) {
  PackageSlot* slot = boundSlot();
  if (!slot) {
    setError("no package is bound");
    return false;
  }
  closeContents(*slot);
  Package& p = *slot->package;
  auto reader = p.format.make();
  auto tree = std::make_unique<hl::Tree>();
  hl::OpenContext ctx{std::move(source), std::move(path), tree.get(), {}};
  if (!reader->open(ctx)) {
    setError(std::string(p.format.name) + ": " + (ctx.reason.empty() ? "unreadable" : ctx.reason));
    return false;
  }
  if (!tree->finish()) {
    setError(std::string(p.format.name) + ": too many items");
    return false;
  }
  p.reader = std::move(reader);
  p.tree = std::move(tree);
  p.source = std::move(ctx.source);
  return true;
}

bool readableMode(hlUInt mode) {
  if (!(mode & HL_MODE_READ) || (mode & (HL_MODE_WRITE | HL_MODE_CREATE))) {
    setError("the library opens packages for reading only");
    return false;
  }
  return true;
}

// Delivers n bytes from pos; bytes no extent covers are zeros. False when a source fails
// (the rest of dst is then zeros too).
bool readPlan(const hl::StreamPlan& plan, uint64_t pos, uint8_t* dst, uint64_t n, uint64_t& done) {
  done = 0;
  auto it = std::upper_bound(plan.extents.begin(), plan.extents.end(), pos,
                             [](uint64_t p, const hl::Extent& e) { return p < e.filePos + e.length; });
  while (done < n) {
    uint64_t at = pos + done;
    if (it == plan.extents.end() || at < it->filePos) {
      uint64_t gapEnd = it == plan.extents.end() ? pos + n : std::min(pos + n, it->filePos);
      std::memset(dst + done, 0, static_cast<size_t>(gapEnd - at));
      done += gapEnd - at;
      continue;
    }
    uint64_t take = std::min(it->filePos + it->length - at, n - done);
    if (!plan.sources[it->source]->read(it->sourceOffset + (at - it->filePos), dst + done,
                                        static_cast<size_t>(take))) {
      std::memset(dst + done, 0, static_cast<size_t>(n - done));
      return false;
    }
    done += take;
    ++it;
  }
  return true;
}

HLItem* findChild(HLItem* folder, std::string_view name, hlInt find) {
  HLItem* end = folder->children() + folder->childCount();
  HLItem* it = std::lower_bound(folder->children(), end, name, [](const HLItem& item, std::string_view n) {
    return hl::compareIgnoringCase(item.nameView(), n) < 0;
  });
  HLItem* best = nullptr;
  for (; it != end && hl::compareIgnoringCase(it->nameView(), name) == 0; ++it) {
    bool wanted = ((find & HL_FIND_FILES) && it->type == HL_ITEM_FILE) ||
                  ((find & HL_FIND_FOLDERS) && it->type == HL_ITEM_FOLDER);
    if (!wanted) continue;
    if (name == it->nameView()) return it;
    if (!best) best = it;
  }
  return best;
}

}  // namespace

extern "C" {

hlBool hlInitialize(void) { return 1; }

void hlShutdown(void) {
  State& s = state();
  s.packages.clear();
  s.idOf.clear();
  s.streamOwner.clear();
  s.boundPackage = 0;
}

hlUInt hlGetUnsignedInteger(hlInt option) {
  State& s = state();
  switch (option) {
    case HL_VERSION: return 0x0100;
    case HL_PACKAGE_BOUND: return s.boundPackage;
    case HL_PACKAGE_COUNT: return static_cast<hlUInt>(s.packages.size());
    default: return 0;
  }
}

const char* hlGetString(hlInt option) {
  switch (option) {
    case HL_VERSION: return "1.0";
    case HL_ERROR: return state().lastError.c_str();
    default: return nullptr;
  }
}

hlBool hlCreatePackage(hlInt type, hlUInt* package) {
  if (!package) return 0;
  const hl::Format* format = hl::formatOf(type);
  if (!format) {
    setError("unknown package type");
    return 0;
  }
  try {
    State& s = state();
    hlUInt id = s.nextPackageId++;
    if (id == 0) id = s.nextPackageId++;
    PackageSlot& slot = s.packages[id];
    slot.package = std::make_unique<Package>(*format);
    s.idOf[slot.package.get()] = id;
    *package = id;
    return 1;
  } catch (...) {
    setError("out of memory");
    return 0;
  }
}

hlBool hlBindPackage(hlUInt package) {
  State& s = state();
  if (package == 0 || !s.packages.count(package)) {
    setError("no such package");
    return 0;
  }
  s.boundPackage = package;
  return 1;
}

void hlDeletePackage(hlUInt package) {
  State& s = state();
  auto it = s.packages.find(package);
  if (it == s.packages.end()) return;
  s.idOf.erase(it->second.package.get());
  dropStreams(it->second);
  s.packages.erase(it);
  if (s.boundPackage == package) s.boundPackage = 0;
}

hlBool hlPackageOpenFile(const char* fileName, hlUInt mode) {
  if (!fileName || !readableMode(mode)) return 0;
  try {
    std::string reason;
    auto source = hl::openFileSource(fileName, reason);
    if (!source) {
      setError(reason);
      return 0;
    }
    return openBound(std::move(source), fileName) ? 1 : 0;
  } catch (...) {
    setError("out of memory");
    return 0;
  }
}

hlBool hlPackageOpenMemory(void* data, hlUInt bytes, hlUInt mode) {
  if ((!data && bytes) || !readableMode(mode)) return 0;
  try {
    return openBound(hl::memorySource(data, bytes), {}) ? 1 : 0;
  } catch (...) {
    setError("out of memory");
    return 0;
  }
}

void hlPackageClose(void) {
  if (PackageSlot* slot = boundSlot()) closeContents(*slot);
}

HLItem* hlPackageGetRoot(void) {
  PackageSlot* slot = boundSlot();
  if (!slot || !slot->package->tree) return nullptr;
  return slot->package->tree->root();
}

hlInt hlGetPackageTypeFromName(const char* name) {
  if (!name) return HL_PACKAGE_NONE;
  hlInt byName = hl::typeFromExtension(name);
  try {
    std::string reason;
    auto source = hl::openFileSource(name, reason);
    if (!source) return byName;
    uint8_t head[hl::kBidBytes] = {};
    size_t n = static_cast<size_t>(std::min<uint64_t>(source->size(), sizeof head));
    if (!source->read(0, head, n)) return byName;
    return hl::detectType(head, n, byName);
  } catch (...) {
    return byName;
  }
}

hlUInt hlItemGetType(const HLItem* item) { return item ? item->type : hlUInt{HL_ITEM_NONE}; }

const char* hlItemGetName(const HLItem* item) { return item ? item->name : ""; }

HLItem* hlItemGetParent(HLItem* item) { return item ? item->parent() : nullptr; }

void* hlItemGetData(HLItem*) { return nullptr; }

hlUInt hlFolderGetCount(const HLItem* folder) { return folder ? folder->childCount() : 0; }

HLItem* hlFolderGetItem(HLItem* folder, hlUInt index) {
  if (!folder || index >= folder->childCount()) return nullptr;
  return folder->children() + index;
}

HLItem* hlFolderGetItemByPath(HLItem* folder, const char* path, hlInt find) {
  if (!isFolder(folder) || !path) return nullptr;
  if (find == 0) find = HL_FIND_ALL;
  std::string_view rest(path);
  HLItem* at = folder;
  while (!rest.empty()) {
    size_t cut = rest.find_first_of("/\\");
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    bool last = rest.find_first_not_of("/\\") == std::string_view::npos;
    if (part.empty() || part == ".") {
      if (last) return (find & HL_FIND_FOLDERS) ? at : nullptr;
      continue;
    }
    if (part == "..") {
      if (!at->isRoot()) at = at->parent();
      if (last) return (find & HL_FIND_FOLDERS) ? at : nullptr;
      continue;
    }
    HLItem* next = findChild(at, part, last ? find : HL_FIND_FOLDERS);
    if (!next) return nullptr;
    if (last) return next;
    at = next;
  }
  return (find & HL_FIND_FOLDERS) ? at : nullptr;
}

hlUInt hlFileGetSize(const HLItem* file) { return isFile(file) ? file->file.size : 0; }

hlBool hlFileCreateStream(HLItem* file, HLStream** stream) {
  if (!stream) return 0;
  *stream = nullptr;
  if (!isFile(file)) return 0;
  auto [id, slot] = packageOf(file);
  if (!slot || !slot->package->reader) {
    setError("the file's package is closed");
    return 0;
  }
  try {
    auto s = std::make_unique<HLStream>();
    s->file = file;
    s->package = slot->package.get();
    HLStream* raw = s.get();
    slot->streams.emplace(raw, std::move(s));
    state().streamOwner.emplace(raw, id);
    *stream = raw;
    return 1;
  } catch (...) {
    setError("out of memory");
    return 0;
  }
}

void hlFileReleaseStream(HLItem*, HLStream* stream) {
  if (!liveStream(stream)) return;
  state().streamOwner.erase(stream);
  if (PackageSlot* slot = slotOf(stream->package)) slot->streams.erase(stream);
}

hlBool hlStreamOpen(HLStream* stream, hlUInt mode) {
  if (!liveStream(stream) || !readableMode(mode)) return 0;
  try {
    Package& p = *stream->package;
    stream->opened = false;
    stream->pos = 0;
    stream->plan = {};
    if (stream->file->sizeIsClamped) {
      setError("file too large");
      return 0;
    }
    std::string reason;
    hl::StreamPlan plan;
    plan.size = stream->file->file.size;
    if (!p.reader || !p.reader->plan(*stream->file, plan, reason)) {
      setError(reason.empty() ? "the file cannot be read" : reason);
      return 0;
    }
    plan.size = stream->file->file.size;
    plan.normalise();
    stream->plan = std::move(plan);
    stream->opened = true;
    return 1;
  } catch (...) {
    setError("out of memory");
    return 0;
  }
}

void hlStreamClose(HLStream* stream) {
  if (!liveStream(stream)) return;
  stream->opened = false;
  stream->plan = {};
}

hlUInt hlStreamRead(HLStream* stream, void* data, hlUInt bytes) {
  if (!liveStream(stream) || !stream->opened || (!data && bytes)) return 0;
  uint64_t n = std::min<uint64_t>(bytes, stream->plan.size - stream->pos);
  uint64_t done = 0;
  if (!readPlan(stream->plan, stream->pos, static_cast<uint8_t*>(data), n, done))
    setError("read error");
  stream->pos += done;
  return static_cast<hlUInt>(done);
}

}  // extern "C"
