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

// The name a save goes to: an offered extension chooses its type, any other gets the type's own.
TEST(FileFilter, SaveNameTakesTheTypedExtension) {
  const auto texture = platform::ParseFilter(
      "Valve Texture Format (*.vtf)|*.vtf|Windows Bitmap (*.bmp)|*.bmp|Truevision Targa (*.tga)|*.tga|"
      "JPEG Files (*.jpg)|*.jpg|Microsoft DirectDraw Surface (*.dds)|*.dds");
  const auto material = platform::ParseFilter("Valve Material Type (*.vmt)|*.vmt|All files (*.*)|*.*");
  const auto html = platform::ParseFilter("HTML Documents (*.htm;*.html)|*.htm;*.html");
  const struct {
    const std::vector<platform::FileType>* types;
    const char* chosen;
    int index;
    const char* name;
    int type;
  } rows[] = {
      {&texture, "/t/foo.bmp", 1, "/t/foo.bmp", 2},      // offered: chooses BMP
      {&texture, "/t/foo.JPG", 1, "/t/foo.JPG", 4},      // any case
      {&texture, "/t/foo.vtf", 5, "/t/foo.vtf", 1},      // back to the texture itself
      {&texture, "/t/foo", 2, "/t/foo.bmp", 2},          // none: the selected type's
      {&texture, "/t/foo.xyz", 1, "/t/foo.xyz.vtf", 1},  // unknown: kept, the type's added
      {&texture, "/t/v1.2/foo", 3, "/t/v1.2/foo.tga", 3},  // a dot in the folder is no extension
      {&texture, "/t/.bmp", 1, "/t/.bmp.vtf", 1},        // a hidden name has no extension
      {&texture, "/t/foo.tga", 9, "/t/foo.tga", 3},      // an index out of range
      {&material, "/m/a.txt", 1, "/m/a.txt.vmt", 1},
      {&material, "/m/a.VMT", 1, "/m/a.VMT", 1},
      {&material, "/m/a", 2, "/m/a", 2},                 // all files: as typed
      {&material, "/m/a.vmt", 2, "/m/a.vmt", 1},
      {&html, "/h/page", 1, "/h/page.htm", 1},
      {&html, "/h/page.html", 1, "/h/page.html", 1},
  };
  for (const auto& r : rows) {
    int index = r.index;
    EXPECT_EQ(platform::ResolveSaveName(r.chosen, *r.types, index).toStdString(), r.name) << r.chosen;
    EXPECT_EQ(index, r.type) << r.chosen;
  }
}

}  // namespace
