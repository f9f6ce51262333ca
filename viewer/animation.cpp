/*
 * Steps a frame index with wrap-around; the final clamp pulls an out-of-range start back into 0 to
 * count - 1.
 */
#include "animation.h"

#include <algorithm>

namespace viewer {

int nextFrame(int frame, int count) {
  if (count < 2) return frame;
  int f = frame + 1;
  if (f > count - 1) f = 0;
  return std::clamp(f, 0, count - 1);
}

int prevFrame(int frame, int count) {
  if (count < 2) return frame;
  int f = frame - 1;
  if (f < 0) f = count - 1;
  return std::clamp(f, 0, count - 1);
}

}  // namespace viewer
