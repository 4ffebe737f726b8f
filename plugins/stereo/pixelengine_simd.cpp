// The Dubois anaglyph of 24-bit rows in fixed point, sixteen pixels at a time with AVX2 where
// the processor has it (chosen at run time).
//
// How far fixed point may stray from the double-precision definition (DuboisChannel). Each
// weight w becomes W = round(w x 2^s), a 16-bit whole number, so |W / 2^s - w| <= 2^-(s+1). The
// sum of a channel over its six inputs (each 0..255) is then worked exactly in 32-bit integers
// (6 x 255 x 32767 < 2^31), and the fixed sum v' = sum W x / 2^s lies within
// 6 x 255 x 2^-(s+1) = 765 / 2^s of the exact sum v. Shifting the sum right by s - 1 gives
// t = floor(2 v'); the unsigned pack to 16 bits clamps t below at 0, and the unsigned average
// with 0, (t + 1) / 2 rounded down, is then floor(v' + 0.5) (floor((floor(x) + 1) / 2) equals
// floor((x + 1) / 2)). With every |W| < 2^15, |v'| < 6 x 255 x 16 = 24480, so t stays below
// 2^16 and the last pack, which reads 16-bit values as signed, clamps them to 0..255. That is the
// definition's result for v' (clamping first, then adding 0.5 and truncating, is the same as
// rounding half up, then clamping). Rounding half up changes value only at the half-way points
// k + 0.5, so v' rounds as v does unless a half-way point lies between them, that is unless v
// lies within 765 / 2^s of one; and since that distance is below 1, the two results then differ
// by 1 at most. (The definition's own double-precision sum lies within 10^-10 of v.)
//
// The scale is the largest s up to 15 that keeps every W within 16 bits. The built-in matrix
// (largest weight 1.234) gets s = 14: a channel may differ by 1 only where its exact value lies
// within 0.047 of a half-way point. Below s = 11 (a weight of 16 or more, far outside any
// anaglyph) the bound would pass 0.37 and the rows are left to double precision.
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "plugins/stereo/pixelengine.h"

namespace duospec {

DuboisFixedMatrix DuboisFixedPoint(const DuboisMatrix &m) {
  DuboisFixedMatrix fixed;
  for (int shift = 15; shift >= 11; --shift) {
    const double scale = std::ldexp(1.0, shift);
    // NaN fails the comparison too: such a matrix is left to double precision.
    const bool fits = std::all_of(m.begin(), m.end(), [&](double w) { return std::fabs(std::nearbyint(w * scale)) <= 32767.0; });
    if (!fits) continue;
    fixed.shift = shift;
    for (std::size_t i = 0; i < m.size(); ++i) fixed.weights[i] = std::int16_t(std::nearbyint(m[i] * scale));
    return fixed;
  }
  return fixed;
}

namespace {

#define Z -1
// The helpers below are made for these instructions; the caller checks that the processor has them.
#define WIDE __attribute__((target("avx2")))

// The weight pairs and the shift of a matrix, made once for all rows.
struct Wide {
  __m256i redA, redB, redC, greenA, greenB, greenC, blueA, blueB, blueC;
  __m128i shift;  // s - 1
};

// Two weights side by side in each 32-bit element, as the multiply-add takes them.
WIDE inline __m256i weightPair(const std::int16_t *w, int lo, int hi) {
  return _mm256_set1_epi32(int(std::uint32_t(std::uint16_t(w[lo])) | (std::uint32_t(std::uint16_t(w[hi])) << 16)));
}

WIDE Wide wideWeights(const DuboisFixedMatrix &f) {
  const std::int16_t *w = f.weights.data();
  return Wide{weightPair(w, 0, 1),   weightPair(w, 2, 3),   weightPair(w, 4, 5),
              weightPair(w, 6, 7),   weightPair(w, 8, 9),   weightPair(w, 10, 11),
              weightPair(w, 12, 13), weightPair(w, 14, 15), weightPair(w, 16, 17),
              _mm_cvtsi32_si128(f.shift - 1)};
}

// One output channel of eight pixels from their pair vectors and the channel's weight pairs,
// shifted to twice the whole levels: t above.
WIDE inline __m256i channel(__m256i va, __m256i vb, __m256i vc, __m256i wa, __m256i wb, __m256i wc, __m128i shift) {
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(va, wa), _mm256_madd_epi16(vb, wb)),
                                       _mm256_madd_epi16(vc, wc));
  return _mm256_sra_epi32(sum, shift);
}

