#include <gtest/gtest.h>

#include <cstdint>

#include "texlib.h"

namespace {

constexpr const char* kUnchanged = "(unchanged)";

// Every image format, as the properties window names it, and the values just outside.
TEST(NamesTest, FormatNames) {
  struct Case { int format; const char* name; };
  const Case cases[] = {
      {-2, kUnchanged},
      {-1, "NONE"},           {0, "RGBA8888"},          {1, "ABGR8888"},          {2, "RGB888"},
      {3, "BGR888"},          {4, "RGB565"},            {5, "I8"},                {6, "IA88"},
      {7, "P8"},              {8, "A8"},                {9, "RGB888_BLUESCREEN"}, {10, "BGR888_BLUESCREEN"},
      {11, "ARGB8888"},       {12, "BGRA8888"},         {13, "DXT1"},             {14, "DXT3"},
      {15, "DXT5"},           {16, "BGRX8888"},         {17, "BGR565"},           {18, "BGRX5551"},
      {19, "BGRA4444"},       {20, "DXT1_ONEBITALPHA"}, {21, "BGRA5551"},         {22, "UV88"},
      {23, "UVWQ8888"},       {24, "RGBA16161616F"},    {25, "RGBA16161616"},     {26, "UVLX8888"},
      {27, "I32F"},           {28, "RGB323232F"},       {29, "RGBA32323232F"},    {30, "NV_DST16"},
      {31, "NV_DST24"},       {32, "NV_INTZ"},          {33, "NV_RAWZ"},          {34, "ATI_DST16"},
      {35, "ATI_DST24"},      {36, "NV_NULL"},          {37, "ATI2N"},            {38, "ATI1N"},
      {39, "COUNT"},
      {40, kUnchanged},       {INT32_MIN, kUnchanged},  {INT32_MAX, kUnchanged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string s = kUnchanged;
    VTF_FormatName(c.format, s);
    EXPECT_EQ(s, c.name);
  }
}

// Every single flag bit by its name; 0, combinations and the two top bits name nothing.
TEST(NamesTest, FlagNames) {
  const char* const byBit[32] = {
      "Point sampling",     "Trilinear sampling",   "Clamp S",           "Clamp T",
      "Anisotropic sampling", "Hint DXT5",          "SRGB",              "Normal map",
      "No mipmaps",         "No Level Of Detail",   "No minimum mipmap", "Procedural",
      "One bit alpha",      "Eight bit alpha",      "Environment map",   "Render target",
      "Depth render target", "No debug override",   "Single copy",       "Unused",
      "Unused",             "Unused",               "Unused",            "No depth buffer",
      "Unused",             "Clamp U",              "Vertex texture",    "SSBump",
      "Unused",             "Clamp all",            kUnchanged,          kUnchanged};
  for (int bit = 0; bit < 32; ++bit) {
    SCOPED_TRACE(bit);
    std::string s = kUnchanged;
    VTF_FlagName(uint32_t{1} << bit, s);
    EXPECT_EQ(s, byBit[bit]);
  }
  for (uint32_t flag : {0u, 0x3000u, 0x3u, 0xFFFFFFFFu, (1u << 29) | 1u, (1u << 30) | (1u << 31)}) {
    SCOPED_TRACE(flag);
    std::string s = kUnchanged;
    VTF_FlagName(flag, s);
    EXPECT_EQ(s, kUnchanged);
  }
}

TEST(NamesTest, PackageTypeFromExt) {
  struct Case { const char* ext; int type; };
  const Case cases[] = {{" .VPK ", 9}, {"\t.gcf\n", 2}, {".Pak", 3}, {".xzp", 6}, {".NCF", 8},
                        {".zip", 0},   {"", 0},         {"vpk", 0},  {". vpk", 0}, {".vpk.", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    EXPECT_EQ(PackageTypeFromExt(c.ext), c.type);
  }
}

}  // namespace
