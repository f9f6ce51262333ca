// Navigation and opening through a stand-in window and package library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fake_package.h"
#include "browser_navigation.h"
#include "qt_print.h"

namespace {

struct FakeHost : BrowserHost {
  BrowserRows rows;
  int selected = -1;
  bool shown = true, filterVMT = true, busy = false;
  QString path;
  BrowserRows packageList;
  platform::ByteBuffer buffer;
  bool keepMaterial = false;  // the user cancels the save prompt
  bool materialOpen = true, textureOpen = true;
  std::vector<std::string> log;
  int setRowsCalls = 0;
  bool busyWhileFlushing = false;
  uint64_t materialLimit = UINT64_MAX;

  BrowserRow RowAt(int row) const override { return row >= 0 && row < int(rows.size()) ? rows[row] : BrowserRow{}; }
  int SelectedRow() const override { return selected; }
  void SetRows(const BrowserRows& r) override {
    rows = r;
    selected = -1;
    ++setRowsCalls;
  }
  void SelectRow(int row) override { selected = row; }
  bool ListShown() const override { return shown; }
  void RepaintAndFocusList() override { log.push_back("focus list"); }
  QString& CurrentPath() override { return path; }
  BrowserRows& PackageList() override { return packageList; }
  bool FilterVMT() const override { return filterVMT; }
  void SetBusyLoading(bool b) override { busy = b; }
  void ProcessPendingEvents() override { busyWhileFlushing = busy; }
  void FileProc(const QString& file) override { log.push_back("open " + file.toStdString()); }
  bool CloseMaterial() override {
    log.push_back("close material");
    if (keepMaterial) return false;
    materialOpen = false;
    return true;
  }
  void CloseTexture() override {
    log.push_back("close texture");
    textureOpen = false;
  }
  platform::ByteBuffer& FileBuffer() override { return buffer; }
  std::string bufferText() const { return std::string(buffer.begin(), buffer.end()); }
  void OpenMaterialFromBuffer(const QString& name) override {
    log.push_back("material " + name.toStdString() + " " + bufferText());
    materialOpen = true;
  }
  QString RefusedMaterialSize(uint64_t size) const override {
    return size > materialLimit ? QStringLiteral("over %1 bytes").arg(materialLimit) : QString();
  }
  void OpenFailed(const QString& name, const QString& reason) override {
    log.push_back("failed " + name.toStdString() + ": " + reason.toStdString());
  }
  void PackageFailed(const QString& name, const QString& reason) override {
    log.push_back(std::string(busy ? "busy " : "") + "box " + name.toStdString() + ": " + reason.toStdString());
  }
  void OpenTextureFromBuffer(const QString& name) override {
    log.push_back("texture " + name.toStdString() + " " + bufferText());
    textureOpen = true;
  }

  QString selectedText() const { return selected >= 0 && selected < int(rows.size()) ? rows[selected].Text : QString(); }
  int rowOf(const QString& text) const {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Text == text) return int(i);
    return -1;
  }
  void pick(const QString& text) {
    selected = rowOf(text);
    ASSERT_GE(selected, 0) << text.toStdString();
  }
};

BrowserRows rowsOf(std::initializer_list<std::pair<const char*, int>> list) {
  BrowserRows out;
  for (const auto& [text, item] : list) out.push_back({QString::fromUtf8(text), item});
  return out;
}

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    root = temp.path() + "/";
    for (const char* folder : {"games", "games/maps", "games/models", "#x", "trailing "}) QDir(root).mkpath(folder);
    for (const char* file : {"games/rock.vtf", "games/rock.vmt", "games/pak01.vpk", " spaced .vtf"}) {
      QFile f(root + file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }
  void enter(const QString& text) {
    host.pick(text);
    nav.DoubleClick();
  }

  QTemporaryDir temp;
  QString root;
  FakePackageLibrary fake;
  FakeHost host;
  BrowserNavigator nav{host};
};

