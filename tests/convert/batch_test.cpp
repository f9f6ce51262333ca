// Batch rows, the folder scan and the run, without windows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>

#include "batch.h"
#include "test_support.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

TEST(BatchRows, TextFormRoundTrips) {
  const BatchListItem cases[] = {
      {"", "/tex/a.vtf"},
      {"wood", "/tex/wood/a.vtf"},
      {"wood/old", "/tex/wood/old/b.VTF"},
      {"", "/with space/ x.vtf"},
  };
  for (const BatchListItem& item : cases) {
    SCOPED_TRACE(item.fullPath.toStdString());
    BatchListItem parsed;
    ASSERT_TRUE(VC_SplitRow(VC_RowText(item), parsed));
    EXPECT_EQ(parsed, item);
  }
  EXPECT_EQ(VC_RowText({"wood", "/t/wood/a.vtf"}), " *wood*/t/wood/a.vtf");
  EXPECT_EQ(VC_RowText({"", "/t/a.vtf"}), " /t/a.vtf");
  BatchListItem none;
  for (const char* text : {"**Null", "", " ", "x/a.vtf", " *unterminated"}) EXPECT_FALSE(VC_SplitRow(text, none)) << text;
}

TEST(BatchRows, BaseNameDropsOnlyTheLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/t/a.b.vtf", "a.b"}, {"/t/x.VTF", "x"}, {"/t/noext", "noext"}, {"/t.d/y.vtf", "y"}, {"rel/z.vtf", "z"}};
  for (auto [path, base] : cases) EXPECT_EQ(VC_OutputBaseName(path), base) << path;
}

class FolderScan : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(root_ / "wood/old");
    fs::create_directories(root_ / "wood/dir.vtf");  // a folder named like a texture
    writeBytes(root_ / "wood/a.vtf", {1});
    writeBytes(root_ / "wood/old/b.VTF", {1});
    writeBytes(root_ / "wood/dir.vtf/inner.vtf", {1});
    writeBytes(root_ / "wood/.hidden.vtf", {1});
    writeBytes(root_ / "wood/notes.txt", {1});
    writeBytes(root_ / "wood/old/c.vtf.bak", {1});
  }
  QList<BatchListItem> scan(const std::string& folder, ScanHooks hooks = {}) {
    QList<BatchListItem> rows;
    hooks.add = [&](const BatchListItem& row) { rows.append(row); };
    VC_ScanFolder(q(folder), true, hooks);
    std::sort(rows.begin(), rows.end(),
              [](const BatchListItem& a, const BatchListItem& b) { return a.fullPath < b.fullPath; });
    return rows;
  }
  ScratchFolder root_;
};

TEST_F(FolderScan, ListsTexturesWithTheirFolderBelowTheAddedOnesParent) {
  const QString t = q(root_.path());
  const QList<BatchListItem> expected = {
      {"wood", t + "/wood/.hidden.vtf"},
      {"wood", t + "/wood/a.vtf"},
      {"wood", t + "/wood/dir.vtf"},  // listed, not entered
      {"wood/old", t + "/wood/old/b.VTF"},
  };
  EXPECT_EQ(scan(root_ / "wood"), expected);
  EXPECT_EQ(scan(root_ / "wood/"), expected);
}

TEST_F(FolderScan, AddingTheSameFolderTwiceListsItTwice) {
  QList<BatchListItem> rows;
  ScanHooks hooks;
  hooks.add = [&](const BatchListItem& row) { rows.append(row); };
  VC_ScanFolder(q(root_ / "wood/old"), true, hooks);
  VC_ScanFolder(q(root_ / "wood/old"), true, hooks);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(rows[0].relFolder, "old");
}

TEST_F(FolderScan, SymbolicLinkLoopsEnd) {
  namespace fs = std::filesystem;
  fs::create_directory_symlink(root_ / "wood", root_ / "wood/old/up");
  fs::create_directory_symlink("..", root_ / "wood/old/parent");
  fs::create_directory_symlink(".", root_ / "wood/self");
  const auto rows = scan(root_ / "wood");
  EXPECT_EQ(rows.size(), 4);
}

TEST_F(FolderScan, ALinkedFolderElsewhereIsScannedOnce) {
  namespace fs = std::filesystem;
  ScratchFolder elsewhere;
  writeBytes(elsewhere / "far.vtf", {1});
  fs::create_directory_symlink(elsewhere.path(), root_ / "wood/link");
  fs::create_directory_symlink(elsewhere.path(), root_ / "wood/old/link2");
  const auto rows = scan(root_ / "wood");
  EXPECT_EQ(rows.size(), 5);
}

