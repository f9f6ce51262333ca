// Byte-shuffle controls shared by the pixel and block decoders: each spreads sixteen values,
// four at a time, over the bytes of four RGBA texels.
#pragma once

#include <cstdint>

namespace vtf {

inline constexpr uint8_t Z = 0x80;  // a shuffle control byte that gives zero

// Values 4r to 4r + 3 into R, G and B of four texels (grey); alpha left zero.
alignas(16) inline constexpr uint8_t kGreyRows[4][16] = {{0, 0, 0, Z, 1, 1, 1, Z, 2, 2, 2, Z, 3, 3, 3, Z},
                                                         {4, 4, 4, Z, 5, 5, 5, Z, 6, 6, 6, Z, 7, 7, 7, Z},
                                                         {8, 8, 8, Z, 9, 9, 9, Z, 10, 10, 10, Z, 11, 11, 11, Z},
                                                         {12, 12, 12, Z, 13, 13, 13, Z, 14, 14, 14, Z, 15, 15, 15, Z}};

// Values 4r to 4r + 3 into the alpha bytes of four texels; colour left zero.
alignas(16) inline constexpr uint8_t kAlphaRows[4][16] = {{Z, Z, Z, 0, Z, Z, Z, 1, Z, Z, Z, 2, Z, Z, Z, 3},
                                                          {Z, Z, Z, 4, Z, Z, Z, 5, Z, Z, Z, 6, Z, Z, Z, 7},
                                                          {Z, Z, Z, 8, Z, Z, Z, 9, Z, Z, Z, 10, Z, Z, Z, 11},
                                                          {Z, Z, Z, 12, Z, Z, Z, 13, Z, Z, Z, 14, Z, Z, Z, 15}};

}  // namespace vtf