TEST_F(Navigation, SetDirListsAndReselectsTheFolderLeft) {
  ASSERT_TRUE(nav.SetDir(root + "games/maps"));
  EXPECT_EQ(host.path, root + "games/maps/");
  EXPECT_EQ(host.selected, 0);

  // The same folder again leaves list and selection alone.
  host.selected = 0;
  const int calls = host.setRowsCalls;
  EXPECT_TRUE(nav.SetDir(root + "games/maps/"));
  EXPECT_EQ(host.setRowsCalls, calls);

  enter("*..");
  EXPECT_EQ(host.path, root + "games/");
  EXPECT_EQ(host.selectedText(), "*maps");

  // A folder that can't be listed keeps rows and folder.
  const BrowserRows before = host.rows;
  EXPECT_FALSE(nav.SetDir(root + "gone"));
  EXPECT_EQ(host.path, root + "games/");
  EXPECT_EQ(host.rows, before);
}

TEST_F(Navigation, SingleAndDoubleClicksByRowKind) {
  nav.SetDir(root + "games");
  host.pick("*maps");
  nav.Click();
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(host.path, root + "games/");

  host.pick(">rock.vtf");
  nav.DoubleClick();
  EXPECT_EQ(host.path, root + "games/");
  host.log.clear();
  nav.Click();
  host.pick("<rock.vmt");
  nav.Click();
  EXPECT_EQ(host.log, (std::vector<std::string>{"open " + (root + "games/rock.vtf").toStdString(),
                                                 "open " + (root + "games/rock.vmt").toStdString()}));

  // Names are taken exactly, blanks and all; a folder named "#x" is a folder.
  nav.SetDir(root);
  host.log.clear();
  host.pick("> spaced .vtf");
  nav.Click();
  EXPECT_EQ(host.log, std::vector<std::string>{"open " + (root + " spaced .vtf").toStdString()});
  enter("*trailing ");
  EXPECT_EQ(host.path, root + "trailing /");
  nav.SetDir(root);
  enter("*#x");
  EXPECT_EQ(host.path, root + "#x/");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(fake.calls.creates, 0);
}

TEST_F(Navigation, DoubleClickIsBusyWhileListingAndFocusesAfter) {
  nav.SetDir(root + "games");
  host.log.clear();
  enter("*maps");
  EXPECT_TRUE(host.busyWhileFlushing);
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(host.log, std::vector<std::string>{"focus list"});
  // With nothing selected nothing happens at all.
  host.log.clear();
  host.selected = -1;
  nav.DoubleClick();
  EXPECT_TRUE(host.log.empty());
}

TEST_F(Navigation, TheDriveList) {
  nav.SetDir("/");
  ASSERT_EQ(host.rows.front().Text, "*.");
  enter("*.");
  EXPECT_EQ(host.path, "");
  EXPECT_EQ(host.selectedText(), "*/");
  enter("*/");
  EXPECT_EQ(host.path, "/");
  EXPECT_EQ(host.selected, 0);
}

class PackageNavigation : public Navigation {
 protected:
  void SetUp() override {
    Navigation::SetUp();
    fake.root.file("notes.txt", "text");
    fake.root.file("skin.vmt", "\"LightmappedGeneric\"");
    fake.root.file("rock.vtf", "VTF rock");
    for (int i = 0; i < 297; ++i) fake.root.folder("f" + std::to_string(i));
    FakeItem& sub = fake.root.folder("deep");  // row 300
    sub.file("empty.vtf", "");
    sub.folder("deeper");
    nav.SetDir(root + "games");
    enter("#pak01.vpk");
    ASSERT_TRUE(Package.Opened);
    host.log.clear();
  }
};

TEST_F(PackageNavigation, EnterWalkAndLeave) {
  EXPECT_EQ(host.rows.front().Text, "*..");
  EXPECT_EQ(host.selected, 0);
  EXPECT_EQ(host.rows, host.packageList);

  ASSERT_EQ(host.rowOf("*deep"), 300);
  enter("*deep");
  EXPECT_EQ(host.rows, rowsOf({{"*..", -1}, {">empty.vtf", 0}, {"*deeper", 1}}));
  enter("*deeper");
  enter("*..");
  EXPECT_EQ(host.selectedText(), "*deeper");
  enter("*..");
  EXPECT_EQ(host.selected, 300);

  // Up at the package's root: the folder holding it, row 0, the package closed.
  enter("*..");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(fake.calls.deleted.size(), 1u);
  EXPECT_EQ(host.path, root + "games/");
  EXPECT_EQ(host.selected, 0);
  EXPECT_NE(host.rowOf("#pak01.vpk"), -1);
}

