// Row access and span writing shared by the effect loops: the canvases and the output as 32-bit
// rows, and a row written as alternating runs of the old and the new picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "slideshow/transitioneffects.h"

namespace TransitionEffects {

struct Rows {
  explicit Rows(TransitionFrame &f)
      : a(f.from.constBits()), b(f.to.constBits()), o(f.out.bits()), stride(f.out.bytesPerLine()),
        w(f.out.width()), h(f.out.height()) {}
  const std::uint32_t *A(int y) const { return reinterpret_cast<const std::uint32_t *>(a + y * stride); }
  const std::uint32_t *B(int y) const { return reinterpret_cast<const std::uint32_t *>(b + y * stride); }
  std::uint32_t *O(int y) const { return reinterpret_cast<std::uint32_t *>(o + y * stride); }
  void CopyRow(int y, const std::uint32_t *src) const { std::memcpy(O(y), src, std::size_t(w) * 4); }

  const uchar *a;
  const uchar *b;
  uchar *o;
  qsizetype stride;
  int w;
  int h;
};

// Writes one output row as runs that alternate between the old picture and the new one, starting
// with the old one at x = 0: edges are the x positions where the source changes, ascending (values
// outside 0..w and repeated values are allowed: they make empty runs).
inline void WriteSpans(std::uint32_t *o, const std::uint32_t *a, const std::uint32_t *b, int w, const int *edges,
                       int n) {
  int x = 0;
  bool useB = false;
  for (int i = 0; i <= n; ++i) {
    const int end = i < n ? std::clamp(edges[i], x, w) : w;
    if (end > x) std::memcpy(o + x, (useB ? b : a) + x, std::size_t(end - x) * 4);
    x = end;
    useB = !useB;
  }
}

// Rounds a non-negative length.
inline int RoundLength(double v) { return v <= 0 ? 0 : int(v + 0.5); }

}  // namespace TransitionEffects
