#include <gtest/gtest.h>

#include <cstdint>

#include "large_buffer.h"

namespace {

constexpr size_t kHuge = platform::kHugePageBytes;

uint8_t patternByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// Heap blocks below 2 MiB, mapped ones from there on: each holds every byte written, the
// mapped ones start on a huge-page boundary, and growing across the line keeps the contents.
TEST(LargeBuffer, HoldsWhatIsWrittenOnBothSidesOfTheMappingLine) {
  for (size_t size : {size_t(1), size_t(4095), kHuge - 1, kHuge, kHuge + 1, 9 * kHuge + 123}) {
    SCOPED_TRACE(size);
    platform::ByteBuffer buffer(size);
    for (size_t i = 0; i < size; ++i) buffer[i] = patternByte(i);
    if (size >= kHuge) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % kHuge, 0u);
    }
    buffer.resize(3 * size + 1);
    buffer.back() = 1;
    size_t kept = 0;
    while (kept < size && buffer[kept] == patternByte(kept)) ++kept;
    EXPECT_EQ(kept, size);
  }
}

TEST(LargeBuffer, RefusesWhatTheSystemCannotMap) {
  platform::ByteBuffer buffer{1, 2, 3};
  EXPECT_THROW(buffer.resize(size_t(1) << 52), std::bad_alloc);
  EXPECT_EQ(buffer, (platform::ByteBuffer{1, 2, 3}));
  EXPECT_EQ(platform::mapLarge(0), nullptr);
}

}  // namespace