TEST_F(PackageNavigation, OpeningItems) {
  host.pick(">rock.vtf");
  nav.Click();
  EXPECT_EQ(host.log, (std::vector<std::string>{"close material", "close texture", "texture rock.vtf VTF rock"}));

  host.log.clear();
  host.pick("<skin.vmt");
  nav.Click();
  EXPECT_EQ(host.log,
            (std::vector<std::string>{"close material", "close texture", "material skin.vmt \"LightmappedGeneric\""}));

  // A material larger than the window takes is refused before a byte of it is read.
  host.log.clear();
  fake.calls = {};
  host.materialLimit = 5;
  nav.Click();
  EXPECT_EQ(host.log, (std::vector<std::string>{"close material", "close texture", "failed skin.vmt: over 5 bytes"}));
  EXPECT_EQ(fake.calls.reads, 0);
  host.materialLimit = UINT64_MAX;

  // The user keeps a modified material: nothing else happens.
  host.log.clear();
  host.keepMaterial = true;
  host.textureOpen = true;
  host.pick(">rock.vtf");
  nav.Click();
  EXPECT_EQ(host.log, std::vector<std::string>{"close material"});
  EXPECT_TRUE(host.textureOpen);

  // An empty item closes both documents, opens nothing and says so.
  host.keepMaterial = false;
  enter("*deep");
  host.log.clear();
  fake.calls = {};
  host.pick(">empty.vtf");
  nav.Click();
  EXPECT_EQ(host.log, (std::vector<std::string>{"close material", "close texture", "failed empty.vtf: The file is empty."}));
  EXPECT_FALSE(host.textureOpen);
  EXPECT_FALSE(host.materialOpen);
  EXPECT_EQ(fake.calls.reads, 0);
}

TEST_F(PackageNavigation, AFailedStreamOpensNothingAndSaysWhy) {
  fake.root.children[2]->failOpen = true;
  host.pick(">rock.vtf");
  nav.Click();
  EXPECT_EQ(host.log,
            (std::vector<std::string>{"close material", "close texture", "failed rock.vtf: the archive is missing"}));
  EXPECT_TRUE(host.buffer.empty());
}

// Leaving for a disk folder, even the one holding the package, shows that folder's own rows
// with the package closed; one that has gone gives the drive list.
TEST_F(PackageNavigation, GoingToADiskFolderLeavesThePackage) {
  enter("*deep");
  nav.GoToFolder(root + "games");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(fake.calls.deleted.size(), 1u);
  EXPECT_EQ(host.path, root + "games/");
  EXPECT_NE(host.rowOf("#pak01.vpk"), -1);
  EXPECT_EQ(host.rowOf("*deep"), -1);
  for (const BrowserRow& row : host.rows) EXPECT_EQ(row.ItemIndex, -1) << row.Text.toStdString();

  enter("#pak01.vpk");
  ASSERT_TRUE(Package.Opened);
  nav.GoToFolder(root + "gone");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(host.path, "");
  EXPECT_EQ(host.selectedText(), "*/");
}

TEST_F(PackageNavigation, LeavingWhenTheHoldingFolderHasGone) {
  ASSERT_TRUE(QDir(root + "games").removeRecursively());
  enter("*..");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(host.path, "");
  EXPECT_EQ(host.selectedText(), "*/");
}

TEST_F(Navigation, RelistingAFolderThatHasGoneGivesTheDriveList) {
  nav.SetDir(root + "games/maps");
  ASSERT_TRUE(QDir(root + "games").removeRecursively());
  EXPECT_FALSE(nav.UpdateFileList());
  EXPECT_EQ(host.path, "");
  EXPECT_EQ(host.selectedText(), "*/");
}

TEST_F(Navigation, APackageThatWontOpenLeavesTheFolderAndSaysWhy) {
  nav.SetDir(root + "games");
  const BrowserRows before = host.rows;
  fake.failOpenFile = true;
  host.log.clear();
  enter("#pak01.vpk");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(host.rows, before);
  EXPECT_EQ(host.path, root + "games/");
  // The box comes after the listing, when input reaches it.
  EXPECT_EQ(host.log, (std::vector<std::string>{"focus list", "box pak01.vpk: vpk: bad tree"}));
  // One that opens without a root to list is closed again: rows and mode stay in step.
  fake.failOpenFile = false;
  fake.noRoot = true;
  fake.calls = {};
  enter("#pak01.vpk");
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(fake.calls.deleted.size(), 1u);
  EXPECT_EQ(host.rows, before);
}

}  // namespace
