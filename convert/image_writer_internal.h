// Shared by the writers: a read-only view of the caller's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageView {
  const uint8_t* data;
  int32_t width;
  int32_t height;
  int32_t bpp;
  size_t rowBytes() const { return size_t(width) * size_t(bpp); }
  const uint8_t* row(int32_t y) const { return data + size_t(y) * rowBytes(); }
};

bool writeJPEG(const std::string& path, const ImageView& image, std::string* error);
