#include "renderer.h"

#include <GL/glu.h>

#include <span>

#include "navigator.h"
#include "view3d.h"

#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif
#ifndef GL_REFLECTION_MAP
#define GL_REFLECTION_MAP 0x8512
#endif

namespace viewer {

namespace {

constexpr GLfloat kLightAmbient[4] = {1.9f, 1.9f, 1.9f, 1.0f};
constexpr GLfloat kLightDiffuse[4] = {1, 1, 1, 1};
constexpr GLfloat kLightSpecular[4] = {1, 1, 1, 1};
constexpr GLfloat kLightPosition[4] = {6, 10, 5, 0};

GLUquadric* quadric() {
  static GLUquadric* q = [] {
    GLUquadric* made = gluNewQuadric();
    gluQuadricTexture(made, GL_TRUE);
    return made;
  }();
  return q;
}

void setViewport(int x, int y, int w, int h, bool perspective) {
  glViewport(x, y, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (perspective) {
    gluPerspective(45.0, static_cast<double>(w) / h, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
}

void drawFaces(std::span<const Face> faces, bool withNormals = true) {
  glBegin(GL_QUADS);
  for (const Face& f : faces) {
    if (withNormals) glNormal3f(f.nx, f.ny, f.nz);
    for (const Vertex& v : f.v) {
      glTexCoord2f(v.s, v.t);
      glVertex3f(v.x, v.y, v.z);
    }
  }
  glEnd();
}

void quad2D() {
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
}

void enableAlphaBlend() {
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
}

void disableAlphaBlend() {
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
}

void enableCubeReflection(GLuint cube) {
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  glEnable(GL_TEXTURE_CUBE_MAP);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
  glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
  glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_R);
}

void disableCubeReflection() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

// The checker with one texel on one display pixel, so its cells stay 8 px at every zoom.
void checkerPolygon(float x0, float y0, float x1, float y1, const ViewGeom& g) {
  const float tW = g.dispW / 256.0f, tH = g.dispH / 256.0f;
  glBegin(GL_POLYGON);
  glTexCoord2f(0, tH);
  glVertex2f(x0, y0);
  glTexCoord2f(tW, tH);
  glVertex2f(x1, y0);
  glTexCoord2f(tW, 0);
  glVertex2f(x1, y1);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y1);
  glEnd();
}

void drawNavigator(const FrameState& s, const GLTextures& t, int W, int H) {
  const NavBox box = navigatorBox(s.width, s.height, W);
  if (!s.alphaChannel) enableAlphaBlend();
  glDisable(GL_TEXTURE_2D);
  for (const ShadowRect& r : navigatorShadows(box)) {
    setViewport(r.x, r.y, r.w, r.h, false);
    glColor4f(0, 0, 0, r.alpha);
    quad2D();
  }
  if (!s.alphaChannel) disableAlphaBlend();
  glEnable(GL_TEXTURE_2D);

  glColor4f(1, 1, 1, 1);
  setViewport(box.x0, box.y0, box.bw, box.bh, false);
  if (s.destFormat == 0) {
    glBindTexture(GL_TEXTURE_2D, t.checker);
    checkerPolygon(-1, -1, 1, 1, s.geom);
  }
  glBindTexture(GL_TEXTURE_2D, t.image2D);
  quad2D();

  if (!s.alphaChannel) enableAlphaBlend();
  const NavWindow n = navigatorWindow(s.geom, W, H);
  const float l = static_cast<float>(n.cx - n.hw), r = static_cast<float>(n.cx + n.hw);
  const float top = static_cast<float>(n.cy + n.hh), bottom = static_cast<float>(n.cy - n.hh);

  // The shown window marks the stencil; everything else in the box is darkened.
  glDisable(GL_TEXTURE_2D);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilFunc(GL_EQUAL, 0, 1);
  glStencilOp(GL_INCR, GL_INCR, GL_INCR);
  glEnable(GL_STENCIL_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBegin(GL_POLYGON);
  glVertex2f(l, top);
  glVertex2f(r, top);
  glVertex2f(r, bottom);
  glVertex2f(l, bottom);
  glEnd();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor4f(0, 0, 0, 0.4f);
  quad2D();
  glDisable(GL_STENCIL_TEST);

  glColor4f(1, 1, 1, 0.65f);
  glBegin(GL_LINES);
  glVertex2f(l, top);
  glVertex2f(r, top);
  glVertex2f(r, top);
  glVertex2f(r, bottom);
  glVertex2f(r, bottom);
  glVertex2f(l, bottom);
  glVertex2f(l, bottom);
  glVertex2f(l, top);
  glEnd();

  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  if (!s.alphaChannel) disableAlphaBlend();
}

void paint2D(const FrameState& s, const GLTextures& t, int W, int H) {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  setViewport(0, 0, W, H, false);
  glOrtho(0, W, 0, H, -100, 100);
  glTranslatef(static_cast<float>(s.geom.panX), static_cast<float>(s.geom.panY + s.geom.dispH), 0);
  const float w = static_cast<float>(s.geom.dispW), h = static_cast<float>(s.geom.dispH);
  if (s.destFormat == 0) {
    glBindTexture(GL_TEXTURE_2D, t.checker);
    checkerPolygon(0, -h, w, 0, s.geom);
  }
  glBindTexture(GL_TEXTURE_2D, t.image2D);
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 1);
  glVertex2f(0, -h);
  glTexCoord2f(1, 1);
  glVertex2f(w, -h);
  glTexCoord2f(1, 0);
  glVertex2f(w, 0);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glEnd();
  if (s.dragging && s.zoomPreview && s.geom.dispW > 0 && s.geom.dispH > 0) drawNavigator(s, t, W, H);
}

void orient(float distance, float rotX, float rotY) {
  glTranslatef(0, 0, distance);
  glRotatef(rotX, 1, 0, 0);
  glRotatef(rotY, 0, 1, 0);
}

void paint3D(const FrameState& s, const GLTextures& t, int W, int H) {
  setViewport(0, 0, W, H, true);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  orient(s.distance, s.rotX, s.rotY);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  if (s.ground) {
    glBindTexture(GL_TEXTURE_2D, t.checker);
    drawGround();
  }
  const bool cube = cubeGate(t.cubeSupported, s.cubeMapOption, s.faceCount);
  if (cube)
    enableCubeReflection(t.imageCube);
  else
    glBindTexture(GL_TEXTURE_2D, t.image2D);
  glEnable(GL_CULL_FACE);
  if (s.lighting) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
  drawShape(s.shape, s.ground, s.width, s.height);
  glDisable(GL_CULL_FACE);
  disableCubeReflection();
  if (s.lighting) {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
  }
  if (s.dragging) {
    setViewport(W - 130, 10, 120, 120, true);
    orient(-3, s.rotX, s.rotY);
    glDepthFunc(GL_ALWAYS);
    drawAxes();
    glDepthFunc(GL_LEQUAL);
  }
}

}  // namespace

void applyBaseState() {
  glEnable(GL_TEXTURE_2D);
  glCullFace(GL_BACK);
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void drawGround() {
  glBegin(GL_POLYGON);
  for (const Vertex& v : kGroundFace.v) {
    glTexCoord2f(v.s, v.t);
    glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
}

void drawAxes() {
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  for (const AxisLine& a : kAxes) {
    glColor3f(a.r0, a.g0, a.b0);
    glVertex3f(0, 0, 0);
    glColor3f(a.r1, a.g1, a.b1);
    glVertex3f(a.x, a.y, a.z);
  }
  glColor3f(1, 1, 1);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void drawShape(int shape, bool ground, int levelW, int levelH) {
  GLUquadric* q = quadric();
  switch (shape) {
    case ShapeBox: drawFaces(closedShapeFaces(kBoxFaces, ground).view()); break;
    case ShapeWall: drawFaces(closedShapeFaces(kWallFaces, ground).view()); break;
    case ShapeSphere:
      glPushMatrix();
      glRotatef(90, 1, 0, 0);
      gluSphere(q, 1.0, 100, 100);
      glPopMatrix();
      break;
    case ShapeCylinder:
      glPushMatrix();
      glTranslatef(0, 1, 0);
      glRotatef(90, 1, 0, 0);
      gluCylinder(q, 1.0, 1.0, 2.0, 16, 1);
      glPopMatrix();
      glPushMatrix();
      glTranslatef(0, 1, 0);
      glRotatef(270, 1, 0, 0);
      gluDisk(q, 0, 1.0, 16, 1);
      glPopMatrix();
      if (!ground) {
        glPushMatrix();
        glTranslatef(0, -1, 0);
        glRotatef(90, 1, 0, 0);
        gluDisk(q, 0, 1.0, 16, 1);
        glPopMatrix();
      }
      break;
    case ShapeFloor:
      glPushMatrix();
      glRotatef(180, 1, 0, 0);
      drawFaces({&kFloorFace, 1});
      glPopMatrix();
      break;
    case ShapeFace: {
      const auto faces = faceCardFaces(faceCardSize(levelW, levelH));
      drawFaces(faces);
      break;
    }
    default: break;
  }
}

bool paintFrame(const FrameState& s, const GLTextures& t, int W, int H) {
  if (!s.loaded || W <= 0 || (s.mode3D && H <= 0)) return false;
  applyBaseState();
  glClearColor(s.clear.r / 255.0f, s.clear.g / 255.0f, s.clear.b / 255.0f, 1.0f);
  if (s.mode3D)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  if (s.alphaChannel)
    enableAlphaBlend();
  else
    disableAlphaBlend();
  disableCubeReflection();
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor4f(1, 1, 1, 1);
  if (s.mode3D)
    paint3D(s, t, W, H);
  else
    paint2D(s, t, W, H);
  // Blending also wrote alpha; the display itself stays opaque.
  glViewport(0, 0, W, H);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(s.clear.r / 255.0f, s.clear.g / 255.0f, s.clear.b / 255.0f, 1.0f);
  return true;
}

}  // namespace viewer
