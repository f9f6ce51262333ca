#include "formats.h"

#include <immintrin.h>

#include <array>
#include <utility>
#include <cmath>
#include <cstring>

#include "dxt.h"
#include "shuffles.h"

namespace vtf {
namespace {

inline uint16_t load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline float loadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline void put(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  d[0] = r;
  d[1] = g;
  d[2] = b;
  d[3] = a;
}
constexpr uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
constexpr uint8_t expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
constexpr uint8_t expand4(uint32_t v) { return uint8_t(v * 17); }

// Clamp to 0..1, scale, round to nearest; NaN gives 0.
inline uint8_t unitFloatToByte(float f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 255;
  return uint8_t(f * 255.0f + 0.5f);
}
inline uint8_t unorm16ToByte(uint32_t v) { return uint8_t((v * 255u + 32767u) / 65535u); }

float halfToFloat(uint16_t h) {
  const uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
  float value;
  if (exponent == 0)
    value = std::ldexp(float(mantissa), -24);
  else if (exponent == 31)
    value = mantissa ? NAN : INFINITY;
  else
    value = std::ldexp(float(mantissa | 1024), int(exponent) - 25);
  return sign ? -value : value;
}

// Byte reorderings of 8-bit pixels, four at a time with one shuffle. Each stops early enough
// that its 16-byte loads and stores stay inside the pixels; the caller finishes the rest.
alignas(16) constexpr uint8_t kPackRGB[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z};
alignas(16) constexpr uint8_t kPackBGR[16] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z};
alignas(16) constexpr uint8_t kSwapRB[16] = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
alignas(16) constexpr uint8_t kKeep[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
alignas(16) constexpr uint8_t kWidenRGB[16] = {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z};
alignas(16) constexpr uint8_t kWidenBGR[16] = {2, 1, 0, Z, 5, 4, 3, Z, 8, 7, 6, Z, 11, 10, 9, Z};

inline __m128i control(const uint8_t (&bytes)[16]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)); }

__attribute__((target("ssse3"))) size_t shuffle4To3(const uint8_t* s, uint8_t* d, size_t n, const uint8_t (&c)[16]) {
  const __m128i order = control(c);
  size_t i = 0;
  for (; i + 6 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * i),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)), order));
  return i;
}

// `set` is OR'd into every result: the opaque alpha of formats whose fourth byte is unused.
__attribute__((target("ssse3"))) size_t shuffle4To4(const uint8_t* s, uint8_t* d, size_t n, const uint8_t (&c)[16],
                                                    uint32_t set = 0) {
  const __m128i order = control(c), bits = _mm_set1_epi32(int(set));
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i),
                     _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)), order), bits));
  return i;
}

// With `blueKey`, a pixel of exactly (0, 0, 255) gets alpha 0 instead of 255.
__attribute__((target("ssse3"))) size_t shuffle3To4(const uint8_t* s, uint8_t* d, size_t n, const uint8_t (&c)[16],
                                                    bool blueKey = false) {
  const __m128i order = control(c), opaque = _mm_set1_epi32(int(0xFF000000u));
  const __m128i key = blueKey ? _mm_set1_epi32(0x00FF0000) : _mm_set1_epi32(-1);  // -1: no pixel widens to it
  size_t i = 0;
  for (; i + 6 <= n; i += 4) {
    const __m128i rgb = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i)), order);
    const __m128i alpha = _mm_andnot_si128(_mm_cmpeq_epi32(rgb, key), opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_or_si128(rgb, alpha));
  }
  return i;
}

// Runs `vectors` over what it can take when `allowed`, then `plain` over the rest.
template <typename Vectors, typename Plain>
inline void vectorsThenPlain(bool allowed, const uint8_t* s, uint8_t* d, size_t n, size_t sourceBytes, size_t destBytes,
                             Vectors vectors, Plain plain) {
  const size_t done = allowed ? vectors(s, d, n) : 0;
  plain(s + done * sourceBytes, d + done * destBytes, n - done);
}

template <typename Shuffle, typename Plain>
inline void reorder(const uint8_t* s, uint8_t* d, size_t n, size_t sourceBytes, size_t destBytes, Shuffle shuffle, Plain plain) {
  vectorsThenPlain(useSsse3(), s, d, n, sourceBytes, destBytes, shuffle, plain);
}

