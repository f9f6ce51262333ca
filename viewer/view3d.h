// The 3D view: the camera's mouse look and zoom limits, the cube-map gate, and the shapes as
// tables of faces that the OpenGL code only walks. Every face winds counter-clockwise seen
// from the side its normal points to.
#pragma once

#include <array>
#include <span>

namespace viewer {

enum Shape : int { ShapeBox = 1, ShapeSphere, ShapeCylinder, ShapeFloor, ShapeFace, ShapeWall };

inline constexpr float kStartDistance = -6.0f;

// Entering 3D puts the camera at distance 6 with no rotation (any record with these fields).
template <class V>
void enter3D(V& v) {
  v.Mode3D = true;
  v.Distance = kStartDistance;
  v.RotY = 0;
  v.RotX = 0;
}
template <class V>
void leave3D(V& v) {
  v.Mode3D = false;
}

// Turns the scene by a cursor movement: 0.3 degrees a pixel around y, 0.295 around x;
// x stops at +-90, y drops to 0 when it passes +-360.
void mouseLook(float& rotY, float& rotX, int dx, int dy);

// The cube map is drawn only when the driver has it, the option is on and there are 6 faces.
inline bool cubeGate(bool supported, bool option, int faceCount) {
  return supported && option && faceCount >= 6;
}

struct Vertex {
  float s, t, x, y, z;
};
struct Face {
  float nx, ny, nz;
  std::array<Vertex, 4> v;
};

// The size of the two-sided card: the long side 2.0, the short side in steps of 0.02.
struct CardSize {
  float sx, sy;
};
CardSize faceCardSize(int width, int height);

// The box and the wall in the order front, back, top, bottom, right, left; with the ground
// on, the bottom (index 3) is left out.
inline constexpr int kBottomFace = 3;

inline constexpr std::array<Face, 6> kBoxFaces{{
    {0, 0, 1, {{{0, 1, -1, -1, 1}, {1, 1, 1, -1, 1}, {1, 0, 1, 1, 1}, {0, 0, -1, 1, 1}}}},
    {0, 0, -1, {{{0, 1, -1, -1, -1}, {0, 0, -1, 1, -1}, {1, 0, 1, 1, -1}, {1, 1, 1, -1, -1}}}},
    {0, 1, 0, {{{1, 1, -1, 1, -1}, {1, 0, -1, 1, 1}, {0, 0, 1, 1, 1}, {0, 1, 1, 1, -1}}}},
    {0, -1, 0, {{{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}}},
    {1, 0, 0, {{{1, 1, 1, -1, -1}, {1, 0, 1, 1, -1}, {0, 0, 1, 1, 1}, {0, 1, 1, -1, 1}}}},
    {-1, 0, 0, {{{1, 1, -1, -1, -1}, {0, 1, -1, -1, 1}, {0, 0, -1, 1, 1}, {1, 0, -1, 1, -1}}}},
}};

inline constexpr std::array<Face, 6> kWallFaces{{
    {0, 0, 1, {{{0, 1, -4, -1, 0.3f}, {4, 1, 4, -1, 0.3f}, {4, 0, 4, 1, 0.3f}, {0, 0, -4, 1, 0.3f}}}},
    {0, 0, -1,
     {{{0, 1, -4, -1, -0.3f}, {0, 0, -4, 1, -0.3f}, {4, 0, 4, 1, -0.3f}, {4, 1, 4, -1, -0.3f}}}},
    {0, 1, 0,
     {{{0, 0, -4, 1, -0.3f}, {0, 0.3f, -4, 1, 0.3f}, {4, 0.3f, 4, 1, 0.3f}, {4, 0, 4, 1, -0.3f}}}},
    {0, -1, 0,
     {{{4, 0.3f, -4, -1, -0.3f}, {0, 0.3f, 4, -1, -0.3f}, {0, 0, 4, -1, 0.3f}, {4, 0, -4, -1, 0.3f}}}},
    {1, 0, 0,
     {{{0.3f, 1, 4, -1, -0.3f}, {0.3f, 0, 4, 1, -0.3f}, {0, 0, 4, 1, 0.3f}, {0, 1, 4, -1, 0.3f}}}},
    {-1, 0, 0,
     {{{0.3f, 1, -4, -1, -0.3f}, {0, 1, -4, -1, 0.3f}, {0, 0, -4, 1, 0.3f}, {0.3f, 0, -4, 1, -0.3f}}}},
}};

// The floor as drawn before its 180-degree turn about x, which lifts it to y = 0.2, facing up.
inline constexpr Face kFloorFace{
    0, -1, 0, {{{0, 5, -5, -0.2f, -5}, {5, 5, 5, -0.2f, -5}, {5, 0, 5, -0.2f, 5}, {0, 0, -5, -0.2f, 5}}}};

// The checker ground at y = -1, wound counter-clockwise seen from below; it has no normal.
inline constexpr Face kGroundFace{
    0, -1, 0, {{{5, 5, -5, -1, -5}, {0, 5, 5, -1, -5}, {0, 0, 5, -1, 5}, {5, 0, -5, -1, 5}}}};

// The card's back and front, already moved so that it is centred on the origin.
std::array<Face, 2> faceCardFaces(CardSize size);

// The faces of the box or wall that are drawn: all six, or five with the ground on.
struct FaceList {
  std::array<Face, 6> faces{};
  int count = 0;
  std::span<const Face> view() const { return {faces.data(), static_cast<size_t>(count)}; }
};
FaceList closedShapeFaces(const std::array<Face, 6>& all, bool ground);

// Gizmo lines: x, z, y, each from half to full intensity.
struct AxisLine {
  float r0, g0, b0, r1, g1, b1, x, y, z;
};
inline constexpr std::array<AxisLine, 3> kAxes{{
    {0.5f, 0, 0, 1, 0, 0, 1, 0, 0},
    {0, 0, 0.5f, 0, 0, 1, 0, 0, 1},
    {0, 0.5f, 0, 0, 1, 0, 0, 1, 0},
}};

}  // namespace viewer
