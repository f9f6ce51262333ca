// A stretch of a test run as a user whom file permissions bind, so that read-only files and
// folders refuse writes also where the tests run as root, whom no permission stops. As root
// the scope hands the given folders to "nobody" and takes its user and group as the real and
// effective ids until it ends; the saved ids stay 0, so they can come back. For anyone else
// it changes nothing. The ids are the process's: keep the scope short.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class UnprivilegedScope {
 public:
  explicit UnprivilegedScope(const std::vector<std::string>& folders = {}) {
    if (::geteuid() != 0) return;
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* user = ::getpwnam("nobody")) uid = user->pw_uid, gid = user->pw_gid;
    for (const std::string& folder : folders)
      if (!handOver(folder, uid, gid)) return;
    const int count = ::getgroups(0, nullptr);
    groups_.resize(count > 0 ? size_t(count) : 0);
    if (count > 0 && ::getgroups(count, groups_.data()) < 0) {
      fail("getgroups");
      return;
    }
    dropped_ = true;
    if (::setgroups(0, nullptr) != 0) fail("setgroups");
    else if (::setresgid(gid, gid, 0) != 0) fail("setresgid");
    else if (::setresuid(uid, uid, 0) != 0) fail("setresuid");
  }
  ~UnprivilegedScope() { restore(); }
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool handOver(const std::string& folder, uid_t uid, gid_t gid) {
    std::vector<std::string> paths{folder};
    std::error_code walk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, walk)) paths.push_back(entry.path());
    if (walk) {
      error_ = "walking " + folder + ": " + walk.message();
      return false;
    }
    for (const std::string& path : paths)
      if (::lchown(path.c_str(), uid, gid) != 0) {
        fail("chown " + path);
        return false;
      }
    return true;
  }
  void fail(const std::string& what) {
    error_ = what + ": " + std::strerror(errno);
    restore();
  }
  void restore() {
    if (!dropped_) return;
    dropped_ = false;
    // The user first: as root again, the group and the supplementary groups may change.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
      std::abort();  // a test process that stays someone else would fail in ways that mislead
  }

  std::vector<gid_t> groups_;
  std::string error_;
  bool dropped_ = false;
};
