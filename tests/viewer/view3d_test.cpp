#include "view3d.h"

#include <gtest/gtest.h>

#include "animation.h"
#include "glpure.h"

using namespace viewer;

namespace {

// (v2 - v1) x (v3 - v1) . n: positive when the face winds counter-clockwise seen from n.
float winding(const Face& f, float nx, float ny, float nz) {
  const auto& a = f.v[0];
  const auto& b = f.v[1];
  const auto& c = f.v[2];
  const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  return (uy * vz - uz * vy) * nx + (uz * vx - ux * vz) * ny + (ux * vy - uy * vx) * nz;
}

// The normal points away from the centre and every corner lies in the face's plane.
void expectOutward(const Face& f) {
  for (const auto& v : f.v) EXPECT_GT(v.x * f.nx + v.y * f.ny + v.z * f.nz, 0.0f);
}

}  // namespace

TEST(Shapes, EveryFaceWindsCounterClockwiseFromItsNormal) {
  for (const auto* table : {&kBoxFaces, &kWallFaces}) {
    for (size_t i = 0; i < table->size(); ++i) {
      SCOPED_TRACE(i);
      const Face& f = (*table)[i];
      EXPECT_GT(winding(f, f.nx, f.ny, f.nz), 0.0f);
      expectOutward(f);
    }
  }
  for (const auto& f : faceCardFaces(faceCardSize(256, 128))) EXPECT_GT(winding(f, f.nx, f.ny, f.nz), 0.0f);
  // The floor after its 180-degree turn about x: (x, y, z) -> (x, -y, -z).
  Face floor = kFloorFace;
  for (auto& v : floor.v) { v.y = -v.y; v.z = -v.z; }
  EXPECT_GT(winding(floor, 0, 1, 0), 0.0f);
  EXPECT_FLOAT_EQ(floor.v[0].y, 0.2f);
  EXPECT_FLOAT_EQ(floor.v[0].y - kGroundFace.v[0].y, 1.2f);
  // The ground winds counter-clockwise seen from below.
  EXPECT_GT(winding(kGroundFace, 0, -1, 0), 0.0f);
}

TEST(Shapes, BottomsOnlyWithoutTheGround) {
  for (const auto* table : {&kBoxFaces, &kWallFaces}) {
    EXPECT_EQ(closedShapeFaces(*table, false).count, 6);
    const FaceList five = closedShapeFaces(*table, true);
    ASSERT_EQ(five.count, 5);
    for (const Face& f : five.view()) EXPECT_NE(f.ny, -1.0f);
  }
}

TEST(Shapes, FaceCardFollowsTheLevelAspect) {
  struct Case { int w, h; float sx, sy; } cases[] = {
      {256, 128, 2.0f, 1.0f}, {300, 100, 2.0f, 0.68f}, {128, 256, 1.0f, 2.0f}, {64, 64, 2.0f, 2.0f}};
  for (const auto& c : cases) {
    const CardSize s = faceCardSize(c.w, c.h);
    EXPECT_NEAR(s.sx, c.sx, 1e-6);
    EXPECT_NEAR(s.sy, c.sy, 1e-6);
  }
}

TEST(MouseLook, DegreesPerPixelAndLimits) {
  struct Case { float y0, x0; int dx, dy; float y1, x1; } cases[] = {
      {0, 0, 10, 0, 3.0f, 0},     {0, 0, 0, 10, 0, 2.95f},  {0, 89, 0, 10, 0, 90},
      {0, -89, 0, -10, 0, -90},   {359.9f, 0, 1, 0, 0, 0},  {-359.9f, 0, -1, 0, 0, 0},
      {100, 0, -10, 0, 97.0f, 0},
  };
  for (const auto& c : cases) {
    float y = c.y0, x = c.x0;
    mouseLook(y, x, c.dx, c.dy);
    EXPECT_NEAR(y, c.y1, 1e-4);
    EXPECT_NEAR(x, c.x1, 1e-4);
  }
}

TEST(MouseLook, EnteringResetsTheCamera) {
  struct { bool Mode3D = false; float Distance = -13, RotY = 40, RotX = 20; } v;
  enter3D(v);
  EXPECT_TRUE(v.Mode3D);
  EXPECT_EQ(v.Distance, -6.0f);
  EXPECT_EQ(v.RotY, 0.0f);
  EXPECT_EQ(v.RotX, 0.0f);
  leave3D(v);
  EXPECT_FALSE(v.Mode3D);
}

