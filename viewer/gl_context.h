// The program's textures live in an upload context shared with the display, so a texture can
// be decoded and uploaded before the display is first shown. This module makes that context
// and its textures (checker, the image's 2D texture and its cube map), and receives decodes.
#pragma once

#include <QSurfaceFormat>
#include <memory>

#include "glpure.h"
#include "renderer.h"
#include "texture_doc.h"

class QOpenGLContext;
class QOffscreenSurface;
class QSurface;

namespace viewer {

// Compatibility profile, depth 24, stencil 8, double buffered.
QSurfaceFormat displayFormat();
// Before QApplication: shared contexts and the default surface format.
void prepareApplicationForGL();

class TextureStore final : public Uploader {
 public:
  TextureStore();
  ~TextureStore() override;
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  // Makes the context and the textures; false when no rendering context can be made.
  bool create();
  bool isValid() const { return valid_; }
  // Deletes the textures and the context; the store stays usable as an empty one.
  void destroy();

  const GLTextures& textures() const { return textures_; }
  // Whether images keep their own size when a side is not a power of two.
  bool anySizeTextures() const { return anySize_; }
  // Filters that the next 2D upload sets.
  void setFilters(Filters f) { filters_ = f; }
  // Counts uploads (tests and the benchmark look at it).
  int uploads() const { return uploads_; }

  void upload2D(const uint8_t* pixels, int width, int height, bool rgba) override;
  void beginCube() override;
  void uploadCubeFace(int face, const uint8_t* pixels, int width, int height, bool rgba) override;
  void endCube() override;

  // Makes the upload context current for the lifetime of the returned guard.
  class Current {
   public:
    explicit Current(TextureStore& s);
    ~Current();
    bool ok() const { return ok_; }

   private:
    QOpenGLContext* previous_;
    QSurface* previousSurface_;
    bool ok_;
  };

 private:
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<QOpenGLContext> context_;
  GLTextures textures_;
  Filters filters_ = filtersFor(false, false);
  bool valid_ = false;
  bool anySize_ = false;
  int uploads_ = 0;
  std::unique_ptr<Current> cubeGuard_;
};

}  // namespace viewer
