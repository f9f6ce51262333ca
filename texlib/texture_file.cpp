#include "texture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSignature = 0x00465456;  // "VTF\0"
constexpr uint64_t kDictionaryOffset = 80;
constexpr uint32_t kNoData = 0x02000000;
constexpr uint32_t kThumbnailTag = 0x01, kImageTag = 0x30;
constexpr uint32_t kEnvmapFlag = 0x4000;
// What a file that is no texture is read as: its header, and then some.
constexpr uint64_t kProbeBytes = 4096;
// The dictionary is read into memory; beyond this many entries the file is taken whole.
constexpr uint32_t kMaxDictionaryEntries = 1u << 20;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t saturatingMul(uint64_t a, uint64_t b) {
  uint64_t out;
  return __builtin_mul_overflow(a, b, &out) ? UINT64_MAX : out;
}

}  // namespace

uint64_t VTF_BytesNeeded(uint64_t fileSize, const ReadAtFn& readAt, ImageSizeFn imageSize) {
  if (!imageSize) return fileSize;
  const uint64_t probe = std::min(fileSize, kProbeBytes);
  uint8_t h[kDictionaryOffset] = {};
  if (fileSize < 16 || !readAt(0, h, static_cast<size_t>(std::min<uint64_t>(fileSize, sizeof h)))) return probe;
  const uint32_t minor = le32(h + 8);
  if (le32(h) != kSignature || le32(h + 4) != 7 || minor > 5 || fileSize < 72) return probe;
  const uint32_t width = le16(h + 16), height = le16(h + 18), flags = le32(h + 20), frames = le16(h + 24);
  const int32_t format = int32_t(le32(h + 52));
  const uint32_t mipmaps = h[56];
  const int32_t thumbnailFormat = int32_t(le32(h + 57));
  const uint32_t depth = minor >= 2 ? le16(h + 63) : 1;
  // A cube map carries six faces, or seven with an older file's sphere map.
  const uint64_t faces = (flags & kEnvmapFlag) ? 7 : 1;
  const uint32_t oneImage = imageSize(width, height, depth ? depth : 1, mipmaps ? mipmaps : 1, format);
  const uint64_t image = oneImage ? saturatingMul(saturatingMul(oneImage, frames), faces) : fileSize;
  const uint64_t thumbnail = thumbnailFormat != -1 && h[61] && h[62] ? imageSize(h[61], h[62], 1, 1, thumbnailFormat) : 0;
  const uint64_t headerSize = le32(h + 12);
  uint64_t end = std::max<uint64_t>(headerSize, 72);
  if (minor < 3) {
    end = saturatingAdd(saturatingAdd(end, thumbnail), image);
    return std::min(end, fileSize);
  }
  const uint32_t count = le32(h + 68);
  if (count > kMaxDictionaryEntries) return fileSize;
  const uint64_t dictionaryEnd = kDictionaryOffset + 8ull * count;
  if (dictionaryEnd > fileSize) return probe;  // the library refuses it from its header
  std::vector<uint8_t> dictionary(8ull * count);
  if (count && !readAt(kDictionaryOffset, dictionary.data(), dictionary.size())) return probe;
  end = std::max(end, dictionaryEnd);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = le32(&dictionary[8ull * i]);
    const uint64_t value = le32(&dictionary[8ull * i + 4]);
    if (type & kNoData) continue;
    const uint32_t tag = type & 0x00FFFFFFu;
    uint64_t length = 0;
    if (tag == kImageTag) {
      length = image;
    } else if (tag == kThumbnailTag) {
      length = thumbnail;
    } else {
      uint8_t word[4];
      if (value > fileSize || fileSize - value < 4 || !readAt(value, word, 4)) continue;
      length = saturatingAdd(4, le32(word));
    }
    end = std::max(end, saturatingAdd(value, length));
  }
  return std::min(end, fileSize);
}

TextureRead VTF_ReadFile(const std::string& path, platform::ByteBuffer& out, ImageSizeFn imageSize) {
  platform::ByteBuffer().swap(out);
  // O_NONBLOCK: a FIFO, or one swapped in for the file, must not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return TextureRead::Error;
  struct Closer {
    int fd;
    ~Closer() {
      const int reason = errno;
      ::close(fd);
      errno = reason;
    }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return TextureRead::Error;
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return TextureRead::NotAFile;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  const ReadAtFn readAt = [fd](uint64_t offset, void* to, size_t n) {
    size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd, static_cast<uint8_t*>(to) + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  };
  const uint64_t needed = VTF_BytesNeeded(fileSize, readAt, imageSize);
  if (needed > UINT32_MAX) {
    errno = EFBIG;
    return TextureRead::Error;
  }
  try {
    out.resize(static_cast<size_t>(needed));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return TextureRead::Error;
  }
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      platform::ByteBuffer().swap(out);
      return TextureRead::Error;
    }
    if (got == 0) break;  // the file shrank under the read
    done += static_cast<size_t>(got);
  }
  out.resize(done);
  return TextureRead::Ok;
}
