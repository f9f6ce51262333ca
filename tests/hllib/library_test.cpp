// The entry points as the program relies on them: ids and binding, the tree's identities,
// streams, and the calls the program never makes.
#include "hltest.h"

using pkgw::Bytes;
using pkgw::bytesOf;

namespace {

// The root gets two items, the folder materials and then top.txt, and materials holds a.vtf and
// then sub. TreeKeepsItsIdentities relies on these counts and positions, so a file added here
// changes what it must expect.
pkgw::VpkPackage smallVpk() {
  return pkgw::writeVpk({{"materials/a.vtf", bytesOf("AAAA")},
                         {"materials/sub/b.vmt", bytesOf("BB")},
                         {"top.txt", bytesOf("T")}});
}

TEST(Library, CreateAcceptsTheFivePackageTypesOnly) {
  struct Row {
    hlInt type;
    hlBool ok;
  } rows[] = {{HL_PACKAGE_VPK, 1}, {HL_PACKAGE_PAK, 1}, {HL_PACKAGE_GCF, 1}, {HL_PACKAGE_NCF, 1}, {HL_PACKAGE_XZP, 1}, {0, 0}, {1, 0}, {4, 0}, {5, 0}, {7, 0}, {10, 0}, {-1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    hlUInt id = 0;
    EXPECT_EQ(hlCreatePackage(row.type, &id), row.ok);
    if (row.ok) {
      EXPECT_NE(id, 0u);
      // Binding serves as the probe for a live id: it succeeds after the create and must fail once
      // the package is deleted.
      EXPECT_EQ(hlBindPackage(id), 1);
      hlDeletePackage(id);
      EXPECT_EQ(hlBindPackage(id), 0);
    }
  }
  // Id 0 never names a package, which is what lets the open helpers return 0 for failure.
  EXPECT_EQ(hlBindPackage(0), 0);
  EXPECT_EQ(hlCreatePackage(HL_PACKAGE_VPK, nullptr), 0);
}

TEST(Library, OpenRefusesMissingFilesFoldersAndWriteModes) {
  hltest::ScratchDir dir;
  std::string path = pkgw::saveVpk(smallVpk(), dir.path("p"));
  hlUInt id = 0;
  ASSERT_EQ(hlCreatePackage(HL_PACKAGE_VPK, &id), 1);
  ASSERT_EQ(hlBindPackage(id), 1);
  // The same package stays created and bound through all the refused opens, so the successful open
  // further down also shows that a failed one leaves the package usable.
  EXPECT_EQ(hlPackageOpenFile(dir.path("missing_dir.vpk").c_str(), HL_MODE_READ), 0);
  // Joining an empty name gives the scratch folder itself, which exists but is not a file.
  EXPECT_EQ(hlPackageOpenFile(dir.path("").c_str(), HL_MODE_READ), 0);
  EXPECT_EQ(hlPackageOpenFile(path.c_str(), HL_MODE_READ | HL_MODE_WRITE), 0);
  EXPECT_EQ(hlPackageOpenFile(path.c_str(), 0), 0);
  EXPECT_EQ(hlPackageOpenFile(nullptr, HL_MODE_READ), 0);
  EXPECT_STRNE(hlGetString(HL_ERROR), "");
  EXPECT_EQ(hlPackageGetRoot(), nullptr);
  EXPECT_EQ(hlPackageOpenFile(path.c_str(), HL_MODE_READ), 1);
  EXPECT_NE(hlPackageGetRoot(), nullptr);
  hlDeletePackage(id);
  EXPECT_EQ(hlPackageGetRoot(), nullptr);
}

TEST(Library, TreeKeepsItsIdentities) {
  hltest::ScratchDir dir;
  hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, pkgw::saveVpk(smallVpk(), dir.path("p")));
  ASSERT_NE(id, 0u);
  HLItem* root = hlPackageGetRoot();
  // Items are compared by pointer throughout this test: asking again for the root or for a child
  // must give the same HLItem, not a new one for the same entry.
  EXPECT_EQ(hlPackageGetRoot(), root);
  EXPECT_EQ(hlItemGetParent(root), nullptr);
  EXPECT_STREQ(hlItemGetName(root), "");
  ASSERT_EQ(hlFolderGetCount(root), 2u);
  HLItem* materials = hlFolderGetItem(root, 0);
  EXPECT_EQ(hlFolderGetItem(root, 0), materials);
  EXPECT_EQ(hlFolderGetItem(root, 2), nullptr);
  // The largest index is tried besides the first one past the end, because it would turn into -1
  // and slip under the count in a signed comparison.
  EXPECT_EQ(hlFolderGetItem(root, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(hlItemGetType(materials), static_cast<hlUInt>(HL_ITEM_FOLDER));
  EXPECT_STREQ(hlItemGetName(materials), "materials");
  EXPECT_EQ(hlItemGetParent(materials), root);
  HLItem* sub = hlFolderGetItem(materials, 1);
  EXPECT_STREQ(hlItemGetName(sub), "sub");
  HLItem* b = hlFolderGetItem(sub, 0);
  EXPECT_STREQ(hlItemGetName(b), "b.vmt");
  EXPECT_EQ(hlItemGetParent(b), sub);
  EXPECT_EQ(hlItemGetParent(hlItemGetParent(b)), materials);
  // Folder calls on a file and calls on NULL fail harmlessly.
  EXPECT_EQ(hlFolderGetCount(b), 0u);
  EXPECT_EQ(hlFolderGetItem(b, 0), nullptr);
  EXPECT_EQ(hlFileGetSize(sub), 0u);
  // The pointer starts out as a dummy that is not null, so the check below passes only if the
  // failing call itself sets it to null.
  HLStream* s = reinterpret_cast<HLStream*>(1);
  EXPECT_EQ(hlFileCreateStream(sub, &s), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(hlItemGetType(nullptr), static_cast<hlUInt>(HL_ITEM_NONE));
  EXPECT_STREQ(hlItemGetName(nullptr), "");
  EXPECT_EQ(hlFolderGetCount(nullptr), 0u);
  hlDeletePackage(id);
}

// Names from a small alphabet with long shared prefixes and every case mix, some repeated:
// the listing is ordered ignoring case, then by bytes, then as written.
TEST(Library, ItemsAreOrderedByNameIgnoringCase) {
  // The underscore matters here: its code, 0x5F, lies between 'Z' and 'a'. It sorts before the
  // letters when names are compared in lower case but after them in upper case, so a library that
  // folds the other way fails this test.
  const char alphabet[] = {'a', 'A', 'b', 'B', '_', '1', '~', 'z'};
  std::vector<pkgw::VpkFile> files;
  std::vector<std::pair<std::string, size_t>> want;
  // The fixed seed gives the same names on every run, and the unsigned arithmetic wraps by
  // definition.
  uint32_t rng = 12345;
  for (size_t i = 0; i < 400; ++i) {
    std::string name = i % 3 ? "texture_prefix_" : "";
    size_t length = 1 + (rng = rng * 1103515245 + 12345) % 12;
    // Bits 16 to 18 choose one of the eight characters. The low bits of such a generator repeat
    // after a few steps and would give regular names.
    for (size_t k = 0; k < length; ++k) name += alphabet[(rng = rng * 1103515245 + 12345) >> 16 & 7];
    // Row 7 takes the name of row 3, row 57 that of row 28, and so on; i / 2 is below i, so that
    // row is already in the list. The data sizes, 0 for row 7 and 3 for row 3, tell the two apart.
    if (i % 50 == 7) name = files[i / 2].path;  // a repeated name
    files.push_back({name, Bytes(i % 7)});
    want.push_back({name, i});
  }
  auto lowered = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The sort has to be stable, since two equal names compare as neither less and must stay in the
  // order they were written. Names that differ only in case fall through to the byte comparison,
  // which puts "A" before "a".
  std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
    std::string la = lowered(a.first), lb = lowered(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });
  hltest::ScratchDir dir;
  // The names hold no dot or slash, so writeVpk puts them all into one group in the order of
  // files. That makes the order in the package the one that want starts from.
  hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, pkgw::saveVpk(pkgw::writeVpk(files), dir.path("order")));
  ASSERT_NE(id, 0u);
  HLItem* root = hlPackageGetRoot();
  ASSERT_EQ(hlFolderGetCount(root), want.size());
  for (hlUInt i = 0; i < want.size(); ++i) {
    HLItem* item = hlFolderGetItem(root, i);
    ASSERT_EQ(hlItemGetName(item), want[i].first) << "row " << i;
    EXPECT_EQ(hlFileGetSize(item), want[i].second % 7) << "row " << i << ": repeated names keep their order";
  }
  hlDeletePackage(id);
}

TEST(Library, StreamDeliversTheWholeItemInOneReadAndThenNothing) {
  hltest::ScratchDir dir;
  Bytes data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  hlUInt id = hltest::openPackage(HL_PACKAGE_VPK,
                                  pkgw::saveVpk(pkgw::writeVpk({{"f.bin", data, 700, 0}}), dir.path("s")));
  ASSERT_NE(id, 0u);
  HLItem* file = hltest::find("f.bin");
  HLStream* s = nullptr;
  ASSERT_EQ(hlFileCreateStream(file, &s), 1);
  EXPECT_EQ(hlStreamRead(s, data.data(), 1), 0u) << "read before open";
  ASSERT_EQ(hlStreamOpen(s, HL_MODE_READ), 1);
  // The buffer is ten bytes longer than the item and the read asks for all of it, so the count
  // must stop at 5000 and the byte after the data must keep its fill.
  Bytes got(data.size() + 10, 0xEE);
  EXPECT_EQ(hlStreamRead(s, got.data(), static_cast<hlUInt>(got.size())), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_EQ(got[data.size()], 0xEE) << "nothing written past the item";
  EXPECT_EQ(hlStreamRead(s, got.data(), 10), 0u);
  hlStreamClose(s);
  // The closed stream is still a valid object until it is released, so reading from it is allowed
  // and must yield nothing.
  EXPECT_EQ(hlStreamRead(s, got.data(), 10), 0u);
  hlFileReleaseStream(file, s);
  hlFileReleaseStream(file, s);  // a second release is ignored
  hlDeletePackage(id);
}

// The program never closes its package before shutting down; leak checking sees the rest.
TEST(Library, ShutdownFreesOpenPackagesAndStreams) {
  hltest::ScratchDir dir;
  hlUInt id = hltest::openPackage(HL_PACKAGE_VPK, pkgw::saveVpk(smallVpk(), dir.path("p")));
  ASSERT_NE(id, 0u);
  HLStream* s = nullptr;
  ASSERT_EQ(hlFileCreateStream(hltest::find("top.txt"), &s), 1);
  // The stream is left open and the package undeleted on purpose, so that hlShutdown has both to
  // clean up.
  ASSERT_EQ(hlStreamOpen(s, HL_MODE_READ), 1);
  hlShutdown();
  EXPECT_EQ(hlBindPackage(id), 0);
  EXPECT_EQ(hlPackageGetRoot(), nullptr);
  EXPECT_EQ(hlGetUnsignedInteger(HL_PACKAGE_COUNT), 0u);
  // Tests that run later in the same process need the library, so it is initialized again here.
  EXPECT_EQ(hlInitialize(), 1);
}

TEST(Library, DeleteAndCloseReleaseTheTree) {
  hltest::ScratchDir dir;
  std::string path = pkgw::saveVpk(smallVpk(), dir.path("p"));
  hlUInt first = hltest::openPackage(HL_PACKAGE_VPK, path);
  hlUInt second = hltest::openPackage(HL_PACKAGE_VPK, path);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  // Opening leaves the new package bound, so this root belongs to second. Both ids come from the
  // same file but must have separate trees, as the comparison after binding first shows.
  HLItem* secondRoot = hlPackageGetRoot();
  ASSERT_EQ(hlBindPackage(first), 1);
  EXPECT_NE(hlPackageGetRoot(), secondRoot);
  // Closing takes no id and acts on the bound package, here first. It drops the tree but keeps the
  // id and the binding, which is why the open below needs no new create.
  hlPackageClose();
  EXPECT_EQ(hlPackageGetRoot(), nullptr);
  EXPECT_EQ(hlPackageOpenFile(path.c_str(), HL_MODE_READ), 1) << "a closed package opens again";
  hlDeletePackage(first);
  EXPECT_EQ(hlPackageGetRoot(), nullptr) << "deleting the bound package unbinds it";
  ASSERT_EQ(hlBindPackage(second), 1);
  // The tree of second must have come through the close, reopen and delete of first with its root
  // at the same address.
  EXPECT_EQ(hlPackageGetRoot(), secondRoot);
  hlDeletePackage(second);
}

TEST(Library, OpenMemoryReadsDataInThePackageOnly) {
  // Only pkg.dir is handed over below, so data that writeVpk placed in pkg.archives is out of the
  // library's reach. Such an item is still listed and found; it is its read that fails.
  pkgw::VpkPackage pkg = pkgw::writeVpk({{"in.txt", bytesOf("inside")}, {"out.txt", bytesOf("outside"), 0, 0}});
  hlUInt id = hltest::openMemory(HL_PACKAGE_VPK, pkg.dir);  // the helper frees its copy at once
  ASSERT_NE(id, 0u);
  Bytes got;
  ASSERT_TRUE(hltest::readItem(hltest::find("in.txt"), got));
  EXPECT_EQ(got, bytesOf("inside"));
  EXPECT_FALSE(hltest::readItem(hltest::find("out.txt"), got)) << "no archives beside memory";
  hlDeletePackage(id);
  hlUInt bad = 0;
  // openMemory would delete the package on failure, so this one is created by hand and stays bound
  // for both refused calls.
  ASSERT_EQ(hlCreatePackage(HL_PACKAGE_VPK, &bad), 1);
  ASSERT_EQ(hlBindPackage(bad), 1);
  Bytes junk = bytesOf("not a package");
  EXPECT_EQ(hlPackageOpenMemory(junk.data(), static_cast<hlUInt>(junk.size()), HL_MODE_READ), 0);
  EXPECT_EQ(hlPackageOpenMemory(nullptr, 5, HL_MODE_READ), 0);
  hlDeletePackage(bad);
}

TEST(Library, ItemByPathWalksPartsIgnoringCase) {
  hltest::ScratchDir dir;
  hlUInt id = hltest::openPackage(
      HL_PACKAGE_VPK, pkgw::saveVpk(pkgw::writeVpk({{"Mat/Sub/x.vtf", bytesOf("1")}, {"mat2/X.vtf", bytesOf("2")},
                                                    {"mat2/x.vtf", bytesOf("3")}}),
                                    dir.path("p")));
  ASSERT_NE(id, 0u);
  HLItem* root = hlPackageGetRoot();
  // An exact spelling wins over a match that ignores case: mat2 holds both X.vtf and x.vtf, and
  // each path must find its own, while mat/sub reaches Mat/Sub because nothing closer exists. The
  // find flags filter the last part, so a folder asked for as a file is not found, nor a file as a
  // folder.
  struct Row {
    const char* path;
    hlInt find;
    const char* name;  // NULL: not found
  } rows[] = {
      {"Mat/Sub/x.vtf", HL_FIND_ALL, "x.vtf"},  {"/mat\\sub/X.VTF", HL_FIND_FILES, "x.vtf"},
      {"mat/sub", HL_FIND_FOLDERS, "Sub"},      {"mat/sub", HL_FIND_FILES, nullptr},
      {"mat/sub/x.vtf", HL_FIND_FOLDERS, nullptr}, {"mat/nothere", HL_FIND_ALL, nullptr},
      {"mat/sub/../sub/x.vtf", HL_FIND_ALL, "x.vtf"}, {"mat2/X.vtf", HL_FIND_ALL, "X.vtf"},
      {"mat2/x.vtf", HL_FIND_ALL, "x.vtf"},     {"", HL_FIND_ALL, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    HLItem* item = hlFolderGetItemByPath(root, row.path, row.find);
    if (!row.name) {
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      EXPECT_STREQ(hlItemGetName(item), row.name);
    }
  }
  hlDeletePackage(id);
}

TEST(Library, TypeFromNameWeighsSignatureOverExtension) {
  hltest::ScratchDir dir;
  Bytes vpk = smallVpk().dir;
  Bytes pak = pkgw::writePak({{"a.txt", bytesOf("x")}});
  Bytes gcf = pkgw::writeGcf({{"a.txt", bytesOf("x")}});
  Bytes ncf = pkgw::writeNcf({{"a.txt", bytesOf("x")}});
  Bytes xzp = pkgw::writeXzp({{"a.txt", bytesOf("x")}});
  // Where a file exists its content decides, so renamed.pak with VPK bytes is a VPK and
  // archive_000.vpk with PAK bytes is a PAK. Where none exists the extension decides, ignoring
  // case, and an unknown one such as .zip gives HL_PACKAGE_NONE.
  struct Row {
    const char* name;
    const Bytes* content;  // NULL: no such file
    hlInt type;
  } rows[] = {
      {"real_dir.vpk", &vpk, HL_PACKAGE_VPK},   {"renamed.pak", &vpk, HL_PACKAGE_VPK},
      {"quake.pak", &pak, HL_PACKAGE_PAK},      {"quake.bin", &pak, HL_PACKAGE_PAK},
      {"cache.bin", &gcf, HL_PACKAGE_GCF},      {"cache.gcf", &ncf, HL_PACKAGE_NCF},
      {"xbox.pak", &xzp, HL_PACKAGE_XZP},       {"archive_000.vpk", &pak, HL_PACKAGE_PAK},
      {"absent.GCF", nullptr, HL_PACKAGE_GCF},  {"absent.xzp", nullptr, HL_PACKAGE_XZP},
      {"absent.ncf", nullptr, HL_PACKAGE_NCF},  {"absent.zip", nullptr, HL_PACKAGE_NONE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = row.content ? dir.save(row.name, *row.content) : dir.path(row.name);
    EXPECT_EQ(hlGetPackageTypeFromName(path.c_str()), row.type);
  }
  EXPECT_EQ(hlGetPackageTypeFromName(nullptr), HL_PACKAGE_NONE);
}

}  // namespace
