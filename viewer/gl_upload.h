// Texture uploads into the current OpenGL context: a full mipmap chain from tightly packed
// RGBA8888 or RGB888 rows (top row first), for a 2D target or one cube-map face.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace viewer {

// Builds and uploads every mipmap level, each halved from the one before by halveImage.
// With `anySize` (the GL takes textures whose sides are not powers of two) the image keeps
// its own size; without it such an image goes through gluBuild2DMipmaps, which first scales
// it to a power of two. The unpack alignment is set to 1. False on a GL or GLU error.
bool buildMipmaps(GLenum target, const uint8_t* pixels, int width, int height, bool rgba, bool anySize);

// The next level, max(1, w/2) x max(1, h/2): a box filter over the source area that each
// texel covers, two texels a side where the side is even and three weighted ones where it is
// odd, so no row or column is dropped. Power-of-two images come out exactly as GLU halves them.
void halveImage(const uint8_t* src, int width, int height, int components, uint8_t* dst);

}  // namespace viewer
