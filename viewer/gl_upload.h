// Texture uploads into the current OpenGL context: a full mipmap chain from tightly packed
// RGBA8888 or RGB888 rows (top row first), for a 2D target or one cube-map face.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace viewer {

// Builds and uploads every mipmap level. Power-of-two images are halved here with the same
// 2x2 box filter and rounding as GLU; others go through gluBuild2DMipmaps, which first scales
// them to a power of two. The unpack alignment is set to 1. False on a GL or GLU error.
bool buildMipmaps(GLenum target, const uint8_t* pixels, int width, int height, bool rgba);

// The next level of a power-of-two image as GLU computes it (dst holds max(1,w/2) x max(1,h/2)).
void halveImage(const uint8_t* src, int width, int height, int components, uint8_t* dst);

}  // namespace viewer
