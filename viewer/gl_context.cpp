#include "gl_context.h"

#include <GL/gl.h>

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "gl_upload.h"

#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_X 0x8516
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Y 0x8517
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Y 0x8518
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Z 0x8519
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Z 0x851A
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace viewer {

namespace {

// The cube-map target of each texture face.
constexpr GLenum kCubeFaceTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                        GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                        GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

}  // namespace

QSurfaceFormat displayFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setDepthBufferSize(24);
  f.setStencilBufferSize(8);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return f;
}

void prepareApplicationForGL() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QSurfaceFormat::setDefaultFormat(displayFormat());
}

TextureStore::TextureStore() = default;

TextureStore::~TextureStore() { destroy(); }

void TextureStore::destroy() {
  cubeGuard_.reset();
  if (valid_) {
    Current c(*this);
    if (c.ok()) {
      const GLuint names[3] = {textures_.checker, textures_.image2D, textures_.imageCube};
      glDeleteTextures(3, names);
    }
  }
  valid_ = false;
  anySize_ = false;
  textures_ = GLTextures{};
  context_.reset();
  surface_.reset();
}

TextureStore::Current::Current(TextureStore& s)
    : previous_(QOpenGLContext::currentContext()),
      previousSurface_(previous_ ? previous_->surface() : nullptr),
      ok_(s.context_ && s.context_->makeCurrent(s.surface_.get())) {}

TextureStore::Current::~Current() {
  if (previous_ && previousSurface_)
    previous_->makeCurrent(previousSurface_);
  else if (QOpenGLContext* c = QOpenGLContext::currentContext())
    c->doneCurrent();
}

bool TextureStore::create() {
  destroy();
  surface_ = std::make_unique<QOffscreenSurface>();
  surface_->setFormat(displayFormat());
  surface_->create();
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(displayFormat());
  context_->setShareContext(QOpenGLContext::globalShareContext());
  // A context that failed is released at once, while the application that made it exists:
  // the store itself may outlive the application.
  if (!surface_->isValid() || !context_->create()) {
    destroy();
    return false;
  }
  auto c = std::make_unique<Current>(*this);
  if (!c->ok()) {
    c.reset();
    destroy();
    return false;
  }

  GLuint names[3] = {0, 0, 0};
  glGenTextures(3, names);
  textures_.checker = names[0];
  textures_.image2D = names[1];
  textures_.imageCube = names[2];
  const std::vector<uint8_t> checker = makeCheckerImage();
  glBindTexture(GL_TEXTURE_2D, textures_.checker);
  if (buildMipmaps(GL_TEXTURE_2D, checker.data(), kCheckerSize, kCheckerSize, false, false)) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glDeleteTextures(1, &textures_.checker);
    textures_.checker = 0;
  }
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  textures_.cubeSupported = extensionListed(ext, "GL_ARB_texture_cube_map") ||
                            extensionListed(ext, "GL_EXT_texture_cube_map");
  anySize_ = anySizeTexturesSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)), ext);
  glFlush();
  valid_ = true;
  return true;
}

void TextureStore::upload2D(const uint8_t* pixels, int width, int height, bool rgba) {
  Current c(*this);
  if (!c.ok()) return;
  glBindTexture(GL_TEXTURE_2D, textures_.image2D);
  buildMipmaps(GL_TEXTURE_2D, pixels, width, height, rgba, anySize_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters_.mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filters_.min);
  glFlush();
  ++uploads_;
}

void TextureStore::beginCube() {
  cubeGuard_ = std::make_unique<Current>(*this);
  if (!cubeGuard_->ok()) return;
  glBindTexture(GL_TEXTURE_CUBE_MAP, textures_.imageCube);
  glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void TextureStore::uploadCubeFace(int face, const uint8_t* pixels, int width, int height, bool rgba) {
  if (!cubeGuard_ || !cubeGuard_->ok() || face < 0 || face > 5) return;
  glBindTexture(GL_TEXTURE_CUBE_MAP, textures_.imageCube);
  buildMipmaps(kCubeFaceTargets[face], pixels, width, height, rgba, anySize_);
  ++uploads_;
}

void TextureStore::endCube() {
  if (cubeGuard_ && cubeGuard_->ok()) {
    glBindTexture(GL_TEXTURE_CUBE_MAP, textures_.imageCube);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFlush();
  }
  cubeGuard_.reset();
}

}  // namespace viewer
