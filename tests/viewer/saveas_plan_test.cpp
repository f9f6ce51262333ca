#include "saveas_plan.h"

#include <gtest/gtest.h>

using namespace viewer;

TEST(SaveAsPlan, ByFilterIndex) {
  struct Case {
    int filter;
    const char* chosen;
    const char* filePath;
    bool loaded;
    const char* tempDir;
    SavePlan::Kind kind;
    int code;
    const char* source;
    const char* target;
  } cases[] = {
      // The filter alone decides the kind; the typed extension is dropped.
      {1, "/out/foo.bmp", "/tex/", true, "/tmp/p", SavePlan::Copy, -1, "/tex/a.vtf", "/out/foo.vtf"},
      {2, "/out/foo", "/tex/", true, "/tmp/p", SavePlan::Export, 0, "/tex/a.vtf", ""},
      {3, "/out/foo.tga", "/tex/", true, "/tmp/p", SavePlan::Export, 2, "/tex/a.vtf", ""},
      {4, "/out/foo.jpg", "/tex/", true, "/tmp/p", SavePlan::Export, 1, "/tex/a.vtf", ""},
      {5, "/out/foo.x.dds", "/tex/", true, "/tmp/p", SavePlan::Export, 3, "/tex/a.vtf", ""},
      // Bytes held from a package: written out, or first to the private temporary folder.
      {1, "/out/foo.vtf", "", true, "/tmp/p", SavePlan::WriteBuffer, -1, "", "/out/foo.vtf"},
      {2, "/out/foo.bmp", "", true, "/tmp/p", SavePlan::Export, 0, "/tmp/p/foo.vtf", ""},
      {4, "/out/foo.jpg", "", true, "", SavePlan::Export, 1, "", ""},  // never through the output folder
      // Nothing to save, or an unknown filter.
      {1, "/out/foo.vtf", "", false, "/tmp/p", SavePlan::None, -1, "", "/out/foo.vtf"},
      {2, "/out/foo.bmp", "", false, "/tmp/p", SavePlan::None, 0, "", ""},
      {6, "/out/foo.bmp", "/tex/", true, "/tmp/p", SavePlan::None, -1, "", ""},
      {0, "/out/foo.bmp", "/tex/", true, "/tmp/p", SavePlan::None, -1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << " " << c.chosen);
    const SavePlan p = planSaveAs(c.filter, c.chosen, c.filePath, "a.vtf", c.loaded, c.tempDir);
    EXPECT_EQ(p.kind, c.kind);
    if (c.kind == SavePlan::None) continue;
    EXPECT_EQ(p.formatCode, c.code);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.target, c.target);
    EXPECT_EQ(p.outDir, "/out/");
    EXPECT_EQ(p.base, std::string(c.chosen).find("foo.x") != std::string::npos ? "foo.x" : "foo");
    if (c.kind == SavePlan::Export) {
      EXPECT_EQ(p.tempVtf.empty(), std::string(c.filePath).size() > 0 || std::string(c.tempDir).empty());
    }
  }
}
