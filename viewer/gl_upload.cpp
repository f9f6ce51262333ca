#include "gl_upload.h"

#include <GL/glu.h>

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "large_buffer.h"

namespace viewer {

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The texture object's target: a cube map's faces are parameterised through the cube map.
GLenum objectTarget(GLenum target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z ? GL_TEXTURE_CUBE_MAP
                                                                                               : target;
}

// The GL's default last level: no limit below the chain's own length.
constexpr GLint kUnlimitedLevels = 1000;

// The 2x2 box of GLU with its rounding, for a fixed pixel size so the compiler unrolls it.
template <int C>
void halve2D(const uint8_t* src, int width, int height, uint8_t* dst) {
  const size_t row = size_t(width) * C;
  const int w2 = width / 2, h2 = height / 2;
  for (int y = 0; y < h2; ++y) {
    const uint8_t* r0 = src + size_t(2 * y) * row;
    const uint8_t* r1 = r0 + row;
    uint8_t* out = dst + size_t(y) * w2 * C;
    for (int x = 0; x < w2; ++x, r0 += 2 * C, r1 += 2 * C, out += C)
      for (int k = 0; k < C; ++k)
        out[k] = static_cast<uint8_t>((r0[k] + r0[k + C] + r1[k] + r1[k + C] + 2) >> 2);
  }
}

// The source taps of output texel i along a side: two of weight 1 where the side is even;
// three of weights n - i, n, i + 1 (of 2n + 1) where it is an odd 2n + 1, since each output
// texel then covers 2 + 1/n source texels; one where the side is 1.
struct Taps {
  int first, count;
  uint32_t weight[3];
  uint32_t sum;
};

Taps tapsFor(int size, int i) {
  if (size == 1) return {0, 1, {1, 0, 0}, 1};
  if (size % 2 == 0) return {2 * i, 2, {1, 1, 0}, 2};
  const auto n = static_cast<uint32_t>(size / 2), k = static_cast<uint32_t>(i);
  return {2 * i, 3, {n - k, n, k + 1}, 2 * n + 1};
}

// Rows y0 to y1 of the next level of an image with an odd side: the exact area average, rounded.
void halveWeighted(const uint8_t* src, int width, int height, int components, uint8_t* dst, int y0, int y1) {
  const int w2 = std::max(1, width / 2);
  const size_t row = size_t(width) * components;
  std::vector<Taps> xs(static_cast<size_t>(w2));
  for (int x = 0; x < w2; ++x) xs[size_t(x)] = tapsFor(width, x);
  for (int y = y0; y < y1; ++y) {
    const Taps ty = tapsFor(height, y);
    const uint64_t denominator = uint64_t(ty.sum) * xs[0].sum;
    uint8_t* out = dst + size_t(y) * w2 * components;
    for (int x = 0; x < w2; ++x, out += components) {
      const Taps& tx = xs[size_t(x)];
      for (int c = 0; c < components; ++c) {
        uint64_t total = 0;
        for (int j = 0; j < ty.count; ++j) {
          const uint8_t* line = src + size_t(ty.first + j) * row + c;
          uint32_t across = 0;
          for (int i = 0; i < tx.count; ++i) across += tx.weight[i] * line[size_t(tx.first + i) * components];
          total += uint64_t(ty.weight[j]) * across;
        }
        out[c] = static_cast<uint8_t>((total + denominator / 2) / denominator);
      }
    }
  }
}

}  // namespace

void halveImage(const uint8_t* src, int width, int height, int components, uint8_t* dst) {
  const bool oddSide = (width > 1 && width % 2) || (height > 1 && height % 2);
  if ((width == 1 || height == 1) && !oddSide) {
    // One row or column: pairs along it, truncated as GLU does.
    const size_t row = size_t(width) * components;
    const int n = std::max(width, height) / 2;
    const size_t step = width == 1 ? row : size_t(components);
    for (int i = 0; i < n; ++i) {
      const uint8_t* a = src + 2 * i * step;
      for (int k = 0; k < components; ++k) *dst++ = static_cast<uint8_t>((a[k] + a[k + step]) / 2);
    }
    return;
  }
  // Large levels are halved in bands of rows on several cores; each band is independent.
  const int h2 = std::max(1, height / 2);
  const size_t outRow = size_t(std::max(1, width / 2)) * components;
  const size_t inBand = size_t(width) * components * 2;
  const int bands = size_t(width) * height >= (size_t(1) << 20)
                        ? std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)
                        : 1;
  const int rowsPerBand = (h2 + bands - 1) / bands;
  auto run = [&](int band) {
    const int y0 = band * rowsPerBand, rows = std::min(rowsPerBand, h2 - y0);
    if (rows <= 0) return;
    if (oddSide)
      halveWeighted(src, width, height, components, dst, y0, y0 + rows);
    else if (components == 4)
      halve2D<4>(src + size_t(y0) * inBand, width, rows * 2, dst + size_t(y0) * outRow);
    else
      halve2D<3>(src + size_t(y0) * inBand, width, rows * 2, dst + size_t(y0) * outRow);
  };
  std::vector<std::thread> workers;
  for (int b = 1; b < bands; ++b) workers.emplace_back(run, b);
  run(0);
  for (auto& t : workers) t.join();
}

bool buildMipmaps(GLenum target, const uint8_t* pixels, int width, int height, bool rgba, bool anySize) {
  const int components = rgba ? 4 : 3;
  const GLenum format = rgba ? GL_RGBA : GL_RGB;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const bool powerOfTwo = isPowerOfTwo(width) && isPowerOfTwo(height);
  if ((!powerOfTwo && !anySize) || width > maxSize || height > maxSize) {
    // GLU builds a chain of its own length: no limit left by an earlier upload may cut it short.
    glTexParameteri(objectTarget(target), GL_TEXTURE_MAX_LEVEL, kUnlimitedLevels);
    const GLint err = gluBuild2DMipmaps(target, components, width, height, format,
                                        GL_UNSIGNED_BYTE, pixels);
    return err == 0;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  platform::ByteBuffer a, b;  // each level is written whole by halveImage
  try {
    a.resize(size_t(std::max(1, width / 2)) * std::max(1, height / 2) * components);
    b.resize(size_t(std::max(1, width / 4)) * std::max(1, height / 4) * components);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The chain's last level, named before level 0 arrives, lets the driver allocate the whole
  // chain at once. Mesa otherwise stores level 0 alone and moves it into a new allocation when
  // level 1 comes: for 4096 x 4096 a second copy of 64 MiB and 16,000 more page faults.
  int lastLevel = 0;
  while ((std::max(width, height) >> lastLevel) > 1) ++lastLevel;
  glTexParameteri(objectTarget(target), GL_TEXTURE_MAX_LEVEL, lastLevel);
  const uint8_t* level = pixels;
  int w = width, h = height;
  for (int l = 0;; ++l) {
    glTexImage2D(target, l, components, w, h, 0, format, GL_UNSIGNED_BYTE, level);
    if (w == 1 && h == 1) break;
    uint8_t* next = (level == a.data()) ? b.data() : a.data();
    halveImage(level, w, h, components, next);
    level = next;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return glGetError() == GL_NO_ERROR;
}

}  // namespace viewer
