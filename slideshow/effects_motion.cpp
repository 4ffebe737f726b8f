// Effects that move or scale a picture: the slide, in which the new picture pushes the old one
// out, and the zooms, in which one picture grows from or shrinks into the centre over the other.
#include "slideshow/transitionrows.h"

namespace TransitionEffects {

namespace {

// Draws `scaled` at `scale` of the output's size, centred, over `under` (nearest pixel).
void ScaledOver(TransitionFrame &f, double scale, bool newScaled) {
  Rows r(f);
  auto under = [&](int y) { return newScaled ? r.A(y) : r.B(y); };
  auto over = [&](int y) { return newScaled ? r.B(y) : r.A(y); };
  const int dw = RoundLength(scale * r.w), dh = RoundLength(scale * r.h);
  if (dw <= 0 || dh <= 0) {
    for (int y = 0; y < r.h; ++y) r.CopyRow(y, under(y));
    return;
  }
  const int left = (r.w - dw) / 2, top = (r.h - dh) / 2;
  int *columns = f.scratch.data();
  for (int i = 0; i < dw; ++i) columns[i] = int(qint64(i) * r.w / dw);
  for (int y = 0; y < r.h; ++y) {
    if (y < top || y >= top + dh) {
      r.CopyRow(y, under(y));
      continue;
    }
    const std::uint32_t *u = under(y);
    const std::uint32_t *s = over(int(qint64(y - top) * r.h / dh));
    std::uint32_t *o = r.O(y);
    std::memcpy(o, u, std::size_t(left) * 4);
    for (int i = 0; i < dw; ++i) o[left + i] = s[columns[i]];
    std::memcpy(o + left + dw, u + left + dw, std::size_t(r.w - left - dw) * 4);
  }
}

}  // namespace

void Slide(TransitionFrame &f, double p) {
  Rows r(f);
  const std::size_t rowBytes = std::size_t(r.w) * 4;
  switch (f.params.from) {
    case TransitionSide::Right:
    case TransitionSide::Left: {
      const int e = RoundLength(p * r.w);
      const bool fromRight = f.params.from == TransitionSide::Right;
      for (int y = 0; y < r.h; ++y) {
        std::uint32_t *o = r.O(y);
        if (fromRight) {
          std::memcpy(o, r.A(y) + e, std::size_t(r.w - e) * 4);
          std::memcpy(o + (r.w - e), r.B(y), std::size_t(e) * 4);
        } else {
          std::memcpy(o, r.B(y) + (r.w - e), std::size_t(e) * 4);
          std::memcpy(o + e, r.A(y), std::size_t(r.w - e) * 4);
        }
      }
      break;
    }
    case TransitionSide::Top:
    case TransitionSide::Bottom: {
      const int e = RoundLength(p * r.h);
      for (int y = 0; y < r.h; ++y) {
        const std::uint32_t *src = f.params.from == TransitionSide::Bottom
                                       ? (y < r.h - e ? r.A(y + e) : r.B(y - (r.h - e)))
                                       : (y < e ? r.B(r.h - e + y) : r.A(y - e));
        std::memcpy(r.O(y), src, rowBytes);
      }
      break;
    }
  }
}

void ZoomIn(TransitionFrame &f, double p) { ScaledOver(f, p, true); }

void ZoomOut(TransitionFrame &f, double p) { ScaledOver(f, 1 - p, false); }

}  // namespace TransitionEffects
