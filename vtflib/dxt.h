// Decoders of the 4x4 block formats (BC1 to BC5) to RGBA8888. Each decodes `count` blocks that
// follow each other into one band of four rows `strideBytes` apart, 16 bytes of row per block.
//
// Colours expand from 5 and 6 bits by bit replication; interpolated colours and alphas use the
// integer rule of the common decoders: (2a + b) / 3, (a + b) / 2, ((7 - i) a0 + i a1) / 7 and
// ((5 - i) a0 + i a1) / 5, truncated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"

namespace vtf {

void decodeDxt1Blocks(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t strideBytes);
void decodeDxt3Blocks(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t strideBytes);
void decodeDxt5Blocks(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t strideBytes);
// One channel: grey R = G = B, A = 255.
void decodeAti1nBlocks(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t strideBytes);
// Two channels: R = X, G = Y, A = 255, and B = Z of the unit normal: with x = X / 127.5 - 1 and
// y likewise, z = sqrt(max(0, 1 - x^2 - y^2)) in single precision, B = (z + 1) * 127.5 + 0.5
// truncated. A table made once from this formula gives B, so every X, Y pair gives exactly it.
void decodeAti2nBlocks(const uint8_t* blocks, size_t count, uint8_t* rgba, size_t strideBytes);

}  // namespace vtf
