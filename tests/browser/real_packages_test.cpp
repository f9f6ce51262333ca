// The package walk over the real package library, with packages made by the test writer and
// the sample packs beside the project.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "browser.h"
#include "pkgwriter.h"
#include "qt_print.h"

namespace {

QStringList texts(const BrowserRows& rows) {
  QStringList out;
  for (const BrowserRow& row : rows) out << row.Text;
  return out;
}

int rowOf(const BrowserRows& rows, const QString& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Text == text) return static_cast<int>(i);
  return -1;
}

std::string readRow(const BrowserRows& rows, const QString& text) {
  const int row = rowOf(rows, text);
  if (row < 0) return "<no row>";
  HLItem* item = HLLibProcs.hlFolderGetItem(Package.Folder, static_cast<hlUInt>(rows[row].ItemIndex));
  platform::ByteBuffer bytes;
  ZIP_ReadFile(item, bytes);
  return std::string(bytes.begin(), bytes.end());
}

class RealPackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(HLLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libhllib.so")); }
  static void TearDownTestSuite() { HLLib_Free(); }
  void TearDown() override { ZIP_ClosePackage(); }

  QString fixture(const char* rel) const { return QStringLiteral(MORVANE_FIXTURES_DIR "/") + rel; }
  QTemporaryDir temp;
  BrowserRows list;
};

TEST_F(RealPackages, WalkAWrittenPackage) {
  const pkgw::VpkPackage pkg = pkgw::writeVpk({
      {"readme.txt", pkgw::bytesOf("hello")},
      {"materials/notes.txt", pkgw::bytesOf("notes")},
      {"materials/rock.vtf", pkgw::bytesOf("VTF rock"), 3},
      {"materials/rock.vmt", pkgw::bytesOf("\"LightmappedGeneric\"")},
      {"materials/sub/deep.vtf", pkgw::bytesOf("VTF deep"), 0, 0},
      {"materials/empty.vtf", {}},
  });
  const QString path = QString::fromStdString(pkgw::saveVpk(pkg, temp.filePath("pak01").toStdString()));
  ASSERT_TRUE(ZIP_Open(path));
  ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, true));
  EXPECT_EQ(texts(list), (QStringList{"*..", "*materials"}));

  ASSERT_TRUE(ZIP_ListFolder(list[1].ItemIndex, list, true));
  EXPECT_EQ(texts(list), (QStringList{"*..", ">empty.vtf", "<rock.vmt", ">rock.vtf", "*sub"}));
  EXPECT_EQ(readRow(list, ">rock.vtf"), "VTF rock");
  EXPECT_EQ(readRow(list, "<rock.vmt"), "\"LightmappedGeneric\"");
  EXPECT_EQ(readRow(list, ">empty.vtf"), "");

  ASSERT_TRUE(ZIP_ListFolder(list[rowOf(list, "*sub")].ItemIndex, list, true));
  EXPECT_EQ(readRow(list, ">deep.vtf"), "VTF deep");
  ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
  EXPECT_EQ(list[Package.ReturnIndex].Text, "*sub");
  ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
  EXPECT_EQ(list[Package.ReturnIndex].Text, "*materials");
  ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
  EXPECT_TRUE(list.empty());
}

TEST_F(RealPackages, AMissingArchiveReadsAsEmpty) {
  const pkgw::VpkPackage pkg = pkgw::writeVpk({{"a.vtf", pkgw::bytesOf("VTF in archive 0"), 0, 0}});
  const QString path = QString::fromStdString(pkgw::saveVpk(pkg, temp.filePath("lost").toStdString()));
  ASSERT_TRUE(QFile::remove(temp.filePath("lost_000.vpk")));
  ASSERT_TRUE(ZIP_Open(path));
  ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, true));
  EXPECT_EQ(readRow(list, ">a.vtf"), "");
}

TEST_F(RealPackages, ASecondOpenReplacesTheFirst) {
  const pkgw::Bytes pak = pkgw::writePak({{"a/one.vtf", pkgw::bytesOf("1")}});
  const pkgw::Bytes other = pkgw::writePak({{"two.vtf", pkgw::bytesOf("2")}});
  ASSERT_TRUE(pkgw::saveFile(temp.filePath("one.pak").toStdString(), pak));
  ASSERT_TRUE(pkgw::saveFile(temp.filePath("two.pak").toStdString(), other));
  ASSERT_TRUE(ZIP_Open(temp.filePath("one.pak")));
  const hlUInt first = Package.PackageId;
  ASSERT_TRUE(ZIP_Open(temp.filePath("two.pak")));
  EXPECT_NE(Package.PackageId, first);
  // The first package is gone from the library.
  EXPECT_EQ(HLLibProcs.hlBindPackage(first), 0);
  ASSERT_EQ(HLLibProcs.hlBindPackage(Package.PackageId), 1);
  ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, true));
  EXPECT_EQ(texts(list), (QStringList{"*..", ">two.vtf"}));
}

TEST_F(RealPackages, SamplePacks) {
  if (!QFileInfo(QStringLiteral(MORVANE_FIXTURES_DIR)).isDir()) GTEST_SKIP() << "no fixtures folder " MORVANE_FIXTURES_DIR;
  struct Case {
    const char* file;
    bool opens;
  };
  const Case cases[] = {
      {"vpk/vpk-plumber/v1/portal2/pak01_dir.vpk", true},
      {"vpk/vpk-plumber/v2/portal/portal_pak_dir.vpk", true},
      {"vpk/srcrs/Misc_dir.vpk", true},
      {"pak/copper/pak1.pak", true},
      {"vpk/valvepak/invalid_terminator.vpk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ZIP_Open(fixture(c.file)), c.opens);
    if (!c.opens) {
      EXPECT_FALSE(Package.Opened);
      continue;
    }
    ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, true));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].Text, "*..");
    // Into the first folder and back up to its row.
    const auto folder = std::find_if(list.begin() + 1, list.end(),
                                     [](const BrowserRow& row) { return row.Text.startsWith('*'); });
    if (folder != list.end()) {
      const int row = static_cast<int>(folder - list.begin());
      ASSERT_TRUE(ZIP_ListFolder(folder->ItemIndex, list, true));
      ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
      EXPECT_EQ(Package.ReturnIndex, row);
    }
    ZIP_ClosePackage();
  }
}

TEST_F(RealPackages, TheBigPackListsInTheLibrarysOrder) {
  if (!QFileInfo(QStringLiteral(MORVANE_FIXTURES_DIR)).isDir()) GTEST_SKIP() << "no fixtures folder " MORVANE_FIXTURES_DIR;
  ASSERT_TRUE(ZIP_Open(fixture("vpk/vpk-plumber/v1/portal2/pak01_dir.vpk")));
  ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, true));
  const int materials = rowOf(list, "*materials");
  ASSERT_GE(materials, 0);
  ASSERT_TRUE(ZIP_ListFolder(list[materials].ItemIndex, list, true));
  // Every row stands for the item it names.
  for (size_t i = 1; i < list.size(); ++i) {
    HLItem* item = HLLibProcs.hlFolderGetItem(Package.Folder, static_cast<hlUInt>(list[i].ItemIndex));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(NameOfRow(list[i]), ItemName(item).left(kMaxItemNameLength));
  }
}

}  // namespace
