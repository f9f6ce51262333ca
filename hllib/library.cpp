// Library state: initialisation, package ids and the bound package. The package readers
// fill in what an open package holds.
#include "hllib.h"

#include <map>

namespace {

struct Package {
  hlInt type = HL_PACKAGE_NONE;
};

struct State {
  bool initialized = false;
  hlUInt nextPackageId = 1;
  std::map<hlUInt, Package> packages;
  hlUInt boundPackage = 0;
};

State& state() {
  static State s;
  return s;
}

bool isKnownType(hlInt type) {
  switch (type) {
    case HL_PACKAGE_GCF:
    case HL_PACKAGE_PAK:
    case HL_PACKAGE_XZP:
    case HL_PACKAGE_NCF:
    case HL_PACKAGE_VPK:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

hlBool hlInitialize(void) {
  state().initialized = true;
  return 1;
}

void hlShutdown(void) {
  State& s = state();
  s.packages.clear();
  s.boundPackage = 0;
  s.initialized = false;
}

hlBool hlCreatePackage(hlInt type, hlUInt* package) {
  if (!package || !isKnownType(type)) return 0;
  State& s = state();
  hlUInt id = s.nextPackageId++;
  s.packages.emplace(id, Package{type});
  *package = id;
  return 1;
}

hlBool hlBindPackage(hlUInt package) {
  State& s = state();
  if (package == 0 || !s.packages.count(package)) return 0;
  s.boundPackage = package;
  return 1;
}

void hlDeletePackage(hlUInt package) {
  State& s = state();
  s.packages.erase(package);
  if (s.boundPackage == package) s.boundPackage = 0;
}

// Package reading: filled in by the package readers.
hlUInt hlGetUnsignedInteger(hlInt) { return 0; }
const char* hlGetString(hlInt) { return nullptr; }
hlUInt hlItemGetType(const HLItem*) { return HL_ITEM_NONE; }
const char* hlItemGetName(const HLItem*) { return nullptr; }
hlUInt hlFolderGetCount(const HLItem*) { return 0; }
HLItem* hlFolderGetItem(HLItem*, hlUInt) { return nullptr; }
hlUInt hlFileGetSize(const HLItem*) { return 0; }
hlBool hlFileCreateStream(HLItem*, HLStream** stream) {
  if (stream) *stream = nullptr;
  return 0;
}
void hlFileReleaseStream(HLItem*, HLStream*) {}
hlBool hlStreamOpen(HLStream*, hlUInt) { return 0; }
void hlStreamClose(HLStream*) {}
hlUInt hlStreamRead(HLStream*, void*, hlUInt) { return 0; }
hlBool hlPackageOpenFile(const char*, hlUInt) { return 0; }
void hlPackageClose(void) {}
HLItem* hlPackageGetRoot(void) { return nullptr; }
hlBool hlPackageOpenMemory(void*, hlUInt, hlUInt) { return 0; }
hlInt hlGetPackageTypeFromName(const char*) { return HL_PACKAGE_NONE; }
HLItem* hlFolderGetItemByPath(HLItem*, const char*, hlInt) { return nullptr; }
HLItem* hlItemGetParent(HLItem*) { return nullptr; }
void* hlItemGetData(HLItem*) { return nullptr; }

}  // extern "C"
