// The built shared object as the program reaches it: loaded from the data folder through the
// binding, every entry point resolved, a package browsed and read the way the browser does.
#include <gtest/gtest.h>

#include <filesystem>

#include "pkgwriter.h"
#include "texlib.h"

namespace {

const std::string kLibrary = std::string(MORVANE_DATA_DIR) + "/libhllib.so";

TEST(Binding, ProgramReadsAPackageThroughTheLoadedLibrary) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hllib-binding-test";
  std::filesystem::create_directories(dir);
  pkgw::Bytes texture(3000);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(i);
  std::string path = pkgw::saveVpk(
      pkgw::writeVpk({{"materials/readme.txt", pkgw::bytesOf("text")}, {"materials/wall.vtf", texture, 100, 0}}),
      (dir / "pak01").string());
  ASSERT_TRUE(HLLib_LoadFrom(kLibrary));
#define EXPECT_RESOLVED(result, name, params, called) EXPECT_NE(HLLibProcs.name, nullptr) << #name;
  HLLIB_ENTRY_POINTS(EXPECT_RESOLVED)
#undef EXPECT_RESOLVED
  auto& hl = HLLibProcs;
  ASSERT_EQ(hl.hlCreatePackage(PackageTypeFromExt(".vpk"), &Package.PackageId), 1);
  ASSERT_EQ(hl.hlBindPackage(Package.PackageId), 1);
  ASSERT_EQ(hl.hlPackageOpenFile(path.c_str(), 1), 1);
  Package.Opened = true;
  HLItem* root = hl.hlPackageGetRoot();
  ASSERT_EQ(hl.hlFolderGetCount(root), 1u);
  Package.Folder = hl.hlFolderGetItem(root, 0);
  EXPECT_EQ(hl.hlItemGetParent(Package.Folder), root);
  ASSERT_EQ(hl.hlFolderGetCount(Package.Folder), 2u);
  HLItem* wall = hl.hlFolderGetItem(Package.Folder, 1);
  EXPECT_STREQ(hl.hlItemGetName(wall), "wall.vtf");
  EXPECT_EQ(hl.hlItemGetType(wall), 2u);
  pkgw::Bytes got(hl.hlFileGetSize(wall));
  HLStream* s = nullptr;
  ASSERT_EQ(hl.hlFileCreateStream(wall, &s), 1);
  ASSERT_EQ(hl.hlStreamOpen(s, 1), 1);
  hl.hlStreamRead(s, got.data(), static_cast<hlUInt>(got.size()));
  hl.hlStreamClose(s);
  hl.hlFileReleaseStream(wall, s);
  EXPECT_EQ(got, texture);
  // The program leaves its package open at exit; the leak check watches what Free leaves.
  HLLib_Free();
  EXPECT_FALSE(Package.Opened);
  std::filesystem::remove_all(dir);
}

}  // namespace
