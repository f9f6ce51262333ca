// Batch rows, the folder scan and the run, without windows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <map>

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

// A run over a stand-in for the engine: it records its calls, fails where told, and writes
// `images` files (1 unless told) named as the engine names them, each holding its source's path.
class Run : public ::testing::Test {
 protected:
  struct Call {
    QString file, outDir, base;
    uint8_t format;
  };
  BatchRun::Converter engine(QSet<QString> failing = {}, QHash<QString, int> images = {}) {
    return [this, failing, images](const QString& file, const QString& outDir, const QString& base, uint8_t format,
                                   const ExportTargets& targets, QString& error) {
      calls_.append({file, outDir, base, format});
      if (failing.contains(file)) {
        error = "not a texture";
        return false;
      }
      if (file.endsWith("throws.vtf")) throw std::runtime_error("disk on fire");
      const ExportFiles files(outDir.toStdString(), base.toStdString(), format, uint32_t(images.value(file, 1)), 1, 1);
      std::string why;
      bool written = targets.claim(files, why);
      for (uint64_t i = 0; written && i < files.size(); ++i) {
        written = targets.prepare(files[i], why);
        if (!written) break;
        const QByteArray source = file.toUtf8();
        writeBytes(files[i], {source.begin(), source.end()});
        targets.written(files[i]);
      }
      if (!written) error = QString::fromStdString(why);
      return written;
    };
  }
  void runToEnd(BatchRun& run) {
    for (int guard = 0; !run.finished() && guard < 100; ++guard) run.step();
  }
  // Every file under a folder, by its path below it, with the source it holds.
  static std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) {
        const auto bytes = readBytes(entry.path());
        files[std::filesystem::relative(entry.path(), folder)] = std::string(bytes.begin(), bytes.end());
      }
    return files;
  }
  std::map<std::string, std::string> onDisk() const { return filesIn(out_.path()); }
  ScratchFolder out_;
  QList<Call> calls_;
};

TEST_F(Run, ConvertsEveryRowIntoItsFolder) {
  const QString out = q(out_.path());
  BatchRun run({{{"", "/src/a.vtf"}, {"wood/old", "/src/wood/old/b.vtf"}, {"wood", "/src/wood/c.d.vtf"}},
                "  " + out + "/  ",
                2},
               engine());
  EXPECT_EQ(run.count(), 3);
  runToEnd(run);
  EXPECT_EQ(run.done(), 3);
  EXPECT_TRUE(run.failures().isEmpty());
  ASSERT_EQ(calls_.size(), 3);
  EXPECT_EQ(calls_[0].outDir, out);
  EXPECT_EQ(calls_[1].outDir, out + "/wood/old");
  EXPECT_EQ(calls_[2].base, "c.d");
  EXPECT_EQ(calls_[2].format, 2);
  const std::map<std::string, std::string> expected = {
      {"a.tga", "/src/a.vtf"}, {"wood/old/b.tga", "/src/wood/old/b.vtf"}, {"wood/c.d.tga", "/src/wood/c.d.vtf"}};
  EXPECT_EQ(onDisk(), expected);
}

TEST_F(Run, AFailedRowIsListedAndTheRunGoesOn) {
  BatchRun run({{{"", "/s/a.vtf"}, {"", "/s/bad.vtf"}, {"", "/s/throws.vtf"}, {"", "/s/d.vtf"}}, q(out_.path()), 0},
               engine({"/s/bad.vtf"}));
  runToEnd(run);
  ASSERT_EQ(run.failures().size(), 2);
  EXPECT_EQ(run.failures()[0].row, 1);
  EXPECT_EQ(run.failures()[0].path, "/s/bad.vtf");
  EXPECT_EQ(run.failures()[0].reason, "not a texture");
  EXPECT_EQ(run.failures()[1].path, "/s/throws.vtf");
  EXPECT_EQ(run.failures()[1].reason, "disk on fire");
  EXPECT_EQ(calls_.size(), 4);
}

TEST_F(Run, AFolderIsMadeOnlyForARowThatWritesIntoIt) {
  BatchRun run({{{"bad", "/s/bad/x.vtf"}, {"good", "/s/good/y.vtf"}}, q(out_.path()), 2}, engine({"/s/bad/x.vtf"}));
  runToEnd(run);
  ASSERT_EQ(run.failures().size(), 1);
  EXPECT_FALSE(std::filesystem::exists(out_ / "bad"));
  EXPECT_EQ(onDisk(), (std::map<std::string, std::string>{{"good/y.tga", "/s/good/y.vtf"}}));
}

TEST_F(Run, AnUncreatableOutputFolderFailsEveryRow) {
  writeBytes(out_ / "file", {1});
  BatchRun run({{{"", "/s/a.vtf"}, {"x", "/s/x/b.vtf"}}, q(out_ / "file"), 0}, engine());
  runToEnd(run);
  EXPECT_TRUE(run.finished());
  ASSERT_EQ(run.failures().size(), 2);
  EXPECT_EQ(run.failures()[0].reason, "Can't create the folder " + q(out_ / "file"));
  EXPECT_EQ(run.failures()[1].reason, "Can't create the folder " + q(out_ / "file/x"));
  EXPECT_EQ(onDisk(), (std::map<std::string, std::string>{{"file", "\x01"}}));
}

