#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "navigator.h"

using namespace viewer;

TEST(Zoom, WalksTheStepBandsAndStopsAtTheLimits) {
  std::vector<int> in;
  for (int z = 100, next; (next = nextZoom(z, true)) != z; z = next) in.push_back(next);
  std::vector<int> expected;
  for (int z = 200; z <= 1000; z += 100) expected.push_back(z);
  for (int z = 1500; z <= 5000; z += 500) expected.push_back(z);
  for (int z = 6000; z <= 10000; z += 1000) expected.push_back(z);
  EXPECT_EQ(in, expected);

  std::vector<int> out;
  for (int z = 100, next; (next = nextZoom(z, false)) != z; z = next) out.push_back(next);
  EXPECT_EQ(out, (std::vector<int>{90, 80, 70, 60, 50, 40, 30, 20, 10}));

  // And back down from the top through the same values.
  EXPECT_EQ(nextZoom(10000, false), 9000);
  EXPECT_EQ(nextZoom(5000, false), 4500);
  EXPECT_EQ(nextZoom(1000, false), 900);
}

TEST(Zoom, AtTheLimitsNothingChanges) {
  for (auto [zoom, in] : {std::pair{10000, true}, std::pair{10, false}}) {
    ViewGeom g{zoom, 5, 7, 11, 13};
    const ViewGeom before = g;
    EXPECT_FALSE(zoomStep(g, 64, 64, 200, 200, in, Point{100, 100}));
    EXPECT_EQ(g, before);
  }
}

TEST(Zoom, NearestSendsHalvesToEven) {
  struct Case { int width; int expected; } cases[] = {{25, 2}, {15, 2}, {5, 0}, {35, 4}, {100, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ViewGeom g;
    resetView(g, c.width, c.width, 400, 400);
    g.zoom = 20;
    ASSERT_TRUE(zoomStep(g, c.width, c.width, 400, 400, false, std::nullopt));
    EXPECT_EQ(g.zoom, 10);
    EXPECT_EQ(g.dispW, c.expected);
  }
  EXPECT_EQ(nearestEven(2.5), 2);
  EXPECT_EQ(nearestEven(3.5), 4);
  EXPECT_EQ(nearestEven(-2.5), -2);
}

// The texel under the cursor, as a fraction of the image, before and after a step.
static double texelAt(const ViewGeom& g, int x) { return (x - g.panX) / double(g.dispW); }
static double texelAtY(const ViewGeom& g, int H, int y) { return ((H - y) - g.panY) / double(g.dispH); }

TEST(Zoom, AnchoredAtTheCursorKeepsTheTexelUnderIt) {
  const int W = 640, H = 480;
  for (auto [tw, th] : {std::pair{256, 256}, std::pair{300, 100}, std::pair{37, 513}}) {
    for (int zoomSteps = 0; zoomSteps < 6; ++zoomSteps) {
      ViewGeom start;
      resetView(start, tw, th, W, H);
      for (int i = 0; i < zoomSteps; ++i) zoomStep(start, tw, th, W, H, true, std::nullopt);
      for (int px = 0; px < W; px += 37) {
        for (int py = 0; py < H; py += 41) {
          if (!hitImage(start, H, {px, py})) continue;
          for (bool in : {true, false}) {
            ViewGeom g = start;
            if (!zoomStep(g, tw, th, W, H, in, Point{px, py})) continue;
            // Skip where validation pulled the image back.
            ViewGeom unclamped = g;
            validatePosition(unclamped, W, H);
            SCOPED_TRACE(testing::Message() << tw << "x" << th << " z" << g.zoom << " at " << px << "," << py);
            EXPECT_NEAR(texelAt(g, px), texelAt(start, px), 0.01 + 1.0 / g.dispW);
            EXPECT_NEAR(texelAtY(g, H, py), texelAtY(start, H, py), 0.01 + 1.0 / g.dispH);
          }
        }
      }
    }
  }
}

TEST(Zoom, OffTheImageTheCentreIsKept) {
  const int W = 640, H = 480;
  const std::optional<Point> cursors[] = {std::nullopt, Point{-5, 10}, Point{700, 10}, Point{5, 5},
                                          Point{639, 479}};
  for (const auto& cursor : cursors) {
    ViewGeom g;
    resetView(g, 64, 32, W, H);
    const double cx = g.panX + g.dispW / 2.0, cy = g.panY + g.dispH / 2.0;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(zoomStep(g, 64, 32, W, H, true, cursor));
      EXPECT_NEAR(g.panX + g.dispW / 2.0, cx, 1.0);
      EXPECT_NEAR(g.panY + g.dispH / 2.0, cy, 1.0);
    }
  }
}

