// The pixel engine: reading the two halves row by row with their column counters, and the
// output pixel of each form.
#include "plugins/stereo/pixelengine.h"

#include <algorithm>
#include <cstring>

namespace duospec {

namespace {

// Builds one output bitmap from the left and right halves of a side-by-side picture.
// StereoPixelEngine checks the input, lets geometry work out the output size and the column shift
// of each half, allocates the result and picks the run instance for the bit depth. For each output
// pixel, run reads one pixel from each half through Format, or takes the background where a half
// has none, and combine merges the two by form. Two cases leave that path: half frame copies the
// halves directly, and 24-bit Dubois sends the columns covered by both halves to DuboisRows24.
struct Px {
  std::uint8_t b = 0, g = 0, r = 0, a = 0;
};

// The weights add up to 100, so white stays 255 and the result fits a byte. The division
// truncates: pure red gives 7650 / 100 = 76.
inline int luma(const Px &p) { return (30 * p.r + 59 * p.g + 11 * p.b) / 100; }

inline Px rgb(int r, int g, int b) { return Px{std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 0}; }

// How the pixels of one depth are read and written. 16 bits are 5-5-5, widened to 8 bits by a
// shift of 3 and packed back by the top five bits; 8 bits go through the colour table and come
// out as 24 bits.
template <int Bits>
struct Format {
  static constexpr int kInBytes = Bits / 8;
  static constexpr int kOutBytes = Bits == 8 ? 3 : Bits / 8;
  static Px read(const std::uint8_t *p, const Px *table) {
    if constexpr (Bits == 8) {
      return table[*p];
    } else if constexpr (Bits == 16) {
      const unsigned v = unsigned(p[0]) | (unsigned(p[1]) << 8);
      // Blue sits in the lowest five bits. Full intensity 31 becomes 248, not 255, and write
      // shifts it back to 31, so a copied pixel keeps its colour bits.
      return Px{std::uint8_t((v & 0x1F) << 3), std::uint8_t(((v >> 5) & 0x1F) << 3), std::uint8_t(((v >> 10) & 0x1F) << 3), 0};
    } else if constexpr (Bits == 24) {
      return Px{p[0], p[1], p[2], 0};
    } else {
      return Px{p[0], p[1], p[2], p[3]};
    }
  }
  static void write(std::uint8_t *p, const Px &px) {
    if constexpr (Bits == 16) {
      const unsigned v = (unsigned(px.r >> 3) << 10) | (unsigned(px.g >> 3) << 5) | unsigned(px.b >> 3);
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(v >> 8);
    } else {
      p[0] = px.b;
      p[1] = px.g;
      p[2] = px.r;
      if constexpr (Bits == 32) p[3] = px.a;
    }
  }
};

Px dubois(const DuboisMatrix &m, const Px &p1, const Px &p2) {
  // Each output channel takes its own row of six weights, starting at 0 for red, 6 for green and
  // 12 for blue.
  return rgb(DuboisChannel(&m[0], p1.r, p1.g, p1.b, p2.r, p2.g, p2.b),
             DuboisChannel(&m[6], p1.r, p1.g, p1.b, p2.r, p2.g, p2.b),
             DuboisChannel(&m[12], p1.r, p1.g, p1.b, p2.r, p2.g, p2.b));
}

Px throughMatrix(const ColorMatrixParams &c, Px p) {
  // The matrix works in place on bytes in blue, green, red order, hence the copy out of Px and
  // back.
  std::uint8_t bgr[3] = {p.b, p.g, p.r};
  ColorMatrix::Apply(c, bgr);
  return Px{bgr[0], bgr[1], bgr[2], 0};
}

// The output pixel of a form at output column x and row y. Copying forms keep the whole pixel
// (the fourth byte too); computed pixels have 0 there.
Px combine(int form, const EngineSettings &e, const Px &p1, const Px &p2, int x, int y) {
  switch (form) {
    case kFormColor: return rgb(p1.r, p2.g, p2.b);
    case kFormRows: return (y & 1) ? p2 : p1;
    case kFormGray: {
      const int y2 = luma(p2);
      return rgb(luma(p1), y2, y2);
    }
    case kFormYellowBlue: return rgb(p1.r, p1.g, p2.b);
    case kFormRedForGreen: return rgb(p1.r, p2.r, p2.b);
    case kFormColumns: return (x & 1) ? p2 : p1;
    case kFormHalfColor: {
      const Px a = throughMatrix(e.colors, p1), b = throughMatrix(e.colors, p2);
      return rgb(a.r, b.g, b.b);
    }
    case kFormGreenMagenta: return rgb(p2.r, p1.g, p2.b);
    case kFormDubois: return dubois(e.dubois, p1, p2);
    case kFormSubPixel: return (x & 1) ? rgb(p2.r, p1.g, p2.b) : rgb(p1.r, p2.g, p1.b);
    case kFormImreDub: {
      // The adjustment may be negative enough to make the product negative: no red then.
      const long red = std::clamp((100L + e.settings.imreDubAdjust) * p1.g / 100, 0L, 255L);
      Px a = p1, b = p2;
      a.r = std::uint8_t(red);
      // The second picture's red comes from its green as it is; the adjustment applies to the
      // first picture only.
      b.r = p2.g;
      return dubois(e.dubois, a, b);
    }
    case kFormHalfColorYellowBlue: {
      const Px a = throughMatrix(e.colors, p1), b = throughMatrix(e.colors, p2);
      return rgb(a.r, a.g, b.b);
    }
    case kFormCheckerboard: return ((x ^ y) & 1) ? p2 : p1;
    // The same parity test as for kFormRows, but run reads source row y / 2 here: output rows 0
    // and 1 both come from source row 0, so no row of either picture is dropped.
    case kFormDoubleHeight: return (y & 1) ? p2 : p1;
    default: return Px();
  }
}

// Has to list each form that combine or run handles, since StereoPixelEngine returns null for the
// others. Half frame is listed although combine lacks it, because run finishes it earlier.
bool knownForm(int form) {
  switch (form) {
    case kFormColor: case kFormRows: case kFormGray: case kFormYellowBlue: case kFormRedForGreen:
    case kFormColumns: case kFormHalfColor: case kFormGreenMagenta: case kFormDubois: case kFormSubPixel:
    case kFormImreDub: case kFormHalfColorYellowBlue: case kFormCheckerboard: case kFormDoubleHeight:
    case kFormHalfFrame:
      return true;
    default:
      return false;
  }
}

struct Geometry {
  int half = 0;
  int outWidth = 0, outHeight = 0;
  int startLeft = 0, startRight = 0;  // the column counters' start values
};

Geometry geometry(int width, int height, int form, const DuospecSettings &s) {
  Geometry g;
  // An odd width loses its last column here: 201 gives halves of 100.
  g.half = width / 2;
  const int d = form == kFormHalfFrame ? 0 : s.offset;
  const long magnitude = d < 0 ? -long(d) : long(d);
  // With halves of 100 and an offset of 5, the result is 105 wide, or 95 when cropped to the
  // overlap.
  long w = form == kFormHalfFrame ? width : d == 0 ? g.half : s.crop ? g.half - magnitude : g.half + magnitude;
  // Clamped so that the value fits an int. A crop wider than the half ends at -1, which
  // StereoPixelEngine turns into a null result.
  g.outWidth = int(std::clamp<long>(w, -1, kMaxDibDimension + 1));
  g.outHeight = form == kFormDoubleHeight ? 2 * height : height;
  if (d > 0) {
    // A counter is the source column shown at output column 0. For offset 5 without crop the left
    // half starts at -5, so it has no pixel in the first five columns; with crop, left column 0
    // meets right column 5.
    g.startLeft = s.crop ? 0 : -d;
    g.startRight = s.crop ? d : 0;
  } else if (d < 0) {
    g.startLeft = s.crop ? -d : 0;
    g.startRight = s.crop ? 0 : d;
  }
  return g;
}

template <int Bits>
void run(const LockedDIB &in, std::uint8_t *outBits, std::size_t outRowBytes, int form, const Geometry &g,
         const EngineSettings &e) {
  using F = Format<Bits>;
  Px table[256];
  if constexpr (Bits == 8) {
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t c = in.color(i);
      table[i] = Px{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0};
    }
  }
  const DuospecSettings &s = e.settings;
  // Where a half has no pixel the background shows (black for pictures with a colour table).
  const Px background = Bits == 8 ? Px() : rgb(GetRValue(s.background), GetGValue(s.background), GetBValue(s.background));
  const bool swap = s.swapLeftRight;
  const int half = g.half;
  // The first picture is the left half unless swapped; each half keeps its own counter.
  const int startFirst = swap ? g.startRight : g.startLeft, startSecond = swap ? g.startLeft : g.startRight;
  const std::size_t firstOffset = swap ? std::size_t(half) * F::kInBytes : 0;
  const std::size_t secondOffset = swap ? 0 : std::size_t(half) * F::kInBytes;
  // The columns where both pictures have a pixel: the bulk of each row, done in one go for all
  // rows where the form allows it.
  int bothFrom = std::max({0, -startFirst, -startSecond});
  int bothTo = std::min({g.outWidth, half - startFirst, half - startSecond});
  bool bulkDone = false;
  if (Bits == 24 && form == kFormDubois && bothTo > bothFrom) {
    const std::uint8_t *row = in.row(0);
    // Measured from the row pointers; a single row has no neighbour to measure against and needs
    // no stride.
    const std::ptrdiff_t inStride = g.outHeight > 1 ? in.row(1) - row : 0;
    bulkDone = DuboisRows24(row + firstOffset + std::size_t(startFirst + bothFrom) * 3,
                            row + secondOffset + std::size_t(startSecond + bothFrom) * 3, inStride,
                            outBits + std::size_t(bothFrom) * 3, std::ptrdiff_t(outRowBytes), bothTo - bothFrom,
                            g.outHeight, DuboisFixedPoint(e.dubois));
  }
  // An empty range switches off the skip in the row loop, so each column is then worked one by
  // one.
  if (!bulkDone) bothFrom = bothTo = 0;

