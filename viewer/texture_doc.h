// The open texture: reading the file whole, loading it into the viewer's VTFLib image,
// refusing what is too large, and decoding the current frame, face, slice and mipmap level
// into tightly packed RGBA8888 or RGB888 for an Uploader.
// Written against any state record with the document's field names (Image, Format,
// DestFormat, Width, Height, Frame, FrameCount, Face, FaceCount, Mip, MipCount, Slice, Depth,
// Loaded, Zoom, Zooming, Dragging) and any VTFLib entry-point table, so tests bring fakes.
#pragma once

#include <malloc.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "glpure.h"
#include "large_buffer.h"

namespace viewer {

inline constexpr uint32_t kMaxTextureSide = 4096;

// Receives decoded pixels: rows from the top down, nothing between rows.
class Uploader {
 public:
  virtual ~Uploader() = default;
  virtual void upload2D(const uint8_t* pixels, int width, int height, bool rgba) = 0;
  virtual void beginCube() = 0;
  virtual void uploadCubeFace(int face, const uint8_t* pixels, int width, int height,
                              bool rgba) = 0;
  virtual void endCube() = 0;
};

enum class ReadStatus { Ok, Missing, Error };
// Reads a regular file whole; anything else (missing, a folder, a FIFO) is Missing. An Error
// leaves its reason in errno.
using Bytes = platform::ByteBuffer;
using FileReader = std::function<ReadStatus(const std::string& path, Bytes& out)>;
ReadStatus readRegularFile(const std::string& path, Bytes& out);

// A regular file whose extension, ASCII lower-cased, is ".vtf".
bool isVtfFile(const std::string& path);

// Gives freed decode buffers back to the system.
inline void trimWorkingSet() { malloc_trim(0); }

// Why held bytes did not load: nothing there, the library's own reason, or a size the viewer
// does not take.
enum class Refusal { None, Empty, Library, TooLarge };

struct OpenOutcome {
  enum Status { Loaded, Silent, ReadError } status = Silent;
  std::string folder;  // of the path opened, ending in '/'
  std::string name;    // its name part, also for the error text
  int64_t size = -1;   // bytes held, once known
  Refusal refusal = Refusal::None;  // with Silent
  int error = 0;                    // errno of a ReadError
};

// Loads the held bytes into the bound image and reads its counts. A texture wider or higher
// than 4096, or of zero size, is refused and its data released.
template <class Procs, class S>
bool loadLump(const Procs& vl, S& st, const Bytes& bytes, Refusal* why = nullptr) {
  Refusal ignored;
  Refusal& refusal = why ? *why : ignored;
  refusal = bytes.empty() ? Refusal::Empty : Refusal::Library;
  if (bytes.empty()) return false;
  if (static_cast<uint64_t>(bytes.size()) > UINT32_MAX) {
    refusal = Refusal::TooLarge;
    return false;
  }
  vl.vlSetInteger(0, 3);
  if (!vl.vlBindImage(st.Image)) return false;
  if (!vl.vlImageLoadLump(bytes.data(), static_cast<uint32_t>(bytes.size()), 0)) return false;
  st.Format = vl.vlImageGetFormat();
  st.DestFormat = decodeTarget(vl.vlImageGetFlags());
  st.FrameCount = static_cast<int32_t>(vl.vlImageGetFrameCount());
  st.Frame = 0;
  st.FaceCount = static_cast<int32_t>(vl.vlImageGetFaceCount());
  st.Face = 0;
  st.MipCount = static_cast<int32_t>(vl.vlImageGetMipmapCount());
  st.Mip = 0;
  st.Depth = static_cast<int32_t>(vl.vlImageGetDepth());
  st.Slice = 0;
  const uint32_t w = vl.vlImageGetWidth();
  const uint32_t h = vl.vlImageGetHeight();
  st.Width = static_cast<int32_t>(w);
  st.Height = static_cast<int32_t>(h);
  if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
    refusal = Refusal::TooLarge;
    vl.vlImageDestroy();
    return false;
  }
  refusal = Refusal::None;
  return true;
}

