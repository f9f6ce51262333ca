// Opens the input as one package type from a file, walks every item and reads every file,
// then opens it again from memory. Archive parts and external files are the input itself.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hllib.h"

namespace {

constexpr hlUInt kMaxReadBytes = 1 << 20;
constexpr size_t kMaxItems = 200000;

struct Scratch {
  std::filesystem::path dir;
  std::string package;
  Scratch() {
    // Every input is written to a file: memory-backed when the system has it.
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    dir = tmp / ("hllib-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "common" / "pkg");
    std::string ext = FUZZ_EXT;
    package = (dir / (ext == "vpk" ? "pkg_dir.vpk" : "pkg." + ext)).string();
    for (const char* part : {"pkg_000.vpk", "pkg_001.vpk"}) std::filesystem::create_symlink(package, dir / part, ec);
    for (const char* name : {"a.txt", "b.vtf", "c.bin"}) std::filesystem::create_symlink(package, dir / "common" / "pkg" / name, ec);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void readFile(HLItem* file, std::vector<uint8_t>& buffer) {
  hlUInt size = hlFileGetSize(file);
  HLStream* stream = nullptr;
  if (hlFileCreateStream(file, &stream) != 1) return;
  if (hlStreamOpen(stream, HL_MODE_READ) == 1) {
    hlUInt n = size < kMaxReadBytes ? size : kMaxReadBytes;
    buffer.resize(n);
    hlUInt got = hlStreamRead(stream, buffer.data(), n);
    if (got > n) std::abort();
    hlStreamClose(stream);
  }
  hlFileReleaseStream(file, stream);
}

void walk(HLItem* folder, HLItem* parent, size_t& items, std::vector<uint8_t>& buffer) {
  if (hlItemGetParent(folder) != parent) std::abort();
  hlUInt n = hlFolderGetCount(folder);
  for (hlUInt i = 0; i < n && items < kMaxItems; ++i, ++items) {
    HLItem* item = hlFolderGetItem(folder, i);
    if (!item || !hlItemGetName(item)) std::abort();
    if (hlItemGetType(item) == HL_ITEM_FOLDER) walk(item, folder, items, buffer);
    else readFile(item, buffer);
  }
  if (hlFolderGetItem(folder, n) != nullptr) std::abort();
}

void exercise() {
  HLItem* root = hlPackageGetRoot();
  if (!root) return;
  size_t items = 0;
  std::vector<uint8_t> buffer;
  walk(root, nullptr, items, buffer);
  hlFolderGetItemByPath(root, "a/b/../c.txt", HL_FIND_ALL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  static bool initialized = hlInitialize() == 1;
  (void)initialized;
  if (FILE* f = std::fopen(scratch.package.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  hlUInt id = 0;
  if (hlCreatePackage(FUZZ_TYPE, &id) != 1 || hlBindPackage(id) != 1) std::abort();
  if (hlPackageOpenFile(scratch.package.c_str(), HL_MODE_READ) == 1) exercise();
  std::vector<uint8_t> copy(data, data + size);
  if (hlPackageOpenMemory(copy.data(), static_cast<hlUInt>(copy.size()), HL_MODE_READ) == 1) exercise();
  hlDeletePackage(id);
  return 0;
}
