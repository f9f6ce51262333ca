/*
 * Checks that a write through the atomic writer either lands whole or leaves the old file as it
 * was, with no stray temporaries and with a reason for the failure. The tests bring about the hard
 * cases for real: a small disk filled up, symbolic links, child processes killed halfway through a
 * write. Missing file system features are imitated by this program's own openat and flock, which
 * refuse requests while a global switch is set and otherwise pass them on to the C library. Both
 * switches act on the whole process, so a test that sets one must clear it before it ends.
 */
#include "atomic_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "atomic_write.h"
#include "tiny_disk.h"

// Built before main runs, so it is in place before any test makes a TinyDisk.
static tiny_disk::PrivateMounts privateMounts;

namespace fs = std::filesystem;

// While set, the file system has no unnamed files, as some network and older file systems.
static bool gNoUnnamedFiles = false;

// A definition in the program itself is found before the C library's, so the writer's calls come
// here.
extern "C" int openat(int dirFd, const char* path, int flags, ...) {
  mode_t mode = 0;
  // The mode argument exists only with these flags, and reading it otherwise is undefined.
  // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain nonzero test
  // would also match the opening of a folder.
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (gNoUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using Real = int (*)(int, const char*, int, ...);
  // RTLD_NEXT skips this definition and finds the C library's. Calling openat by name would come
  // straight back here.
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "openat"));
  return real(dirFd, path, flags, mode);
}

// While set, file locks are refused, as on a network file system without its lock service.
static bool gNoLocks = false;

