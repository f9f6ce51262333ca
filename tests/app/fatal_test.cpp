// The whole program against a data folder that lacks one of its libraries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "associations.h"
#include "message_box.h"
#include "program.h"
#include "system.h"

namespace {

// The comment line and the size that differs from the defaults make a rewrite of the file show up
// in the byte comparison.
const QByteArray kConfig = "; kept\r\n[FORM]\r\nWidth=640\r\nHeight=480\r\n[PATHS]\r\nCurrent=/nowhere/\r\n";

struct Case {
  const char* present;  // the one library copied into the data folder
  const char* text;
};

TEST(FatalStartUp, MissingLibraryEndsWithStatusOneAndLeavesConfigAlone) {
  const Case cases[] = {{"libhllib.so", "   Can't initialize VTFLib.dll!   "},
                        {"libvtflib.so", "   Can't initialize HLLib.dll!    "}};
  for (const Case& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + c.present, dir.filePath(c.present)));
    QFile config(dir.filePath("Config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(kConfig);
    // Closing flushes the bytes to disk before the program runs; the same object is reopened later
    // to compare them.
    config.close();

    std::vector<platform::MessageBoxRequest> shown;
    // The hook answers in place of a real box, which would wait for a user. It refers to the local
    // list, so it has to be removed before that list goes out of scope.
    platform::SetMessageBoxHook([&shown](const platform::MessageBoxRequest& r) {
      shown.push_back(r);
      return QMessageBox::Ok;
    });
    platform::SetDataFolderOverride(dir.path());
    char name[] = "Morvane";
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    // The offscreen platform lets Qt start without a display. The count passed on is 3, as the
    // closing null does not count.
    char* argv[] = {name, platformOption, offscreen, nullptr};
    const int status = ProgramBlock(3, argv);
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});

    EXPECT_EQ(status, 1) << c.text;
    // Stops the test here if no box was recorded, because the next lines read the first entry.
    ASSERT_EQ(shown.size(), 1u) << c.text;
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].caption, "Fatal error");
    EXPECT_EQ(shown[0].text, c.text);
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), kConfig) << c.text;
    EXPECT_FALSE(QFile::exists(dir.filePath("Config.ini.tmp")));
  }
}

// Without OpenGL on the display. The run goes on to the process's own exit in a child, so a
// crash on the way out shows as a signal instead of status 1.
TEST(FatalStartUp, NoRenderingContextEndsWithStatusOneAndWritesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this body again from the top: the folder has a fixed name.
  const QString data = QStringLiteral(MORVANE_TEST_BIN_DIR "/fatal-no-gl");
  QDir(data).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(data));
  const QStringList libraries = {"libhllib.so", "libvtflib.so"};
  for (const QString& lib : libraries)
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + lib, data + "/" + lib));

  const auto run = [&data] {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    std::vector<platform::MessageBoxRequest> shown;
    platform::SetMessageBoxHook([&shown](const platform::MessageBoxRequest& r) {
      shown.push_back(r);
      return QMessageBox::Ok;
    });
    platform::SetDataFolderOverride(data);
    char name[] = "Morvane";
    char platformOption[] = "-platform";
    char xcb[] = "xcb";
    char* argv[] = {name, platformOption, xcb, nullptr};
    const int status = ProgramBlock(3, argv);
    for (const auto& r : shown)
      std::fprintf(stderr, "box %d [%s] [%s]\n", int(r.icon), qPrintable(r.caption), qPrintable(r.text));
    std::fprintf(stderr, "boxes %zu\n", shown.size());
    std::exit(status);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1),
              "box 3 \\[Fatal error\\] \\[Error creating rendering context!\\]\nboxes 1\n");
  // Nothing was written beside the libraries: no Config.ini, no half-written copy.
  const QStringList left = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  EXPECT_EQ(left.join(' ').toStdString(), libraries.join(' ').toStdString());
  QDir(data).removeRecursively();
}

TEST(FatalStartUp, SwitchesEndTheRunWithoutAWindow) {
  std::vector<platform::MessageBoxRequest> shown;
  platform::SetMessageBoxHook([&shown](const platform::MessageBoxRequest& r) {
    shown.push_back(r);
    return QMessageBox::Ok;
  });
  // No data folder at all: a window's start-up would fail with a box.
  platform::SetDataFolderOverride(QStringLiteral("/nonexistent-morvane-data"));
  // The associations go to a store in memory, never to the user's desktop.
  SetRegistryStoreFactory([] { return std::make_unique<platform::MemoryRegistryStore>(); });
  char name[] = "Morvane";
  char sw[] = "-regvtf";
  char file[] = "x.vtf";
  char* argv[] = {name, sw, file, nullptr};
  // The file after the switch must not open a window. Such a start would fail on the absent folder
  // and record a box, so the empty list below shows that the run ended with the switch.
  EXPECT_EQ(ProgramBlock(3, argv), 0);
  SetRegistryStoreFactory({});
  platform::SetMessageBoxHook({});
  platform::SetDataFolderOverride({});
  EXPECT_TRUE(shown.empty());
}

TEST(FatalStartUp, AFailedSwitchEndsTheRunWithStatusOne) {
  // The store refuses writes to ClassesRoot, which makes the registration fail without touching a
  // real desktop.
  SetRegistryStoreFactory([] {
    auto store = std::make_unique<platform::MemoryRegistryStore>();
    store->setReadOnly(platform::RegistryRoot::ClassesRoot, true);
    return store;
  });
  char name[] = "Morvane";
  char sw[] = "-regvmt";
  char* argv[] = {name, sw, nullptr};
  EXPECT_EQ(ProgramBlock(2, argv), 1);
  SetRegistryStoreFactory({});
}

}  // namespace