// The three channels of eight pixels of each half, from pa and pb, which hold the first four
// pixels of their half in the first lane from byte 4 and the last four in the second lane from
// byte 0: each lane of each result holds the values of four pixels, the first four in the first
// lane.
//
// The bytes are spread into three vectors of 16-bit pairs, one pixel to each 32-bit element:
// (R1, G1), (B1, R2) and (G2, B2). One multiply-add per pair vector and output channel makes two
// of the six products and their sum.
struct Channels {
  __m256i red, green, blue;
};
WIDE inline Channels channelsOf(const Wide &k, __m256i pa, __m256i pb) {
  // Pixels are blue, green, red bytes. B1 and R2 sit at different bytes of their pixels, so one
  // blend of the two halves holds both and one shuffle pairs them.
  const __m256i pairA = _mm256_setr_epi8(6, Z, 5, Z, 9, Z, 8, Z, 12, Z, 11, Z, 15, Z, 14, Z,  //
                                         2, Z, 1, Z, 5, Z, 4, Z, 8, Z, 7, Z, 11, Z, 10, Z);
  const __m256i secondRed = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, Z, 0, 0, Z, 0, 0, Z, 0, 0, Z,  //
                                             0, 0, Z, 0, 0, Z, 0, 0, Z, 0, 0, Z, 0, 0, 0, 0);
  const __m256i pairB = _mm256_setr_epi8(4, Z, 6, Z, 7, Z, 9, Z, 10, Z, 12, Z, 13, Z, 15, Z,  //
                                         0, Z, 2, Z, 3, Z, 5, Z, 6, Z, 8, Z, 9, Z, 11, Z);
  const __m256i pairC = _mm256_setr_epi8(5, Z, 4, Z, 8, Z, 7, Z, 11, Z, 10, Z, 14, Z, 13, Z,  //
                                         1, Z, 0, Z, 4, Z, 3, Z, 7, Z, 6, Z, 10, Z, 9, Z);
  const __m256i va = _mm256_shuffle_epi8(pa, pairA);
  const __m256i vb = _mm256_shuffle_epi8(_mm256_blendv_epi8(pa, pb, secondRed), pairB);
  const __m256i vc = _mm256_shuffle_epi8(pb, pairC);
  return Channels{channel(va, vb, vc, k.redA, k.redB, k.redC, k.shift),
                  channel(va, vb, vc, k.greenA, k.greenB, k.greenC, k.shift),
                  channel(va, vb, vc, k.blueA, k.blueB, k.blueC, k.shift)};
}

// Eight pixels of each half from a and b (24 bytes each) with one 32-byte read each, from 4 bytes
// before them, which puts them where channelsOf takes them: the 4 bytes before and after the 24
// are read too, and the caller makes sure that they can be.
WIDE inline Channels eightPixels(const Wide &k, const std::uint8_t *a, const std::uint8_t *b) {
  return channelsOf(k, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a - 4)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b - 4)));
}

// The same, reading the 24 bytes alone, for the ends of a row.
WIDE inline __m256i exactly24(const std::uint8_t *p) {
  const __m128i low = _mm_slli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), 4);
  const __m128i high = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8)), 4);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
WIDE inline Channels eightPixelsAtEnd(const Wide &k, const std::uint8_t *a, const std::uint8_t *b) {
  return channelsOf(k, exactly24(a), exactly24(b));
}

// Sixteen pixels' channels, p and q, rounded, clamped and put back into blue, green, red order:
// each result's lanes hold four output pixels in their first 12 bytes, p's pixels in the first
// result. The two share one vector of blue values.
struct Pixels {
  __m256i first, second;
};
WIDE inline Pixels sixteenPixels(const Channels &p, const Channels &q) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i redGreenP = _mm256_avg_epu16(_mm256_packus_epi32(p.red, p.green), zero);
  const __m256i redGreenQ = _mm256_avg_epu16(_mm256_packus_epi32(q.red, q.green), zero);
  const __m256i blues = _mm256_avg_epu16(_mm256_packus_epi32(p.blue, q.blue), zero);
  // Each lane then holds red, green, p's blue and q's blue bytes of four pixels.
  const __m256i interleaveP = _mm256_setr_epi8(8, 4, 0, 9, 5, 1, 10, 6, 2, 11, 7, 3, Z, Z, Z, Z,  //
                                               8, 4, 0, 9, 5, 1, 10, 6, 2, 11, 7, 3, Z, Z, Z, Z);
  const __m256i interleaveQ = _mm256_setr_epi8(12, 4, 0, 13, 5, 1, 14, 6, 2, 15, 7, 3, Z, Z, Z, Z,  //
                                               12, 4, 0, 13, 5, 1, 14, 6, 2, 15, 7, 3, Z, Z, Z, Z);
  return Pixels{_mm256_shuffle_epi8(_mm256_packus_epi16(redGreenP, blues), interleaveP),
                _mm256_shuffle_epi8(_mm256_packus_epi16(redGreenQ, blues), interleaveQ)};
}

