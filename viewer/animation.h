// Frame stepping of animated textures: forwards and backwards with wrap-around.
#pragma once

namespace viewer {

// The frame after `frame` of `count`, wrapping to 0; unchanged when count < 2.
int nextFrame(int frame, int count);
// The frame before, wrapping to the last; unchanged when count < 2.
int prevFrame(int frame, int count);
// Whether the animation may play.
inline bool canPlay(int count) { return count > 1; }

}  // namespace viewer
