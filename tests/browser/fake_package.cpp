/*
 * Stands in for the HLLib function table with an in-memory tree of items, so code calling through
 * HLLibProcs runs without a real archive. Constructing a FakePackageLibrary points the table at
 * the functions here; they reach the live instance through one file-level pointer, count calls on
 * it and read its failure switches. HLItem and HLStream handles are just FakeItem and FakeStream
 * pointers under another type.
 */
#include "fake_package.h"

#include <cstring>

namespace {

FakePackageLibrary* lib = nullptr;
// Not reset by the constructor, so ids keep rising across successive fakes in one process.
hlUInt nextId = 1;

struct FakeStream {
  FakeItem* item;
};

FakeItem* of(const HLItem* item) { return reinterpret_cast<FakeItem*>(const_cast<HLItem*>(item)); }

hlUInt itemGetType(const HLItem* item) { return item ? of(item)->type : 0; }
const char* itemGetName(const HLItem* item) {
  return item && of(item)->name ? of(item)->name->c_str() : nullptr;
}
hlUInt folderGetCount(const HLItem* folder) {
  return folder && of(folder)->type == 1 ? static_cast<hlUInt>(of(folder)->children.size()) : 0;
}
HLItem* folderGetItem(HLItem* folder, hlUInt index) {
  if (!folder || index >= of(folder)->children.size()) return nullptr;
  FakeItem* child = of(folder)->children[index].get();
  // A missing child still counts in folderGetCount, so a caller can get null for an index below
  // the count.
  return child->missing ? nullptr : child->handle();
}
hlUInt fileGetSize(const HLItem* file) {
  const FakeItem* item = of(file);
  // Zero means no override; any other value lets the claimed size disagree with the bytes held.
  return item->reportedSize ? item->reportedSize : static_cast<hlUInt>(item->data.size());
}
hlBool fileCreateStream(HLItem* file, HLStream** stream) {
  ++lib->calls.streamCreates;
  // The call is counted before this check, so failed attempts show up in the tally too.
  if (of(file)->failCreate) return 0;
  *stream = reinterpret_cast<HLStream*>(new FakeStream{of(file)});
  return 1;
}
void fileReleaseStream(HLItem*, HLStream* stream) {
  ++lib->calls.streamReleases;
  delete reinterpret_cast<FakeStream*>(stream);
}
hlBool streamOpen(HLStream* stream, hlUInt) {
  ++lib->calls.streamOpens;
  if (!reinterpret_cast<FakeStream*>(stream)->item->failOpen) return 1;
  lib->lastError = "the archive is missing";
  return 0;
}
void streamClose(HLStream*) { ++lib->calls.streamCloses; }
hlUInt streamRead(HLStream* stream, void* data, hlUInt bytes) {
  ++lib->calls.reads;
  const FakeItem* item = reinterpret_cast<FakeStream*>(stream)->item;
  hlUInt n = std::min<hlUInt>(bytes, static_cast<hlUInt>(item->data.size()));
  // Simulates a truncated read: with 10 bytes held, 8 requested and shortBy 3, 5 are copied. The
  // comparison keeps the unsigned subtraction from wrapping when shortBy exceeds n. No position is
  // kept, so every read starts at the first byte.
  n = n > item->shortBy ? n - item->shortBy : 0;
  std::memcpy(data, item->data.data(), n);
  return n;
}
hlBool createPackage(hlInt, hlUInt* id) {
  ++lib->calls.creates;
  if (lib->failCreate) return 0;
  *id = nextId++;
  return 1;
}
hlBool bindPackage(hlUInt) {
  ++lib->calls.binds;
  return lib->failBind ? 0 : 1;
}
void deletePackage(hlUInt id) { lib->calls.deleted.push_back(id); }
hlBool packageOpenFile(const char* name, hlUInt) {
  ++lib->calls.opens;
  lib->calls.openedFile = name;
  if (!lib->failOpenFile) return 1;
  lib->lastError = "vpk: bad tree";
  return 0;
}
// The pointer refers to lastError's own buffer, so it holds only until that string changes or the
// fake is destroyed.
const char* getString(hlInt option) { return option == 1 ? lib->lastError.c_str() : ""; }
HLItem* packageGetRoot() { return lib->noRoot ? nullptr : lib->root.handle(); }
HLItem* itemGetParent(HLItem* item) { return item && of(item)->parent ? of(item)->parent->handle() : nullptr; }

}  // namespace

FakeItem& FakeItem::folder(const std::string& n) {
  // Children are held by unique_ptr, so growing the vector moves the pointers but not the items;
  // returned references and parent links stay valid.
  children.push_back(std::make_unique<FakeItem>());
  FakeItem& child = *children.back();
  child.name = n;
  child.type = 1;
  child.parent = this;
  return child;
}

FakeItem& FakeItem::file(const std::string& n, std::string bytes) {
  children.push_back(std::make_unique<FakeItem>());
  FakeItem& child = *children.back();
  child.name = n;
  child.type = 2;
  child.data = std::move(bytes);
  child.parent = this;
  return child;
}

FakePackageLibrary::FakePackageLibrary() {
  root.name = "root";
  root.type = 1;
  // The callbacks dereference this pointer, so only one fake can be active at a time.
  lib = this;
  Package = TPackageState{};
  HLLibProcs = THLLibProcs{};
  HLLibProcs.hlItemGetType = itemGetType;
  HLLibProcs.hlItemGetName = itemGetName;
  HLLibProcs.hlFolderGetCount = folderGetCount;
  HLLibProcs.hlFolderGetItem = folderGetItem;
  HLLibProcs.hlFileGetSize = fileGetSize;
  HLLibProcs.hlFileCreateStream = fileCreateStream;
  HLLibProcs.hlFileReleaseStream = fileReleaseStream;
  HLLibProcs.hlStreamOpen = streamOpen;
  HLLibProcs.hlStreamClose = streamClose;
  HLLibProcs.hlStreamRead = streamRead;
  HLLibProcs.hlCreatePackage = createPackage;
  HLLibProcs.hlBindPackage = bindPackage;
  HLLibProcs.hlDeletePackage = deletePackage;
  HLLibProcs.hlPackageOpenFile = packageOpenFile;
  HLLibProcs.hlPackageGetRoot = packageGetRoot;
  HLLibProcs.hlItemGetParent = itemGetParent;
  HLLibProcs.hlGetString = getString;
}

FakePackageLibrary::~FakePackageLibrary() {
  // Emptying the table first leaves no entry that could reach the callbacks once lib is null.
  HLLibProcs = THLLibProcs{};
  Package = TPackageState{};
  lib = nullptr;
}
