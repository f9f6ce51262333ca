/*
 * Writes a file under a temporary name and puts it in place with one rename. The calls run open,
 * write as often as needed, then commit; a step that fails records its reason and drops the
 * temporary file, after which write and commit return false until the next open. ChunkWriter
 * gathers small pieces in front of an AtomicFile and must be flushed before the commit, or its
 * last chunk is lost.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

mode_t creationMode() {
  // umask can only be read by setting it; the GUI thread is the only writer.
  const mode_t mask = umask(0);
  umask(mask);
  // With a umask of 022 this gives 0644; mkstemp alone would leave the file at 0600.
  return 0666 & ~mask;
}

// Writes through a symbolic link to the file it names, as an editor would.
std::string resolvedTarget(const std::string& target) {
  struct stat info;
  if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
  char resolved[PATH_MAX];
  if (!realpath(target.c_str(), resolved)) return target;
  return resolved;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

// The error number is passed in and turned into text first, because the calls in discard can
// change errno.
bool AtomicFile::fail(const std::string& what, int errorNumber) {
  error_ = what + ": " + std::strerror(errorNumber);
  discard();
  return false;
}

void AtomicFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool AtomicFile::open(const std::string& target) {
  discard();
  error_.clear();
  target_ = resolvedTarget(target);
  mode_t mode = creationMode();
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail("Can't write " + target_, EISDIR);
    // A rename needs rights only on the folder, so without this test a read-only file would be
    // replaced.
    if (::access(target_.c_str(), W_OK) != 0) return fail("Can't write " + target_, errno);
    mode = existing.st_mode & 07777;
  }
  // The same folder means the same file system, which rename requires.
  std::string pattern = target_ + ".XXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) return fail("Can't create " + target_, errno);
  temporary_ = pattern;
  if (::fchmod(fd_, mode) != 0) return fail("Can't create " + target_, errno);
  return true;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // A write may take fewer bytes than asked; the loop sends the rest.
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("Can't write " + target_, errno);
    }
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  // Cleared before closing, so that discard can't close the descriptor a second time if close
  // fails.
  fd_ = -1;
  if (::close(fd) != 0) return fail("Can't write " + target_, errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail("Can't replace " + target_, errno);
  temporary_.clear();
  return true;
}

ChunkWriter::ChunkWriter(AtomicFile& file) : file_(file) {}

// The space counts as used at once, so the caller must fill all of it before the next call on the
// writer.
bool ChunkWriter::reserve(size_t size, unsigned char*& out) {
  if (!buffer_) buffer_.reset(new unsigned char[kCapacity]);
  if (used_ + size > kCapacity && !flush()) return false;
  out = buffer_.get() + used_;
  used_ += size;
  return true;
}

bool ChunkWriter::append(const void* data, size_t size) {
  // Large blocks skip the buffer; flushing first keeps the bytes in order.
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
