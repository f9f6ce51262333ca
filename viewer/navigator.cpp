#include "navigator.h"

#include <cmath>

namespace viewer {

NavBox navigatorBox(int texW, int texH, int W) {
  int bw = 100, bh = 100;
  if (texW > texH) bh = 100 - static_cast<int>(std::trunc((texW - texH) / (texW / 100.0)));
  if (texH > texW) bw = 100 - static_cast<int>(std::trunc((texH - texW) / (texH / 100.0)));
  return {W - bw - (70 - bw / 2), 70 - bh / 2, bw, bh};
}

NavWindow navigatorWindow(const ViewGeom& g, int W, int H) {
  const double pctW = g.dispW / 100.0;
  const double pctH = g.dispH / 100.0;
  NavWindow n;
  n.cx = (std::trunc((W / 2 - g.panX) / pctW) - 50) / 50;
  n.cy = (std::trunc((H / 2 - g.panY) / pctH) - 50) / 50;
  n.hw = W / pctW / 2 / 50;
  n.hh = H / pctH / 2 / 50;
  return n;
}

std::array<ShadowRect, 3> navigatorShadows(const NavBox& b) {
  return {{{b.x0 - 9, b.y0 - 9, b.bw + 18, b.bh + 18, 0.09f},
           {b.x0 - 8, b.y0 - 10, b.bw + 16, b.bh + 20, 0.04f},
           {b.x0 - 10, b.y0 - 8, b.bw + 20, b.bh + 16, 0.04f}}};
}

}  // namespace viewer
