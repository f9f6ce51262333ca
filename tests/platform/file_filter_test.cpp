#include <gtest/gtest.h>

#include <QDir>

#include "file_dialogs.h"

namespace {

TEST(FileFilter, CutsPairsFromTheLeft) {
  EXPECT_EQ(platform::ParseFilter("A|a|B|b").size(), 2u);
  const auto odd = platform::ParseFilter("A|a|B");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].description, "A");
  EXPECT_EQ(odd[0].mask, "a");
  EXPECT_TRUE(platform::ParseFilter("").empty());
  EXPECT_TRUE(platform::ParseFilter("No mask").empty());
}

TEST(FileFilter, OpenFilterMatchesBothCases) {
  const auto types = platform::ParseFilter(
      "Supported types (*.vtf; *.vmt)|*.vtf; *.vmt|Valve Texture Format (*.vtf)|*.vtf|Valve Material Type (*.vmt)|*.vmt");
  ASSERT_EQ(types.size(), 3u);
  const QStringList supported = platform::MaskPatterns(types[0].mask);
  EXPECT_EQ(supported, (QStringList{"*.vtf", "*.VTF", "*.vmt", "*.VMT"}));
  for (const char* name : {"a.vtf", "a.VTF", "b.vmt", "B.VMT"}) EXPECT_TRUE(QDir::match(supported, name)) << name;
  EXPECT_FALSE(QDir::match(supported, "a.vtf.bak"));
  EXPECT_EQ(platform::QtNameFilter(types[1]), "Valve Texture Format (*.vtf) (*.vtf *.VTF)");
}

}  // namespace
