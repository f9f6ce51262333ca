// The BMP, TGA and DDS writers, the folder helper and the row flip. JPEG is in jpeg_writer.cpp.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "atomic_file.h"
#include "convert.h"
#include "image_writer_internal.h"

namespace {

constexpr int32_t kMaxSide = 65535;  // TGA stores both sides in 16 bits

template <size_t N>
void put16(std::array<uint8_t, N>& header, size_t offset, uint32_t value) {
  header[offset] = uint8_t(value);
  header[offset + 1] = uint8_t(value >> 8);
}

template <size_t N>
void put32(std::array<uint8_t, N>& header, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) header[offset + i] = uint8_t(value >> (8 * i));
}

bool setError(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool finish(AtomicFile& file, ChunkWriter* writer, std::string* error) {
  if ((!writer || writer->flush()) && file.commit()) return true;
  return setError(error, file.error());
}

bool writeBMP(const std::string& path, const ImageView& image, std::string* error) {
  const size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
  const uint64_t pixelBytes = uint64_t(stride) * image.height;
  if (54 + pixelBytes > UINT32_MAX) return setError(error, "Can't write " + path + ": too large for BMP");
  std::array<uint8_t, 54> header{};
  header[0] = 'B';
  header[1] = 'M';
  put32(header, 2, uint32_t(54 + pixelBytes));
  put32(header, 10, 54);
  put32(header, 14, 40);
  put32(header, 18, uint32_t(image.width));
  put32(header, 22, uint32_t(image.height));  // positive: bottom row first
  put16(header, 26, 1);
  put16(header, 28, 24);
  put32(header, 34, uint32_t(pixelBytes));

  AtomicFile file;
  if (!file.open(path) || !file.write(header.data(), header.size())) return setError(error, file.error());
  ChunkWriter writer(file);
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const uint8_t* source = image.row(y);
    unsigned char* out = nullptr;
    if (!writer.reserve(stride, out)) return setError(error, file.error());
    unsigned char* pixel = out;
    for (int32_t x = 0; x < image.width; ++x, source += image.bpp, pixel += 3) {
      pixel[0] = source[2];
      pixel[1] = source[1];
      pixel[2] = source[0];
    }
    std::fill(pixel, out + stride, 0);
  }
  return finish(file, &writer, error);
}

bool writeTGA(const std::string& path, const ImageView& image, std::string* error) {
  std::array<uint8_t, 18> header{};
  header[2] = 2;  // uncompressed true colour
  put16(header, 12, uint32_t(image.width));
  put16(header, 14, uint32_t(image.height));
  header[16] = uint8_t(image.bpp * 8);
  header[17] = image.bpp == 4 ? 8 : 0;  // alpha bits; bit 5 clear: the bottom row comes first

  AtomicFile file;
  if (!file.open(path) || !file.write(header.data(), header.size())) return setError(error, file.error());
  // Rows in reverse order instead of flipping the caller's buffer.
  ChunkWriter writer(file);
  for (int32_t y = image.height - 1; y >= 0; --y)
    if (!writer.append(image.row(y), image.rowBytes())) return setError(error, file.error());
  return finish(file, &writer, error);
}

bool writeDDS(const std::string& path, const ImageView& image, std::string* error) {
  const bool hasAlpha = image.bpp == 4;
  std::array<uint8_t, 128> header{};
  std::memcpy(header.data(), "DDS ", 4);
  put32(header, 4, 124);
  put32(header, 8, 0x1007);  // caps, height, width, pixel format
  put32(header, 12, uint32_t(image.height));
  put32(header, 16, uint32_t(image.width));
  put32(header, 20, uint32_t(image.rowBytes()));
  put32(header, 76, 32);
  put32(header, 80, hasAlpha ? 0x41 : 0x40);  // RGB, plus alpha pixels
  put32(header, 88, uint32_t(image.bpp * 8));
  put32(header, 92, 0x00FF0000);
  put32(header, 96, 0x0000FF00);
  put32(header, 100, 0x000000FF);
  put32(header, 104, hasAlpha ? 0xFF000000 : 0);
  put32(header, 108, 0x1000);  // texture

  AtomicFile file;
  if (!file.open(path) || !file.write(header.data(), header.size()) ||
      !file.write(image.data, image.rowBytes() * size_t(image.height)))
    return setError(error, file.error());
  return finish(file, nullptr, error);
}

}  // namespace

const char* VC_OutputExtension(uint8_t format) {
  switch (format) {
    case OutputBMP: return ".bmp";
    case OutputJPEG: return ".jpg";
    case OutputTGA: return ".tga";
    case OutputDDS: return ".dds";
    default: return "";
  }
}

bool VC_SaveImage(const std::string& name, uint8_t format, int32_t width, int32_t height, int32_t bpp,
                  const uint8_t* data, std::string* error) {
  if (format > OutputDDS) return setError(error, "Unknown image format");
  if (bpp != 3 && bpp != 4) return setError(error, "Unsupported pixel size");
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return setError(error, "Image size out of range");
  if (!data) return setError(error, "No pixels");
  const ImageView image{data, width, height, bpp};
  const std::string path = name + VC_OutputExtension(format);
  try {
    switch (format) {
      case OutputBMP: return writeBMP(path, image, error);
      case OutputJPEG: return writeJPEG(path, image, error);
      case OutputTGA: return writeTGA(path, image, error);
      default: return writeDDS(path, image, error);
    }
  } catch (const std::bad_alloc&) {
    return setError(error, "Can't write " + path + ": out of memory");
  }
}

void VC_FlipRows(uint8_t* data, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!data || width <= 0 || height <= 1 || bitsPerPixel < 8) return;
  const size_t rowBytes = size_t(width) * size_t(bitsPerPixel / 8);
  std::vector<uint8_t> row(rowBytes);
  for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* upper = data + size_t(top) * rowBytes;
    uint8_t* lower = data + size_t(bottom) * rowBytes;
    std::memcpy(row.data(), upper, rowBytes);
    std::memcpy(upper, lower, rowBytes);
    std::memcpy(lower, row.data(), rowBytes);
  }
}

bool VC_ForceFolders(const std::string& path) {
  std::string folder = path;
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return false;
  folder += '/';
  for (size_t end = folder.find('/'); end != std::string::npos; end = folder.find('/', end + 1)) {
    if (end == 0) continue;  // the root
    const std::string level = folder.substr(0, end);
    struct stat info;
    if (::stat(level.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;
      continue;
    }
    if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (::stat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}