// Sixteen-bit pixels, eight at a time in 16-bit lanes (SSE2). widen<at, bits> takes the field
// of `bits` bits at bit `at` to the top of the lane, where one high multiply by 2^8 + 2^(8-bits)
// gives its bit replication to 8 bits, (f << (8 - bits)) | (f >> (2 * bits - 8)), for 4 to 8 bits.
template <int at, int bits>
inline __m128i widen(__m128i v) {
  static_assert(bits >= 4 && bits <= 8 && at + bits <= 16);
  const __m128i top = at + bits == 16 ? v : _mm_slli_epi16(v, 16 - at - bits);
  const __m128i field = _mm_and_si128(top, _mm_set1_epi16(short(0xFFFF << (16 - bits))));
  return _mm_mulhi_epu16(field, _mm_set1_epi16(short(256 + (1 << (8 - bits)))));
}
// Two bytes per lane: `low` | `high` << 8, each given in the low byte of its lane.
inline __m128i bytePair(__m128i low, __m128i high) { return _mm_or_si128(low, _mm_slli_epi16(high, 8)); }
inline __m128i lanes(int value) { return _mm_set1_epi16(short(value)); }

// `channels(v)` gives each lane's R | G << 8 and B | A << 8.
template <typename Channels>
size_t sixteenBitPixels(const uint8_t* s, uint8_t* d, size_t n, Channels channels) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const auto [rg, ba] = channels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i + 16), _mm_unpackhi_epi16(rg, ba));
  }
  return i;
}

// A 16-bit format: the vectored channels, then the plain loop over the rest.
template <typename Channels, typename Plain>
inline void sixteenBit(const uint8_t* s, uint8_t* d, size_t n, Channels channels, Plain plain) {
  vectorsThenPlain(useSse2(), s, d, n, 2, 4, [&](auto s_, auto d_, size_t n_) { return sixteenBitPixels(s_, d_, n_, channels); },
                   plain);
}

// Each source byte spread over a texel by `rows` (sixteen at a time), with `set` OR'd in.
__attribute__((target("ssse3"))) size_t spreadBytes(const uint8_t* s, uint8_t* d, size_t n, const uint8_t (&rows)[4][16],
                                                    uint32_t set) {
  const __m128i bits = _mm_set1_epi32(int(set));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i + 16 * k), _mm_or_si128(_mm_shuffle_epi8(v, control(rows[k])), bits));
  }
  return i;
}

// Sixteen-bit channels: (v * 255 + 32767) / 65535 equals (mulhi(v, 65281) + 128) >> 8 for every v.
size_t unorm16Pixels(const uint8_t* s, uint8_t* d, size_t n) {
  auto bytes = [](const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(v, lanes(65281)), lanes(128)), 8);
  };
  size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(bytes(s + 8 * i), bytes(s + 8 * i + 16)));
  return i;
}

// Float channels four at a time by unitFloatToByte's steps: max takes its second operand when the
// first is NaN. (For every float below 1, f * 255 + 0.5 truncates alike whether or not the
// multiply and the add are fused.)
inline __m128i unitFloats(const uint8_t* p) {
  const __m128 f = _mm_loadu_ps(reinterpret_cast<const float*>(p));
  const __m128 unit = _mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(unit, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
// Sixteen channel values (0 to 255) of four groups, in order, as bytes.
inline __m128i packBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
  return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

size_t rgbaFloatPixels(const uint8_t* s, uint8_t* d, size_t n) {
  size_t i = 0;
  for (const uint8_t* p = s; i + 4 <= n; i += 4, p += 64)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i),
                     packBytes(unitFloats(p), unitFloats(p + 16), unitFloats(p + 32), unitFloats(p + 48)));
  return i;
}

__attribute__((target("ssse3"))) size_t rgbFloatPixels(const uint8_t* s, uint8_t* d, size_t n) {
  const __m128i order = control(kWidenRGB), opaque = _mm_set1_epi32(int(0xFF000000u));
  size_t i = 0;
  for (const uint8_t* p = s; i + 4 <= n; i += 4, p += 48) {
    const __m128i rgb = packBytes(unitFloats(p), unitFloats(p + 16), unitFloats(p + 32), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_or_si128(_mm_shuffle_epi8(rgb, order), opaque));
  }
  return i;
}

