// A tiny file system for a test: a tmpfs of a few pages on a fresh folder, mounted in a mount
// namespace of the test process's own, so that nothing outside the process (and the children
// it starts) sees it. As root the process takes a mount namespace; anyone else first takes a
// user namespace in which they may mount. Either needs a process with one thread, so the
// namespace is entered by a global's constructor before main (PrivateMounts below). fill()
// takes every free byte, after which every write to the disk fails with ENOSPC.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tiny_disk {

inline std::string& namespaceError() {
  static std::string error = "the private mounts were never entered";
  return error;
}

inline bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

// Call while the process has one thread; true once the process's mounts are its own.
inline bool enterPrivateMounts() {
  static bool entered = false;
  if (entered) return true;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // Root takes a mount namespace alone; anyone else (or root where that is refused) first a
  // user namespace with the same ids inside as outside, so that the files made keep their owner.
  if (uid != 0 || ::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      namespaceError() = std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
      return false;
    }
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      namespaceError() = std::string("mapping the ids: ") + std::strerror(errno);
      return false;
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    namespaceError() = std::string("making / private: ") + std::strerror(errno);
    return false;
  }
  namespaceError().clear();
  entered = true;
  return true;
}

// Define one in the test's source file: `static tiny_disk::PrivateMounts privateMounts;`
struct PrivateMounts {
  PrivateMounts() { enterPrivateMounts(); }
};

}  // namespace tiny_disk

class TinyDisk {
 public:
  explicit TinyDisk(size_t bytes = 64 * 1024) {
    if (!tiny_disk::namespaceError().empty()) {
      error_ = tiny_disk::namespaceError();
      return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tiny-disk-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      error_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      error_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
      ::rmdir(path_.c_str());
      path_.clear();
      return;
    }
    mounted_ = true;
  }
  ~TinyDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Takes every free byte with the file ".filler"; true when the disk is full.
  bool fill() {
    const int fd = ::open(file(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'f');
    ssize_t wrote = 0;
    do wrote = ::write(fd, block.data(), block.size());
    while (wrote > 0);
    const bool full = errno == ENOSPC;
    // Smaller pieces for a last partial page.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    return full;
  }
  void unfill() { ::unlink(file(".filler").c_str()); }

 private:
  std::string path_;
  std::string error_;
  bool mounted_ = false;
};