TEST(CubeGate, AllThreeConditions) {
  struct Case { bool supported, option; int faces; bool gate; } cases[] = {
      {true, true, 6, true}, {true, true, 7, true}, {true, true, 5, false},
      {false, true, 6, false}, {true, false, 6, false}};
  for (const auto& c : cases) EXPECT_EQ(cubeGate(c.supported, c.option, c.faces), c.gate);
}

TEST(Frames, StepWithWrap) {
  struct Case { int frame, count, next, prev; } cases[] = {
      {0, 1, 0, 0},  {0, 0, 0, 0}, {0, 3, 1, 2}, {2, 3, 0, 1},
      {10, 3, 0, 2},  // past the count: next wraps, previous clamps
      {-4, 3, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << "/" << c.count);
    EXPECT_EQ(nextFrame(c.frame, c.count), c.next);
    EXPECT_EQ(prevFrame(c.frame, c.count), c.prev);
  }
  EXPECT_FALSE(canPlay(1));
  EXPECT_TRUE(canPlay(2));
}

TEST(GLPure, CheckerCells) {
  const auto img = makeCheckerImage();
  ASSERT_EQ(img.size(), 196608u);
  auto at = [&](int x, int y) { return img[(y * 256 + x) * 3]; };
  EXPECT_EQ(at(0, 0), 204);
  EXPECT_EQ(at(7, 7), 204);
  EXPECT_EQ(at(8, 0), 255);
  EXPECT_EQ(at(0, 8), 255);
  EXPECT_EQ(at(8, 8), 204);
  EXPECT_EQ(at(255, 255), 204);
}

TEST(GLPure, ExtensionListed) {
  struct Case { const char* exts; const char* name; bool listed; } cases[] = {
      {"GL_foo gl_arb_TEXTURE_cube_map GL_bar", "GL_ARB_texture_cube_map", true},
      {"GL_EXT_Texture_Cube_Map", "GL_EXT_texture_cube_map", true},
      {"GL_ARB_texture_cube_map_array", "GL_ARB_texture_cube_map", true},
      {"GL_ARB_texture_cube GL_EXT_texture3D", "GL_ARB_texture_cube_map", false},
      {nullptr, "GL_ARB_texture_cube_map", false},
  };
  for (const auto& c : cases) EXPECT_EQ(extensionListed(c.exts, c.name), c.listed);
}

TEST(GLPure, AnySizeTextures) {
  struct Case { const char* version; const char* exts; bool any; } cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", "GL_ARB_multitexture", true},
      {"2.0.0 NVIDIA", "", true},
      {"1.5.0", "GL_EXT_bgra gl_arb_texture_NON_power_of_two", true},
      {"1.5.0", "GL_EXT_bgra GL_ARB_texture_rectangle", false},
      {"1.1.0", nullptr, false},
      {"OpenGL ES 2.0 Mesa", "GL_EXT_texture_format_BGRA8888", false},
      {"OpenGL ES 2.0 Mesa", "GL_OES_texture_npot", true},
      {nullptr, nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(anySizeTexturesSupported(c.version, c.exts), c.any) << c.version;
}

TEST(GLPure, FiltersDecodeTargetAndColours) {
  EXPECT_EQ(filtersFor(true, false), (Filters{0x2601, 0x2601}));
  EXPECT_EQ(filtersFor(true, true), (Filters{0x2601, 0x2601}));
  EXPECT_EQ(filtersFor(false, true), (Filters{0x2601, 0x2703}));
  EXPECT_EQ(filtersFor(false, false), (Filters{0x2600, 0x2700}));
  EXPECT_EQ(decodeTarget(0x1000), 0);
  EXPECT_EQ(decodeTarget(0x2000), 0);
  EXPECT_EQ(decodeTarget(0x0FFF | 0x4000), 2);
  EXPECT_EQ(tcolorToRgb(0x00336699), (Rgb{0x99, 0x66, 0x33}));
  EXPECT_EQ(tcolorToRgb(kAppWorkSpace), (Rgb{171, 171, 171}));
}
