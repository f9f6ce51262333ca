/* The package library: opens game package files read-only and reads their folders and files.
 * One bound package at a time, one thread. Truth values are exactly 0 or 1. */
#ifndef MORVANE_HLLIB_H
#define MORVANE_HLLIB_H

#include "hllib_entries.h"

#ifdef __cplusplus
#define HL_EXTERN extern "C"
#else
#define HL_EXTERN extern
#endif
#define HL_API HL_EXTERN __attribute__((visibility("default")))

#define HL_DECLARE(result, name, params, called) HL_API result name params;
HLLIB_ENTRY_POINTS(HL_DECLARE)
#undef HL_DECLARE

/* Package types, as hlCreatePackage takes them. */
enum {
  HL_PACKAGE_NONE = 0,
  HL_PACKAGE_GCF = 2,
  HL_PACKAGE_PAK = 3,
  HL_PACKAGE_XZP = 6,
  HL_PACKAGE_NCF = 8,
  HL_PACKAGE_VPK = 9
};

/* Item types, as hlItemGetType returns them. */
enum { HL_ITEM_NONE = 0, HL_ITEM_FOLDER = 1, HL_ITEM_FILE = 2 };

/* Open modes. The library reads only: a mode asking to write or create is refused. */
enum { HL_MODE_READ = 1, HL_MODE_WRITE = 2, HL_MODE_CREATE = 4 };

/* What hlFolderGetItemByPath looks for. */
enum { HL_FIND_FILES = 1, HL_FIND_FOLDERS = 2, HL_FIND_ALL = 3 };

/* Options of hlGetUnsignedInteger and hlGetString. */
enum {
  HL_VERSION = 0,        /* u32 version number; string "major.minor" */
  HL_ERROR = 1,          /* string: why the last failed call failed */
  HL_PACKAGE_BOUND = 2,  /* u32: id of the bound package, 0 when none */
  HL_PACKAGE_COUNT = 3   /* u32: packages created and not yet deleted */
};

/* hlPackageOpenMemory copies the bytes: the caller may free them after the call.
 * hlItemGetData gives NULL: items carry no attached data in this library.
 * hlFolderGetItemByPath walks '/' or '\' separated parts below a folder, ignoring case
 * (an exact-case match wins); ".." goes up. */

#endif
