// Where the texture lies in the display: zoom steps, pan limits and the mouse's mapping.
// Pure arithmetic on display pixels (origin bottom-left, y up, as OpenGL draws); the window
// glue reads the cursor and repaints. Nothing here knows Qt or OpenGL.
#pragma once

#include <optional>

namespace viewer {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The 2D view: zoom in percent, the image's left and bottom edges, its drawn size.
struct ViewGeom {
  int zoom = 100;
  int panX = 0;
  int panY = 0;
  int dispW = 0;
  int dispH = 0;
  bool operator==(const ViewGeom&) const = default;
};

inline constexpr int kMinZoom = 10;
inline constexpr int kMaxZoom = 10000;
inline constexpr int kKeepInside = 16;  // pixels of the image that stay on the display

// The integer nearest to v, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
int nearestEven(double v);

// One zoom step from `zoom`, clamped to 10..10000; at a limit the same value comes back.
int nextZoom(int zoom, bool zoomIn);

// 100 %, the drawn size equal to the level's size, centred in a W x H display.
void resetView(ViewGeom& g, int texW, int texH, int W, int H);

// Keeps 16 pixels of the image inside the display: right limit first on x, lower first on y.
void validatePosition(ViewGeom& g, int W, int H);

// Re-centres at the current drawn size, then validates (the display was resized).
void recenter(ViewGeom& g, int W, int H);

// Whether window point p (origin top-left, y down) lies on the drawn image.
bool hitImage(const ViewGeom& g, int H, Point p);

// One zoom step anchored at `cursor` (window coordinates) when it lies on the display and
// on the image, otherwise at the image's centre. False, with g untouched, at the limits.
bool zoomStep(ViewGeom& g, int texW, int texH, int W, int H, bool zoomIn,
              std::optional<Point> cursor);

// A left press in 2D at window point p: the grab offset when it lies on the image.
std::optional<Point> beginPan(const ViewGeom& g, int H, Point p);

// The image follows the cursor at window point p, keeping the grab offset, then validates.
void panTo(ViewGeom& g, int W, int H, Point grab, Point p);

// The 3D camera's distance after one zoom step: steps of 1, never above 0.
double zoom3D(double distance, bool zoomIn);

}  // namespace viewer
