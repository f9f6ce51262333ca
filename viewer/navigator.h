// The navigator box shown while the image is dragged: its place in the display and the part
// of the image the display shows, in the box's own -1..1 coordinates.
#pragma once

#include <array>

#include "geometry.h"

namespace viewer {

struct NavBox {
  int x0 = 0, y0 = 0, bw = 0, bh = 0;  // display pixels from the bottom-left
  bool operator==(const NavBox&) const = default;
};

struct NavWindow {
  double cx = 0, cy = 0, hw = 0, hh = 0;  // centre and half sizes, -1..1 across the box
};

struct ShadowRect {
  int x, y, w, h;
  float alpha;
};

// At most 100 x 100, shaped like the level, its centre about 70 px in from the bottom right.
NavBox navigatorBox(int texW, int texH, int W);

// The shown part of the image; needs dispW and dispH above 0.
NavWindow navigatorWindow(const ViewGeom& g, int W, int H);

// The three soft shadow rectangles drawn behind the box, in drawing order.
std::array<ShadowRect, 3> navigatorShadows(const NavBox& box);

}  // namespace viewer
