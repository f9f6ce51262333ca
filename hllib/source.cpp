// Byte sources: regular files read with pread, and buffers; stream plans.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "internal.h"

namespace hl {

namespace {

// Directory parts are read whole; nothing in a package directory comes near this.
constexpr uint64_t kMaxRangeBytes = uint64_t{1} << 31;

class FileSource final : public Source {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) const override {
    if (offset > size_ || n > size_ - offset) return false;
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
      ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += static_cast<uint64_t>(got);
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

class MemorySource final : public Source {
 public:
  MemorySource(const void* data, size_t bytes)
      : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, void* dst, size_t n) const override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n) std::memcpy(dst, bytes_.data() + offset, n);
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

namespace {

constexpr size_t kHugePageBytes = size_t{2} << 20;

// Bulk blocks take whole huge pages.
size_t pageRounded(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

}  // namespace

void* allocateBulk(size_t bytes, size_t hugeFrom) {
  if (bytes < hugeFrom) return ::operator new(bytes);
  const size_t length = pageRounded(bytes);
  if (length < bytes || length > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();
  // Mapped one huge page longer, then trimmed to start on a huge-page boundary.
  void* mapped = ::mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* first = static_cast<char*>(mapped);
  auto* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(first) + kHugePageBytes - 1) &
                                        ~uintptr_t{kHugePageBytes - 1});
  if (start > first) ::munmap(first, static_cast<size_t>(start - first));
  const size_t tail = static_cast<size_t>(first + length + kHugePageBytes - (start + length));
  if (tail > 0) ::munmap(start + length, tail);
  ::madvise(start, length, MADV_HUGEPAGE);  // a kernel without them gives ordinary pages
  return start;
}

void releaseBulk(void* p, size_t bytes, size_t hugeFrom) noexcept {
  if (!p) return;
  if (bytes < hugeFrom) ::operator delete(p);
  else ::munmap(p, pageRounded(bytes));
}

std::shared_ptr<Source> openFileSource(const std::string& path, std::string& reason) {
  // Non-blocking so that a FIFO cannot hang the open; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::string("cannot open file: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    reason = "not a regular file";
    return nullptr;
  }
  return std::make_shared<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

std::shared_ptr<Source> memorySource(const void* data, size_t bytes) {
  return std::make_shared<MemorySource>(data, bytes);
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readRange(const Source& src, uint64_t offset, uint64_t n, ByteBuffer& out) {
  if (n > kMaxRangeBytes || offset > src.size() || n > src.size() - offset) return false;
  out.resize(static_cast<size_t>(n));
  return n == 0 || src.read(offset, out.data(), static_cast<size_t>(n));
}

void StreamPlan::normalise() {
  std::vector<Extent> kept;
  kept.reserve(extents.size());
  for (Extent e : extents) {
    if (e.source >= sources.size() || !sources[e.source] || e.length == 0) continue;
    uint64_t srcSize = sources[e.source]->size();
    if (e.sourceOffset >= srcSize || e.filePos >= size) continue;
    e.length = std::min({e.length, srcSize - e.sourceOffset, size - e.filePos});
    kept.push_back(e);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Extent& a, const Extent& b) { return a.filePos < b.filePos; });
  // The first piece that covers a byte wins; later overlapping pieces are clipped.
  std::vector<Extent> out;
  out.reserve(kept.size());
  uint64_t covered = 0;
  for (Extent e : kept) {
    uint64_t end = e.filePos + e.length;
    if (end <= covered) continue;
    if (e.filePos < covered) {
      uint64_t cut = covered - e.filePos;
      e.filePos += cut;
      e.sourceOffset += cut;
      e.length -= cut;
    }
    out.push_back(e);
    covered = end;
  }
  extents = std::move(out);
}

}  // namespace hl