__attribute__((target("ssse3"))) size_t greyFloatPixels(const uint8_t* s, uint8_t* d, size_t n) {
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  size_t i = 0;
  for (const uint8_t* p = s; i + 16 <= n; i += 16, p += 64) {
    const __m128i grey = packBytes(unitFloats(p), unitFloats(p + 16), unitFloats(p + 32), unitFloats(p + 48));
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i + 16 * k),
                       _mm_or_si128(_mm_shuffle_epi8(grey, control(kGreyRows[k])), opaque));
  }
  return i;
}

// Per-pixel decoders to RGBA8888.
void fromRGBA8888(const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n * 4); }
void fromABGR8888(const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i, s += 4, d += 4) put(d, s[3], s[2], s[1], s[0]);
}
void fromRGB888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 3, 4, [](auto s_, auto d_, size_t n_) { return shuffle3To4(s_, d_, n_, kWidenRGB); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 3, d_ += 4) put(d_, s_[0], s_[1], s_[2], 255);
          });
}
void fromBGR888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 3, 4, [](auto s_, auto d_, size_t n_) { return shuffle3To4(s_, d_, n_, kWidenBGR); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 3, d_ += 4) put(d_, s_[2], s_[1], s_[0], 255);
          });
}
void fromRGB565(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n, [](__m128i v) { return std::pair{bytePair(widen<0, 5>(v), widen<5, 6>(v)), bytePair(widen<11, 5>(v), lanes(255))}; },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) {
          const uint32_t v = load16(s_);
          put(d_, expand5(v & 31), expand6((v >> 5) & 63), expand5(v >> 11), 255);
        }
      });
}
void fromI8(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 1, 4, [](auto s_, auto d_, size_t n_) { return spreadBytes(s_, d_, n_, kGreyRows, 0xFF000000u); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, ++s_, d_ += 4) put(d_, s_[0], s_[0], s_[0], 255);
          });
}
void fromIA88(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n,
      [](__m128i v) {
        const __m128i grey = _mm_and_si128(v, lanes(255));
        return std::pair{bytePair(grey, grey), v};
      },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) put(d_, s_[0], s_[0], s_[0], s_[1]);
      });
}
void fromA8(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 1, 4, [](auto s_, auto d_, size_t n_) { return spreadBytes(s_, d_, n_, kAlphaRows, 0); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, ++s_, d_ += 4) put(d_, 0, 0, 0, s_[0]);
          });
}
// Exactly pure blue is the transparent key.
void fromRGB888Bluescreen(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 3, 4, [](auto s_, auto d_, size_t n_) { return shuffle3To4(s_, d_, n_, kWidenRGB, true); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 3, d_ += 4)
              put(d_, s_[0], s_[1], s_[2], (s_[0] == 0 && s_[1] == 0 && s_[2] == 255) ? 0 : 255);
          });
}
void fromBGR888Bluescreen(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 3, 4, [](auto s_, auto d_, size_t n_) { return shuffle3To4(s_, d_, n_, kWidenBGR, true); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 3, d_ += 4)
              put(d_, s_[2], s_[1], s_[0], (s_[2] == 0 && s_[1] == 0 && s_[0] == 255) ? 0 : 255);
          });
}
void fromARGB8888(const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i, s += 4, d += 4) put(d, s[1], s[2], s[3], s[0]);
}
void fromBGRA8888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 4, 4, [](auto s_, auto d_, size_t n_) { return shuffle4To4(s_, d_, n_, kSwapRB); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 4, d_ += 4) {
              uint32_t v;
              std::memcpy(&v, s_, 4);
              v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
              std::memcpy(d_, &v, 4);
            }
          });
}
void fromBGRX8888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 4, 4, [](auto s_, auto d_, size_t n_) { return shuffle4To4(s_, d_, n_, kSwapRB, 0xFF000000u); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 4, d_ += 4) put(d_, s_[2], s_[1], s_[0], 255);
          });
}
void fromBGR565(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n, [](__m128i v) { return std::pair{bytePair(widen<11, 5>(v), widen<5, 6>(v)), bytePair(widen<0, 5>(v), lanes(255))}; },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) {
          const uint32_t v = load16(s_);
          put(d_, expand5(v >> 11), expand6((v >> 5) & 63), expand5(v & 31), 255);
        }
      });
}
void fromBGRX5551(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n, [](__m128i v) { return std::pair{bytePair(widen<10, 5>(v), widen<5, 5>(v)), bytePair(widen<0, 5>(v), lanes(255))}; },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) {
          const uint32_t v = load16(s_);
          put(d_, expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), 255);
        }
      });
}
void fromBGRA4444(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n,
      [](__m128i v) { return std::pair{bytePair(widen<8, 4>(v), widen<4, 4>(v)), bytePair(widen<0, 4>(v), widen<12, 4>(v))}; },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) {
          const uint32_t v = load16(s_);
          put(d_, expand4((v >> 8) & 15), expand4((v >> 4) & 15), expand4(v & 15), expand4(v >> 12));
        }
      });
}
void fromBGRA5551(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n,
      [](__m128i v) {
        // The top bit, copied across the lane by the arithmetic shift, is the alpha byte.
        const __m128i alpha = _mm_and_si128(_mm_srai_epi16(v, 15), lanes(0xFF00));
        return std::pair{bytePair(widen<10, 5>(v), widen<5, 5>(v)), _mm_or_si128(widen<0, 5>(v), alpha)};
      },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) {
          const uint32_t v = load16(s_);
          put(d_, expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), (v & 0x8000) ? 255 : 0);
        }
      });
}
void fromUV88(const uint8_t* s, uint8_t* d, size_t n) {
  sixteenBit(
      s, d, n, [](__m128i v) { return std::pair{v, lanes(0xFF00)}; },
      [](const uint8_t* s_, uint8_t* d_, size_t n_) {
        for (size_t i = 0; i < n_; ++i, s_ += 2, d_ += 4) put(d_, s_[0], s_[1], 0, 255);
      });
}
void fromUVLX8888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 4, 4, [](auto s_, auto d_, size_t n_) { return shuffle4To4(s_, d_, n_, kKeep, 0xFF000000u); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 4, d_ += 4) put(d_, s_[0], s_[1], s_[2], 255);
          });
}
// Half floats eight at a time with F16C, by the same steps as unitFloatToByte: NaN and values up
// to 0 clamp to 0 (max takes its second operand when the first is NaN), then scale and round.
__attribute__((target("avx2,f16c"))) inline __m256i halvesToInts(const uint8_t* s) {
  const __m256 f = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  const __m256 unit = _mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(unit, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Eight pixels: 64 bytes of halves to 32 bytes of RGBA.
__attribute__((target("avx2,f16c"))) inline void eightHalfPixels(const uint8_t* s, uint8_t* d) {
  // The packs interleave pixels 0 2 4 6 | 1 3 5 7; the permutation puts them back in order.
  const __m256i ab = _mm256_packus_epi32(halvesToInts(s), halvesToInts(s + 16));
  const __m256i cd = _mm256_packus_epi32(halvesToInts(s + 32), halvesToInts(s + 48));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                      _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

__attribute__((target("avx2,f16c"))) void halfPixelsF16c(const uint8_t* s, uint8_t* d, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) eightHalfPixels(s + 8 * i, d + 4 * i);
  if (i == n) return;
  uint8_t in[64] = {}, out[32];
  std::memcpy(in, s + 8 * i, (n - i) * 8);
  eightHalfPixels(in, out);
  std::memcpy(d + 4 * i, out, (n - i) * 4);
}

// Without F16C: the byte of every half, worked out once.
const std::array<uint8_t, 65536>& halfBytes() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t;
    for (uint32_t h = 0; h < t.size(); ++h) t[h] = unitFloatToByte(halfToFloat(uint16_t(h)));
    return t;
  }();
  return table;
}