// Every image name of the run counts, after the suffixes, and so does the file a name reaches.
TEST_F(Run, NoImageOfTheRunIsReplacedFromAnotherSource) {
  struct Source {
    const char* relFolder;
    const char* path;
    int images;
  };
  struct Case {
    const char* what;
    std::vector<Source> rows;
    std::vector<int> failing;
    std::map<std::string, std::string> written;
  };
  const Case cases[] = {
      {"a frame's name is another source's name",
       {{"", "/s/x.vtf", 2}, {"", "/s/x_0_0_0.vtf", 1}},
       {1},
       {{"x_0_0_0.tga", "/s/x.vtf"}, {"x_1_0_0.tga", "/s/x.vtf"}}},
      {"the same the other way round: the later source writes none of its frames",
       {{"", "/s/x_0_0_0.vtf", 1}, {"", "/s/x.vtf", 2}},
       {1},
       {{"x_0_0_0.tga", "/s/x_0_0_0.vtf"}}},
      {"extensions that differ in case", {{"", "/s/t.vtf", 1}, {"", "/s/t.VTF", 1}}, {1}, {{"t.tga", "/s/t.vtf"}}},
      {"two added folders of one name",
       {{"wood", "/a/wood/t.vtf", 1}, {"wood", "/b/wood/t.vtf", 1}},
       {1},
       {{"wood/t.tga", "/a/wood/t.vtf"}}},
      {"names that differ in case are two files here",
       {{"", "/s/X.vtf", 1}, {"", "/s/x.vtf", 1}},
       {},
       {{"X.tga", "/s/X.vtf"}, {"x.tga", "/s/x.vtf"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder out;
    QList<BatchListItem> rows;
    QHash<QString, int> images;
    for (const Source& source : c.rows) {
      rows.append(BatchListItem{source.relFolder, source.path});
      images[source.path] = source.images;
    }
    BatchRun run({rows, q(out.path()), 2}, engine({}, images));
    runToEnd(run);
    std::vector<int> failing;
    for (const BatchRun::Failure& failure : run.failures()) {
      failing.push_back(failure.row);
      EXPECT_TRUE(failure.reason.startsWith("Would replace " + q(out.path()) + "/")) << failure.reason.toStdString();
      EXPECT_TRUE(failure.reason.endsWith(", written from " + rows[0].fullPath)) << failure.reason.toStdString();
    }
    EXPECT_EQ(failing, c.failing);
    EXPECT_EQ(filesIn(out.path()), c.written);
  }
}

TEST_F(Run, AFolderReachedThroughALinkHoldsTheSameFiles) {
  std::filesystem::create_directory(out_ / "a");
  std::filesystem::create_directory_symlink("a", out_ / "b");
  BatchRun run({{{"a", "/s/a/t.vtf"}, {"b", "/s/b/t.vtf"}}, q(out_.path()), 2}, engine());
  runToEnd(run);
  ASSERT_EQ(run.failures().size(), 1);
  EXPECT_EQ(run.failures()[0].reason, "Would replace " + q(out_ / "b/t.tga") + " (the same file as " +
                                          q(out_ / "a/t.tga") + "), written from /s/a/t.vtf");
  EXPECT_EQ(onDisk(), (std::map<std::string, std::string>{{"a/t.tga", "/s/a/t.vtf"}}));
}

TEST_F(Run, SameFileTwiceIsRewrittenButAnotherFileOfTheSameNameFails) {
  ScratchFolder src;
  for (const char* name : {"a/x.vtf", "b/x.vtf"}) {
    std::filesystem::create_directories(std::filesystem::path(src / name).parent_path());
    writeBytes(src / name, {1});
  }
  std::filesystem::create_directory(src / "c");
  std::filesystem::create_symlink(src / "a/x.vtf", src / "c/x.vtf");  // a itself, by another name
  const QString a = q(src / "a/x.vtf"), b = q(src / "b/x.vtf"), alias = q(src / "c/x.vtf");
  BatchRun run({{{"", a}, {"", a}, {"", b}, {"b", b}, {"", alias}}, q(out_.path()), 2}, engine());
  runToEnd(run);
  EXPECT_EQ(calls_.size(), 5);
  ASSERT_EQ(run.failures().size(), 1);
  EXPECT_EQ(run.failures()[0].row, 2);
  EXPECT_EQ(run.failures()[0].reason, "Would replace " + q(out_ / "x.tga") + ", written from " + a);
  const std::map<std::string, std::string> expected = {{"x.tga", alias.toStdString()}, {"b/x.tga", b.toStdString()}};
  EXPECT_EQ(onDisk(), expected);
}

TEST_F(Run, AnEmptyJobIsFinishedAtOnce) {
  BatchRun run({{}, q(out_.path()), 0}, engine());
  EXPECT_TRUE(run.finished());
  EXPECT_FALSE(run.step());
}

}  // namespace
