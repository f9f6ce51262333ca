#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

namespace {

constexpr int kMaxHops = 40;  // as the kernel's own limit on links in a path

mode_t currentUmask() {
  // The kernel tells it; setting and restoring it would race with other threads making files.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return mode_t(mask);
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a link the user chose leads, hop by hop while each link is the user's own and its
// folder is not sticky; the first link that is not stays the target, to be replaced.
std::string followOwnLinks(std::string path) {
  for (int hop = 0; hop < kMaxHops; ++hop) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (link.st_uid != ::geteuid()) return path;
    struct stat folder;
    if (::stat(folderOf(path).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX)) return path;
    std::string to(size_t(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
    if (length <= 0 || size_t(length) >= to.size()) return path;
    to.resize(size_t(length));
    path = to.front() == '/' ? to : folderOf(path) + "/" + to;
  }
  return path;
}

std::string randomSuffix() {
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::lock_guard<std::mutex> guard(lock);
  std::string suffix(8, 'x');
  for (char& c : suffix) c = kLetters[generator() % (sizeof kLetters - 1)];
  return suffix;
}

// Removes the named temporaries of writers that died, once per folder and process. A live
// writer holds a lock on its file until the file has its name.
void removeStaleTemporaries(int dirFd, const std::string& path) {
  struct stat folder;
  if (::fstat(dirFd, &folder) != 0) return;
  static std::mutex lock;
  static std::set<std::tuple<dev_t, ino_t, std::string>> cleaned;  // a new folder may reuse an inode
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!cleaned.insert({folder.st_dev, folder.st_ino, path}).second) return;
  }
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kTemporaryPrefix, prefix) != 0) continue;
    struct stat info;
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const std::string& what, int errorNumber) {
  error_ = what + " " + path_ + ": " + std::strerror(errorNumber);
  discard();
  return false;
}

void AtomicFile::discard() {
  if (!temporary_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, temporary_.c_str(), 0);
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
  unnamed_ = false;
}

bool AtomicFile::createNamed(mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = kTemporaryPrefix + randomSuffix();
    const int fd = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    fd_ = fd;
    temporary_ = name;
    // A cleaner that took the file before the lock has removed it: start again. Where the file
    // system has no locks, no cleaner can take one either, so none removes the file.
    struct stat info;
    if (::flock(fd_, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    if (::fstat(fd_, &info) != 0) return false;
    if (info.st_nlink > 0) return true;
    ::close(fd_);
    fd_ = -1;
    temporary_.clear();
  }
  errno = EEXIST;
  return false;
}

bool AtomicFile::open(const std::string& target, LinkRule links) {
  discard();
  error_.clear();
  path_ = links == LinkRule::FollowOwn ? followOwnLinks(target) : target;
  name_ = nameOf(path_);
  if (name_.empty() || name_ == "." || name_ == "..") return fail("Can't write", EISDIR);
  dirFd_ = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return fail("Can't write", errno);
  mode_t mode = newFileMode_ & ~currentUmask();
  struct stat existing;
  if (::fstatat(dirFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail("Can't write", EISDIR);
    if (S_ISREG(existing.st_mode)) {
      if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) return fail("Can't write", errno);
      mode = existing.st_mode & 07777;
    } else if (!S_ISLNK(existing.st_mode)) {
      return fail("Can't write", EINVAL);  // a device, a pipe or a socket is never replaced
    }
  }
  mode &= modeLimit_;
  removeStaleTemporaries(dirFd_, folderOf(path_));
  fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ >= 0) {
    unnamed_ = true;
    // A named stage of an unnamed file (see place()) is ours while this lock is held.
    ::flock(fd_, LOCK_EX);
  } else if (!createNamed(mode)) {
    return fail("Can't create", errno);
  }
  if (::fchmod(fd_, mode) != 0) return fail("Can't create", errno);
  return true;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail("Can't write", errno);
    if (written == 0) return fail("Can't write", ENOSPC);
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

// Gives the unnamed file a name in the folder; false with errno set.
bool AtomicFile::linkInto(const std::string& name) {
  if (::linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the right to link by descriptor, through the process's own view of it.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  return ::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFile::place() {
  if (!unnamed_) return ::renameat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) == 0;
  if (linkInto(name_)) return true;
  if (errno != EEXIST) return false;
  // Replacing a file: a name of our own first, then the rename that swaps it in whole.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = kTemporaryPrefix + randomSuffix();
    if (linkInto(name)) {
      temporary_ = name;
      return ::renameat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) == 0;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return false;
  if (::fsync(fd_) != 0) return fail("Can't write", errno);
  if (!place()) return fail("Can't replace", errno);
  temporary_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("Can't write", errno);
  if (::fsync(dirFd_) != 0 && errno != EINVAL) return fail("Can't write", errno);
  discard();
  return true;
}

ChunkWriter::ChunkWriter(AtomicFile& file) : file_(file) {}

bool ChunkWriter::reserve(size_t size, unsigned char*& out) {
  if (!buffer_) buffer_.reset(new unsigned char[kCapacity]);
  if (used_ + size > kCapacity && !flush()) return false;
  out = buffer_.get() + used_;
  used_ += size;
  return true;
}

bool ChunkWriter::append(const void* data, size_t size) {
  if (size > kCapacity / 2) return flush() && file_.write(data, size);
  unsigned char* out = nullptr;
  if (!reserve(size, out)) return false;
  std::memcpy(out, data, size);
  return true;
}

bool ChunkWriter::flush() {
  const size_t used = used_;
  used_ = 0;
  return used == 0 || file_.write(buffer_.get(), used);
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, LinkRule links,
                         std::string* error) {
  AtomicFile file;
  if (file.open(path, links) && file.write(data, size) && file.commit()) return true;
  if (error) *error = file.error();
  return false;
}

bool CopyFileAtomically(const std::string& source, const std::string& target, LinkRule links,
                        std::string* error) {
  const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) {
    if (error) *error = "Can't read " + source + ": " + std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat from;
  const int why = ::fstat(in, &from) != 0 ? errno : S_ISREG(from.st_mode) ? 0 : EINVAL;
  if (why != 0) {
    if (error) *error = "Can't read " + source + ": " + std::strerror(why);
    return false;
  }
  // A copy onto itself has nothing to do, also where the file or its folder is read-only.
  struct stat to;
  const bool found = links == LinkRule::FollowOwn ? ::stat(followOwnLinks(target).c_str(), &to) == 0
                                                 : ::lstat(target.c_str(), &to) == 0;
  if (found && to.st_dev == from.st_dev && to.st_ino == from.st_ino) return true;
  AtomicFile file;
  if (!file.open(target, links)) {
    if (error) *error = file.error();
    return false;
  }
  std::unique_ptr<char[]> chunk(new char[1 << 16]);
  for (;;) {
    const ssize_t got = ::read(in, chunk.get(), 1 << 16);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error) *error = "Can't read " + source + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    if (!file.write(chunk.get(), size_t(got))) {
      if (error) *error = file.error();
      return false;
    }
  }
  if (file.commit()) return true;
  if (error) *error = file.error();
  return false;
}