void fromRGBA16161616F(const uint8_t* s, uint8_t* d, size_t n) {
  if (useAvx2F16c()) return halfPixelsF16c(s, d, n);
  const std::array<uint8_t, 65536>& byteOf = halfBytes();
  for (size_t i = 0; i < n; ++i, s += 8, d += 4)
    put(d, byteOf[load16(s)], byteOf[load16(s + 2)], byteOf[load16(s + 4)], byteOf[load16(s + 6)]);
}
void fromRGBA16161616(const uint8_t* s, uint8_t* d, size_t n) {
  vectorsThenPlain(useSse2(), s, d, n, 8, 4, unorm16Pixels, [](const uint8_t* s_, uint8_t* d_, size_t n_) {
    for (size_t i = 0; i < n_; ++i, s_ += 8, d_ += 4)
      put(d_, unorm16ToByte(load16(s_)), unorm16ToByte(load16(s_ + 2)), unorm16ToByte(load16(s_ + 4)),
          unorm16ToByte(load16(s_ + 6)));
  });
}
// One float channel, shown as grey.
void fromR32F(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 4, 4, greyFloatPixels, [](const uint8_t* s_, uint8_t* d_, size_t n_) {
    for (size_t i = 0; i < n_; ++i, s_ += 4, d_ += 4) {
      const uint8_t v = unitFloatToByte(loadFloat(s_));
      put(d_, v, v, v, 255);
    }
  });
}
void fromRGB323232F(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 12, 4, rgbFloatPixels, [](const uint8_t* s_, uint8_t* d_, size_t n_) {
    for (size_t i = 0; i < n_; ++i, s_ += 12, d_ += 4)
      put(d_, unitFloatToByte(loadFloat(s_)), unitFloatToByte(loadFloat(s_ + 4)), unitFloatToByte(loadFloat(s_ + 8)), 255);
  });
}
void fromRGBA32323232F(const uint8_t* s, uint8_t* d, size_t n) {
  vectorsThenPlain(useSse2(), s, d, n, 16, 4, rgbaFloatPixels, [](const uint8_t* s_, uint8_t* d_, size_t n_) {
    for (size_t i = 0; i < n_; ++i, s_ += 16, d_ += 4)
      put(d_, unitFloatToByte(loadFloat(s_)), unitFloatToByte(loadFloat(s_ + 4)), unitFloatToByte(loadFloat(s_ + 8)),
          unitFloatToByte(loadFloat(s_ + 12)));
  });
}

