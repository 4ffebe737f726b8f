// Effects that decide pixel by pixel: the cross-fade, the seeded random dissolve and the
// pixelation. Their inner loops are plain arithmetic over a row, which the compiler vectorises.
#include <cmath>

#include "slideshow/transitionrows.h"

namespace TransitionEffects {

void Fade(TransitionFrame &f, double p) {
  // Channel by channel, the same sum as Mix. The sum never exceeds 255 * 256, so it is cut to 16
  // bits before the shift: that lets the loop run in 16-bit vector lanes.
  Rows r(f);
  const std::uint16_t weight = std::uint16_t(MixWeight(p)), inv = std::uint16_t(256 - weight);
  const int bytes = r.w * 4;
  for (int y = 0; y < r.h; ++y) {
    const auto *a = reinterpret_cast<const std::uint8_t *>(r.A(y));
    const auto *b = reinterpret_cast<const std::uint8_t *>(r.B(y));
    auto *o = reinterpret_cast<std::uint8_t *>(r.O(y));
    for (int k = 0; k < bytes; ++k) o[k] = std::uint8_t(std::uint16_t(a[k] * inv + b[k] * weight) >> 8);
  }
}

void PrepareRandomDissolve(TransitionFrame &f) {
  // Each pixel's rank is scattered once per set-up, so that a frame only compares.
  Rows r(f);
  f.ranks.resize(std::size_t(r.w) * std::size_t(r.h));
  std::uint16_t *rank = f.ranks.data();
  for (int y = 0; y < r.h; ++y) {
    const std::uint32_t rowHash = DissolveRowHash(std::uint32_t(y), f.params.seed);
    for (int x = 0; x < r.w; ++x) *rank++ = std::uint16_t(DissolveRank(std::uint32_t(x), rowHash));
  }
}

void RandomDissolve(TransitionFrame &f, double p) {
  Rows r(f);
  if (f.ranks.size() != std::size_t(r.w) * std::size_t(r.h)) PrepareRandomDissolve(f);  // never read past them
  const std::uint32_t threshold = std::uint32_t(std::lround(std::clamp(p, 0.0, 1.0) * 65536.0));
  for (int y = 0; y < r.h; ++y) {
    const std::uint32_t *a = r.A(y), *b = r.B(y);
    const std::uint16_t *rank = f.ranks.data() + std::size_t(y) * std::size_t(r.w);
    std::uint32_t *o = r.O(y);
    // A mask instead of a branch or a conditional load keeps the loop vectorised.
    for (int x = 0; x < r.w; ++x) {
      const std::uint32_t turned = 0u - std::uint32_t(rank[x] < threshold);
      o[x] = (a[x] & ~turned) | (b[x] & turned);
    }
  }
}

void Pixelate(TransitionFrame &f, double p) {
  // Blocks grow to the largest size half-way and shrink again while the pictures cross-fade; each
  // block takes the mixed colour at its centre.
  Rows r(f);
  const double peak = 1 - std::fabs(2 * p - 1);
  const int block = std::max(1, 1 + RoundLength((f.params.maxSquare - 1) * peak));
  const std::uint32_t weight = MixWeight(p);
  for (int top = 0; top < r.h; top += block) {
    const int bottom = std::min(r.h, top + block);
    const int sy = std::min(top + block / 2, r.h - 1);
    const std::uint32_t *a = r.A(sy), *b = r.B(sy);
    std::uint32_t *o = r.O(top);
    for (int left = 0; left < r.w; left += block) {
      const int right = std::min(r.w, left + block);
      const int sx = std::min(left + block / 2, r.w - 1);
      std::fill(o + left, o + right, Mix(a[sx], b[sx], weight));
    }
    for (int y = top + 1; y < bottom; ++y) r.CopyRow(y, o);
  }
}

}  // namespace TransitionEffects
