// Rows, paths, folder listings and the drive list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "browser.h"
#include "qt_print.h"

namespace {

QStringList texts(const BrowserRows& rows) {
  QStringList out;
  for (const BrowserRow& row : rows) out << row.Text;
  return out;
}

void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    root = WithTrailingSeparator(temp.path());
    for (const char* name : {"b.VTF", "A.vmt", "c.txt", "d.Vpk", "e.gcf", "noext", ".hidden.vtf", "back\\slash.vtf"})
      touch(root + name);
    for (const char* name : {"x.pak", "#x", "Zeta", "alpha"}) ASSERT_TRUE(QDir(root).mkdir(name));
    ASSERT_EQ(symlink("alpha", QFile::encodeName(root + "linked").constData()), 0);
    ASSERT_EQ(symlink("b.VTF", QFile::encodeName(root + "link.vtf").constData()), 0);
    ASSERT_EQ(symlink("nowhere", QFile::encodeName(root + "dead.vtf").constData()), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "pipe.vtf").constData(), 0600), 0);
  }
  QTemporaryDir temp;
  QString root;
};

TEST_F(FolderListing, RowsByNameIgnoringCase) {
  BrowserRows rows;
  ASSERT_TRUE(ListFolderRows(root, true, rows));
  EXPECT_EQ(texts(rows), (QStringList{"*..", "*#x", ">.hidden.vtf", "<A.vmt", "*alpha", ">b.VTF",
                                      ">back\\slash.vtf", "#d.Vpk", "#e.gcf", ">link.vtf", "*linked",
                                      "*x.pak", "*Zeta"}));
  for (const BrowserRow& row : rows) EXPECT_EQ(row.ItemIndex, -1);
}

TEST_F(FolderListing, MaterialsFollowTheFilter) {
  BrowserRows rows;
  ASSERT_TRUE(ListFolderRows(root, false, rows));
  EXPECT_FALSE(texts(rows).contains("<A.vmt"));
  EXPECT_TRUE(texts(rows).contains(">b.VTF"));
}

TEST_F(FolderListing, SingleEntries) {
  struct Case {
    const char* name;
    bool filterVMT;
    const char* row;  // nullptr: no row
  };
  const Case cases[] = {
      {".", true, nullptr},     {"..", true, "*.."},        {"A.vmt", true, "<A.vmt"},
      {"A.vmt", false, nullptr}, {"x.pak", true, "*x.pak"}, {"d.Vpk", true, "#d.Vpk"},
      {"c.txt", true, nullptr}, {"missing.vtf", true, nullptr}, {"pipe.vtf", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserRow row;
    const bool made = FolderEntryRow(root, c.name, c.filterVMT, row);
    EXPECT_EQ(made, c.row != nullptr);
    if (made && c.row) {
      EXPECT_EQ(row.Text, QString::fromUtf8(c.row));
    }
  }
}

TEST_F(FolderListing, AFolderThatCantBeListedLeavesTheRows) {
  BrowserRows rows{{"*keep", -1}};
  EXPECT_FALSE(ListFolderRows(root + "none/", true, rows));
  EXPECT_FALSE(ListFolderRows(root + "c.txt/", true, rows));
  EXPECT_EQ(texts(rows), QStringList{"*keep"});
  EXPECT_FALSE(ValidateDir(root + "none/"));
  EXPECT_FALSE(ValidateDir(root + "c.txt"));
  EXPECT_FALSE(ValidateDir(""));
  EXPECT_TRUE(ValidateDir(root + "alpha"));
  EXPECT_TRUE(ValidateDir(root + "linked/"));
}

TEST_F(FolderListing, AnEmptyFolderListsTheWayUp) {
  BrowserRows rows;
  ASSERT_TRUE(ListFolderRows(root + "alpha/", true, rows));
  EXPECT_EQ(texts(rows), QStringList{"*.."});
}

TEST(Listing, TheRootListsTheDrivesFirst) {
  BrowserRows rows;
  ASSERT_TRUE(ListRows("/", true, rows));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].Text, "*.");
  EXPECT_FALSE(texts(rows).contains("*.."));
  EXPECT_TRUE(texts(rows).contains("*tmp"));
}

TEST(Listing, TheDriveListComesBackOnRelisting) {
  BrowserRows first, second;
  ASSERT_TRUE(ListRows("", true, first));
  ASSERT_TRUE(ListRows("", true, second));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0].Text, "*/");
  EXPECT_EQ(first, second);
}

