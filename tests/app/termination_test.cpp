// SIGTERM (the session ending) sent to the whole program running in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "program.h"
#include "system.h"
#include "vantor.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

const QByteArray kNewMaterial =
    "\"LightmappedGeneric\"\r\n{\r\n\t\"$basetexture\" \"\"\r\n\t\"$surfaceprop\" \"concrete\"\r\n"
    "\t\"%keywords\" \"my_textures\"\r\n}";

struct Case {
  const char* what;
  bool named;         // a material from disk, else a new one
  bool promptOpen;    // the closing question is on screen when the signal comes
};

// Starts the program on `material` (none: a new material), types into the editor, and says
// "ready" on the pipe once the window waits for the user.
pid_t startProgram(const QString& data, const QString& material, bool promptOpen, int& ready) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child != 0) {
    ::close(fds[1]);
    ready = fds[0];
    return child;
  }
  ::close(fds[0]);
  platform::SetDataFolderOverride(data);
  QByteArray file = QFile::encodeName(material);
  char name[] = "Morvane", option[] = "-platform", xcb[] = "xcb";
  char* argv[] = {name, option, xcb, material.isEmpty() ? nullptr : file.data(), nullptr};
  const int status = ProgramBlock(material.isEmpty() ? 3 : 4, argv, [&] {
    if (material.isEmpty()) Win_Vantor->VV_ClickEvent(1);  // New Vmt
    QTest::keyClicks(Win_Vantor->VexaEditor, "// edited");
    const auto sayReady = [fd = fds[1]] { (void)!::write(fd, "r", 1); };
    if (!promptOpen) {
      QTimer::singleShot(0, sayReady);
      return;
    }
    // The close asks whether to save; the question waits on screen.
    QTimer::singleShot(0, [] { Win_Vantor->close(); });
    QTimer::singleShot(300, sayReady);
  });
  std::_Exit(status);
}

}  // namespace

TEST(Termination, ASignalClosesWithoutAskingAndKeepsTheChangesBeside) {
  const QByteArray original = "\"LightmappedGeneric\"\r\n{\r\n}\r\n";
  const Case cases[] = {
      {"a material from disk", true, false},
      {"a new material", false, false},
      {"the closing question on screen", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir data, work;
    for (const char* name : {"libvtflib.so", "libhllib.so", "vmtdata.cfg"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + name, data.filePath(name)));
    const QString material = work.filePath("wall.vmt");
    writeAll(material, original);
    int ready = -1;
    const pid_t child = startProgram(data.path(), c.named ? material : QString(), c.promptOpen, ready);
    ASSERT_GT(child, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready, &byte, 1), 1) << "the program did not start";
    ::close(ready);
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(readAll(material).toStdString(), original.toStdString());
    const QString copy = c.named ? material + "~" : data.filePath("Untitled.vmt~");
    EXPECT_EQ(readAll(copy).toStdString(), ("// edited" + (c.named ? original : kNewMaterial)).toStdString());
    EXPECT_TRUE(readAll(data.filePath("Config.ini")).contains("[FORM]"));
  }
}
