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

/* Open modes. */
enum { HL_MODE_READ = 1 };

#endif
