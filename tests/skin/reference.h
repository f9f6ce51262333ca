// The skin bitmaps pixel by pixel, written from the rules of each bitmap (which pixel gets
// which colour) rather than from the order in which the builders paint. Tests compare the
// builders, and a screenshot of them, against this.
#pragma once

#include "skin.h"
#include "test_colors.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace ref {

using ::TestColors;

constexpr TColor S = clBtnShadow;
constexpr TColor F = clBtnFace;
inline TColor Sh(int p) { return ShadeColor(clBtnFace, p); }
inline TColor rgb(TColor c) { return ColorToRGB(c); }
inline TColor frac(TColor c1, TColor c2, int i, int n)
{
    return BlendColors(c1, c2, static_cast<double>(static_cast<long double>(i) / n));
}

inline TColor menuBar(int y)
{
    if (y < 13) return frac(F, Sh(4), y, 13);
    if (y < 26) return Sh(6);
    if (y == 26) return Sh(3);
    if (y == 27) return Sh(8);
    return rgb(S);
}

inline TColor flatBar(int y, int h) { return y == h - 1 ? ShadeColor(cl3DLight, 10) : rgb(F); }
inline TColor panel(int y, int h) { return y == 0 ? ShadeColor(cl3DLight, 10) : frac(F, Sh(6), y, h); }

inline TColor shadeStrip(int y, TColor color)
{
    static const uint8_t percents[5] = {38, 20, 8, 2, 1};
    const TColor m = IsDarkColor(color) ? clWhite : clBlack;
    return y < 5 ? MixColors(m, color, percents[y]) : rgb(color);
}

inline TColor track(int x)
{
    if (x == 0) return rgb(S);
    if (x <= 9) return frac(F, Sh(8), x - 1, 9);
    if (x == 10) return clWhite;
    return ShadeColor(S, 20);
}

inline bool gradientFor(int state, bool menu, TColor &c1, TColor &c2)
{
    switch (state) {
    case 1: if (menu) return false; c1 = F; c2 = Sh(6); return true;
    case 2: c1 = Sh(2); c2 = Sh(8); return true;
    case 3: c1 = menu ? Sh(6) : Sh(4); c2 = menu ? Sh(12) : Sh(10); return true;
    default: return false;
    }
}

// Outline and interior of a button: outline on columns 0, w - 1 and rows 0, h - 2; the
// gradient on columns 1 to w - 3 and rows 1 to h - 4; white elsewhere inside.
inline TColor buttonBody(int x, int y, int w, int h, int state, bool menu)
{
    if (x == 0 || x == w - 1 || y == 0 || y == h - 2)
        return rgb(S);
    TColor c1, c2;
    if (x <= w - 3 && y <= h - 4 && gradientFor(state, menu, c1, c2))
        return frac(c1, c2, y - 1, h - 4);
    return clWhite;
}

inline bool at(int x, int y, int px, int py) { return x == px && y == py; }

inline TColor button(int x, int y, int w, int h, int state, TColor back)
{
    if (y == h - 1)
        return (x == 0 || x == w - 1) ? rgb(back) : MixColors(S, F, 28);
    if (at(x, y, 0, 0) || at(x, y, 0, h - 2) || at(x, y, w - 1, h - 2) || at(x, y, w - 1, 0))
        return MixColors(S, F, 35);
    if (at(x, y, 1, 1) || at(x, y, w - 2, 1))
        return MixColors(S, F, 25);
    if (at(x, y, 1, h - 3) || at(x, y, w - 2, h - 3))
        return MixColors(S, F, 35);
    return buttonBody(x, y, w, h, state, false);
}

inline TColor rightButton(int x, int y, int w, int h, int state, TColor back)
{
    if (y == h - 1)
        return rgb(back);
    if (at(x, y, w - 1, h - 2) || at(x, y, w - 1, 0) || at(x, y, w - 2, h - 3))
        return MixColors(S, F, 35);
    if (at(x, y, w - 2, 1))
        return MixColors(S, F, 25);
    return buttonBody(x, y, w, h, state, false);
}

// bar(r): column 0, row r of the bar strip, r within its rows.
inline TColor menuButton(int x, int y, int w, int h, int top, int state, bool enabled,
                         const std::function<TColor(int)> &bar, int barRows)
{
    if (!enabled || state == 1)
        return (y + top < barRows) ? bar(y + top) : clWhite;
    const auto barAt = [&](int r) { return bar(r < barRows ? r : barRows - 1); };
    if (y == h - 1)
        return (x == 0 || x == w - 1) ? barAt(top + h - 1) : MixColors(S, barAt(top + h - 1), 28);
    if (at(x, y, 0, 0) || at(x, y, w - 1, 0))
        return MixColors(S, barAt(top), 35);
    if (at(x, y, 0, h - 2) || at(x, y, w - 1, h - 2))
        return MixColors(S, barAt(top + h - 2), 35);
    if (at(x, y, 1, 1) || at(x, y, w - 2, 1))
        return MixColors(S, F, 25);
    if (at(x, y, 1, h - 3) || at(x, y, w - 2, h - 3))
        return MixColors(S, F, 35);
    return buttonBody(x, y, w, h, state, true);
}

inline TColor frame(int x, int y, int w, int h, TColor fill)
{
    if (at(x, y, 0, 0) || at(x, y, 0, h - 1) || at(x, y, w - 1, h - 1) || at(x, y, w - 1, 0))
        return MixColors(S, F, 35);
    if (at(x, y, 1, 1) || at(x, y, w - 2, 1))
        return MixColors(S, F, 25);
    if (at(x, y, 1, h - 2) || at(x, y, w - 2, h - 2))
        return MixColors(S, F, 35);
    if (x == 0 || x == w - 1 || y == 0 || y == h - 1)
        return rgb(S);
    return rgb(fill);
}

inline TColor pixel(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

// A splitter-like widget painted by PaintSplitter.
class SplitterProbe : public QWidget {
public:
    bool flat = false;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { PaintSplitter(*this, flat); }
};

} // namespace ref
