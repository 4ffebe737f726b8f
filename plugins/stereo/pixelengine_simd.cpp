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

// Single-precision sums err by at most 7 x 2^-24 x (the largest sum of magnitudes x 255) (the
// weights' rounding and six fused steps); twice that, and a margin, decides a boundary case.
float roundingMargin(const DuboisMatrix &m) {
  double largest = 0;
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int i = 0; i < 6; ++i) sum += std::fabs(m[std::size_t(row * 6 + i)]);
    largest = std::max(largest, sum);
  }
  return float(16.0 * std::ldexp(1.0, -24) * 255.0 * largest + 1e-6);
}

void exactPixel(const std::uint8_t *a, const std::uint8_t *b, std::uint8_t *o, const DuboisMatrix &m) {
  o[2] = DuboisChannel(&m[0], a[2], a[1], a[0], b[2], b[1], b[0]);
  o[1] = DuboisChannel(&m[6], a[2], a[1], a[0], b[2], b[1], b[0]);
  o[0] = DuboisChannel(&m[12], a[2], a[1], a[0], b[2], b[1], b[0]);
}

__attribute__((target("avx2,fma"))) inline void planes(const std::uint8_t *p, __m256 &b, __m256 &g, __m256 &r) {
  // Pixels 0-3 from the first load, 4-7 from the second (12 bytes further), each gathered into
  // four blue, four green and four red bytes.
  const __m128i gather = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m128i s0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), gather);
  const __m128i s1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 12)), gather);
  const __m128i blueGreen = _mm_unpacklo_epi32(s0, s1);  // b0-3 b4-7 g0-3 g4-7
  const __m128i red = _mm_unpackhi_epi32(s0, s1);        // r0-3 r4-7
  b = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(blueGreen));
  g = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(blueGreen, 8)));
  r = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(red));
}

__attribute__((target("avx2,fma"))) inline __m256 channel(const __m256 *w, __m256 r1, __m256 g1, __m256 b1, __m256 r2,
                                                           __m256 g2, __m256 b2) {
  __m256 v = _mm256_mul_ps(w[0], r1);
  v = _mm256_fmadd_ps(w[1], g1, v);
  v = _mm256_fmadd_ps(w[2], b1, v);
  v = _mm256_fmadd_ps(w[3], r2, v);
  v = _mm256_fmadd_ps(w[4], g2, v);
  return _mm256_fmadd_ps(w[5], b2, v);
}

// Clamps and adds 0.5; `near` gathers the lanes that lie within the margin of a boundary.
__attribute__((target("avx2,fma"))) inline __m256i rounded(__m256 v, __m256 margin, __m256 &near) {
  const __m256 t = _mm256_add_ps(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)),
                                 _mm256_set1_ps(0.5f));
  const __m256 distance = _mm256_andnot_ps(_mm256_set1_ps(-0.0f),
                                           _mm256_sub_ps(t, _mm256_round_ps(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
  near = _mm256_or_ps(near, _mm256_cmp_ps(distance, margin, _CMP_LT_OQ));
  return _mm256_cvttps_epi32(t);
}

__attribute__((target("avx2,fma"))) __m128i bytes8(__m256i v) {
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_packus_epi16(words, words);
}

__attribute__((target("avx2,fma"))) bool duboisRowAvx2(const std::uint8_t *first, const std::uint8_t *second,
                                                        std::uint8_t *out, int n, const DuboisMatrix &m) {
  const float margin = roundingMargin(m);
  // Weights so large that single precision cannot decide most pixels: pixel by pixel instead.
  if (!(margin < 0.01f)) return false;
  __m256 w[18];
  for (int i = 0; i < 18; ++i) w[i] = _mm256_set1_ps(float(m[std::size_t(i)]));
  const __m256 marginV = _mm256_set1_ps(margin);
  // Interleaving: bytes 0-15 of the output take blue and green from `bg` (b0-7 g0-7) and red
  // from `rr` (r0-7), bytes 16-23 the rest.
  const __m128i fromBG0 = _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
  const __m128i fromR0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
  const __m128i fromBG1 = _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i fromR1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
  int x = 0;
  // Each step reads 28 bytes from its pixel: it stays inside the n pixels while 10 are left.
  for (; x + 10 <= n; x += 8) {
    const std::uint8_t *a = first + std::size_t(x) * 3, *b = second + std::size_t(x) * 3;
    __m256 b1, g1, r1, b2, g2, r2;
    planes(a, b1, g1, r1);
    planes(b, b2, g2, r2);
    __m256 near = _mm256_setzero_ps();
    const __m256i red = rounded(channel(w, r1, g1, b1, r2, g2, b2), marginV, near);
    const __m256i green = rounded(channel(w + 6, r1, g1, b1, r2, g2, b2), marginV, near);
    const __m256i blue = rounded(channel(w + 12, r1, g1, b1, r2, g2, b2), marginV, near);
    const __m128i bg = _mm_unpacklo_epi64(bytes8(blue), bytes8(green));
    const __m128i rr = bytes8(red);
    std::uint8_t *o = out + std::size_t(x) * 3;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o),
                     _mm_or_si128(_mm_shuffle_epi8(bg, fromBG0), _mm_shuffle_epi8(rr, fromR0)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o + 16),
                     _mm_or_si128(_mm_shuffle_epi8(bg, fromBG1), _mm_shuffle_epi8(rr, fromR1)));
    if (int lanes = _mm256_movemask_ps(near)) {
      for (; lanes; lanes &= lanes - 1) {
        const int i = __builtin_ctz(unsigned(lanes));
        exactPixel(a + 3 * i, b + 3 * i, o + 3 * i, m);
      }
    }
  }
  for (; x < n; ++x) exactPixel(first + std::size_t(x) * 3, second + std::size_t(x) * 3, out + std::size_t(x) * 3, m);
  return true;
}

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
