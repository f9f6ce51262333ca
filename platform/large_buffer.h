// Memory for large byte buffers that are written whole before they are read: a file's bytes,
// decoded pixels, mipmap levels. Nothing here clears them first. Blocks of 2 MiB and more are
// mapped from the system aligned to 2 MiB, and the kernel is asked for huge pages there, so
// filling 64 MiB takes a few dozen page faults instead of 16,384; smaller blocks come from the
// heap. Header only and free of Qt, so the texture library can use it as well.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_LARGE_BUFFER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_LARGE_BUFFER_ASAN 1
#endif
#endif
#ifdef MORVANE_LARGE_BUFFER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

inline constexpr size_t kHugePageBytes = size_t(2) << 20;
inline constexpr size_t kSmallPageBytes = 4096;

namespace detail {

inline size_t roundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) & ~(unit - 1); }

}  // namespace detail

// `bytes` of fresh memory (zero until written, as the system hands it out) starting on a
// huge-page boundary; null when the system refuses.
inline void* mapLarge(size_t bytes) noexcept {
  const size_t length = detail::roundUp(bytes, kSmallPageBytes);
  if (bytes == 0 || length < bytes || length > SIZE_MAX - kHugePageBytes) return nullptr;
  // One huge page more than needed, so an aligned start lies inside; the ends go back.
  const size_t span = length + kHugePageBytes;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = detail::roundUp(start, kHugePageBytes);
  const uintptr_t end = aligned + length;
  if (aligned > start) ::munmap(raw, aligned - start);
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  void* block = reinterpret_cast<void*>(aligned);
  // Only a request: where the kernel has no huge pages, or is set never to give them, the
  // block is made of small pages.
  ::madvise(block, length, MADV_HUGEPAGE);
#ifdef MORVANE_LARGE_BUFFER_ASAN
  // Reads past the end stay faults under AddressSanitizer, as on the heap.
  if (length > bytes) ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + bytes, length - bytes);
#endif
  return block;
}

inline void unmapLarge(void* block, size_t bytes) noexcept {
  if (!block) return;
  const size_t length = detail::roundUp(bytes, kSmallPageBytes);
#ifdef MORVANE_LARGE_BUFFER_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block, length);
#endif
  ::munmap(block, length);
}

// A std::vector allocator for such buffers. resize() leaves new elements of trivial types
// uninitialised: whoever grows the buffer writes it.
template <class T>
class LargeAllocator {
 public:
  using value_type = T;

  LargeAllocator() noexcept = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugePageBytes) return static_cast<T*>(::operator new(bytes));
    void* block = mapLarge(bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugePageBytes)
      ::operator delete(p);
    else
      unmapLarge(p, bytes);
  }

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const LargeAllocator&, const LargeAllocator&) noexcept { return true; }
};

// The bytes of a whole file or package item, or of one decoded image.
using ByteBuffer = std::vector<uint8_t, LargeAllocator<uint8_t>>;

}  // namespace platform
