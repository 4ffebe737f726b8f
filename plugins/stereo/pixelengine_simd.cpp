// The Dubois anaglyph eight pixels at a time with AVX2 and FMA, chosen at run time. The sums are
// made in single precision; a pixel whose sum lies too near a rounding boundary for single
// precision to decide is made again in double precision, so the result is exactly that of the
// pixel-by-pixel definition (DuboisChannel).
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "plugins/stereo/pixelengine.h"

namespace duospec {

namespace {

// Single-precision sums err by at most 8 x 2^-24 x (the largest sum of magnitudes x 255, plus the
// 0.5 added) (the weights' rounding and seven rounded steps); twice that decides a boundary case.
float roundingMargin(const DuboisMatrix &m) {
  double largest = 0;
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int i = 0; i < 6; ++i) sum += std::fabs(m[std::size_t(row * 6 + i)]);
    largest = std::max(largest, sum);
  }
  return float(16.0 * std::ldexp(1.0, -24) * (255.0 * largest + 1.0));
}

void exactPixel(const std::uint8_t *a, const std::uint8_t *b, std::uint8_t *o, const DuboisMatrix &m) {
  o[2] = DuboisChannel(&m[0], a[2], a[1], a[0], b[2], b[1], b[0]);
  o[1] = DuboisChannel(&m[6], a[2], a[1], a[0], b[2], b[1], b[0]);
  o[0] = DuboisChannel(&m[12], a[2], a[1], a[0], b[2], b[1], b[0]);
}

#define Z -1
// The helpers below are made for these instructions; the caller checks that the processor has them.
#define WIDE __attribute__((target("avx2,fma")))

// One channel of four pixels in each 128-bit lane (12 bytes), into the low bytes of the lane's
// four 32-bit values, as single-precision numbers.
WIDE inline __m256 channelOf(__m256i pixels, __m256i select) {
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, select));
}

// The sum plus 0.5 of one output channel, in two chains so that they overlap.
WIDE inline __m256 weightedSum(const float (*wc)[8], __m256 half, __m256 r1, __m256 g1, __m256 b1, __m256 r2, __m256 g2,
                               __m256 b2) {
  __m256 s1 = _mm256_fmadd_ps(_mm256_load_ps(wc[0]), r1, half);
  __m256 s2 = _mm256_mul_ps(_mm256_load_ps(wc[3]), r2);
  s1 = _mm256_fmadd_ps(_mm256_load_ps(wc[1]), g1, s1);
  s2 = _mm256_fmadd_ps(_mm256_load_ps(wc[4]), g2, s2);
  s1 = _mm256_fmadd_ps(_mm256_load_ps(wc[2]), b1, s1);
  s2 = _mm256_fmadd_ps(_mm256_load_ps(wc[5]), b2, s2);
  return _mm256_add_ps(s1, s2);
}

// How far a sum lies from the nearest whole number (a rounding boundary of the value).
WIDE inline __m256 boundaryDistance(__m256 t) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  return _mm256_and_ps(magnitude, _mm256_sub_ps(t, _mm256_round_ps(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
}

WIDE bool duboisRowAvx2(const std::uint8_t *first, const std::uint8_t *second, std::uint8_t *out, int n,
                        const DuboisMatrix &m) {
  const float marginValue = roundingMargin(m);
  // Weights so large that single precision cannot decide most pixels: pixel by pixel instead.
  if (!(marginValue < 0.01f)) return false;
  alignas(32) float w[18][8];
  for (int i = 0; i < 18; ++i)
    for (float &v : w[i]) v = float(m[std::size_t(i)]);
  const __m256 half = _mm256_set1_ps(0.5f), margin = _mm256_set1_ps(marginValue);
  const __m256i blue = _mm256_setr_epi8(0, Z, Z, Z, 3, Z, Z, Z, 6, Z, Z, Z, 9, Z, Z, Z, 0, Z, Z, Z, 3, Z, Z, Z, 6, Z, Z, Z, 9, Z, Z, Z);
  const __m256i green = _mm256_setr_epi8(1, Z, Z, Z, 4, Z, Z, Z, 7, Z, Z, Z, 10, Z, Z, Z, 1, Z, Z, Z, 4, Z, Z, Z, 7, Z, Z, Z, 10, Z, Z, Z);
  const __m256i red = _mm256_setr_epi8(2, Z, Z, Z, 5, Z, Z, Z, 8, Z, Z, Z, 11, Z, Z, Z, 2, Z, Z, Z, 5, Z, Z, Z, 8, Z, Z, Z, 11, Z, Z, Z);
  // Packed, each lane holds b0-3 g0-3 r0-3 r0-3: back to blue, green, red per pixel.
  const __m256i interleave =
      _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, Z, Z, Z, Z, 0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, Z, Z, Z, Z);
  int x = 0;
  // Each step reads and writes 28 bytes from its pixel: it stays inside the n pixels while 10 are
  // left (the 4 bytes written past its 8 pixels are the next step's).
  for (; x + 10 <= n; x += 8) {
    const std::uint8_t *a = first + std::size_t(x) * 3, *b = second + std::size_t(x) * 3;
    const __m256i pa = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(a + 12), reinterpret_cast<const __m128i *>(a));
    const __m256i pb = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(b + 12), reinterpret_cast<const __m128i *>(b));
    const __m256 r1 = channelOf(pa, red), g1 = channelOf(pa, green), b1 = channelOf(pa, blue);
    const __m256 r2 = channelOf(pb, red), g2 = channelOf(pb, green), b2 = channelOf(pb, blue);
    const __m256 tr = weightedSum(w, half, r1, g1, b1, r2, g2, b2), tg = weightedSum(w + 6, half, r1, g1, b1, r2, g2, b2),
                 tb = weightedSum(w + 12, half, r1, g1, b1, r2, g2, b2);
    // Truncation of the sum plus 0.5 rounds; the packing saturates, which clamps to 0..255.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(_mm256_cvttps_epi32(tb), _mm256_cvttps_epi32(tg)),
                                              _mm256_packs_epi32(_mm256_cvttps_epi32(tr), _mm256_cvttps_epi32(tr)));
    const __m256i pixels = _mm256_shuffle_epi8(bytes, interleave);
    std::uint8_t *o = out + std::size_t(x) * 3;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm256_castsi256_si128(pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 12), _mm256_extracti128_si256(pixels, 1));
    const __m256 nearest = _mm256_min_ps(_mm256_min_ps(boundaryDistance(tr), boundaryDistance(tg)), boundaryDistance(tb));
    if (int lanes = _mm256_movemask_ps(_mm256_cmp_ps(nearest, margin, _CMP_LT_OQ))) {
      for (; lanes; lanes &= lanes - 1) {
        const int i = __builtin_ctz(unsigned(lanes));
        exactPixel(a + 3 * i, b + 3 * i, o + 3 * i, m);
      }
    }
  }
  for (; x < n; ++x) exactPixel(first + std::size_t(x) * 3, second + std::size_t(x) * 3, out + std::size_t(x) * 3, m);
  return true;
}

#undef WIDE
#undef Z

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

}  // namespace

bool DuboisRow24(const std::uint8_t *first, const std::uint8_t *second, std::uint8_t *out, int n, const DuboisMatrix &m) {
  return n > 0 && hasAvx2() && duboisRowAvx2(first, second, out, n, m);
}

const char *DuboisRowInstructions() { return hasAvx2() ? "AVX2+FMA" : "none"; }

}  // namespace duospec
