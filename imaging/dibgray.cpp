// Grey conversion of packed bitmaps and the pixel-difference count between two grey copies.
#include "imaging/dibgray.h"

#include <cstdlib>

namespace {

int GreyOf(int red, int green, int blue) { return (59 * green + 11 * blue + 30 * red) / 100; }

// The pixels of one row whose grey levels differ by more than the threshold. The level is the
// green byte, or for 5-5-5 pixels the green field widened to 8 bits.
template <int Bits>
int CountRowDifferences(const unsigned char *a, const unsigned char *b, int width, int threshold) {
  int count = 0;
  for (int x = 0; x < width; ++x) {
    int la, lb;
    if constexpr (Bits == 16) {
      la = (((a[2 * x] | (a[2 * x + 1] << 8)) >> 5) & 0x1F) * 8;
      lb = (((b[2 * x] | (b[2 * x + 1] << 8)) >> 5) & 0x1F) * 8;
    } else {
      la = a[(Bits / 8) * x + 1];
      lb = b[(Bits / 8) * x + 1];
    }
    count += std::abs(la - lb) > threshold ? 1 : 0;
  }
  return count;
}

template <int Bits>
bool RowsAlike(const LockedDIB &first, const LockedDIB &second, int threshold, int maxDifferent) {
  int count = 0;
  for (int y = 0; y < first.height(); ++y) {
    count += CountRowDifferences<Bits>(first.row(y), second.row(y), first.width(), threshold);
    if (count > maxDifferent) return false;
  }
  return true;
}

}  // namespace

bool ConvertDIBToGray(HDIB dib) {
  if (!dib) return false;
  LockedDIB locked(dib);
  if (!locked.valid() || locked.compressed()) return false;
  const int bits = locked.bitCount();
  if (bits != 16 && bits != 24 && bits != 32) return false;
  const int width = locked.width();
  for (int y = 0; y < locked.height(); ++y) {
    unsigned char *p = locked.row(y);
    if (bits == 16) {
      for (int x = 0; x < width; ++x, p += 2) {
        const int v = p[0] | (p[1] << 8);
        const int grey = GreyOf(((v >> 10) & 0x1F) * 8, ((v >> 5) & 0x1F) * 8, (v & 0x1F) * 8);
        const int g = (grey / 8) & ~1;
        const int packed = (g << 10) | (g << 5) | g;
        p[0] = static_cast<unsigned char>(packed & 0xFF);
        p[1] = static_cast<unsigned char>(packed >> 8);
      }
    } else {
      const int step = bits / 8;
      for (int x = 0; x < width; ++x, p += step) {
        const auto grey = static_cast<unsigned char>(GreyOf(p[2], p[1], p[0]));
        p[0] = p[1] = p[2] = grey;
      }
    }
  }
  return true;
}

bool GreyCopiesAlike(HDIB a, HDIB b, int threshold, int maxDifferent) {
  return a && GreyCopyComparer(a).Alike(b, threshold, maxDifferent);
}

bool GreyCopyComparer::Alike(HDIB other, int threshold, int maxDifferent) const {
  if (!other) return false;
  const LockedDIB &first = m_reference;
  LockedDIB second(other);
  if (!first.valid() || !second.valid()) return false;
  if (first.width() != second.width() || first.height() != second.height()) return false;
  const int bits = first.bitCount();
  // Palette copies (a display of few colours made them) carry no grey level to compare.
  if (bits <= 8 || second.bitCount() != bits || first.compressed() || second.compressed()) return bits <= 8;
  switch (bits) {
    case 16: return RowsAlike<16>(first, second, threshold, maxDifferent);
    case 24: return RowsAlike<24>(first, second, threshold, maxDifferent);
    case 32: return RowsAlike<32>(first, second, threshold, maxDifferent);
    default: return false;
  }
}
