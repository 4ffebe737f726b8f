// Pixel access by coordinates, the area-averaging resampler and the stretch modes.
#include "core/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"

namespace {

const unsigned char *rowOf(const BITMAPINFOHEADER *h, const unsigned char *bits, int y) {
  const int height = std::abs(h->biHeight);
  const std::size_t stride = std::size_t(DibRowBytes(h->biWidth, h->biBitCount));
  // Rows are stored bottom-up unless the height is negative.
  const int row = h->biHeight > 0 ? height - y - 1 : y;
  return bits + std::size_t(row) * stride;
}

// One pixel's red, green and blue from a row, for the depths the resampler reads.
struct Rgb {
  int r, g, b;
};
using PixelReader = Rgb (*)(const unsigned char *row, int x, const unsigned char *table);

Rgb read8(const unsigned char *row, int x, const unsigned char *table) {
  const unsigned char *q = table + 4 * row[x];
  return {q[2], q[1], q[0]};
}
Rgb read16(const unsigned char *row, int x, const unsigned char *) {
  const unsigned v = row[2 * x] | (unsigned(row[2 * x + 1]) << 8);
  return {int((v >> 10) & 31) * 8, int((v >> 5) & 31) * 8, int(v & 31) * 8};
}
Rgb read24(const unsigned char *row, int x, const unsigned char *) {
  const unsigned char *p = row + 3 * x;
  return {p[2], p[1], p[0]};
}
Rgb read32(const unsigned char *row, int x, const unsigned char *) {
  const unsigned char *p = row + 4 * x;
  return {p[2], p[1], p[0]};
}

PixelReader readerFor(int bitCount) {
  switch (bitCount) {
    case 8: return read8;
    case 16: return read16;
    case 24: return read24;
    case 32: return read32;
    default: return nullptr;
  }
}

// The window of k source positions around the centre of destination position i, clipped to n.
void windowOf(int i, double step, int k, int n, int *from, int *to) {
  const int centre = std::min(n - 1, int(std::floor(step * (i + 0.5))));
  *from = std::max(0, centre - k / 2);
  *to = std::min(n, centre - k / 2 + k);
}

}  // namespace

COLORREF GetDIBPixel(const BITMAPINFOHEADER *header, const unsigned char *bits, int x, int y) {
  const PixelReader read = readerFor(header->biBitCount);
  if (!read) return 0;
  const auto *table = reinterpret_cast<const unsigned char *>(header) + header->biSize;
  const Rgb c = read(rowOf(header, bits, y), x, table);
  return RGB(c.r, c.g, c.b);
}

void SetDIBPixel(const BITMAPINFOHEADER *header, unsigned char *bits, int x, int y, COLORREF colour) {
  auto *row = const_cast<unsigned char *>(rowOf(header, bits, y));
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  switch (header->biBitCount) {
    case 16: {
      const unsigned v = unsigned(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      row[2 * x] = static_cast<unsigned char>(v & 0xFF);
      row[2 * x + 1] = static_cast<unsigned char>(v >> 8);
      break;
    }
    case 24:
    case 32: {
      const int bytes = header->biBitCount / 8;
      unsigned char *p = row + bytes * x;
      p[0] = static_cast<unsigned char>(b);
      p[1] = static_cast<unsigned char>(g);
      p[2] = static_cast<unsigned char>(r);
      if (bytes == 4) p[3] = 0;
      break;
    }
    default: break;
  }
}

HDIB AreaAverageResample(int width, int height, const RECT &source, HDIB dib) {
  if (width <= 0 || height <= 0) return nullptr;
  LockedDIB src(dib);
  if (!src.valid() || src.compressed() || src.coreHeader()) return nullptr;
  const PixelReader read = readerFor(src.bitCount());
  if (!read) return nullptr;
  RECT rect = source;
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min<LONG>(rect.right, src.width());
  rect.bottom = std::min<LONG>(rect.bottom, src.height());
  if (rect.isEmpty()) return nullptr;
  // Every pixel of the result is written below.
  HDIB out = AllocateDIB(width, height, 24, DIBRows::Written);
  if (!out) return nullptr;
  LockedDIB dst(out);
  const int sw = rect.width(), sh = rect.height();
  const double dx = double(sw) / width, dy = double(sh) / height;
  // The window is as wide as the area one destination pixel stands for (at least 2 pixels), and
  // centred on that area, so that the picture neither shifts nor loses its last rows and columns.
  const int kx = std::max(2, int(dx)), ky = std::max(2, int(dy));
  std::vector<int> xFrom(static_cast<std::size_t>(width)), xTo(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) windowOf(i, dx, kx, sw, &xFrom[std::size_t(i)], &xTo[std::size_t(i)]);
  const unsigned char *table = src.colorTable();
  for (int j = 0; j < height; ++j) {
    int yFrom, yTo;
    windowOf(j, dy, ky, sh, &yFrom, &yTo);
    unsigned char *outRow = dst.row(height - 1 - j);
    for (int i = 0; i < width; ++i) {
      long r = 0, g = 0, b = 0, n = 0;
      for (int y = yFrom; y < yTo; ++y) {
        const unsigned char *row = src.row(src.height() - 1 - (rect.top + y));
        for (int x = xFrom[std::size_t(i)]; x < xTo[std::size_t(i)]; ++x) {
          const Rgb c = read(row, rect.left + x, table);
          r += c.r;
          g += c.g;
          b += c.b;
          ++n;
        }
      }
      unsigned char *p = outRow + 3 * i;
      p[0] = static_cast<unsigned char>(b / n);
      p[1] = static_cast<unsigned char>(g / n);
      p[2] = static_cast<unsigned char>(r / n);
    }
  }
  return out;
}

QImage StretchImage(const QImage &source, int width, int height, int stretchMode) {
  if (width <= 0 || height <= 0 || source.isNull()) return QImage();
  if (stretchMode == COLORONCOLOR) return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (stretchMode != BLACKONWHITE && stretchMode != WHITEONBLACK) {
    // Qt's area-averaging scaler works on 32-bit pixels: palette pictures would be sampled
    // instead, and 24-bit ones rounded differently.
    const QImage direct =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    return direct.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // The two line-keeping modes combine the source pixels that fall on one destination pixel: AND
  // keeps black lines on white, OR keeps white lines on black.
  const QImage in = source.convertToFormat(QImage::Format_RGB32);
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return out;
  const bool keepDark = stretchMode == BLACKONWHITE;
  for (int j = 0; j < height; ++j) {
    const int y0 = int(std::int64_t(j) * in.height() / height);
    const int y1 = std::max(y0 + 1, int(std::int64_t(j + 1) * in.height() / height));
    auto *dst = reinterpret_cast<QRgb *>(out.scanLine(j));
    for (int i = 0; i < width; ++i) {
      const int x0 = int(std::int64_t(i) * in.width() / width);
      const int x1 = std::max(x0 + 1, int(std::int64_t(i + 1) * in.width() / width));
      QRgb v = keepDark ? 0xFFFFFFFFu : 0xFF000000u;
      for (int y = y0; y < y1; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(in.constScanLine(y));
        for (int x = x0; x < x1; ++x) v = keepDark ? (v & src[x]) : (v | src[x]);
      }
      dst[i] = v | 0xFF000000u;
    }
  }
  return out;
}
