// Writes seed packages into the corpus folder given as the one argument; a folder named for
// one format's target gets that format's seeds only.
#include <cstdio>
#include <string>

#include "pkgwriter.h"

using pkgw::Bytes;
using pkgw::bytesOf;
using pkgw::pattern;

namespace {

void save(const std::string& dir, const std::string& name, const Bytes& bytes) {
  pkgw::saveFile(dir + "/seed-" + name, bytes);
}

void vpkSeeds(const std::string& dir) {
  std::vector<pkgw::VpkFile> files = {{"materials/a.vtf", pattern(300, 1), 16},
                                      {"materials/sub/b.vmt", bytesOf("\"UnlitGeneric\" {}")},
                                      {"c.txt", pattern(40, 2), 0, 0},
                                      {"noext", pattern(9, 3), 0, 1},
                                      {"x/../y.vtf", pattern(5, 4)}};
  save(dir, "v1.vpk", pkgw::writeVpk(files, 1).dir);
  save(dir, "v2.vpk", pkgw::writeVpk(files, 2).dir);
}

void pakSeeds(const std::string& dir) {
  save(dir, "a.pak", pkgw::writePak({{"gfx/palette.lmp", pattern(768, 1)},
                                     {"maps/e1m1.bsp", pattern(100, 2)},
                                     {"a/../b/./c.txt", bytesOf("c")},
                                     {"empty.txt", {}}}));
}

std::vector<pkgw::CacheFile> cacheFiles() {
  return {{"materials/a.vtf", pattern(1500, 1)}, {"materials/b.vmt", bytesOf("\"Water\" {}")},
          {"empty/", {}},                        {"a.txt", pattern(40, 2)},
          {"half.bin", pattern(900, 3), 0, 300}, {"secret.bin", pattern(10, 4), 0x100}};
}

void gcfSeeds(const std::string& dir) {
  for (uint32_t version : {1u, 3u, 5u, 6u}) {
    pkgw::GcfOptions o;
    o.version = version;
    o.blockSize = 256;
    save(dir, "v" + std::to_string(version) + ".gcf", pkgw::writeGcf(cacheFiles(), o));
  }
}

void ncfSeeds(const std::string& dir) { save(dir, "a.ncf", pkgw::writeNcf(cacheFiles())); }

void xzpSeeds(const std::string& dir) {
  std::vector<pkgw::XzpFile> files = {{"materials\\a.vtf", pattern(200, 1), 32},
                                      {"sound/b.wav", pattern(77, 2), 0, true},
                                      {"..\\c.txt", bytesOf("c")}};
  save(dir, "v6.xzp", pkgw::writeXzp(files, 6));
  save(dir, "v3.xzp", pkgw::writeXzp(files, 3));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  struct {
    const char* format;
    void (*write)(const std::string&);
  } writers[] = {{"vpk", vpkSeeds}, {"pak", pakSeeds}, {"gcf", gcfSeeds}, {"ncf", ncfSeeds}, {"xzp", xzpSeeds}};
  bool any = false;
  for (const auto& w : writers)
    if (dir.find(std::string("hllib_") + w.format) != std::string::npos) {
      w.write(dir);
      any = true;
    }
  if (!any)
    for (const auto& w : writers) w.write(dir);
  return 0;
}
