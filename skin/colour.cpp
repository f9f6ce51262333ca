#include "colour.h"

#include <cmath>

namespace {

// A desktop's classic default scheme: used until the skin points resolution at the palette,
// and by tests that need fixed values.
constexpr TColor kFixedSysColors[SysColorCount] = {
    RGBColor(0xC8, 0xC8, 0xC8), // scroll bar
    RGBColor(0x00, 0x00, 0x00), // background
    RGBColor(0x99, 0xB4, 0xD1), // active caption
    RGBColor(0xBF, 0xCD, 0xDB), // inactive caption
    RGBColor(0xF0, 0xF0, 0xF0), // menu
    RGBColor(0xFF, 0xFF, 0xFF), // window
    RGBColor(0x64, 0x64, 0x64), // window frame
    RGBColor(0x00, 0x00, 0x00), // menu text
    RGBColor(0x00, 0x00, 0x00), // window text
    RGBColor(0x00, 0x00, 0x00), // caption text
    RGBColor(0xB4, 0xB4, 0xB4), // active border
    RGBColor(0xF4, 0xF7, 0xFC), // inactive border
    RGBColor(0xAB, 0xAB, 0xAB), // application work space
    RGBColor(0x33, 0x99, 0xFF), // highlight
    RGBColor(0xFF, 0xFF, 0xFF), // highlight text
    RGBColor(0xF0, 0xF0, 0xF0), // button face
    RGBColor(0xA0, 0xA0, 0xA0), // button shadow
    RGBColor(0x6D, 0x6D, 0x6D), // grey text
    RGBColor(0x00, 0x00, 0x00), // button text
    RGBColor(0x43, 0x4E, 0x54), // inactive caption text
    RGBColor(0xFF, 0xFF, 0xFF), // button highlight
    RGBColor(0x69, 0x69, 0x69), // 3D dark shadow
    RGBColor(0xE3, 0xE3, 0xE3), // 3D light
    RGBColor(0x00, 0x00, 0x00), // info text
    RGBColor(0xFF, 0xFF, 0xE1), // info background
    RGBColor(0x00, 0x00, 0x00), // (unused)
    RGBColor(0x00, 0x66, 0xCC), // hot light
    RGBColor(0xB9, 0xD1, 0xEA), // gradient active caption
    RGBColor(0xD7, 0xE4, 0xF2), // gradient inactive caption
    RGBColor(0x33, 0x99, 0xFF), // menu highlight
    RGBColor(0xF0, 0xF0, 0xF0), // menu bar
};

SysColorProvider g_provider = nullptr;

TColor pack(int r, int g, int b) { return RGBColor(r, g, b); }

} // namespace

TColor FixedSysColor(int index)
{
    return (index >= 0 && index < SysColorCount) ? kFixedSysColors[index] : clBlack;
}

SysColorProvider SetSysColorProvider(SysColorProvider provider)
{
    SysColorProvider previous = g_provider ? g_provider : &FixedSysColor;
    g_provider = (provider == &FixedSysColor) ? nullptr : provider;
    return previous;
}

SysColorProvider CurrentSysColorProvider() { return g_provider ? g_provider : &FixedSysColor; }

TColor GetSysColor(int index)
{
    const TColor c = g_provider ? g_provider(index & 0xFF) : FixedSysColor(index & 0xFF);
    return c & 0x00FFFFFF;
}

TColor ColorToRGB(TColor c) { return IsSysColor(c) ? GetSysColor(c & 0xFF) : c; }

TColor BlendColors(TColor C1, TColor C2, double T)
{
    const TColor a = ColorToRGB(C1), b = ColorToRGB(C2);
    // Extended precision and round-half-even, so 127.5 becomes 128 and 126.5 becomes 126.
    const long double t = T;
    auto channel = [t](int c1, int c2) {
        const long double v = c2 * t + (1.0L - t) * c1;
        return static_cast<int>(static_cast<long long>(std::nearbyintl(v)) & 0xFF);
    };
    return pack(channel(RedOf(a), RedOf(b)), channel(GreenOf(a), GreenOf(b)), channel(BlueOf(a), BlueOf(b)));
}

int MixWeight(uint8_t Percent)
{
    // Percent * 2.55 rounded half to even, in integers: 10 % gives 26, 30 % gives 76.
    const int scaled = Percent * 255;
    int q = scaled / 100;
    const int r = scaled % 100;
    if (r > 50 || (r == 50 && (q & 1)))
        ++q;
    return q & 0xFF;
}

TColor MixColors(TColor C1, TColor C2, uint8_t Percent)
{
    const int a = MixWeight(Percent);
    const TColor x = ColorToRGB(C1), y = ColorToRGB(C2);
    // The division floors (arithmetic shift), so the mix is not symmetric.
    auto channel = [a](int c1, int c2) { return (c2 + (((c1 - c2) * a) >> 8)) & 0xFF; };
    return pack(channel(RedOf(x), RedOf(y)), channel(GreenOf(x), GreenOf(y)), channel(BlueOf(x), BlueOf(y)));
}

TColor ShadeColor(TColor C, int32_t Percent)
{
    if (Percent <= 0)
        return C;
    if (Percent > 100)
        Percent = 100;
    const TColor c = ColorToRGB(C);
    auto channel = [Percent](int v) { return v - v * Percent / 100; };
    return pack(channel(RedOf(c)), channel(GreenOf(c)), channel(BlueOf(c)));
}

bool IsDarkColor(TColor C)
{
    const TColor c = ColorToRGB(C);
    return RedOf(c) <= 128 && GreenOf(c) <= 128 && BlueOf(c) <= 128;
}
