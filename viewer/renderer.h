// One frame of the display in the current OpenGL context: the 2D image over the checker with
// the navigator box, or the lit 3D shape on the ground with the axes gizmo. It sets every
// piece of state it relies on at the start of each frame, so it draws the same in any
// context that shares the textures.
#pragma once

#include <GL/gl.h>

#include "geometry.h"
#include "glpure.h"

namespace viewer {

struct GLTextures {
  GLuint checker = 0;
  GLuint image2D = 0;
  GLuint imageCube = 0;
  bool cubeSupported = false;
};

// What one frame needs to know.
struct FrameState {
  bool loaded = false;
  bool mode3D = false;
  int destFormat = 2;        // 0: decoded with alpha
  int width = 0, height = 0; // the current level
  int faceCount = 1;
  ViewGeom geom;
  bool dragging = false;
  bool zoomPreview = true;
  bool alphaChannel = true;
  bool lighting = true;
  float rotY = 0, rotX = 0, distance = -6;
  int shape = 1;
  bool ground = true;
  bool cubeMapOption = true;
  Rgb clear{171, 171, 171};
};

// Light 0 and the once-set state; also applied at the start of every frame.
void applyBaseState();

// Draws one frame into a W x H device-pixel target. Returns false, touching nothing, when no
// texture is loaded (and in 3D while H is 0).
bool paintFrame(const FrameState& s, const GLTextures& t, int W, int H);

// The shapes, each around the origin with the bound texture (exposed for tests).
void drawShape(int shape, bool ground, int levelW, int levelH);
void drawGround();
void drawAxes();

}  // namespace viewer