  for (int y = 0; y < g.outHeight; ++y) {
    const int sourceRow = form == kFormDoubleHeight ? y / 2 : y;
    const std::uint8_t *row = in.row(sourceRow);
    const std::uint8_t *first = row + firstOffset, *second = row + secondOffset;
    std::uint8_t *out = outBits + std::size_t(y) * outRowBytes;
    if (form == kFormHalfFrame) {
      for (int x = 0; x < half; ++x) {
        F::write(out + std::size_t(x) * F::kOutBytes, F::read(first + std::size_t(x) * F::kInBytes, table));
        F::write(out + std::size_t(half + x) * F::kOutBytes, F::read(second + std::size_t(x) * F::kInBytes, table));
      }
      continue;
    }
    for (int x = 0; x < g.outWidth; ++x) {
      if (x == bothFrom && bothTo > bothFrom) {
        // Jumps over the finished columns: the loop's own increment moves x on to bothTo, leaving
        // only the edges.
        x = bothTo - 1;
        continue;
      }
      const int c1 = startFirst + x, c2 = startSecond + x;
      const Px p1 = c1 >= 0 && c1 < half ? F::read(first + std::size_t(c1) * F::kInBytes, table) : background;
      const Px p2 = c2 >= 0 && c2 < half ? F::read(second + std::size_t(c2) * F::kInBytes, table) : background;
      F::write(out + std::size_t(x) * F::kOutBytes, combine(form, e, p1, p2, x, y));
    }
  }
}

}  // namespace