// Works like openat above. While the switch is set every operation is refused, unlocking included.
extern "C" int flock(int fd, int operation) {
  if (gNoLocks) {
    errno = ENOLCK;
    return -1;
  }
  using Real = int (*)(int, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
  return real(fd, operation);
}

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gets a text of its own, so a comparison can tell it from an empty one.
  if (!in) return "<missing>";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  // The iterator also returns names that start with a dot, so a hidden temporary left behind shows
  // up in the comparisons.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

struct Folder {
  std::string path;
  Folder() {
    // mkdtemp writes the final name over the X's, so it needs a string it may change.
    std::string pattern = fs::temp_directory_path() / "atomic-XXXXXX";
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ignored;
    // Full owner rights are put back first, as a test may have changed them and removal needs
    // them. Errors are ignored because a destructor must not throw.
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Clears the switch at the end of the scope, even when an ASSERT returns early. It sets false and
// not the earlier value, so two of these must not be nested.
struct NoUnnamedFiles {
  explicit NoUnnamedFiles(bool on) { gNoUnnamedFiles = on; }
  ~NoUnnamedFiles() { gNoUnnamedFiles = false; }
};

}  // namespace

TEST(AtomicFile, AFullDiskKeepsTheOldFileAndSaysWhy) {
  const std::string big(300 * 1024, 'n');  // past the disk, and past one chunk of the writer
  struct Case {
    const char* what;
    bool unnamedFiles;
    const std::string* bytes;
    bool copy;
  };
  const std::string small = "new contents";
  const Case cases[] = {
      {"small, unnamed", true, &small, false},
      {"large, unnamed", true, &big, false},
      {"small, named temporary", false, &small, false},
      {"large copy", true, &big, true},
  };
  Folder outside;
  // The source of the copy lies outside the small disk, so only the writing side can run out of
  // room.
  writeAll(outside / "big", big);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TinyDisk disk(1 << 20);
    ASSERT_TRUE(disk.ok()) << disk.error();
    const std::string target = disk.file("settings.ini");
    writeAll(target, "old contents\r\n");
    // The old file is written first and the rest of the disk then used up, so even the 12 bytes of
    // the small case find no room.
    ASSERT_TRUE(disk.fill());
    NoUnnamedFiles without(!c.unnamedFiles);
    std::string error;
    const bool written = c.copy ? CopyFileAtomically(outside / "big", target, LinkRule::FollowOwn, &error)
                                : WriteFileAtomically(target, c.bytes->data(), c.bytes->size(),
                                                      LinkRule::FollowOwn, &error);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    // The message has to name the target the caller asked for, not a temporary.
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(readAll(target), "old contents\r\n");
    EXPECT_EQ(namesIn(disk.path()), (std::set<std::string>{".filler", "settings.ini"}));
    // Room again: the same write goes through.
    disk.unfill();
    EXPECT_TRUE(c.copy ? CopyFileAtomically(outside / "big", target, LinkRule::FollowOwn, &error)
                       : WriteFileAtomically(target, c.bytes->data(), c.bytes->size(), LinkRule::FollowOwn, &error))
        << error;
    // Compared inside EXPECT_TRUE so that a failure does not print 300 KiB of text.
    EXPECT_TRUE(readAll(target) == *c.bytes);
  }
}

TEST(AtomicFile, LinksAreWrittenThroughOnlyWhenTheUsersOwnOutsideASharedFolder) {
  struct Case {
    const char* what;
    LinkRule rule;
    bool sticky;
    bool othersLink;
    bool followed;
  };
  const Case cases[] = {
      {"made-up name", LinkRule::Replace, false, false, false},
      {"chosen name, own link", LinkRule::FollowOwn, false, false, true},
      {"chosen name, sticky folder", LinkRule::FollowOwn, true, false, false},
      {"chosen name, someone else's link", LinkRule::FollowOwn, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder outside, shared;
    writeAll(outside / "victim", "precious");
    if (c.sticky) fs::permissions(shared.path, fs::perms::all | fs::perms::sticky_bit);
    const std::string name = shared / "out.bmp";
    fs::create_symlink(outside / "victim", name);
    // Outside root's reach only the user's own id is mapped: no link of someone else's can be made.
    if (c.othersLink && ::lchown(name.c_str(), ::geteuid() + 1, ::getegid()) != 0) {
      // Only an ordinary user may skip this case. With effective id 0 a failed change fails the
      // test.
      ASSERT_NE(::geteuid(), 0u) << std::strerror(errno);
      continue;
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(name, "written", 7, c.rule, &error)) << error;
    if (c.followed) {
      EXPECT_EQ(readAll(outside / "victim"), "written");
      EXPECT_TRUE(fs::is_symlink(name));
    } else {
      EXPECT_EQ(readAll(outside / "victim"), "precious");
      // The link itself gives way to a plain file, and what it pointed to is untouched.
      EXPECT_FALSE(fs::is_symlink(name));
      EXPECT_EQ(readAll(name), "written");
    }
  }
  // A chain of the user's own links is followed to its end.
  Folder folder;
  writeAll(folder / "real", "old");
  // A relative target counts from the folder of the link, not from the working directory. The next
  // link is absolute, so the chain covers both kinds.
  fs::create_symlink("real", folder / "one");
  fs::create_symlink(folder / "one", folder / "two");
  ASSERT_TRUE(WriteFileAtomically(folder / "two", "new", 3, LinkRule::FollowOwn));
  EXPECT_EQ(readAll(folder / "real"), "new");
  EXPECT_TRUE(fs::is_symlink(folder / "one") && fs::is_symlink(folder / "two"));
}

TEST(AtomicFile, KeepsTheModeAndRefusesWhatIsNoPlainFile) {
  Folder folder;
  writeAll(folder / "script", "old");
  ::chmod((folder / "script").c_str(), 0750);
  ASSERT_TRUE(WriteFileAtomically(folder / "script", "new", 3, LinkRule::Replace));
  struct stat info;
  ASSERT_EQ(::stat((folder / "script").c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits. A newly created file would hardly
  // get 0750 by itself: 0666 under a umask of 022 gives 0644.
  EXPECT_EQ(info.st_mode & 07777, 0750u);

  fs::create_directory(folder / "dir");
  // Opening a pipe for writing blocks while it has no reader, so the writer has to refuse it
  // without waiting.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  for (const char* name : {"dir", "pipe", "missing/x"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder / name, "x", 1, LinkRule::Replace, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(fs::is_directory(folder / "dir"));
  EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
  EXPECT_EQ(namesIn(folder.path), (std::set<std::string>{"dir", "pipe", "script"}));
}

namespace {

// A child that writes half a file into `target`, says so on a pipe and waits to be killed.
pid_t startWriterThatDies(const std::string& target, int& ready) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    AtomicFile file;
    const std::string half(32 * 1024, 'h');
    // The byte goes out only after both open and write succeeded, so the parent knows that the
    // half file exists.
    if (file.open(target) && file.write(half.data(), half.size())) (void)!::write(fds[1], "w", 1);
    // The child never leaves this loop, so the destructor of its AtomicFile does not run and
    // cannot tidy up before the kill.
    for (;;) ::pause();
  }
  ::close(fds[1]);
  // The caller owns this read end and closes it.
  ready = fds[0];
  return child;
}

}  // namespace

TEST(AtomicFile, AKilledWriterLeavesNoPartialFile) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "named temporaries");
    // Set before the fork, so the child inherits the switch and writes in the same way as the
    // parent.
    NoUnnamedFiles without(!unnamed);
    Folder folder;
    writeAll(folder / "a.dds", "old");
    int ready = -1;
    const pid_t child = startWriterThatDies(folder / "a.dds", ready);
    ASSERT_GT(child, 0);
    char byte = 0;
    // Blocks until the child is halfway, so the kill cannot come before the temporary is there.
    ASSERT_EQ(::read(ready, &byte, 1), 1);
    // A second writer that is alive holds its temporary: the cleaning must not take it.
    int liveReady = -1;
    const pid_t live = startWriterThatDies(folder / "b.dds", liveReady);
    ASSERT_EQ(::read(liveReady, &byte, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // b.dds must not appear in either mode, since its writer never finished.
    std::set<std::string> left = namesIn(folder.path);
    left.erase("a.dds");
    if (unnamed) EXPECT_TRUE(left.empty()) << *left.begin();
    else EXPECT_EQ(left.size(), 2u);  // the dead writer's and the live one's
    EXPECT_EQ(readAll(folder / "a.dds"), "old");

    // The next write into the folder takes the dead writer's temporary away, not the live one's.
    ASSERT_TRUE(WriteFileAtomically(folder / "c.dds", "c", 1, LinkRule::Replace));
    left = namesIn(folder.path);
    // erase returns how many names it removed, so a sum of 2 proves that both files were there.
    EXPECT_EQ(left.erase("a.dds") + left.erase("c.dds"), 2u);
    // The kernel drops a file lock when its holder dies, so the dead writer's temporary can be
    // told from the live one's, which is the one that stays.
    EXPECT_EQ(left.size(), unnamed ? 0u : 1u);
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    ::close(ready);
    ::close(liveReady);
  }
}

// Without unnamed files and without locks a write still lands whole, and the temporaries of
// writers that may be alive are left alone.
TEST(AtomicFile, WritesWhereFilesCanNeitherBeUnnamedNorLocked) {
  NoUnnamedFiles without(true);
  gNoLocks = true;
  Folder folder;
  writeAll(folder / "a.vmt", "old");
  // Nobody holds this file, but with locks refused the writer cannot find that out and has to
  // leave it.
  writeAll(folder / (std::string(kTemporaryPrefix) + "someone"), "a writer's");
  std::string error;
  const bool written = WriteFileAtomically(folder / "a.vmt", "new", 3, LinkRule::FollowOwn, &error);
  // Cleared before the first check, with no ASSERT in between, so the switch cannot stay on for
  // later tests.
  gNoLocks = false;
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(readAll(folder / "a.vmt"), "new");
  EXPECT_EQ(namesIn(folder.path), (std::set<std::string>{"a.vmt", std::string(kTemporaryPrefix) + "someone"}));
}

TEST(AtomicFile, TheQtHelperGivesTheReason) {
  TinyDisk disk;
  ASSERT_TRUE(disk.ok()) << disk.error();
  const QString target = QString::fromStdString(disk.file("mimeapps.list"));
  writeAll(disk.file("mimeapps.list"), "[Default Applications]\n");
  ASSERT_TRUE(disk.fill());
  QString reason;
  // The disk is already full, so 100 bytes are enough to fail. The system's reason has to come
  // through to the QString and the old list has to stay.
  EXPECT_FALSE(platform::SaveFile(target, QByteArray(100, 'x'), &reason));
  EXPECT_TRUE(reason.contains(QStringLiteral("No space left on device"))) << reason.toStdString();
  EXPECT_EQ(readAll(disk.file("mimeapps.list")), "[Default Applications]\n");
}
