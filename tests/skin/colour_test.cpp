// Colour arithmetic against the values the skin's look depends on, grey level by grey level.
#include "colour.h"
#include "test_colors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TColor DarkScheme(int index) { return index == COLOR_BTNFACE ? 0x303030 : 0x101010; }

class Colours : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetSysColorProvider(&TestColors); }
    void TearDown() override { SetSysColorProvider(previous_); }

private:
    SysColorProvider previous_ = nullptr;
};

std::string hex(TColor c)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(c));
    return text;
}

TEST_F(Colours, MixWeightRoundsHalvesToEven)
{
    const struct { int percent, weight; } rows[] = {
        {0, 0}, {1, 3}, {2, 5}, {8, 20}, {10, 26}, {20, 51}, {25, 64}, {28, 71}, {30, 76},
        {35, 89}, {38, 97}, {50, 128}, {70, 178}, {90, 230}, {100, 255},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MixWeight(static_cast<uint8_t>(row.percent)), row.weight) << "percent " << row.percent;
}

TEST_F(Colours, MixColorsFloorsTowardsMinusInfinity)
{
    const struct { TColor c1, c2; int percent; TColor expected; } rows[] = {
        {clWhite, clBlack, 38, 0x606060},
        {clBlack, clWhite, 38, 0x9E9E9E},
        {clWhite, clBlack, 100, 0xFEFEFE},
        {clBlack, clWhite, 100, clBlack},
        {0x0000FF, 0x00FF00, 50, 0x007F7F},
        {clRed, clBtnFace, 0, 0xF0F0F0},            // C2, resolved
        {clBtnShadow, clBtnFace, 35, 0xD4D4D4},     // the skin's outer corners
        {clBtnShadow, clBtnFace, 25, 0xDCDCDC},     // inner corners
        {clBtnShadow, clBtnFace, 28, 0xD9D9D9},     // the shadow line under buttons
        {0x7F000000 | clWhite, clBlack, 38, 0x606060}, // top byte of an RGB value ignored
    };
    for (const auto &row : rows)
        EXPECT_EQ(hex(MixColors(row.c1, row.c2, static_cast<uint8_t>(row.percent))), hex(row.expected))
            << hex(row.c1) << " over " << hex(row.c2) << " at " << row.percent;
}

TEST_F(Colours, BlendColorsRoundsHalvesToEven)
{
    const struct { TColor c1, c2; double t; TColor expected; } rows[] = {
        {clBlack, clWhite, 0.5, 0x808080},               // 127.5 -> 128
        {clBlack, RGBColor(253, 3, 0), 0.5, RGBColor(126, 2, 0)}, // 126.5 -> 126, 1.5 -> 2
        {clBlack, clWhite, 0.0, clBlack},
        {clBtnFace, clWhite, 0.0, 0xF0F0F0},             // a system colour comes back resolved
        {clBtnFace, 0xE7E7E7, 12.0 / 13.0, 0xE8E8E8},    // 240 - 9 * 12/13 = 231.69
        {clBtnFace, 0xE1E1E1, 0.5, 0xE8E8E8},            // 232.5 -> 232
    };
    for (const auto &row : rows)
        EXPECT_EQ(hex(BlendColors(row.c1, row.c2, row.t)), hex(row.expected)) << "t " << row.t;
}

TEST_F(Colours, ShadeColor)
{
    const struct { TColor c; int percent; TColor expected; } rows[] = {
        {clBtnFace, 0, clBtnFace},          // unresolved: still $FF00000F
        {clBtnFace, -20, clBtnFace},
        {clBtnFace, 150, clBlack},
        {clBtnFace, 100, clBlack},
        {clWhite, 10, 0xE6E6E6},
        {clBtnFace, 4, 0xE7E7E7},           // 240 - 9 (9.6 truncated)
        {clBtnFace, 6, 0xE2E2E2},
        {RGBColor(0x56, 0x71, 0x82), 50, RGBColor(0x2B, 0x39, 0x41)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(hex(ShadeColor(row.c, row.percent)), hex(row.expected)) << hex(row.c) << " by " << row.percent;
    EXPECT_EQ(static_cast<uint32_t>(ShadeColor(clBtnFace, 0)), 0xFF00000Fu);
}

TEST_F(Colours, IsDarkColor)
{
    const struct { TColor c; bool dark; } rows[] = {
        {0x808080, true}, {0x818080, false}, {0x808180, false}, {0x808081, false}, {clRed, false},
        {clBlack, true}, {clGrayText, true}, {clBtnShadow, false}, {0x12808080, true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(IsDarkColor(row.c), row.dark) << hex(row.c);
}

TEST_F(Colours, SystemColoursResolveAtTheMomentOfUse)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clHighlight), 0xFF9933);
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456);
    SetSysColorProvider(&DarkScheme);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x303030);
    EXPECT_EQ(ShadeColor(clBtnFace, 50), 0x181818);
    EXPECT_TRUE(IsDarkColor(clBtnFace));
}

TEST(ColourProvider, FixedTableServesUntilAnotherIsInstalled)
{
    const SysColorProvider previous = SetSysColorProvider(nullptr);
    EXPECT_EQ(CurrentSysColorProvider(), &FixedSysColor);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(SysColor(200)), clBlack); // no such index
    SetSysColorProvider(previous);
}

} // namespace
