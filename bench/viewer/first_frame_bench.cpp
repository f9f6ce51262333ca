// Process start to the first drawn frame of a 4096 x 4096 DXT5 texture named on the command
// line, against the floor: a minimal Qt + QOpenGLWidget program of our own that shows the same
// pixels, already decoded. Both run under the same X server ($DISPLAY), interleaved; each says
// "first frame" on its standard output once its first frame is on the screen, and ends. A run
// is timed from before the process is started to that line; its minor page faults are the
// process's own. Prints the fastest run of each, the ratio, and the fewest page faults.
// The program starts with the settings of its own data folder, as at any start: a Config.ini
// left there (a maximised window, say) changes what it draws.
// Usage: viewer_first_frame_bench [runs [program]]   (runs: at least 7, default 9; program:
// another build's Morvane, to hold it against the same floor)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "texlib.h"
#include "vtf_writer.h"

extern char** environ;

namespace {

constexpr int kSide = 4096;

struct Run {
  double ms = 0;
  long minorFaults = 0;
  bool ok = false;
};

bool writeFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

// The texture the program opens, and its top level decoded to RGBA8888 for the floor.
bool makeInputs(const std::string& vtfPath, const std::string& rgbaPath) {
  vtftest::VtfSpec spec;
  spec.width = spec.height = kSide;
  spec.format = 15;  // DXT5
  spec.flags = 0x2000;  // eight-bit alpha: decoded to RGBA8888
  spec.mipmaps = 13;
  const vtftest::Bytes file = vtftest::writeVtf(spec).file;
  if (!writeFile(vtfPath, file.data(), file.size())) return false;
  if (!VTFLib_LoadFrom(MORVANE_DATA_DIR "/libvtflib.so")) return false;
  uint32_t image = 0;
  if (!VTFLibProcs.vlCreateImage(&image) || !VTFLibProcs.vlBindImage(image) ||
      !VTFLibProcs.vlImageLoadLump(file.data(), uint32_t(file.size()), 0))
    return false;
  std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
  const uint8_t* data = VTFLibProcs.vlImageGetData(0, 0, 0, 0);
  const bool ok = data && VTFLibProcs.vlImageConvert(data, rgba.data(), kSide, kSide, spec.format, 0) == 1 &&
                  writeFile(rgbaPath, rgba.data(), rgba.size());
  VTFLibProcs.vlDeleteImage(image);
  VTFLib_Free();
  return ok;
}

// Reads the child's output until its "first frame" line; false on its end or after a minute.
bool awaitFirstFrame(int fd) {
  std::string seen;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen.find("first frame\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
    char chunk[256];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    seen.append(chunk, size_t(n));
  }
  return true;
}

// Starts one program, takes the time of its first frame, then waits for it to end.
Run runOnce(const std::vector<std::string>& args, char** env) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return run;
  }
  const bool drawn = awaitFirstFrame(out[0]);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  close(out[0]);
  if (!drawn) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.minorFaults = usage.ru_minflt;
  run.ok = drawn && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

struct Series {
  std::vector<Run> runs;
  double fastest() const {
    double best = 0;
    for (const Run& r : runs) best = best == 0 ? r.ms : std::min(best, r.ms);
    return best;
  }
  double median() const {
    std::vector<double> t;
    for (const Run& r : runs) t.push_back(r.ms);
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
  }
  long fewestFaults() const {
    long best = -1;
    for (const Run& r : runs) best = best < 0 ? r.minorFaults : std::min(best, r.minorFaults);
    return best;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(7, argc > 1 ? std::atoi(argv[1]) : 9);
  if (!std::getenv("DISPLAY")) {
    std::printf("no X server: run under xvfb-run\n");
    return 1;
  }
  QTemporaryDir dir;
  const std::string vtf = dir.filePath("big.vtf").toStdString();
  const std::string rgba = dir.filePath("big.rgba").toStdString();
  if (!dir.isValid() || !makeInputs(vtf, rgba)) {
    std::printf("cannot make the test texture\n");
    return 1;
  }

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MORVANE_EXIT_AFTER_FIRST_FRAME=", 31) != 0) envStrings.emplace_back(*e);
  envStrings.emplace_back("MORVANE_EXIT_AFTER_FIRST_FRAME=1");
  std::vector<char*> env;
  for (std::string& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);

  const std::vector<std::string> program = {argc > 2 ? argv[2] : MORVANE_PROGRAM, vtf};
  const std::vector<std::string> floor = {MORVANE_FLOOR, rgba, std::to_string(kSide)};
  // One pair first, not counted: libraries and files come into the page cache.
  runOnce(program, env.data());
  runOnce(floor, env.data());
  Series ours, reference;
  for (int i = 0; i < runs; ++i) {
    // Alternating which goes first cancels a drift in the machine's load.
    for (int k = 0; k < 2; ++k) {
      const bool programTurn = (i + k) % 2 == 0;
      const Run r = runOnce(programTurn ? program : floor, env.data());
      if (!r.ok) {
        std::printf("%s did not reach its first frame\n", programTurn ? "the program" : "the floor");
        return 1;
      }
      (programTurn ? ours : reference).runs.push_back(r);
    }
  }

  std::printf("%-44s %10s %10s %14s\n", "start to first frame, 4096x4096 DXT5", "min ms", "median ms", "minor faults");
  std::printf("%-44s %10.1f %10.1f %14ld\n", "Morvane", ours.fastest(), ours.median(), ours.fewestFaults());
  std::printf("%-44s %10.1f %10.1f %14ld\n", "floor: Qt + QOpenGLWidget, pixels decoded", reference.fastest(),
              reference.median(), reference.fewestFaults());
  std::printf("first frame: %.2fx the floor (limit 1.15x), %ld page faults against %ld, min of %d runs each\n",
              ours.fastest() / reference.fastest(), ours.fewestFaults(), reference.fewestFaults(), runs);
  return 0;
}
