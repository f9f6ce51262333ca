// Helpers for the package library's tests: a scratch folder, opening, walking and reading.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hllib.h"
#include "pkgwriter.h"

namespace hltest {

// A real sample file beside the project; tests that use them start with REQUIRE_FIXTURES.
inline std::string fixture(const std::string& rel) { return std::string(MORVANE_FIXTURES_DIR) + "/" + rel; }
#define REQUIRE_FIXTURES()                                  \
  if (!std::filesystem::exists(MORVANE_FIXTURES_DIR))       \
  GTEST_SKIP() << "no fixtures folder " << MORVANE_FIXTURES_DIR
pkgw::Bytes load(const std::string& path);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string save(const std::string& name, const pkgw::Bytes& bytes) const;

 private:
  std::filesystem::path dir_;
};

// Creates, binds and opens a package; 0 when any step fails (the package is then deleted).
hlUInt openPackage(hlInt type, const std::string& path);
hlUInt openMemory(hlInt type, const pkgw::Bytes& bytes);

struct Listed {
  std::string path;  // '/'-joined from the root; folders end in '/'
  uint32_t size;
  bool operator==(const Listed&) const = default;
};
// Every item below the bound package's root, depth first in the library's order.
std::vector<Listed> walk();
HLItem* find(const std::string& path);

// Reads a file item the way the program does: create, open, one read of the whole size.
// False when the stream cannot be created or opened.
bool readItem(HLItem* file, pkgw::Bytes& out);

std::ostream& operator<<(std::ostream& os, const Listed& l);

// Reads every file of the bound package, results unchecked: for packages that only must not
// do harm.
void readEveryFile();

// One package open at a time, deleted with the test.
class PackageTest : public ::testing::Test {
 protected:
  void TearDown() override { close(); }
  void close() {
    if (id_) hlDeletePackage(id_);
    id_ = 0;
  }
  hlUInt open(hlInt type, const std::string& path) {
    close();
    id_ = openPackage(type, path);
    return id_;
  }
  hlUInt openBytes(hlInt type, const pkgw::Bytes& bytes, const std::string& name) {
    return open(type, dir_.save(name, bytes));
  }
  ScratchDir dir_;
  hlUInt id_ = 0;
};

}  // namespace hltest
