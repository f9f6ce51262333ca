/*
 * Opens packages through the hl* calls for the tests, lists their item trees and reads items back.
 * The open helpers create a package, bind it and then open it, and the returned id is the caller's
 * to delete. Walking and finding take no id but use whichever package is bound, so a test opens or
 * binds one before them.
 */
#include "hltest.h"

#include <cstdio>
#include <random>

namespace hltest {

ScratchDir::ScratchDir() {
  std::random_device rd;
  dir_ = std::filesystem::temp_directory_path() / ("hllib-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::save(const std::string& name, const pkgw::Bytes& bytes) const {
  // name may hold folders, and saveFile makes none, so they are created first.
  std::filesystem::create_directories((dir_ / name).parent_path());
  std::string p = path(name);
  EXPECT_TRUE(pkgw::saveFile(p, bytes)) << p;
  return p;
}

pkgw::Bytes load(const std::string& path) {
  std::error_code ec;
  pkgw::Bytes b(std::filesystem::file_size(path, ec));
  FILE* f = std::fopen(path.c_str(), "rb");
  size_t got = f ? std::fread(b.data(), 1, b.size(), f) : 0;
  if (f) std::fclose(f);
  b.resize(got);
  return b;
}

static hlUInt create(hlInt type) {
  hlUInt id = 0;
  if (hlCreatePackage(type, &id) != 1) return 0;
  if (hlBindPackage(id) != 1) {
    hlDeletePackage(id);
    return 0;
  }
  return id;
}

hlUInt openPackage(hlInt type, const std::string& path) {
  hlUInt id = create(type);
  if (id && hlPackageOpenFile(path.c_str(), HL_MODE_READ) != 1) {
    hlDeletePackage(id);
    return 0;
  }
  return id;
}

hlUInt openMemory(hlInt type, const pkgw::Bytes& bytes) {
  hlUInt id = create(type);
  // The copy is gone when this returns, so an item read afterwards works only if the library does
  // not lean on the memory it was given.
  pkgw::Bytes copy = bytes;
  if (id && hlPackageOpenMemory(copy.data(), static_cast<hlUInt>(copy.size()), HL_MODE_READ) != 1) {
    hlDeletePackage(id);
    return 0;
  }
  return id;
}

static void walkFolder(HLItem* folder, const std::string& prefix, std::vector<Listed>& out) {
  hlUInt n = hlFolderGetCount(folder);
  for (hlUInt i = 0; i < n; ++i) {
    HLItem* item = hlFolderGetItem(folder, i);
    std::string path = prefix + hlItemGetName(item);
    if (hlItemGetType(item) == HL_ITEM_FOLDER) {
      out.push_back({path + "/", 0});
      walkFolder(item, path + "/", out);
    } else {
      out.push_back({path, hlFileGetSize(item)});
    }
  }
}

std::vector<Listed> walk() {
  std::vector<Listed> out;
  if (HLItem* root = hlPackageGetRoot()) walkFolder(root, "", out);
  return out;
}

HLItem* find(const std::string& path) {
  HLItem* root = hlPackageGetRoot();
  return root ? hlFolderGetItemByPath(root, path.c_str(), HL_FIND_ALL) : nullptr;
}

bool readItem(HLItem* file, pkgw::Bytes& out) {
  // A byte the read leaves alone shows up as 0xCD instead of a plausible zero.
  out.assign(hlFileGetSize(file), 0xCD);
  HLStream* stream = nullptr;
  if (hlFileCreateStream(file, &stream) != 1) return false;
  bool ok = hlStreamOpen(stream, HL_MODE_READ) == 1;
  if (ok) {
    hlUInt got = hlStreamRead(stream, out.data(), static_cast<hlUInt>(out.size()));
    // A short read counts as failure, while an empty item passes because 0 equals 0.
    ok = got == out.size();
    hlStreamClose(stream);
  }
  // The stream exists even if it would not open, so it is released on both paths.
  hlFileReleaseStream(file, stream);
  return ok;
}

void readEveryFile() {
  for (const Listed& l : walk()) {
    pkgw::Bytes got;
    if (l.path.back() != '/') readItem(find(l.path), got);
  }
}

std::ostream& operator<<(std::ostream& os, const Listed& l) { return os << l.path << " (" << l.size << ")"; }

}  // namespace hltest
