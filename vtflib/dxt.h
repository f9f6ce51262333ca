// Decoders of the 4x4 block formats (BC1 to BC5) to RGBA8888. Each writes a whole block, four
// rows of four pixels, `strideBytes` apart.
//
// Colours expand from 5 and 6 bits by bit replication; interpolated colours and alphas use the
// integer rule of the common decoders: (2a + b) / 3, (a + b) / 2, ((7 - i) a0 + i a1) / 7 and
// ((5 - i) a0 + i a1) / 5, truncated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vtf {

void decodeDxt1Block(const uint8_t* block, uint8_t* rgba, size_t strideBytes);
void decodeDxt3Block(const uint8_t* block, uint8_t* rgba, size_t strideBytes);
void decodeDxt5Block(const uint8_t* block, uint8_t* rgba, size_t strideBytes);
// One channel: grey R = G = B, A = 255.
void decodeAti1nBlock(const uint8_t* block, uint8_t* rgba, size_t strideBytes);
// Two channels: R = X, G = Y, B = Z of the unit normal, A = 255.
void decodeAti2nBlock(const uint8_t* block, uint8_t* rgba, size_t strideBytes);

}  // namespace vtf
