/* The package library's entry points, in the order the program resolves them.
 * X(result, name, parameters, called): see vtflib_entries.h. */
#ifndef MORVANE_HLLIB_ENTRIES_H
#define MORVANE_HLLIB_ENTRIES_H

#include <stdint.h>

typedef uint8_t hlBool;  /* exactly 0 or 1 */
typedef int32_t hlInt;
typedef uint32_t hlUInt;

typedef struct HLItem HLItem;      /* a folder or a file of the bound package */
typedef struct HLStream HLStream;  /* a reader over one file item */

#define HLLIB_ENTRY_POINTS(X) \
  X(hlBool, hlInitialize, (void), 1) \
  X(void, hlShutdown, (void), 1) \
  X(hlUInt, hlGetUnsignedInteger, (hlInt option), 0) \
  X(const char*, hlGetString, (hlInt option), 0) \
  X(hlUInt, hlItemGetType, (const HLItem* item), 1) \
  X(const char*, hlItemGetName, (const HLItem* item), 1) \
  X(hlUInt, hlFolderGetCount, (const HLItem* folder), 1) \
  X(HLItem*, hlFolderGetItem, (HLItem * folder, hlUInt index), 1) \
  X(hlUInt, hlFileGetSize, (const HLItem* file), 1) \
  X(hlBool, hlFileCreateStream, (HLItem * file, HLStream** stream), 1) \
  X(void, hlFileReleaseStream, (HLItem * file, HLStream* stream), 1) \
  X(hlBool, hlStreamOpen, (HLStream * stream, hlUInt mode), 1) \
  X(void, hlStreamClose, (HLStream * stream), 1) \
  X(hlUInt, hlStreamRead, (HLStream * stream, void* data, hlUInt bytes), 1) \
  X(hlBool, hlBindPackage, (hlUInt package), 1) \
  X(hlBool, hlCreatePackage, (hlInt type, hlUInt* package), 1) \
  X(void, hlDeletePackage, (hlUInt package), 1) \
  X(hlBool, hlPackageOpenFile, (const char* fileName, hlUInt mode), 1) \
  X(void, hlPackageClose, (void), 0) \
  X(HLItem*, hlPackageGetRoot, (void), 1) \
  X(hlBool, hlPackageOpenMemory, (void* data, hlUInt bytes, hlUInt mode), 0) \
  X(hlInt, hlGetPackageTypeFromName, (const char* name), 0) \
  X(HLItem*, hlFolderGetItemByPath, (HLItem * folder, const char* path, hlInt find), 0) \
  X(HLItem*, hlItemGetParent, (HLItem * item), 1) \
  X(void*, hlItemGetData, (HLItem * item), 0)

#endif
