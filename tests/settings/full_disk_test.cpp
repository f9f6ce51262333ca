// The association switches in the real program, with a folder they write on a full disk.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tiny_disk.h"

// Runs the built program with -regvtf while either its config folder or its data folder is a tmpfs
// with no free byte, then checks that the run fails and that the file already there is intact.
// This global's constructor enters the private mount namespace before main, while the process has
// one thread; without that, TinyDisk reports an error and the test stops. The forked child
// inherits the namespace, so it sees the same disk.
static tiny_disk::PrivateMounts privateMounts;

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The program's exit status, or -1 when it did not exit on its own.
int runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  const std::string program = fs::path(MORVANE_DATA_DIR).parent_path() / "Morvane";
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // putenv keeps the pointer and makes no copy; the strings stay alive until execv replaces the
    // process.
    for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(AssociationSwitches, AFullDiskKeepsTheUsersFilesAndFailsTheRun) {
  const std::string list = "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\nimage/png=gimp.desktop;\n";
  const std::string package = "<?xml version=\"1.0\"?><mime-info/>\n";
  for (const bool configFull : {true, false}) {
    SCOPED_TRACE(configFull ? "the config folder is full" : "the data folder is full");
    TinyDisk disk;
    ASSERT_TRUE(disk.ok()) << disk.error();
    std::string other = fs::temp_directory_path() / "switches-XXXXXX";
    ASSERT_NE(::mkdtemp(other.data()), nullptr);
    const std::string config = configFull ? disk.path() : other + "/config";
    const std::string data = configFull ? other + "/data" : disk.path();
    writeAll(config + "/mimeapps.list", list);
    writeAll(data + "/mime/packages/morvane.xml", package);
    // The disk is filled only after both files are planted, since no write succeeds from here on.
    ASSERT_TRUE(disk.fill());
    const int status = runProgram({"-regvtf"}, {"XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + data,
                                                "HOME=" + other, "QT_QPA_PLATFORM=offscreen"});
    // Greater than 0 rejects success and also the -1 that runProgram gives for a child killed by a
    // signal.
    EXPECT_GT(status, 0);
    if (configFull) EXPECT_EQ(readAll(config + "/mimeapps.list"), list);
    else EXPECT_EQ(readAll(data + "/mime/packages/morvane.xml"), package);
    fs::remove_all(other);
  }
}