TEST_F(FolderScan, StopsAtTheNextEntryAndPumpsAfterEach) {
  int pumped = 0;
  int added = 0;
  ScanHooks hooks;
  hooks.add = [&](const BatchListItem&) { ++added; };
  hooks.pump = [&] { ++pumped; };
  VC_ScanFolder(q(root_ / "wood"), true, hooks);
  EXPECT_EQ(added, 4);
  EXPECT_EQ(pumped, 7);  // five entries in wood, two in wood/old
  added = 0;
  hooks.stop = [&] { return added > 0; };
  VC_ScanFolder(q(root_ / "wood"), true, hooks);
  EXPECT_EQ(added, 1);
}

TEST_F(FolderScan, AMissingOrUnreadableFolderAddsNothing) {
  EXPECT_TRUE(scan(root_ / "absent").isEmpty());
  EXPECT_TRUE(scan(root_ / "wood/notes.txt").isEmpty());
}

// A run over a converter that records its calls and fails where told.
class Run : public ::testing::Test {
 protected:
  struct Call {
    QString file, outDir, base;
    uint8_t format;
  };
  BatchRun::Converter recorder(QSet<QString> failing = {}) {
    return [this, failing](const QString& file, const QString& outDir, const QString& base, uint8_t format,
                           QString& error) {
      calls_.append({file, outDir, base, format});
      if (failing.contains(file)) {
        error = "not a texture";
        return false;
      }
      if (file.endsWith("throws.vtf")) throw std::runtime_error("disk on fire");
      return true;
    };
  }
  void runToEnd(BatchRun& run) {
    for (int guard = 0; !run.finished() && guard < 100; ++guard) run.step();
  }
  ScratchFolder out_;
  QList<Call> calls_;
};

TEST_F(Run, ConvertsEveryRowIntoItsFolder) {
  const QString out = q(out_.path());
  BatchRun run({{{"", "/src/a.vtf"}, {"wood/old", "/src/wood/old/b.vtf"}, {"wood", "/src/wood/c.d.vtf"}},
                "  " + out + "/  ",
                2},
               recorder());
  EXPECT_EQ(run.count(), 3);
  runToEnd(run);
  EXPECT_EQ(run.done(), 3);
  EXPECT_TRUE(run.failures().isEmpty());
  ASSERT_EQ(calls_.size(), 3);
  EXPECT_EQ(calls_[0].outDir, out);
  EXPECT_EQ(calls_[1].outDir, out + "/wood/old");
  EXPECT_EQ(calls_[2].base, "c.d");
  EXPECT_EQ(calls_[2].format, 2);
  EXPECT_TRUE(QDir(out + "/wood/old").exists());
}

TEST_F(Run, AFailedRowIsListedAndTheRunGoesOn) {
  BatchRun run({{{"", "/s/a.vtf"}, {"", "/s/bad.vtf"}, {"", "/s/throws.vtf"}, {"", "/s/d.vtf"}}, q(out_.path()), 0},
               recorder({"/s/bad.vtf"}));
  runToEnd(run);
  ASSERT_EQ(run.failures().size(), 2);
  EXPECT_EQ(run.failures()[0].row, 1);
  EXPECT_EQ(run.failures()[0].path, "/s/bad.vtf");
  EXPECT_EQ(run.failures()[0].reason, "not a texture");
  EXPECT_EQ(run.failures()[1].path, "/s/throws.vtf");
  EXPECT_EQ(run.failures()[1].reason, "disk on fire");
  EXPECT_EQ(calls_.size(), 4);
}

TEST_F(Run, AnUncreatableOutputFolderFailsEveryRow) {
  writeBytes(out_ / "file", {1});
  BatchRun run({{{"", "/s/a.vtf"}, {"x", "/s/x/b.vtf"}}, q(out_ / "file"), 0}, recorder());
  runToEnd(run);
  EXPECT_TRUE(run.finished());
  ASSERT_EQ(run.failures().size(), 2);
  EXPECT_TRUE(run.failures()[0].reason.startsWith("Can't create the folder"));
  EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(Run, SameFileTwiceIsRewrittenButAnotherFileOfTheSameNameFails) {
  ScratchFolder src;
  for (const char* name : {"a/x.vtf", "b/x.vtf"}) {
    std::filesystem::create_directories(std::filesystem::path(src / name).parent_path());
    writeBytes(src / name, {1});
  }
  const QString a = q(src / "a/x.vtf"), b = q(src / "b/x.vtf");
  BatchRun run({{{"", a}, {"", a}, {"", b}, {"b", b}}, q(out_.path()), 2}, recorder());
  runToEnd(run);
  EXPECT_EQ(calls_.size(), 3);  // a twice, then b into its own sub-folder
  ASSERT_EQ(run.failures().size(), 1);
  EXPECT_EQ(run.failures()[0].row, 2);
  EXPECT_TRUE(run.failures()[0].reason.startsWith("Another file of this run")) << run.failures()[0].reason.toStdString();
}

TEST_F(Run, AnEmptyJobIsFinishedAtOnce) {
  BatchRun run({{}, q(out_.path()), 0}, recorder());
  EXPECT_TRUE(run.finished());
  EXPECT_FALSE(run.step());
}

}  // namespace
