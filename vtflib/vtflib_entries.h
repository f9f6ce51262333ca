/* The texture library's entry points, in the order the program resolves them.
 * X(result, name, parameters, called): `called` is 1 for the names the program calls and
 * whose absence fails the load, 0 for those it only resolves.
 * The library's header and the program's binding both expand this one list. */
#ifndef MORVANE_VTFLIB_ENTRIES_H
#define MORVANE_VTFLIB_ENTRIES_H

#include <stdint.h>

/* Fixed-width scalar types and one macro list give the header and the binding the same signatures.
   An including file defines a four-argument macro, passes its name to the list, and gets one
   expansion per row; the header's VL_DECLARE turns rows into exported prototypes this way. The
   types must be defined before the list is expanded, since the rows are written in terms of them. */
typedef uint8_t vlBool;  /* exactly 0 or 1 */
typedef uint8_t vlByte;
/* Signed because image formats travel in this type and IMAGE_FORMAT_NONE is -1. */
typedef int32_t vlInt;
/* Byte counts in this type wrap modulo 2^32: a 32768 x 32768 image at 4 bytes per pixel needs
   4294967296 bytes, which would be stored as 0. */
typedef uint32_t vlUInt;
typedef float vlSingle;

/* Parentheses around each parameter list keep its commas from splitting the macro argument, so a
   row always supplies exactly four. With VL_DECLARE, the vlBindImage row becomes VL_API vlBool
   vlBindImage (vlUInt image); and the trailing 1 is dropped. Rows carry no separator, so the
   expanding macro must add its own. Every row but the last ends in a backslash; a // comment
   inside the list would swallow the rows after it, because lines are joined before comments are
   removed. */
#define VTFLIB_ENTRY_POINTS(X) \
  X(vlUInt, vlGetVersion, (void), 0) \
  X(vlBool, vlInitialize, (void), 1) \
  X(void, vlShutdown, (void), 1) \
  X(vlBool, vlGetBoolean, (vlInt option), 0) \
  X(void, vlSetBoolean, (vlInt option, vlBool value), 0) \
  X(vlInt, vlGetInteger, (vlInt option), 0) \
  X(void, vlSetInteger, (vlInt option, vlInt value), 1) \
  X(vlSingle, vlGetFloat, (vlInt option), 0) \
  X(void, vlSetFloat, (vlInt option, vlSingle value), 0) \
  X(vlBool, vlBindImage, (vlUInt image), 1) \
  X(vlBool, vlCreateImage, (vlUInt * image), 1) \
  X(void, vlDeleteImage, (vlUInt image), 1) \
  X(vlBool, vlImageLoadLump, (const void* data, vlUInt size, vlBool headerOnly), 1) \
  X(vlBool, vlImageSaveLump, (void* data, vlUInt size, vlUInt* written), 0) \
  X(vlUInt, vlImageGetFlags, (void), 1) \
  X(vlInt, vlImageGetFormat, (void), 1) \
  X(vlUInt, vlImageGetWidth, (void), 1) \
  X(vlUInt, vlImageGetHeight, (void), 1) \
  X(vlUInt, vlImageGetFrameCount, (void), 1) \
  X(vlBool, vlImageConvert, (const vlByte* source, vlByte* dest, vlUInt width, vlUInt height, vlInt sourceFormat, vlInt destFormat), 1) \
  X(vlBool, vlImageConvertToRGBA8888, (const vlByte* source, vlByte* dest, vlUInt width, vlUInt height, vlInt sourceFormat), 1) \
  X(vlUInt, vlImageComputeImageSize, (vlUInt width, vlUInt height, vlUInt depth, vlUInt mipmaps, vlInt format), 0) \
  X(vlUInt, vlImageGetSize, (void), 0) \
  X(vlByte*, vlImageGetData, (vlUInt frame, vlUInt face, vlUInt slice, vlUInt mipmapLevel), 1) \
  X(vlBool, vlImageCreateSingle, (vlUInt width, vlUInt height, vlByte* rgba8888, void* createOptions), 0) \
  X(void, vlImageCreateDefaultCreateStructure, (void* createOptions), 0) \
  X(vlUInt, vlImageGetMajorVersion, (void), 1) \
  X(vlUInt, vlImageGetMinorVersion, (void), 1) \
  X(vlUInt, vlImageGetStartFrame, (void), 1) \
  X(vlUInt, vlImageGetFaceCount, (void), 1) \
  X(vlUInt, vlImageGetMipmapCount, (void), 1) \
  X(vlSingle, vlImageGetBumpmapScale, (void), 1) \
  X(void, vlImageGetReflectivity, (vlSingle * x, vlSingle * y, vlSingle * z), 1) \
  X(vlUInt, vlImageGetDepth, (void), 1) \
  X(vlBool, vlImageGetSupportsResources, (void), 1) \
  X(vlUInt, vlImageGetResourceCount, (void), 1) \
  X(vlUInt, vlImageGetResourceType, (vlUInt index), 1) \
  X(vlBool, vlImageGetHasResource, (vlUInt type), 0) \
  X(void*, vlImageGetResourceData, (vlUInt type, vlUInt* size), 1) \
  X(vlBool, vlImageGetHasThumbnail, (void), 1) \
  X(vlUInt, vlImageGetThumbnailWidth, (void), 1) \
  X(vlUInt, vlImageGetThumbnailHeight, (void), 1) \
  X(vlInt, vlImageGetThumbnailFormat, (void), 1) \
  X(vlByte*, vlImageGetThumbnailData, (void), 1) \
  X(void, vlImageComputeMipmapDimensions, (vlUInt width, vlUInt height, vlUInt depth, vlUInt mipmapLevel, vlUInt* mipmapWidth, vlUInt* mipmapHeight, vlUInt* mipmapDepth), 1) \
  X(vlBool, vlCreateMaterial, (vlUInt * material), 1) \
  X(void, vlDeleteMaterial, (vlUInt material), 1) \
  X(vlBool, vlBindMaterial, (vlUInt material), 1) \
  X(vlBool, vlMaterialLoadLump, (const void* data, vlUInt size), 1) \
  X(const char*, vlGetLastError, (void), 1) \
  X(void, vlImageDestroy, (void), 1)

#endif
