// The next mipmap level is written whole: its buffer is not cleared before the halving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gl_upload.h"

namespace {

TEST(HalveImage, WritesEveryByteOfTheNextLevel) {
  for (int components : {3, 4})
    for (int w = 1; w <= 9; ++w)
      for (int h = 1; h <= 9; ++h) {
        if (w == 1 && h == 1) continue;  // the last level has no next one
        SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << components);
        std::vector<uint8_t> src(size_t(w) * h * components);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
        const size_t next = size_t(std::max(1, w / 2)) * std::max(1, h / 2) * components;
        // One spare byte past the level shows a write beyond it.
        std::vector<uint8_t> zeros(next + 1, 0x00), ones(next + 1, 0xFF);
        viewer::halveImage(src.data(), w, h, components, zeros.data());
        viewer::halveImage(src.data(), w, h, components, ones.data());
        EXPECT_TRUE(std::equal(zeros.begin(), zeros.end() - 1, ones.begin()));
        EXPECT_EQ(zeros.back(), 0x00);
        EXPECT_EQ(ones.back(), 0xFF);
      }
}

}  // namespace