TEST(Paths, ParentDir) {
  const std::pair<QString, QString> cases[] = {
      {"/", "/"},      {"/a/b/", "/a/"}, {"/a/b", "/a/"}, {"/a/", "/"},
      {"", ""},        {"a", "a"},       {"a/", "a/"},    {"/games/maps/", "/games/"},
      {"/a\\b/", "/"}, {"/a/b\\c", "/a/"},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(VV_ParentDir(path), parent) << path.toStdString();
}

TEST(Paths, TrailingSeparatorAndExtension) {
  EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a\\"), "/a\\/");
  EXPECT_EQ(WithTrailingSeparator(""), "");
  const std::pair<QString, QString> extensions[] = {
      {"a.VTF", ".vtf"}, {"a.b.Vmt", ".vmt"}, {"noext", ""}, {".vtf", ".vtf"}, {"a.", "."}};
  for (const auto& [name, ext] : extensions) EXPECT_EQ(LowerExtension(name), ext) << name.toStdString();
}

TEST(Paths, SelectionAfterMove) {
  const BrowserRows parent{{"*..", -1}, {"*aaa", -1}, {"*Maps", -1}, {"*maps", -1}, {">maps", -1}};
  struct Case {
    QString from, to;
    int row;
  };
  const Case cases[] = {
      {"/games/maps/", "/games/", 3},      // the folder just left, case counts
      {"/games/", "/games/maps/", 0},      // down
      {"/games/a/", "/games/b/", 0},       // sideways
      {"/games/other/", "/games/", -1},    // no such row
      {"/games/maps/", "/gam/", 0},        // shorter, but elsewhere
      {"/games/maps/deep/", "/games/", 3}, // two levels up: the folder left through
      {"/a/long/way/down/", "/games/", 0},
      {"/", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectionAfterMove(c.from, c.to, parent), c.row) << c.from.toStdString() << " -> " << c.to.toStdString();
}

TEST(Drives, LocalDisksByPath) {
  const std::vector<MountedVolume> volumes = {
      {"/", "ext4", "/dev/vda", true},
      {"/srv/games", "ext4", "/dev/sda2", true},
      {"/home", "btrfs", "/dev/nvme0n1p2", true},
      {"/home", "btrfs", "/dev/nvme0n1p2", true},  // a bind mount of the same place
      {"/proc", "proc", "proc", true},
      {"/sys/fs/cgroup/cpu", "cgroup", "cgroup", true},
      {"/run/user/1000", "tmpfs", "tmpfs", true},
      {"/mnt/share", "nfs4", "server:/share", true},
      {"/mnt/smb", "cifs", "//server/share", true},
      {"/media/stick", "vfat", "/dev/sdb1", true},
      {"/media/cdrom", "iso9660", "/dev/sr0", true},
      {"/mnt/broken", "ext4", "/dev/sdc1", false},
      {"/snap/core", "squashfs", "/dev/loop0", true},
  };
  auto removable = [](const QByteArray& device) { return device == "/dev/sdb1"; };
  EXPECT_EQ(texts(DriveRows(volumes, removable)),
            (QStringList{"*/", "*/home/", "*/media/cdrom/", "*/srv/games/"}));
  // "/" is listed even when the machine reports no volume at all.
  EXPECT_EQ(texts(DriveRows({}, removable)), QStringList{"*/"});
  // Optical drives count as fixed; names that are no block device are never removable.
  EXPECT_FALSE(IsRemovableDevice("/dev/sr0"));
  EXPECT_FALSE(IsRemovableDevice("server:/share"));
  EXPECT_FALSE(IsRemovableDevice("tmpfs"));
}

TEST(Rows, Kinds) {
  const std::pair<BrowserRow, RowType> cases[] = {
      {{"*..", -1}, RowType::Up},        {{"*.", -1}, RowType::Drives},   {{"*maps", -1}, RowType::Folder},
      {{"*/home/", -1}, RowType::Folder}, {{">a.vtf", -1}, RowType::Texture}, {{"<a.vmt", -1}, RowType::Material},
      {{"#a.vpk", -1}, RowType::Package}, {{"*..", 3}, RowType::Folder},  {{"*.", 3}, RowType::Folder},
      {{"", -1}, RowType::None},          {{"?x", -1}, RowType::None},
  };
  for (const auto& [row, kind] : cases) EXPECT_EQ(KindOfRow(row), kind) << row.Text.toStdString();
  EXPECT_EQ(NameOfRow({"* spaced name ", -1}), " spaced name ");
}

}  // namespace
