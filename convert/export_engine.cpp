// Exports every image of a texture's top mipmap level through the texture library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "convert.h"
#include "texlib.h"

namespace {

constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kFlagOneBitAlpha = 0x1000;
constexpr uint32_t kFlagEightBitAlpha = 0x2000;
constexpr vlInt kRGBA8888 = 0, kRGB888 = 2, kBGR888 = 3, kBGRA8888 = 12;

bool setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// A byte block left uninitialised: every byte is overwritten before it is read.
struct ByteBlock {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  void allocate(size_t bytes) {
    data.reset(new uint8_t[bytes ? bytes : 1]);
    size = bytes;
  }
};

// Reasons leave the file's name out: the caller shows it beside them.
bool readWholeFile(const std::string& fileName, ByteBlock& bytes, std::string* error) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return setError(error, std::string("Can't open the file: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info;
  if (::fstat(fd, &info) != 0) return setError(error, std::string("Can't read the file: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return setError(error, "Not a file");
  if (uint64_t(info.st_size) > UINT32_MAX) return setError(error, "Too large to read");
  bytes.allocate(size_t(info.st_size));
  size_t done = 0;
  while (done < bytes.size) {
    const ssize_t got = ::read(fd, bytes.data.get() + done, bytes.size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return setError(error, std::string("Can't read the file: ") + std::strerror(errno));
    if (got == 0) break;  // the file shrank while being read
    done += size_t(got);
  }
  bytes.size = done;
  return true;
}

vlInt destinationFormat(uint8_t format, int bpp) {
  const bool rgbOrder = format == OutputBMP || format == OutputJPEG;
  if (bpp == 4) return rgbOrder ? kRGBA8888 : kBGRA8888;
  return rgbOrder ? kRGB888 : kBGR888;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

std::string imageSuffix(bool single, uint32_t frame, uint32_t face, uint32_t slice) {
  if (single) return {};
  char text[40];
  std::snprintf(text, sizeof text, "_%u_%u_%u", frame, face, slice);
  return text;
}

struct TextureShape {
  uint32_t width, height, frames, faces, slices;
  vlInt sourceFormat;
  int bpp;
};

bool loadTexture(uint32_t image, const ByteBlock& bytes, TextureShape& shape, std::string* error) {
  const TVTFLibProcs& vl = VTFLibProcs;
  vl.vlSetInteger(0, 3);
  if (vl.vlBindImage(image) != 1) return setError(error, "The export image is not available");
  vl.vlImageDestroy();
  if (vl.vlImageLoadLump(bytes.data.get(), vlUInt(bytes.size), 0) != 1) {
    const char* reason = vl.vlGetLastError ? vl.vlGetLastError() : nullptr;
    return setError(error, "Not a readable texture" + (reason && *reason ? std::string(": ") + reason : std::string()));
  }
  const uint32_t flags = vl.vlImageGetFlags();
  shape.bpp = (flags & (kFlagOneBitAlpha | kFlagEightBitAlpha)) ? 4 : 3;
  shape.width = vl.vlImageGetWidth();
  shape.height = vl.vlImageGetHeight();
  if (shape.width > kMaxSide || shape.height > kMaxSide)
    return setError(error, "Larger than 4096 x 4096");
  shape.frames = vl.vlImageGetFrameCount();
  shape.faces = vl.vlImageGetFaceCount();
  shape.slices = vl.vlImageGetDepth();
  shape.sourceFormat = vl.vlImageGetFormat();
  if (shape.width == 0 || shape.height == 0 || shape.frames == 0 || shape.faces == 0 || shape.slices == 0)
    return setError(error, "Holds no image");
  return true;
}

bool claimOutputs(const ExportFiles& files, const ExportTargets* targets, std::string* error) {
  if (!targets || !targets->claim) return true;
  std::string why;
  if (targets->claim(files, why)) return true;
  return setError(error, why);
}

bool exportImages(const TextureShape& shape, const std::string& outDir, const std::string& baseName,
                  uint8_t format, const ExportTargets* targets, std::string* error) {
  const TVTFLibProcs& vl = VTFLibProcs;
  const vlInt destination = destinationFormat(format, shape.bpp);
  const ExportFiles files(outDir, baseName, format, shape.frames, shape.faces, shape.slices);
  if (!claimOutputs(files, targets, error)) return false;
  // One buffer for every image in turn.
  ByteBlock pixels;
  pixels.allocate(size_t(shape.width) * shape.height * size_t(shape.bpp));
  uint64_t next = 0;
  for (uint32_t frame = 0; frame < shape.frames; ++frame)
    for (uint32_t face = 0; face < shape.faces; ++face)
      for (uint32_t slice = 0; slice < shape.slices; ++slice, ++next) {
        const vlByte* source = vl.vlImageGetData(frame, face, slice, 0);
        if (!source || vl.vlImageConvert(source, pixels.data.get(), shape.width, shape.height, shape.sourceFormat,
                                         destination) != 1)
          return setError(error, "Can't decode image " + std::to_string(frame) + "_" + std::to_string(face) + "_" +
                                     std::to_string(slice));
        const std::string file = files[next];
        std::string why;
        if (targets && targets->prepare && !targets->prepare(file, why)) return setError(error, why);
        if (!VC_SaveImage(files.stem(next), format, int32_t(shape.width), int32_t(shape.height), shape.bpp,
                          pixels.data.get(), error))
          return false;
        if (targets && targets->written) targets->written(file);
      }
  return true;
}

}  // namespace

ExportFiles::ExportFiles(std::string outDir, std::string baseName, uint8_t format, uint32_t frames, uint32_t faces,
                         uint32_t slices)
    : outDir_(std::move(outDir)), baseName_(std::move(baseName)), format_(format), frames_(frames), faces_(faces),
      slices_(slices) {}

std::string ExportFiles::stem(uint64_t index) const {
  const bool single = frames_ == 1 && faces_ == 1 && slices_ == 1;
  const uint32_t slice = uint32_t(index % slices_);
  const uint32_t face = uint32_t(index / slices_ % faces_);
  const uint32_t frame = uint32_t(index / slices_ / faces_);
  return joinPath(outDir_, baseName_ + imageSuffix(single, frame, face, slice));
}

std::string ExportFiles::operator[](uint64_t index) const { return stem(index) + VC_OutputExtension(format_); }

bool VC_ConvertVTFInto(uint32_t image, const std::string& fileName, const std::string& outDir,
                       const std::string& baseName, uint8_t format, std::string* error,
                       const ExportTargets* targets) {
  if (!VTFLib_Loaded()) return setError(error, "The texture library is not loaded");
  if (format > OutputDDS) return setError(error, "Unknown image format");
  try {
    ByteBlock bytes;
    if (!readWholeFile(fileName, bytes, error)) return false;
    TextureShape shape{};
    if (!loadTexture(image, bytes, shape, error)) return false;
    bytes = {};  // the library keeps its own copy
    return exportImages(shape, outDir, baseName, format, targets, error);
  } catch (const std::bad_alloc&) {
    return setError(error, "Out of memory");
  }
}

VC_RebindGuard::~VC_RebindGuard() {
  if (image_ != 0 && VTFLib_Loaded() && VTFLibProcs.vlBindImage) VTFLibProcs.vlBindImage(image_);
}
