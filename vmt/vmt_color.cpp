#include "vmt_color.h"

namespace vmt_color {

namespace {

QColor SystemColor(int index, const QPalette& p) {
  switch (index) {
    case 5: return p.color(QPalette::Active, QPalette::Base);
    case 6: return p.color(QPalette::Active, QPalette::Shadow);
    case 8: return p.color(QPalette::Active, QPalette::Text);
    case 12: return p.color(QPalette::Active, QPalette::Dark);
    case 13: return p.color(QPalette::Active, QPalette::Highlight);
    case 14: return p.color(QPalette::Active, QPalette::HighlightedText);
    case 15: return p.color(QPalette::Active, QPalette::Button);
    case 17: return p.color(QPalette::Disabled, QPalette::Text);
    case 18: return p.color(QPalette::Active, QPalette::ButtonText);
    default: return p.color(QPalette::Active, QPalette::Window);
  }
}

}  // namespace

QColor ToQColor(TColor c, const QPalette& palette) {
  if (c == clNone) return QColor();
  if (c < 0) return SystemColor(c & 0xFF, palette);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c) {
  if (!c.isValid()) return clNone;
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

}  // namespace vmt_color
