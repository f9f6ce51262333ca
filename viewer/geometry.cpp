#include "geometry.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace viewer {

int nearestEven(double v) {
  // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
  const int saved = std::fegetround();
  if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  if (saved != FE_TONEAREST) std::fesetround(saved);
  if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;  // NaN or out of range
  return static_cast<int>(r);
}

int nextZoom(int zoom, bool zoomIn) {
  if (zoomIn ? zoom >= kMaxZoom : zoom <= kMinZoom) return zoom;
  int step;
  if (zoomIn)
    step = zoom < 100 ? 10 : zoom < 1000 ? 100 : zoom < 5000 ? 500 : 1000;
  else
    step = zoom <= 100 ? -10 : zoom <= 1000 ? -100 : zoom <= 5000 ? -500 : -1000;
  return std::clamp(zoom + step, kMinZoom, kMaxZoom);
}

void resetView(ViewGeom& g, int texW, int texH, int W, int H) {
  g.dispW = texW;
  g.dispH = texH;
  g.panX = W / 2 - g.dispW / 2;
  g.panY = H / 2 - g.dispH / 2;
  g.zoom = 100;
}

void validatePosition(ViewGeom& g, int W, int H) {
  if (g.panX > W - kKeepInside)
    g.panX = W - kKeepInside;
  else if (g.panX < kKeepInside - g.dispW)
    g.panX = kKeepInside - g.dispW;
  if (g.panY < kKeepInside - g.dispH)
    g.panY = kKeepInside - g.dispH;
  else if (g.panY > H - kKeepInside)
    g.panY = H - kKeepInside;
}

void recenter(ViewGeom& g, int W, int H) {
  g.panX = W / 2 - g.dispW / 2;
  g.panY = H / 2 - g.dispH / 2;
  validatePosition(g, W, H);
}

bool hitImage(const ViewGeom& g, int H, Point p) {
  return g.panX <= p.x && p.x < g.panX + g.dispW && H - g.panY - g.dispH < p.y &&
         p.y < H - g.panY;
}

namespace {

int scaled(int zoom, int size) { return nearestEven(zoom * (size / 100.0)); }

}  // namespace

bool zoomStep(ViewGeom& g, int texW, int texH, int W, int H, bool zoomIn,
              std::optional<Point> cursor) {
  const int zoom = nextZoom(g.zoom, zoomIn);
  if (zoom == g.zoom) return false;
  g.zoom = zoom;
  const bool atCursor = cursor && 0 <= cursor->x && cursor->x < W && 0 <= cursor->y &&
                        cursor->y < H && hitImage(g, H, *cursor);
  if (atCursor) {
    // The cursor's offset from the image centre is kept in whole percent of the drawn size.
    const Point p = *cursor;
    const int pctX = nearestEven((p.x - (g.panX + g.dispW / 2)) / (g.dispW / 100.0));
    const int yUp = H - p.y;
    const int pctY = nearestEven((yUp - (g.panY + g.dispH / 2)) / (g.dispH / 100.0));
    if (zoom == 100) {
      g.dispW = texW;
      g.dispH = texH;
    } else {
      g.dispW = scaled(zoom, texW);
      g.dispH = scaled(zoom, texH);
    }
    g.panX = p.x - nearestEven(pctX * (g.dispW / 100.0)) - g.dispW / 2;
    g.panY = yUp - nearestEven(pctY * (g.dispH / 100.0)) - g.dispH / 2;
  } else {
    const int cx = g.panX + g.dispW / 2;
    const int cy = g.panY + g.dispH / 2;
    g.dispW = scaled(zoom, texW);
    g.dispH = scaled(zoom, texH);
    g.panX = cx - g.dispW / 2;
    g.panY = cy - g.dispH / 2;
  }
  validatePosition(g, W, H);
  return true;
}

std::optional<Point> beginPan(const ViewGeom& g, int H, Point p) {
  if (!hitImage(g, H, p)) return std::nullopt;
  return Point{g.panX - p.x, g.panY - (H - p.y)};
}

void panTo(ViewGeom& g, int W, int H, Point grab, Point p) {
  g.panX = grab.x + p.x;
  g.panY = (H - p.y) + grab.y;
  validatePosition(g, W, H);
}

double zoom3D(double distance, bool zoomIn) {
  const double d = zoomIn ? distance + 1.0 : distance - 1.0;
  return d > 0.0 ? 0.0 : d;
}

}  // namespace viewer
