#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "texlib.h"

namespace {

std::string fake(const char* name) { return std::string(FAKES_DIR) + "/" + name + ".so"; }

// Holds a library open beside the binding, so its counters outlive the binding's unload.
struct Peek {
  void* handle;
  explicit Peek(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Peek() {
    if (handle) dlclose(handle);
  }
  int counter(const char* name) const { return *static_cast<int*>(dlsym(handle, name)); }
};

class BindingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    VTFLib_Free();
    HLLib_Free();
    Package = TPackageState{};
  }
};

TEST_F(BindingTest, NotLoadedBeforeLoad) {
  EXPECT_FALSE(VTFLib_Loaded());
  EXPECT_EQ(VTFLibHandle, nullptr);
  EXPECT_EQ(VTFLibProcs.vlInitialize, nullptr);
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(Package.PackageId, 0u);
}

TEST_F(BindingTest, LoadSucceedsOnlyWhenInitialiseGivesExactlyOne) {
  struct Case { const char* library; bool loads; };
  const Case cases[] = {{"fake_vtflib_init1", true}, {"fake_vtflib_init0", false}, {"fake_vtflib_init2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(VTFLib_LoadFrom(fake(c.library)), c.loads);
    // Loaded even when initialisation failed: Free still shuts it down.
    EXPECT_TRUE(VTFLib_Loaded());
    Peek peek(fake(c.library));
    ASSERT_NE(peek.handle, nullptr);
    EXPECT_EQ(peek.counter("fake_initialize_calls"), 1);
    VTFLib_Free();
    EXPECT_FALSE(VTFLib_Loaded());
    EXPECT_EQ(peek.counter("fake_shutdown_calls"), 1);
    EXPECT_EQ(VTFLibProcs.vlBindImage, nullptr);
  }
}

TEST_F(BindingTest, FreeTwiceShutsDownOnce) {
  ASSERT_TRUE(VTFLib_LoadFrom(fake("fake_vtflib_init1")));
  Peek peek(fake("fake_vtflib_init1"));
  VTFLib_Free();
  VTFLib_Free();
  EXPECT_EQ(peek.counter("fake_shutdown_calls"), 1);
}

TEST_F(BindingTest, MissingOrRelativeFileFails) {
  EXPECT_FALSE(VTFLib_LoadFrom(fake("no_such_library")));
  EXPECT_FALSE(VTFLib_Loaded());
  EXPECT_FALSE(VTFLib_LoadFrom("morvane/libvtflib.so"));
  EXPECT_FALSE(VTFLib_Loaded());
  EXPECT_FALSE(HLLib_LoadFrom(fake("no_such_library")));
  EXPECT_EQ(HLLibHandle, nullptr);
}

TEST_F(BindingTest, MissingCalledEntryPointFailsTheLoad) {
  EXPECT_FALSE(VTFLib_LoadFrom(fake("fake_vtflib_no_bind")));
  EXPECT_EQ(VTFLibProcs.vlBindImage, nullptr);
  EXPECT_FALSE(HLLib_LoadFrom(fake("fake_hllib_no_read")));
}

TEST_F(BindingTest, MissingUncalledEntryPointDoesNot) {
  EXPECT_TRUE(VTFLib_LoadFrom(fake("fake_vtflib_no_version")));
  EXPECT_EQ(VTFLibProcs.vlGetVersion, nullptr);
  EXPECT_NE(VTFLibProcs.vlBindImage, nullptr);
}

TEST_F(BindingTest, HLLibLoadInitialisesTheLibraryOnce) {
  ASSERT_TRUE(HLLib_LoadFrom(fake("fake_hllib_ok")));
  Peek peek(fake("fake_hllib_ok"));
  EXPECT_EQ(peek.counter("fake_initialize_calls"), 1);
}

TEST_F(BindingTest, HLLibFreeClosesAnOpenPackageFirst) {
  ASSERT_TRUE(HLLib_LoadFrom(fake("fake_hllib_ok")));
  Peek peek(fake("fake_hllib_ok"));
  Package.Opened = true;
  Package.PackageId = 7;
  HLLib_Free();
  EXPECT_EQ(peek.counter("fake_deleted_package"), 7);
  EXPECT_EQ(peek.counter("fake_shutdown_calls"), 1);
  EXPECT_FALSE(Package.Opened);
  EXPECT_EQ(Package.PackageId, 0u);
  HLLib_Free();
  EXPECT_EQ(peek.counter("fake_shutdown_calls"), 1);
}

TEST_F(BindingTest, RealLibrariesExportEveryEntryPoint) {
  ASSERT_TRUE(VTFLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libvtflib.so"));
  ASSERT_TRUE(HLLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libhllib.so"));
#define EXPECT_SLOT(table, name) EXPECT_NE(reinterpret_cast<void*>(table.name), nullptr) << #name;
#define VTF_SLOT(result, name, params, called) EXPECT_SLOT(VTFLibProcs, name)
#define HL_SLOT(result, name, params, called) EXPECT_SLOT(HLLibProcs, name)
  VTFLIB_ENTRY_POINTS(VTF_SLOT)
  HLLIB_ENTRY_POINTS(HL_SLOT)
}

TEST_F(BindingTest, RealLibraryImageIds) {
  ASSERT_TRUE(VTFLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libvtflib.so"));
  vlUInt viewer = 0, exporter = 0;
  ASSERT_EQ(VTFLibProcs.vlCreateImage(&viewer), 1);
  ASSERT_EQ(VTFLibProcs.vlCreateImage(&exporter), 1);
  EXPECT_NE(viewer, 0u);
  EXPECT_NE(viewer, exporter);
  EXPECT_EQ(VTFLibProcs.vlBindImage(viewer), 1);
  EXPECT_EQ(VTFLibProcs.vlBindImage(0), 0);
  EXPECT_EQ(VTFLibProcs.vlBindImage(exporter + 100), 0);
  VTFLibProcs.vlDeleteImage(exporter);
  EXPECT_EQ(VTFLibProcs.vlBindImage(exporter), 0);
  EXPECT_EQ(VTFLibProcs.vlBindImage(viewer), 1);

  vlUInt material = 0;
  ASSERT_EQ(VTFLibProcs.vlCreateMaterial(&material), 1);
  EXPECT_EQ(VTFLibProcs.vlBindMaterial(material), 1);
  VTFLibProcs.vlDeleteMaterial(material);
  EXPECT_EQ(VTFLibProcs.vlBindMaterial(material), 0);
  EXPECT_STRNE(VTFLibProcs.vlGetLastError(), "");
}

TEST_F(BindingTest, RealLibraryPackageIds) {
  ASSERT_TRUE(HLLib_LoadFrom(std::string(MORVANE_DATA_DIR) + "/libhllib.so"));
  hlUInt id = 0;
  ASSERT_EQ(HLLibProcs.hlCreatePackage(9, &id), 1);
  EXPECT_EQ(HLLibProcs.hlBindPackage(id), 1);
  EXPECT_EQ(HLLibProcs.hlBindPackage(0), 0);
  HLLibProcs.hlDeletePackage(id);
  EXPECT_EQ(HLLibProcs.hlBindPackage(id), 0);
}

}  // namespace
