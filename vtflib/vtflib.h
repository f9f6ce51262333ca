/* The texture library: reads VTF textures from memory, converts their pixels between formats
 * and parses material text. One bound image and one bound material at a time, one thread.
 * Truth values are exactly 0 or 1; a failure sets the text that vlGetLastError returns.
 *
 * vlImageLoadLump copies the bytes it keeps; pointers it hands out stay valid until the image
 * is loaded again or destroyed. vlImageConvert writes exactly width * height * bytes-per-pixel
 * bytes, rows top first, from formats 0-29, 37 and 38 (not 7, which has no palette) to 0, 1, 2,
 * 3, 11, 12 and 16; it writes nothing and returns 0 for a NULL buffer or any other pair.
 * Conversion rules: A = 255 where the source has no alpha; floats and 16-bit integers are
 * clamped to 0..1 (integers divided by 65535), scaled by 255 and rounded to nearest (NaN gives
 * 0); 4/5/6-bit fields expand by bit replication; DXT1 blocks with c0 <= c1 give index 3 as
 * transparent black (0, 0, 0, 0), DXT3/DXT5 colour always uses four colours; A8 is black with
 * its alpha; I8/IA88 and ATI1N are grey; UV88 is (U, V, 0); ATI2N is (X, Y, Z of the normal);
 * R32F is grey; a bluescreen pixel of exactly pure blue gets A = 0.
 * Material errors read "Material parse error.\n<reason> on line N (column C)." */
#ifndef MORVANE_VTFLIB_H
#define MORVANE_VTFLIB_H

#include "vtflib_entries.h"

#ifdef __cplusplus
#define VL_EXTERN extern "C"
#else
#define VL_EXTERN extern
#endif
#define VL_API VL_EXTERN __attribute__((visibility("default")))

#define VL_DECLARE(result, name, params, called) VL_API result name params;
VTFLIB_ENTRY_POINTS(VL_DECLARE)
#undef VL_DECLARE

/* Options of vlSetInteger / vlGetInteger that the program passes. */
enum {
  VTFLIB_DXT_QUALITY = 0,
  VTFLIB_VMT_PARSE_MODE = 18
};

/* Image formats, as vlImageGetFormat returns them. */
enum {
  IMAGE_FORMAT_NONE = -1,
  IMAGE_FORMAT_RGBA8888 = 0,
  IMAGE_FORMAT_RGB888 = 2,
  IMAGE_FORMAT_BGR888 = 3,
  IMAGE_FORMAT_BGRA8888 = 12,
  IMAGE_FORMAT_DXT1 = 13,
  IMAGE_FORMAT_DXT3 = 14,
  IMAGE_FORMAT_DXT5 = 15,
  IMAGE_FORMAT_COUNT = 39
};

#endif