// Eight output pixels written exactly, for the end of a row: the first lane's 12 bytes (and 4
// more), then 16 bytes that end with the second lane's 12 and begin with the last 4 of the first.
WIDE inline void storeEight(std::uint8_t *o, __m256i pixels) {
  const __m128i low = _mm256_castsi256_si128(pixels), high = _mm256_extracti128_si256(pixels, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o), low);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_blend_epi32(_mm_slli_si128(high, 4), _mm_srli_si128(low, 8), 1));
}

// Eight output pixels with two 16-byte writes: 28 bytes from o, the last 4 of them belonging to
// the pixels after these, which are written next.
WIDE inline void storeOver(std::uint8_t *o, __m256i pixels) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm256_castsi256_si128(pixels));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 12), _mm256_extracti128_si256(pixels, 1));
}

// Eight pixels of a row from x, at an end of it, read and written exactly.
WIDE inline void endEight(const Wide &k, const std::uint8_t *first, const std::uint8_t *second, std::uint8_t *out, int x) {
  const Channels c = eightPixelsAtEnd(k, first + std::size_t(x) * 3, second + std::size_t(x) * 3);
  storeEight(out + std::size_t(x) * 3, sixteenPixels(c, c).first);
}

// A row of n pixels (at least 8); nextRow leads from this row to the next one to be worked.
WIDE void duboisRowAvx2(const std::uint8_t *first, const std::uint8_t *second, std::ptrdiff_t nextRow, std::uint8_t *out,
                        int n, const Wide &weights) {
  // A copy of its own, which the compiler need not read again after each write to the row.
  const Wide k = weights;
  int x = 0;
  if (n >= 18) {
    // The steps read 4 bytes before their first pixel: the first eight pixels are read exactly,
    // and written as the steps write.
    const Channels c = eightPixelsAtEnd(k, first, second);
    storeOver(out, sixteenPixels(c, c).first);
    x = 8;
  }
  // Sixteen pixels a step; the reads and writes stay inside the row while 18 pixels are left.
  for (; x + 18 <= n; x += 16) {
    const std::uint8_t *a = first + std::size_t(x) * 3, *b = second + std::size_t(x) * 3;
    // The next row is called in while this one is worked: the processor's own prefetch starts
    // afresh at each row and would leave the work waiting for memory.
    _mm_prefetch(reinterpret_cast<const char *>(a + nextRow), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(b + nextRow), _MM_HINT_T0);
    const Pixels pixels = sixteenPixels(eightPixels(k, a, b), eightPixels(k, a + 24, b + 24));
    std::uint8_t *o = out + std::size_t(x) * 3;
    storeOver(o, pixels.first);
    storeOver(o + 24, pixels.second);
  }
  // The last pixels: eight at a time, the last eight of the row again where some are left over.
  for (; x < n; x = std::min(x + 8, n)) endEight(k, first, second, out, x + 8 > n ? n - 8 : x);
}

#undef WIDE
#undef Z

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

bool DuboisRows24(const std::uint8_t *first, const std::uint8_t *second, std::ptrdiff_t inStride, std::uint8_t *out,
                  std::ptrdiff_t outStride, int n, int rows, const DuboisFixedMatrix &f) {
  if (n < 8 || f.shift == 0 || !hasAvx2()) return false;
  const Wide k = wideWeights(f);
  for (int y = 0; y < rows; ++y, first += inStride, second += inStride, out += outStride)
    duboisRowAvx2(first, second, y + 1 < rows ? inStride : 0, out, n, k);
  return true;
}

const char *DuboisRowInstructions() { return hasAvx2() ? "AVX2, 16-bit fixed point" : "none"; }

}  // namespace duospec
