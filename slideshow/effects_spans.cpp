// Effects that show, on each row, runs of the old picture and runs of the new one: wipes, barn
// doors, boxes, blinds, the checkerboard, the iris and the clock wipe. Each row is found
// geometrically and written with block copies, never pixel by pixel.
#include <cmath>
#include <numbers>

#include "slideshow/transitionrows.h"

namespace TransitionEffects {

namespace {

// Rows in [top, bottom) show the new picture between left and right, the others the old one.
void CentredRect(TransitionFrame &f, int width, int height, bool newInside) {
  Rows r(f);
  const int left = (r.w - width) / 2, top = (r.h - height) / 2;
  const int edges[2] = {left, left + width};
  for (int y = 0; y < r.h; ++y) {
    const bool inside = y >= top && y < top + height;
    if (newInside)
      inside ? WriteSpans(r.O(y), r.A(y), r.B(y), r.w, edges, 2) : r.CopyRow(y, r.A(y));
    else
      inside ? WriteSpans(r.O(y), r.B(y), r.A(y), r.w, edges, 2) : r.CopyRow(y, r.B(y));
  }
}

// Every row shows the new picture in the runs [k * period - shift, k * period - shift + fill).
void Periodic(TransitionFrame &f, int y, int period, int shift, int fill) {
  Rows r(f);
  int *edges = f.scratch.data();
  int n = 0;
  for (int start = -shift; start < r.w; start += period) {
    edges[n++] = start;
    edges[n++] = start + fill;
  }
  WriteSpans(r.O(y), r.A(y), r.B(y), r.w, edges, n);
}

// The first x in [lo, hi) whose answer differs from the answer at lo, for an answer that changes
// at most once along the run; hi when it never changes.
template <typename Pred>
int FirstChange(int lo, int hi, Pred pred) {
  if (lo >= hi) return hi;
  const bool first = pred(lo);
  if (pred(hi - 1) == first) return hi;
  int a = lo, b = hi - 1;  // pred(a) == first, pred(b) != first
  while (b - a > 1) {
    const int m = a + (b - a) / 2;
    (pred(m) == first ? a : b) = m;
  }
  return b;
}

}  // namespace

void Wipe(TransitionFrame &f, double p) {
  Rows r(f);
  switch (f.params.from) {
    case TransitionSide::Left:
    case TransitionSide::Right: {
      const int e = RoundLength(p * r.w);
      const int edges[2] = {f.params.from == TransitionSide::Left ? 0 : r.w - e,
                            f.params.from == TransitionSide::Left ? e : r.w};
      for (int y = 0; y < r.h; ++y) WriteSpans(r.O(y), r.A(y), r.B(y), r.w, edges, 2);
      break;
    }
    case TransitionSide::Top:
    case TransitionSide::Bottom: {
      const int e = RoundLength(p * r.h);
      for (int y = 0; y < r.h; ++y) {
        const bool turned = f.params.from == TransitionSide::Top ? y < e : y >= r.h - e;
        r.CopyRow(y, turned ? r.B(y) : r.A(y));
      }
      break;
    }
  }
}

void BarnDoors(TransitionFrame &f, double p) {
  // The doors open from the middle: a band of the new picture widens to both sides.
  Rows r(f);
  if (f.params.vertical)
    CentredRect(f, RoundLength(p * r.w), r.h, true);
  else
    CentredRect(f, r.w, RoundLength(p * r.h), true);
}

void BoxOut(TransitionFrame &f, double p) {
  Rows r(f);
  CentredRect(f, RoundLength(p * r.w), RoundLength(p * r.h), true);
}

void BoxIn(TransitionFrame &f, double p) {
  Rows r(f);
  CentredRect(f, RoundLength((1 - p) * r.w), RoundLength((1 - p) * r.h), false);
}

void BlindsHorizontal(TransitionFrame &f, double p) {
  Rows r(f);
  const int band = std::max(1, (r.h + f.params.bands - 1) / f.params.bands);
  const int fill = RoundLength(p * band);
  for (int y = 0; y < r.h; ++y) r.CopyRow(y, y % band < fill ? r.B(y) : r.A(y));
}

void BlindsVertical(TransitionFrame &f, double p) {
  Rows r(f);
  const int band = std::max(1, (r.w + f.params.bands - 1) / f.params.bands);
  const int fill = RoundLength(p * band);
  for (int y = 0; y < r.h; ++y) Periodic(f, y, band, 0, fill);
}

void Checkerboard(TransitionFrame &f, double p) {
  // Squares wipe from their left edge; every other row of squares is half a period ahead, so
  // that half-way through the new picture stands in a perfect checkerboard.
  Rows r(f);
  const int square = std::max(1, (r.w + f.params.squares - 1) / f.params.squares);
  const int period = 2 * square;
  const int fill = RoundLength(p * period);
  for (int y = 0; y < r.h; ++y) Periodic(f, y, period, (y / square) % 2 ? square : 0, fill);
}

void Iris(TransitionFrame &f, double p) {
  // A circle of the new picture grows from the centre until it covers the corners.
  Rows r(f);
  const double cx = r.w / 2.0, cy = r.h / 2.0;
  const double radius = p * std::sqrt(cx * cx + cy * cy);
  for (int y = 0; y < r.h; ++y) {
    const double dy = y + 0.5 - cy;
    const double d2 = radius * radius - dy * dy;
    if (d2 <= 0) {
      r.CopyRow(y, r.A(y));
      continue;
    }
    // Pixels whose centre lies strictly inside the circle.
    const double half = std::sqrt(d2);
    const int edges[2] = {int(std::floor(cx - half - 0.5)) + 1, int(std::ceil(cx + half - 0.5))};
    WriteSpans(r.O(y), r.A(y), r.B(y), r.w, edges, 2);
  }
}

void ClockWipe(TransitionFrame &f, double p) {
  // A hand sweeps clockwise from twelve o'clock. Along each half of a row (left and right of the
  // centre) a pixel's angle changes in one direction only, so the swept part of each half is one
  // run, found by bisection.
  Rows r(f);
  const double cx = r.w / 2.0, cy = r.h / 2.0;
  const double sweep = p * 2 * std::numbers::pi;
  const int middle = std::clamp(int(std::ceil(cx - 0.5)), 0, r.w);  // first x with dx >= 0
  for (int y = 0; y < r.h; ++y) {
    const double dy = y + 0.5 - cy;
    auto swept = [&](int x) {
      double angle = std::atan2(x + 0.5 - cx, -dy);
      if (angle < 0) angle += 2 * std::numbers::pi;
      return angle < sweep;
    };
    int edges[4];
    int n = 0;
    for (const auto &[lo, hi] : {std::pair{0, middle}, std::pair{middle, r.w}}) {
      if (lo >= hi) continue;
      const int k = FirstChange(lo, hi, swept);
      if (swept(lo)) {
        edges[n++] = lo;
        edges[n++] = k;
      } else if (k < hi) {
        edges[n++] = k;
        edges[n++] = hi;
      }
    }
    WriteSpans(r.O(y), r.A(y), r.B(y), r.w, edges, n);
  }
}

}  // namespace TransitionEffects
