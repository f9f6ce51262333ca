// Colours of the material editor beyond the skin's: clNone, "not set", which the highlighter's
// attributes use, resolved to an invalid QColor.
#pragma once

#include <QColor>

#include "colour.h"

namespace vmt_color {

using ::TColor;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clPurple = 0x800080;

// System colours resolved now; an invalid QColor for clNone.
QColor Resolve(TColor c);

}  // namespace vmt_color
