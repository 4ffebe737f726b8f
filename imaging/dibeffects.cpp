// Anaglyphs and brightness/contrast of packed bitmaps.
#include "imaging/dibeffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/dibconvert.h"

namespace {

// Computes new direct-colour pictures pixel by pixel. The anaglyph walks the overlap of two
// pictures in step and either copies whole pixels or goes through readPixel, a choice of channels
// and writePixel; the brightness and contrast change sends each colour byte through one
// precomputed table. Both rely on DIBHasPlainChannels having accepted the sources, since channels
// are read at fixed positions.
struct Rgb {
  int r, g, b;
};

// Components of a pixel: 5-bit ones for 16-bit pictures, 8-bit ones otherwise.
inline Rgb readPixel(const unsigned char *p, int bits) {
  if (bits == 16) {
    const unsigned v = unsigned(p[0] | (p[1] << 8));
    return {int((v >> 10) & 31), int((v >> 5) & 31), int(v & 31)};
  }
  return {p[2], p[1], p[0]};
}

// Expects components in the range readPixel gives for the same bit count. The fourth byte of a
// 32-bit pixel is written as 0, not carried over from a source.
inline void writePixel(unsigned char *p, int bits, Rgb c) {
  if (bits == 16) {
    const unsigned v = unsigned(c.r & 31) << 10 | unsigned(c.g & 31) << 5 | unsigned(c.b & 31);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    return;
  }
  p[0] = std::uint8_t(c.b);
  p[1] = std::uint8_t(c.g);
  p[2] = std::uint8_t(c.r);
  if (bits == 32) p[3] = 0;
}

// The weights add up to 100, so the result stays in the range of its input: 31 stays 31 for
// five-bit components and 255 stays 255. The division truncates: 200, 100, 50 gives 124.
inline int grey(Rgb c) { return (59 * c.g + 11 * c.b + 30 * c.r) / 100; }

}  // namespace

HDIB MakeAnaglyphDIB(HDIB left, HDIB right, int kind, POINT offset) {
  LockedDIB l(left), r(right);
  if (!l.valid() || !r.valid() || l.bitCount() <= 15 || l.bitCount() != r.bitCount() || !DIBHasPlainChannels(l) ||
      !DIBHasPlainChannels(r) || kind < 0 || kind > 9)
    return nullptr;
  const std::int64_t x = offset.x, y = offset.y;
  // The overlap, in columns and rows (from the bottom) of the left picture.
  const std::int64_t c0 = std::max<std::int64_t>(x, 0);
  // Left column c meets right column c - x, and left row r meets right row r + y because rows
  // count from the bottom while y points down. For two 100 x 80 pictures and offset (10, 5), left
  // columns 10 to 99 and rows 0 to 74 remain, a 90 x 75 result.
  const std::int64_t c1 = std::min<std::int64_t>(l.width(), r.width() + x);
  const std::int64_t r0 = std::max<std::int64_t>(-y, 0);
  const std::int64_t r1 = std::min<std::int64_t>(l.height(), r.height() - y);
  if (c1 <= c0 || r1 <= r0) return nullptr;
  const int bits = l.bitCount(), bytes = bits / 8;
  GlobalBlockOwner out(AllocateDIB(c1 - c0, r1 - r0, bits));
  if (!out) return nullptr;
  LockedDIB dst(out.get());
  for (std::int64_t row = r0; row < r1; ++row) {
    const int outRow = int(row - r0);
    const unsigned char *ls = l.row(int(row)) + std::size_t(c0) * bytes;
    const unsigned char *rs = r.row(int(row + y)) + std::size_t(c0 - x) * bytes;
    unsigned char *d = dst.row(outRow);
    for (std::int64_t col = c0; col < c1; ++col, ls += bytes, rs += bytes, d += bytes) {
      const int outCol = int(col - c0);
      switch (kind) {
        case 3: case 4: case 8: case 9: {
          // Interlacing copies whole pixels, the fourth byte of a 32-bit pixel included.
          const bool even = ((kind <= 4 ? outRow : outCol) & 1) == 0;
          // Parity is counted in the result, not in the sources, so kind 3 takes the bottom row
          // from the left picture and kind 4 takes it from the right, whatever the offset.
          const bool takeLeft = (kind == 3 || kind == 8) ? even : !even;
          std::memcpy(d, takeLeft ? ls : rs, std::size_t(bytes));
          break;
        }
        default: {
          const Rgb L = readPixel(ls, bits), R = readPixel(rs, bits);
          Rgb o{};
          switch (kind) {
            case 0: o = {grey(L), grey(R), 0}; break;
            case 1: o = {grey(L), 0, grey(R)}; break;
            case 2: o = {L.r, R.g, R.b}; break;
            case 5: o = {grey(L), grey(R), grey(R)}; break;
            case 6: o = {L.r, L.g, R.b}; break;
            case 7: o = {L.r, R.r, R.b}; break;
          }
          writePixel(d, bits, o);
        }
      }
    }
  }
  return out.release();
}

HDIB AdjustDIBBrightnessContrast(HDIB dib, int brightness, int contrast) {
  LockedDIB src(dib);
  if (!src.valid() || src.bitCount() <= 16 || !DIBHasPlainChannels(src)) return nullptr;
  const double offset = std::floor(brightness * 1.27);
  double k = (contrast + 100) * 0.01;
  // Positive contrast is cubed to act more strongly: 50 gives 1.5 cubed, 3.375, while -50 gives a
  // plain 0.5. Both branches meet at 1 for contrast 0.
  if (contrast >= 0) k = k * k * k;
  std::uint8_t map[256];
  for (int v = 0; v < 256; ++v) {
    // Levels spread around 127: at contrast 50 and brightness 0, level 147 becomes 194 and level
    // 100 becomes 35. Level 200 would reach 373, so the clamp must come before the conversion to a
    // byte.
    const double out = std::floor((v - 127 + offset) * k) + 127;
    map[v] = std::uint8_t(std::clamp(out, 0.0, 255.0));
  }
  GlobalBlockOwner out(AllocateDIBLike(src, src.width(), src.height()));
  if (!out) return nullptr;
  LockedDIB dst(out.get());
  const int bytes = src.bitCount() / 8;
  for (int y = 0; y < src.height(); ++y) {
    const unsigned char *s = src.row(y);
    unsigned char *d = dst.row(y);
    // Copying the whole row first carries over the padding and any fourth byte; the loop then
    // remaps the three colour bytes in place.
    std::memcpy(d, s, src.rowBytes());
    for (int x = 0; x < src.width(); ++x, d += bytes) {
      d[0] = map[d[0]];
      d[1] = map[d[1]];
      d[2] = map[d[2]];
    }
  }
  return out.release();
}
