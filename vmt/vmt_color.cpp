#include "vmt_color.h"

#include "skin.h"

namespace vmt_color {

QColor Resolve(TColor c) { return c == clNone ? QColor() : ::ToQColor(c); }

}  // namespace vmt_color
