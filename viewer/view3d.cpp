#include "view3d.h"

#include <cmath>

namespace viewer {

void mouseLook(float& rotY, float& rotX, int dx, int dy) {
  rotY = static_cast<float>(rotY + dx * 0.3);
  rotX = static_cast<float>(rotX + dy * 0.295);
  if (rotX > 90)
    rotX = 90;
  else if (rotX < -90)
    rotX = -90;
  if (rotY > 360 || rotY < -360) rotY = 0;
}

CardSize faceCardSize(int width, int height) {
  double sx = 2.0, sy = 2.0;
  if (width > height) sy = 2.0 - std::trunc((width - height) / (width / 100.0)) * 0.02;
  if (height > width) sx = 2.0 - std::trunc((height - width) / (height / 100.0)) * 0.02;
  return {static_cast<float>(sx), static_cast<float>(sy)};
}

std::array<Face, 2> faceCardFaces(CardSize c) {
  const float x0 = -c.sx / 2, y0 = -c.sy / 2, x1 = x0 + c.sx, y1 = y0 + c.sy;
  return {{
      {0, 0, -1, {{{1, 1, x0, y0, 0}, {1, 0, x0, y1, 0}, {0, 0, x1, y1, 0}, {0, 1, x1, y0, 0}}}},
      {0, 0, 1, {{{1, 1, x1, y0, 0}, {1, 0, x1, y1, 0}, {0, 0, x0, y1, 0}, {0, 1, x0, y0, 0}}}},
  }};
}

FaceList closedShapeFaces(const std::array<Face, 6>& all, bool ground) {
  FaceList list;
  for (int i = 0; i < 6; ++i)
    if (!(ground && i == kBottomFace)) list.faces[list.count++] = all[i];
  return list;
}

}  // namespace viewer