// Encoders from RGBA8888.
void toRGBA8888(const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n * 4); }
void toABGR8888(const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i, s += 4, d += 4) put(d, s[3], s[2], s[1], s[0]);
}
void toRGB888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 4, 3, [](auto s_, auto d_, size_t n_) { return shuffle4To3(s_, d_, n_, kPackRGB); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 4, d_ += 3) std::memcpy(d_, s_, 3);
          });
}
void toBGR888(const uint8_t* s, uint8_t* d, size_t n) {
  reorder(s, d, n, 4, 3, [](auto s_, auto d_, size_t n_) { return shuffle4To3(s_, d_, n_, kPackBGR); },
          [](const uint8_t* s_, uint8_t* d_, size_t n_) {
            for (size_t i = 0; i < n_; ++i, s_ += 4, d_ += 3) {
              d_[0] = s_[2];
              d_[1] = s_[1];
              d_[2] = s_[0];
            }
          });
}
void toARGB8888(const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i, s += 4, d += 4) put(d, s[3], s[0], s[1], s[2]);
}
void toBGRA8888(const uint8_t* s, uint8_t* d, size_t n) { fromBGRA8888(s, d, n); }  // the swap is symmetric
void toBGRX8888(const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i, s += 4, d += 4) put(d, s[2], s[1], s[0], 255);
}

struct Row {
  uint8_t bytesPerPixel, blockBytes;
  bool loadable;
  PixelDecoder pixels;
  BlockDecoder block;
  PixelEncoder encode;
};

constexpr FormatInfo row(int32_t value, Row r) {
  return {value, r.bytesPerPixel, r.blockBytes, r.loadable, r.pixels, r.block, r.encode};
}