TEST(View, ValidatePositionKeeps16PixelsInside) {
  struct Case { ViewGeom in; int W, H; int panX, panY; } cases[] = {
      {{100, -5000, 50, 200, 100}, 640, 480, 16 - 200, 50},   // far left
      {{100, 5000, 50, 200, 100}, 640, 480, 640 - 16, 50},    // far right
      {{100, 50, 5000, 200, 100}, 640, 480, 50, 480 - 16},    // far up
      {{100, 50, -5000, 200, 100}, 640, 480, 50, 16 - 100},   // far down
      // Display and image together narrower than 32: only the first limit applies.
      {{100, 5, 5, 10, 10}, 10, 10, -6, 6},
      {{100, -20, -20, 10, 10}, 10, 10, 6, 6},
  };
  for (const auto& c : cases) {
    ViewGeom g = c.in;
    validatePosition(g, c.W, c.H);
    EXPECT_EQ(g.panX, c.panX);
    EXPECT_EQ(g.panY, c.panY);
  }
}

TEST(View, ResetAndResizeCentre) {
  ViewGeom g;
  resetView(g, 101, 51, 640, 480);
  EXPECT_EQ(g, (ViewGeom{100, 320 - 50, 240 - 25, 101, 51}));
  zoomStep(g, 101, 51, 640, 480, true, std::nullopt);
  recenter(g, 1000, 300);
  EXPECT_EQ(g.zoom, 200);
  EXPECT_EQ(g.panX, 500 - g.dispW / 2);
  EXPECT_EQ(g.panY, 150 - g.dispH / 2);
}

TEST(Mouse, PressBesideTheImageStartsNoPan) {
  ViewGeom g{100, 100, 100, 50, 40};  // window rows 340..380 at H 480
  const int H = 480;
  EXPECT_FALSE(beginPan(g, H, {99, 360}));
  EXPECT_FALSE(beginPan(g, H, {150, 360}));  // right edge is exclusive
  EXPECT_FALSE(beginPan(g, H, {120, 340}));  // both vertical edges are strict
  EXPECT_FALSE(beginPan(g, H, {120, 380}));
  const auto grab = beginPan(g, H, {120, 360});
  ASSERT_TRUE(grab);
  EXPECT_EQ(*grab, (Point{-20, 100 - 120}));
  // The grab point stays under the cursor.
  panTo(g, 640, H, *grab, {200, 300});
  EXPECT_EQ(g.panX, 180);
  EXPECT_EQ(g.panY, 160);
}

TEST(Zoom3D, NeverAboveZeroAndUnboundedOut) {
  EXPECT_EQ(zoom3D(-1.0, true), 0.0);
  EXPECT_EQ(zoom3D(0.0, true), 0.0);
  EXPECT_EQ(zoom3D(-6.0, false), -7.0);
  EXPECT_EQ(zoom3D(-1000.0, false), -1001.0);
}

TEST(Navigator, BoxFollowsTheLevelShape) {
  const int W = 800;
  struct Case { int w, h; NavBox box; } cases[] = {
      {256, 128, {W - 120, 45, 100, 50}},
      {128, 256, {W - 95, 20, 50, 100}},
      {64, 64, {W - 120, 20, 100, 100}},
      {300, 100, {W - 120, 53, 100, 34}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(navigatorBox(c.w, c.h, W), c.box);
  }
}

TEST(Navigator, WholeImageShownCoversTheBox) {
  ViewGeom g;
  resetView(g, 128, 128, 640, 480);
  const NavWindow n = navigatorWindow(g, 640, 480);
  EXPECT_LE(n.cx - n.hw, -1.0);
  EXPECT_GE(n.cx + n.hw, 1.0);
  EXPECT_LE(n.cy - n.hh, -1.0);
  EXPECT_GE(n.cy + n.hh, 1.0);
  // At 400 % half of the image shows each way, around the centre.
  g.zoom = 400; g.dispW = g.dispH = 512;
  recenter(g, 256, 256);
  const NavWindow q = navigatorWindow(g, 256, 256);
  EXPECT_NEAR(q.cx, 0.0, 0.02);
  EXPECT_NEAR(q.hw, 0.5, 1e-9);
}