template <class Procs, class S>
OpenOutcome openTexture(const Procs& vl, S& st, const std::string& path, Bytes& buffer,
                        const FileReader& read = readRegularFile) {
  st.Loaded = false;
  OpenOutcome out;
  if (!path.empty()) {
    const size_t slash = path.rfind('/');
    out.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    out.name = slash == std::string::npos ? path : path.substr(slash + 1);
    switch (read(path, buffer)) {
      case ReadStatus::Missing: return out;
      case ReadStatus::Error:
        out.error = errno;
        out.status = OpenOutcome::ReadError;
        return out;
      case ReadStatus::Ok: break;
    }
  }
  if (buffer.empty()) {
    out.refusal = Refusal::Empty;
    return out;
  }
  out.size = static_cast<int64_t>(buffer.size());
  if (!loadLump(vl, st, buffer, &out.refusal)) return out;
  st.Zoom = 100;
  st.Zooming = false;
  st.Dragging = false;
  st.Loaded = true;
  out.status = OpenOutcome::Loaded;
  return out;
}

namespace detail {

// The current level's size into the record, the slice lowered to fit it; the pixel count
// when it is one the decode can hold.
template <class Procs, class S>
size_t levelPixels(const Procs& vl, S& st) {
  vl.vlBindImage(st.Image);
  uint32_t w = 0, h = 0, d = 0;
  vl.vlImageComputeMipmapDimensions(vl.vlImageGetWidth(), vl.vlImageGetHeight(),
                                    vl.vlImageGetDepth(), static_cast<uint32_t>(st.Mip), &w, &h, &d);
  st.Width = static_cast<int32_t>(w);
  st.Height = static_cast<int32_t>(h);
  st.Depth = static_cast<int32_t>(d);
  if (st.Slice >= st.Depth) st.Slice = st.Depth - 1;
  if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide) return 0;
  return size_t{w} * h;
}

// Decodes one face of the current frame, slice and level; empty when nothing came out.
template <class Procs, class S>
bool decodeFace(const Procs& vl, S& st, int face, Bytes& pixels) {
  const size_t count = levelPixels(vl, st);
  if (count == 0) return false;
  try {
    // Not cleared: the conversion writes every byte, or fails and nothing is uploaded.
    pixels.resize(count * static_cast<size_t>(bytesPerPixel(st.DestFormat)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto* data = vl.vlImageGetData(static_cast<uint32_t>(st.Frame), static_cast<uint32_t>(face),
                                       static_cast<uint32_t>(st.Slice), static_cast<uint32_t>(st.Mip));
  if (!data) return false;
  return vl.vlImageConvert(data, pixels.data(), static_cast<uint32_t>(st.Width),
                           static_cast<uint32_t>(st.Height), st.Format, st.DestFormat) == 1;
}

}  // namespace detail

// Decodes and uploads the current sub-image: all six faces into the cube map when `cube`,
// else the current face as the 2D texture. False when nothing is loaded (no panel refresh).
template <class Procs, class S>
bool getTexture(const Procs& vl, S& st, bool cube, Uploader& up) {
  if (!st.Loaded) return false;
  const bool rgba = st.DestFormat == 0;
  Bytes pixels;
  if (cube) {
    up.beginCube();
    for (int face = 0; face < 6; ++face) {
      if (detail::decodeFace(vl, st, face, pixels))
        up.uploadCubeFace(face, pixels.data(), st.Width, st.Height, rgba);
      Bytes().swap(pixels);
      trimWorkingSet();
    }
    up.endCube();
  } else {
    if (detail::decodeFace(vl, st, st.Face, pixels))
      up.upload2D(pixels.data(), st.Width, st.Height, rgba);
    Bytes().swap(pixels);
    trimWorkingSet();
  }
  return true;
}

// Unloads the texture from the viewer's image (the GL texture keeps its last picture).
template <class Procs, class S>
void closeTexture(const Procs& vl, S& st, bool libraryLoaded) {
  if (libraryLoaded) {
    vl.vlBindImage(st.Image);
    vl.vlImageDestroy();
    st.Loaded = false;
  }
  trimWorkingSet();
}

}  // namespace viewer
