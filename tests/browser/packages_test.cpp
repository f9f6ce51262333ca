// The package walk over a stand-in package library.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "browser.h"
#include "fake_package.h"
#include "qt_print.h"

namespace {

BrowserRows rows(std::initializer_list<std::pair<const char*, int>> list) {
  BrowserRows out;
  for (const auto& [text, item] : list) out.push_back({QString::fromUtf8(text), item});
  return out;
}

class PackageWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    packPath = folder.filePath("game.vpk");
    QFile file(packPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  void openPackage() {
    ASSERT_TRUE(ZIP_Open(packPath));
    ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, true));
  }
  FakeItem* child(FakeItem& parent, int index) { return parent.children[index].get(); }

  QTemporaryDir folder;
  QString packPath;
  FakePackageLibrary fake;
  BrowserRows list;
};

TEST_F(PackageWalk, RowsKeepTheIndexOfTheirItem) {
  fake.root.file("readme.txt");
  fake.root.file("Rock.VTF");
  fake.root.file("rock.vmt");
  fake.root.folder("materials");
  fake.root.file("odd").type = 7;
  openPackage();
  EXPECT_EQ(list, rows({{"*..", -1}, {">Rock.VTF", 1}, {"<rock.vmt", 2}, {"*materials", 3}}));
  EXPECT_EQ(Package.Folder, fake.root.handle());
}

TEST_F(PackageWalk, MaterialsAreHiddenWithTheFilterOff) {
  fake.root.file("a.vmt");
  fake.root.file("b.vtf");
  ASSERT_TRUE(ZIP_Open(packPath));
  ASSERT_TRUE(ZIP_ListFolder(ZIP_ROOT, list, false));
  EXPECT_EQ(list, rows({{"*..", -1}, {">b.vtf", 1}}));
}

TEST_F(PackageWalk, EmptyFolderListsOnlyUp) {
  fake.root.folder("empty");
  openPackage();
  ASSERT_TRUE(ZIP_ListFolder(0, list, true));
  EXPECT_EQ(list, rows({{"*..", -1}}));
}

TEST_F(PackageWalk, UnnamedAndMissingItemsAreHandled) {
  fake.root.file("gone.vtf").missing = true;
  fake.root.file("x").name.reset();
  fake.root.folder("..");
  openPackage();
  // A folder item called ".." is a folder row, not the way up.
  ASSERT_EQ(list, rows({{"*..", -1}, {"*..", 2}}));
  EXPECT_EQ(KindOfRow(list[0]), RowType::Up);
  EXPECT_EQ(KindOfRow(list[1]), RowType::Folder);
}

TEST_F(PackageWalk, LongNamesAreCutTo255Characters) {
  const std::string longName = std::string(300, 'n') + ".vtf";
  fake.root.file(longName);
  openPackage();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(NameOfRow(list[1]), QString(255, QLatin1Char('n')));
  EXPECT_EQ(ItemName(child(fake.root, 0)->handle()).size(), 304);
}

TEST_F(PackageWalk, UpAtTheRootEmptiesTheList) {
  fake.root.file("a.vtf");
  openPackage();
  ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Package.Opened);
}

TEST_F(PackageWalk, GoingUpReselectsTheFolderLeftAtEveryLevel) {
  for (int i = 0; i < 400; ++i) fake.root.file("f" + std::to_string(i) + ".vtf");
  FakeItem& outer = fake.root.folder("outer");  // item 400, row 401
  for (int i = 0; i < 299; ++i) outer.file("g" + std::to_string(i) + ".txt");
  for (int i = 0; i < 298; ++i) outer.folder("d" + std::to_string(i));
  FakeItem& inner = outer.folder("inner");  // item 597, row 299
  inner.file("deep.vtf");
  openPackage();

  ASSERT_TRUE(ZIP_ListFolder(400, list, true));
  ASSERT_EQ(list[299], (BrowserRow{"*inner", 597}));
  ASSERT_TRUE(ZIP_ListFolder(597, list, true));
  EXPECT_EQ(Package.Folder, inner.handle());
  EXPECT_EQ(Package.ReturnIndex, 299);

  ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
  EXPECT_EQ(Package.Folder, outer.handle());
  EXPECT_EQ(Package.ReturnIndex, 299);
  ASSERT_TRUE(ZIP_ListFolder(ZIP_PARENT, list, true));
  EXPECT_EQ(Package.Folder, fake.root.handle());
  EXPECT_EQ(Package.ReturnIndex, 401);
  EXPECT_EQ(list[401].Text, "*outer");
}

TEST_F(PackageWalk, AFailedListingKeepsRowsAndFolder) {
  fake.root.folder("sub").missing = true;
  fake.root.file("file.vtf");
  openPackage();
  const BrowserRows before = list;
  Package.ReturnIndex = 5;
  EXPECT_FALSE(ZIP_ListFolder(0, list, true));  // the item can't be fetched
  EXPECT_FALSE(ZIP_ListFolder(1, list, true));  // a file is no folder
  EXPECT_FALSE(ZIP_ListFolder(99, list, true));
  EXPECT_EQ(list, before);
  EXPECT_EQ(Package.Folder, fake.root.handle());
  EXPECT_EQ(Package.ReturnIndex, 5);
}

