/*
 * Opens the two shared libraries and fills a global table of typed function pointers for each, by
 * expanding its entry-point list over dlsym. The rest of the program calls through those tables,
 * so a load must succeed first. A load that fails after opening keeps its handle, and the matching
 * Free function then cleans up.
 */
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "texlib.h"

ModuleHandle VTFLibHandle = nullptr;
TVTFLibProcs VTFLibProcs;
ModuleHandle HLLibHandle = nullptr;
THLLibProcs HLLibProcs;
TPackageState Package;

namespace {

// An empty result leaves the path as a bare file name, which openModule refuses for not starting
// with a slash.
std::string dataFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (exe.parent_path() / "morvane").string() + "/";
}

// Loads by absolute path only: a relative name would be searched for, and could pick up a
// library planted in the current folder.
ModuleHandle openModule(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') return nullptr;
  // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
  // the library's symbols from serving others loaded afterwards.
  return dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* getProc(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

// Fills every slot in list order; false when a called entry point is missing.
bool resolveVTFLib(ModuleHandle module) {
  // A missing entry does not stop the pass, so the remaining slots, shutdown included, are still
  // filled for Free.
  bool complete = true;
#define RESOLVE(result, name, params, called)                                     \
  VTFLibProcs.name = reinterpret_cast<result(*) params>(getProc(module, #name)); \
  if (called && !VTFLibProcs.name) complete = false;
  VTFLIB_ENTRY_POINTS(RESOLVE)
#undef RESOLVE
  return complete;
}

bool resolveHLLib(ModuleHandle module) {
  bool complete = true;
#define RESOLVE(result, name, params, called)                                    \
  HLLibProcs.name = reinterpret_cast<result(*) params>(getProc(module, #name)); \
  if (called && !HLLibProcs.name) complete = false;
  HLLIB_ENTRY_POINTS(RESOLVE)
#undef RESOLVE
  return complete;
}

}  // namespace

std::string VTFLib_Path() { return dataFolder() + "libvtflib.so"; }
std::string HLLib_Path() { return dataFolder() + "libhllib.so"; }

void* VTFLib_GetProc(ModuleHandle module, const char* name) { return getProc(module, name); }
void* HLLib_GetProc(ModuleHandle module, const char* name) { return getProc(module, name); }

bool VTFLib_Load() { return VTFLib_LoadFrom(VTFLib_Path()); }

bool VTFLib_LoadFrom(const std::string& absolutePath) {
  VTFLibHandle = openModule(absolutePath);
  if (!VTFLibHandle) return false;
  if (!resolveVTFLib(VTFLibHandle)) return false;
  return VTFLibProcs.vlInitialize() == 1;
}

bool VTFLib_Loaded() { return VTFLibHandle != nullptr; }

void VTFLib_Free() {
  if (!VTFLibHandle) return;
  // The slot may be empty after an incomplete load. Shutdown must precede dlclose, which can unmap
  // its code, and the table is cleared because its pointers would dangle.
  if (VTFLibProcs.vlShutdown) VTFLibProcs.vlShutdown();
  dlclose(VTFLibHandle);
  VTFLibHandle = nullptr;
  VTFLibProcs = TVTFLibProcs{};
}

bool HLLib_Load() { return HLLib_LoadFrom(HLLib_Path()); }

bool HLLib_LoadFrom(const std::string& absolutePath) {
  HLLibHandle = openModule(absolutePath);
  if (!HLLibHandle) return false;
  if (!resolveHLLib(HLLibHandle)) return false;
  HLLibProcs.hlInitialize();
  return true;
}

void HLLib_Free() {
  if (!HLLibHandle) return;
  // The package must go while the library is still initialised, so this comes before hlShutdown.
  if (Package.Opened && HLLibProcs.hlDeletePackage) {
    HLLibProcs.hlDeletePackage(Package.PackageId);
    Package.Opened = false;
    Package.Folder = nullptr;
    Package.PackageId = 0;
  }
  if (HLLibProcs.hlShutdown) HLLibProcs.hlShutdown();
  dlclose(HLLibHandle);
  HLLibHandle = nullptr;
  HLLibProcs = THLLibProcs{};
}
