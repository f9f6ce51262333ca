#include "texture_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace viewer {

namespace {

bool isRegular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ReadStatus readRegularFile(const std::string& path, Bytes& out) {
  if (!isRegular(path)) return ReadStatus::Missing;
  // O_NONBLOCK: a FIFO swapped in after the check must not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  Bytes().swap(out);  // the previous file's memory goes back before the next is taken
  if (fd < 0) return ReadStatus::Error;
  ReadStatus status = ReadStatus::Error;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    try {
      Bytes bytes(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // the file shrank under the read
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      if (done == bytes.size()) {
        out = std::move(bytes);
        status = ReadStatus::Ok;
      }
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      status = ReadStatus::Error;
    }
  } else {
    status = ReadStatus::Missing;
  }
  const int reason = errno;
  ::close(fd);
  errno = reason;
  return status;
}

bool isVtfFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".vtf" && isRegular(path);
}

}  // namespace viewer