TEST_F(PackageWalk, ASecondOpenClosesTheFirst) {
  ASSERT_TRUE(ZIP_Open(packPath));
  const hlUInt first = Package.PackageId;
  ASSERT_TRUE(ZIP_Open(packPath));
  EXPECT_EQ(fake.calls.deleted, std::vector<hlUInt>{first});
  EXPECT_NE(Package.PackageId, first);
  EXPECT_TRUE(Package.Opened);
  EXPECT_EQ(fake.calls.openedFile, QFile::encodeName(packPath).toStdString());
}

TEST_F(PackageWalk, CloseKeepsTypeAndReturnRow) {
  fake.root.folder("a");
  openPackage();
  ASSERT_TRUE(ZIP_ListFolder(0, list, true));
  const hlUInt id = Package.PackageId;
  ZIP_ClosePackage();
  EXPECT_EQ(fake.calls.deleted, std::vector<hlUInt>{id});
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(Package.Folder, nullptr);
  EXPECT_EQ(Package.PackageId, 0u);
  EXPECT_EQ(Package.PackageType, 9);
  EXPECT_EQ(Package.ReturnIndex, 1);
  ZIP_ClosePackage();
  EXPECT_EQ(fake.calls.deleted.size(), 1u);
}

TEST_F(PackageWalk, FailedOpensLeaveNothingOpen) {
  struct Case {
    const char* what;
    QString path;
    bool failCreate, failBind, failOpenFile;
    int deletes;
  };
  QFile(folder.filePath("notes.zip")).open(QIODevice::WriteOnly);
  const Case cases[] = {
      {"missing file", folder.filePath("none.vpk"), false, false, false, 0},
      {"no package extension", folder.filePath("notes.zip"), false, false, false, 0},
      {"a folder", folder.path(), false, false, false, 0},
      {"create fails", packPath, true, false, false, 0},
      {"bind fails", packPath, false, true, false, 1},
      {"open fails", packPath, false, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.calls = {};
    fake.failCreate = c.failCreate;
    fake.failBind = c.failBind;
    fake.failOpenFile = c.failOpenFile;
    EXPECT_FALSE(ZIP_Open(c.path));
    EXPECT_EQ(static_cast<int>(fake.calls.deleted.size()), c.deletes);
    EXPECT_FALSE(Package.Opened);
    EXPECT_EQ(Package.PackageId, 0u);
    EXPECT_FALSE(ZIP_ListFolder(ZIP_ROOT, list, true));
  }
}

TEST_F(PackageWalk, ReadingItems) {
  struct Case {
    const char* what;
    std::string data;
    bool failCreate, failOpen;
    hlUInt shortBy;
    uint64_t size;
    int reads, releases, closes;
  };
  const Case cases[] = {
      {"whole item", std::string("VTF\0bytes", 9), false, false, 0, 9, 1, 1, 1},
      {"empty item makes no read", "", false, false, 0, 0, 0, 0, 0},
      {"stream can't be made", "abc", true, false, 0, 0, 0, 0, 0},
      {"stream can't be opened", "abc", false, true, 0, 0, 0, 1, 0},
      {"short read", "abcdef", false, false, 2, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeItem& item = fake.root.file("t.vtf", c.data);
    item.failCreate = c.failCreate;
    item.failOpen = c.failOpen;
    item.shortBy = c.shortBy;
    fake.calls = {};
    platform::ByteBuffer buffer{'o', 'l', 'd'};
    EXPECT_EQ(ZIP_ReadFile(item.handle(), buffer), c.size);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.size ? c.data : "");
    EXPECT_EQ(fake.calls.reads, c.reads);
    EXPECT_EQ(fake.calls.streamReleases, c.releases);
    EXPECT_EQ(fake.calls.streamCloses, c.closes);
  }
}

TEST_F(PackageWalk, ItemsAreReadByTheirRecordedIndex) {
  fake.root.file("notes.txt", "text");
  fake.root.file("b.vtf", "texture");
  openPackage();
  ASSERT_EQ(list.size(), 2u);
  HLItem* item = HLLibProcs.hlFolderGetItem(Package.Folder, static_cast<hlUInt>(list[1].ItemIndex));
  platform::ByteBuffer buffer;
  ASSERT_EQ(ZIP_ReadFile(item, buffer), 7u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "texture");
}

TEST(ItemNames, SafeFileNames) {
  struct Case {
    QString name, safe;
  };
  const Case cases[] = {
      {"rock.vtf", "rock.vtf"},
      {"materials/rock.vtf", "rock.vtf"},
      {"../../etc/passwd", "passwd"},
      {"..", ""},
      {".", ""},
      {"dir/..", ""},
      {QString("a") + QChar(0) + "b.vtf", "ab.vtf"},
      {"back\\slash.vtf", "back\\slash.vtf"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name.toStdString();
}

TEST(ItemNames, DecodedAsUtf8OrByteForByte) {
  FakePackageLibrary fake;
  FakeItem& utf8 = fake.root.file("b\xC3\xA9ton.vtf");
  FakeItem& latin = fake.root.file("b\xE9ton.vtf");
  EXPECT_EQ(ItemName(utf8.handle()), QString::fromUtf8("b\xC3\xA9ton.vtf"));
  EXPECT_EQ(ItemName(latin.handle()), QString::fromUtf8("b\xC3\xA9ton.vtf"));
  EXPECT_EQ(ItemName(nullptr), QString());
}

}  // namespace
