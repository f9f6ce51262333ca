#include <gtest/gtest.h>

#include "texlib.h"

namespace {

constexpr const char* kUnchanged = "(unchanged)";

TEST(NamesTest, FormatNames) {
  struct Case { int format; const char* name; };
  const Case cases[] = {{-2, kUnchanged}, {-1, "NONE"},   {0, "RGBA8888"},  {13, "DXT1"},
                        {20, "DXT1_ONEBITALPHA"}, {27, "I32F"}, {38, "ATI1N"}, {39, "COUNT"},
                        {40, kUnchanged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string s = kUnchanged;
    VTF_FormatName(c.format, s);
    EXPECT_EQ(s, c.name);
  }
}

TEST(NamesTest, FlagNames) {
  struct Case { uint32_t flag; const char* name; };
  const Case cases[] = {{0, kUnchanged},          {1, "Point sampling"},  {0x1000, "One bit alpha"},
                        {0x2000, "Eight bit alpha"}, {0x3000, kUnchanged}, {1u << 29, "Clamp all"},
                        {1u << 30, kUnchanged},   {1u << 31, kUnchanged}, {1u << 19, "Unused"},
                        {1u << 20, "Unused"},     {1u << 21, "Unused"},   {1u << 22, "Unused"},
                        {1u << 24, "Unused"},     {1u << 28, "Unused"},   {1u << 23, "No depth buffer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    std::string s = kUnchanged;
    VTF_FlagName(c.flag, s);
    EXPECT_EQ(s, c.name);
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
