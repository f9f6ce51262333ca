/* The texture library: reads VTF textures from memory, converts their pixels between formats
 * and parses material text. One bound image and one bound material at a time, one thread.
 * Truth values are exactly 0 or 1; a failure sets the text that vlGetLastError returns. */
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
