// JPEG through libjpeg: baseline, colour, quality 90. libjpeg's own error handler ends the
// process, so errors jump back here and become a failed write.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "atomic_file.h"
#include "image_writer_internal.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}  // warnings are not printed

// The encoded file grows in memory (malloc'd, so that no C++ object lives across a longjmp).
struct MemoryDestination {
  jpeg_destination_mgr base;
  unsigned char* bytes = nullptr;
  size_t capacity = 0;
  size_t size = 0;
};

void grow(j_compress_ptr cinfo, MemoryDestination* dest) {
  const size_t capacity = dest->capacity ? dest->capacity * 2 : 65536;
  auto* bytes = static_cast<unsigned char*>(std::realloc(dest->bytes, capacity));
  if (!bytes) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(manager->message, sizeof manager->message, "out of memory");
    std::longjmp(manager->jump, 1);
  }
  dest->bytes = bytes;
  dest->capacity = capacity;
  dest->base.next_output_byte = bytes + dest->size;
  dest->base.free_in_buffer = capacity - dest->size;
}

void initDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->size = 0;
  grow(cinfo, dest);
}

boolean emptyBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->size = dest->capacity;  // libjpeg hands back a full buffer
  grow(cinfo, dest);
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->size = dest->capacity - dest->base.free_in_buffer;
}

// Encodes into dest; the caller frees dest->bytes in every case. No C++ object with a
// destructor may live in this frame: errors leave it by longjmp.
bool encode(const ImageView& image, unsigned char* rgbRow, MemoryDestination* dest, char* why) {
  jpeg_compress_struct cinfo;
  ErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.output_message = onMessage;
  if (setjmp(errors.jump)) {
    std::memcpy(why, errors.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest->base.init_destination = initDestination;
  dest->base.empty_output_buffer = emptyBuffer;
  dest->base.term_destination = termDestination;
  cinfo.dest = &dest->base;
  cinfo.image_width = JDIMENSION(image.width);
  cinfo.image_height = JDIMENSION(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* source = image.row(int32_t(cinfo.next_scanline));
    JSAMPROW row = const_cast<JSAMPROW>(source);
    if (image.bpp == 4) {
      for (int32_t x = 0; x < image.width; ++x) std::memcpy(rgbRow + size_t(x) * 3, source + size_t(x) * 4, 3);
      row = rgbRow;
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool writeJPEG(const std::string& path, const ImageView& image, std::string* error) {
  std::vector<unsigned char> rgbRow(image.bpp == 4 ? size_t(image.width) * 3 : 0);
  MemoryDestination dest;
  char why[JMSG_LENGTH_MAX] = {};
  const bool encoded = encode(image, rgbRow.data(), &dest, why);
  struct Release {
    unsigned char* bytes;
    ~Release() { std::free(bytes); }
  } release{dest.bytes};
  if (!encoded) {
    if (error) *error = "Can't write " + path + ": " + why;
    return false;
  }
  AtomicFile file;
  if (file.open(path) && file.write(dest.bytes, dest.size) && file.commit()) return true;
  if (error) *error = file.error();
  return false;
}
