// How much more memory a piece of work holds at its peak, measured in a child process so that
// the test's own heap does not hide it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace testsupport {

// The process's peak resident set (VmHWM), in KiB.
inline int64_t peakResidentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int64_t kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtoll(line + 6, nullptr, 10);
  std::fclose(f);
  return kib;
}

// Runs work in a child and gives how far its peak rose above where the child began, in KiB;
// -1 when the child could not run or work returned false.
inline int64_t extraPeakKiB(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(fds[0]);
    const int64_t before = peakResidentKiB();
    const bool ok = work();
    const int64_t after = peakResidentKiB();
    const int64_t extra = ok && before >= 0 && after >= 0 ? after - before : -1;
    (void)!::write(fds[1], &extra, sizeof extra);
    ::_exit(0);
  }
  ::close(fds[1]);
  int64_t extra = -1;
  if (::read(fds[0], &extra, sizeof extra) != static_cast<ssize_t>(sizeof extra)) extra = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return extra;
}

}  // namespace testsupport
