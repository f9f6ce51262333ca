// The program's bindings to the texture library and the package library: loading them from
// the data folder, the tables of their entry points, the open-package record, the names of
// image formats and texture flags, and the package type of a file extension.
// The libraries' own work lives in vtflib/ and hllib/; this module only reaches them.
#pragma once

#include <cstdint>
#include <string>

#include "hllib_entries.h"
#include "vtflib_entries.h"

using ModuleHandle = void*;

// One typed pointer per entry point, named like the entry point; empty while not loaded.
struct TVTFLibProcs {
#define TEXLIB_SLOT(result, name, params, called) result(*name) params = nullptr;
  VTFLIB_ENTRY_POINTS(TEXLIB_SLOT)
};
struct THLLibProcs {
  HLLIB_ENTRY_POINTS(TEXLIB_SLOT)
#undef TEXLIB_SLOT
};

extern ModuleHandle VTFLibHandle;
extern TVTFLibProcs VTFLibProcs;
extern ModuleHandle HLLibHandle;
extern THLLibProcs HLLibProcs;

// The package the browser has open; at most one at a time.
struct TPackageState {
  int32_t PackageType = 0;     // HLLib package type, 0 when the file is no package
  HLItem* Folder = nullptr;    // the package folder listed now
  int32_t ReturnIndex = 0;     // row of the sub-folder entered last, in its parent's listing
  bool Opened = false;         // the browser works inside a package
  uint32_t PackageId = 0;      // id from hlCreatePackage, 0 after a close
};
extern TPackageState Package;

// Absolute paths of the libraries in the data folder beside the executable.
std::string VTFLib_Path();
std::string HLLib_Path();

// Loads from the data folder, resolves every entry point and initialises. A library that is
// missing, lacks an entry point the program calls, or whose vlInitialize gives anything but 1
// fails the load; a library that loaded stays loaded until Free, even when its initialisation failed.
bool VTFLib_Load();
bool VTFLib_LoadFrom(const std::string& absolutePath);
void VTFLib_Free();
bool VTFLib_Loaded();
void* VTFLib_GetProc(ModuleHandle module, const char* name);

bool HLLib_Load();
bool HLLib_LoadFrom(const std::string& absolutePath);
// Closes a package that is still open, shuts the library down and unloads it.
void HLLib_Free();
void* HLLib_GetProc(ModuleHandle module, const char* name);

// ".gcf" 2, ".pak" 3, ".xzp" 6, ".ncf" 8, ".vpk" 9, after trimming blanks and control
// characters and lower-casing; anything else 0.
int PackageTypeFromExt(const std::string& ext);

// Set S to the name of an image format (-1 to 39) or a single texture-flag bit (0 to 29);
// any other value leaves S unchanged.
void VTF_FormatName(int format, std::string& S);
void VTF_FlagName(uint32_t flag, std::string& S);