std::uint8_t DuboisChannel(const double *m, int r1, int g1, int b1, int r2, int g2, int b2) {
  double v = m[0] * r1 + m[1] * g1 + m[2] * b1 + m[3] * r2 + m[4] * g2 + m[5] * b2;
  // Negative weights can push the sum below 0 and bright pixels above 255. Clamping comes before
  // the rounding, so the largest value is 255.5, which truncates to 255 and cannot wrap.
  v = std::clamp(v, 0.0, 255.0);
  return std::uint8_t(v + 0.5);
}

HDIB StereoPixelEngine(HDIB dib, int form, const EngineSettings &e) {
  if (!dib || !knownForm(form)) return nullptr;
  const LockedDIB in(dib);
  if (!in.valid() || in.compressed() || in.compression() != BI_RGB) return nullptr;
  const int bits = in.bitCount();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  const Geometry g = geometry(in.width(), in.height(), form, e.settings);
  // A picture one pixel wide has halves of 0 and ends here too.
  if (g.outWidth <= 0 || g.outHeight <= 0 || g.half <= 0) return nullptr;
  const int outBits = bits == 8 ? 24 : bits;
  HDIB out = AllocateDIB(g.outWidth, g.outHeight, outBits, DIBRows::Written);
  if (!out) return nullptr;
  {
    GlobalLocker<unsigned char> lock(out);
    auto *header = reinterpret_cast<BITMAPINFOHEADER *>(lock.get());
    std::uint8_t *outPixels = DIBBitsPointer(header);
    // Rows are padded to 4 bytes, as bitmaps require: 105 pixels of 24 bits take 315 bytes and are
    // stored in 316.
    const std::size_t rowBytes = (std::size_t(g.outWidth) * std::size_t(outBits) + 31) / 32 * 4;
    switch (bits) {
      case 8: run<8>(in, outPixels, rowBytes, form, g, e); break;
      case 16: run<16>(in, outPixels, rowBytes, form, g, e); break;
      case 24: run<24>(in, outPixels, rowBytes, form, g, e); break;
      default: run<32>(in, outPixels, rowBytes, form, g, e); break;
    }
  }
  return out;
}

}  // namespace duospec
