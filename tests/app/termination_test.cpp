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

#include "convert_windows.h"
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


// Starts the program on `material` (none: no argument) and runs `drive` once the window is
// shown; `drive` says "ready" on the pipe it is given once the program waits as the test wants.
pid_t startProgram(const QString& data, const QString& material, const std::function<void(int)>& drive, int& ready) {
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
  const int status = ProgramBlock(material.isEmpty() ? 3 : 4, argv, [&] { drive(fds[1]); });
  std::_Exit(status);
}

void sayReady(int fd) { (void)!::write(fd, "r", 1); }

// The edits of a user, and for `promptOpen` the closing question left on screen.
std::function<void(int)> editMaterial(bool untitled, bool promptOpen) {
  return [=](int fd) {
    if (untitled) Win_Vantor->VV_ClickEvent(1);  // New Vmt
    QTest::keyClicks(Win_Vantor->VexaEditor, "// edited");
    if (!promptOpen) {
      QTimer::singleShot(0, [fd] { sayReady(fd); });
      return;
    }
    QTimer::singleShot(0, [] { Win_Vantor->close(); });
    QTimer::singleShot(300, [fd] { sayReady(fd); });
  };
}

// Waits for the program's end after SIGTERM; its exit status, or -1 for a death by signal.
int terminate(pid_t child, int ready) {
  char byte = 0;
  if (::read(ready, &byte, 1) != 1) return -2;  // the program did not start
  ::close(ready);
  if (::kill(child, SIGTERM) != 0) return -3;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -4;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Termination, ASignalClosesWithoutAskingAndKeepsTheChangesBeside) {
  const QByteArray original = "\"LightmappedGeneric\"\r\n{\r\n}\r\n";
  const struct {
    const char* what;
    bool named;       // a material from disk, else a new one
    bool promptOpen;  // the closing question is on screen when the signal comes
    bool olderCopy;   // a copy readable by all is there already
  } cases[] = {
      {"a material from disk", true, false, false},
      {"a new material", false, false, false},
      {"the closing question on screen", true, true, false},
      {"an older copy readable by all", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir data, work;
    for (const char* name : {"libvtflib.so", "libhllib.so", "vmtdata.cfg"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + name, data.filePath(name)));
    const QString material = work.filePath("wall.vmt");
    writeAll(material, original);
    QFile::setPermissions(material, QFile::ReadOwner | QFile::WriteOwner);  // a private material
    if (c.olderCopy) {
      writeAll(material + "~", "older");
      QFile::setPermissions(material + "~", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    }
    int ready = -1;
    const pid_t child =
        startProgram(data.path(), c.named ? material : QString(), editMaterial(!c.named, c.promptOpen), ready);
    ASSERT_GT(child, 0);
    EXPECT_EQ(terminate(child, ready), 0);

    EXPECT_EQ(readAll(material).toStdString(), original.toStdString());
    const QString copy = c.named ? material + "~" : data.filePath("Untitled.vmt~");
    EXPECT_EQ(readAll(copy).toStdString(), ("// edited" + (c.named ? original : kNewMaterial)).toStdString());
    EXPECT_TRUE(readAll(data.filePath("Config.ini")).contains("[FORM]"));
    if (c.named) {
      EXPECT_EQ(QFile::permissions(copy), QFile::permissions(material));  // no more readable
    }
  }
}

TEST(Termination, ABatchStopsBetweenFiles) {
  QTemporaryDir data, out;
  for (const char* name : {"libvtflib.so", "libhllib.so"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + name, data.filePath(name)));
  const QString log = out.filePath("converted.txt");
  int ready = -1;
  const pid_t child = startProgram(data.path(), {}, [&](int fd) {
    // Each file takes a while; the signal comes during the first one.
    Win_ConvertDialog->setConverter([fd, log](const QString& file, const QString&, const QString&, uint8_t,
                                              const ExportTargets&, QString&) {
      if (file.endsWith("0.vtf")) sayReady(fd);
      QTest::qSleep(200);
      QFile record(log);
      if (record.open(QIODevice::Append)) record.write(QFile::encodeName(file) + "\n");
      return true;
    });
    BatchJob job;
    for (int i = 0; i < 20; ++i) job.rows.append({QString(), QStringLiteral("/s/%1.vtf").arg(i)});
    job.outDir = out.path();
    QTimer::singleShot(0, [job] { Win_ConvertDialog->run(job); });
  }, ready);
  ASSERT_GT(child, 0);
  EXPECT_EQ(terminate(child, ready), 0);
  // The file under way ends whole, at most one more starts, and the rest never do.
  const QList<QByteArray> converted = readAll(log).trimmed().split('\n');
  EXPECT_GE(converted.size(), 1);
  EXPECT_LE(converted.size(), 2);
  EXPECT_EQ(converted.front(), "/s/0.vtf");
  EXPECT_TRUE(readAll(data.filePath("Config.ini")).contains("[FORM]"));
}
