// Colours of the material editor as its files hold them: $00BBGGRR, system colours $FF0000nn
// resolved to the current palette at the moment of use, clNone for "not set".
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace vmt_color {

using TColor = int32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);

// An invalid QColor for clNone.
QColor ToQColor(TColor c, const QPalette& palette);
TColor FromQColor(const QColor& c);

}  // namespace vmt_color