// Indexed by format value. Depth-stencil formats (30-36) have sizes from their names but no
// colour, and no file of them has been seen: they are not loaded.
constexpr FormatInfo kFormats[kFormatCount] = {
    row(0, {4, 0, true, fromRGBA8888, nullptr, toRGBA8888}),
    row(1, {4, 0, true, fromABGR8888, nullptr, toABGR8888}),
    row(2, {3, 0, true, fromRGB888, nullptr, toRGB888}),
    row(3, {3, 0, true, fromBGR888, nullptr, toBGR888}),
    row(4, {2, 0, true, fromRGB565, nullptr, nullptr}),
    row(5, {1, 0, true, fromI8, nullptr, nullptr}),
    row(6, {2, 0, true, fromIA88, nullptr, nullptr}),
    row(7, {1, 0, true, nullptr, nullptr, nullptr}),  // P8: no palette is stored
    row(8, {1, 0, true, fromA8, nullptr, nullptr}),
    row(9, {3, 0, true, fromRGB888Bluescreen, nullptr, nullptr}),
    row(10, {3, 0, true, fromBGR888Bluescreen, nullptr, nullptr}),
    row(11, {4, 0, true, fromARGB8888, nullptr, toARGB8888}),
    row(12, {4, 0, true, fromBGRA8888, nullptr, toBGRA8888}),
    row(13, {0, 8, true, nullptr, decodeDxt1Blocks, nullptr}),
    row(14, {0, 16, true, nullptr, decodeDxt3Blocks, nullptr}),
    row(15, {0, 16, true, nullptr, decodeDxt5Blocks, nullptr}),
    row(16, {4, 0, true, fromBGRX8888, nullptr, toBGRX8888}),
    row(17, {2, 0, true, fromBGR565, nullptr, nullptr}),
    row(18, {2, 0, true, fromBGRX5551, nullptr, nullptr}),
    row(19, {2, 0, true, fromBGRA4444, nullptr, nullptr}),
    row(20, {0, 8, true, nullptr, decodeDxt1Blocks, nullptr}),
    row(21, {2, 0, true, fromBGRA5551, nullptr, nullptr}),
    row(22, {2, 0, true, fromUV88, nullptr, nullptr}),
    row(23, {4, 0, true, fromRGBA8888, nullptr, nullptr}),  // UVWQ: the four bytes as they stand
    row(24, {8, 0, true, fromRGBA16161616F, nullptr, nullptr}),
    row(25, {8, 0, true, fromRGBA16161616, nullptr, nullptr}),
    row(26, {4, 0, true, fromUVLX8888, nullptr, nullptr}),
    row(27, {4, 0, true, fromR32F, nullptr, nullptr}),
    row(28, {12, 0, true, fromRGB323232F, nullptr, nullptr}),
    row(29, {16, 0, true, fromRGBA32323232F, nullptr, nullptr}),
    row(30, {2, 0, false, nullptr, nullptr, nullptr}),
    row(31, {4, 0, false, nullptr, nullptr, nullptr}),
    row(32, {4, 0, false, nullptr, nullptr, nullptr}),
    row(33, {4, 0, false, nullptr, nullptr, nullptr}),
    row(34, {2, 0, false, nullptr, nullptr, nullptr}),
    row(35, {4, 0, false, nullptr, nullptr, nullptr}),
    row(36, {4, 0, false, nullptr, nullptr, nullptr}),
    row(37, {0, 16, true, nullptr, decodeAti2nBlocks, nullptr}),
    row(38, {0, 8, true, nullptr, decodeAti1nBlocks, nullptr}),
};

constexpr bool tableInOrder() {
  for (int32_t i = 0; i < kFormatCount; ++i)
    if (kFormats[i].value != i) return false;
  return true;
}
static_assert(tableInOrder(), "row i of the format table must hold format value i");

}  // namespace

const FormatInfo* formatInfo(int32_t format) {
  if (format < 0 || format >= kFormatCount) return nullptr;
  return &kFormats[format];
}

bool isBlockFormat(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  return f && f->blockBytes != 0;
}

bool hasColourData(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  return f && (f->decodePixels || f->decodeBlock);
}

std::optional<uint64_t> imageBytes(int32_t format, uint64_t width, uint64_t height) {
  const FormatInfo* f = formatInfo(format);
  if (!f) return std::nullopt;
  uint64_t units, bytes;
  if (f->blockBytes) {
    const uint64_t blocksWide = width ? width / 4 + (width % 4 != 0) : 1;
    const uint64_t blocksHigh = height ? height / 4 + (height % 4 != 0) : 1;
    if (__builtin_mul_overflow(blocksWide, blocksHigh, &units) || __builtin_mul_overflow(units, uint64_t(f->blockBytes), &bytes))
      return std::nullopt;
    return bytes;
  }
  if (__builtin_mul_overflow(width, height, &units) || __builtin_mul_overflow(units, uint64_t(f->bytesPerPixel), &bytes))
    return std::nullopt;
  return bytes;
}

}  // namespace vtf
