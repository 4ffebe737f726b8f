// Rotation, mirroring, flipping and placement of packed bitmaps.
#include "imaging/dibgeometry.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/orientation.h"

namespace {

// A new picture of the given size with the source's bit count and colour table (or masks), for
// pixels moved one by one: rows of whole bytes are written whole, 1- and 4-bit rows bit by bit
// into zeroed bytes.
HDIB newLike(const LockedDIB &src, int width, int height) {
  return AllocateDIBLike(src, width, height, src.bitCount() >= 8 ? DIBRows::Written : DIBRows::Zeroed);
}

// Index of pixel x of a 1-, 4- or 8-bit row.
inline unsigned getIndex(const unsigned char *row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
  }
}

inline void setIndex(unsigned char *row, int x, int bits, unsigned v) {
  switch (bits) {
    case 1: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1u << shift)) | ((v & 1) << shift));
      return;
    }
    case 4:
      if (x & 1) row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
      else row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | (v << 4));
      return;
    default:
      row[x] = std::uint8_t(v);
  }
}

// Where the pixel shown at (x, y) (from the top-left) comes from, for each orientation of a w x h
// stored picture: source x = x0 + xx * x + xy * y, source y = y0 + yx * x + yy * y.
struct SourceMap {
  int x0, xx, xy;
  int y0, yx, yy;
};

SourceMap sourceMapOf(int orientation, int w, int h) {
  switch (orientation) {
    case kOrientMirror: return {w - 1, -1, 0, 0, 0, 1};
    case kOrientRotate180: return {w - 1, -1, 0, h - 1, 0, -1};
    case kOrientFlip: return {0, 1, 0, h - 1, 0, -1};
    case kOrientTranspose: return {0, 0, 1, 0, 1, 0};
    case kOrientRotate90: return {0, 0, 1, h - 1, -1, 0};
    case kOrientTransverse: return {w - 1, 0, -1, h - 1, -1, 0};
    case kOrientRotate270: return {w - 1, 0, -1, 0, 1, 0};
    default: return {0, 1, 0, 0, 0, 1};
  }
}

template <int Bytes>
void copyRun(unsigned char *d, const unsigned char *s, std::ptrdiff_t step, int count) {
  for (int i = 0; i < count; ++i, d += Bytes, s += step) std::memcpy(d, s, Bytes);
}

// Whole-byte pixels: each row shown is one straight walk through the stored bytes.
void orientBytes(const LockedDIB &src, const LockedDIB &dst, const SourceMap &m) {
  const int bytes = src.bitCount() / 8;
  const int h = src.height();
  // Address of the stored pixel (x, y), y from the top, and the step one row further down.
  const std::ptrdiff_t down = h > 1 ? src.row(h - 2) - src.row(h - 1) : 0;
  const auto at = [&](int x, int y) { return src.row(h - 1 - y) + std::ptrdiff_t(x) * bytes; };
  const std::ptrdiff_t step = std::ptrdiff_t(m.xx) * bytes + std::ptrdiff_t(m.yx) * down;
  const int dw = dst.width(), dh = dst.height();
  for (int y = 0; y < dh; ++y) {
    unsigned char *d = dst.row(dh - 1 - y);
    const unsigned char *s = at(m.x0 + m.xy * y, m.y0 + m.yy * y);
    switch (bytes) {
      case 1: copyRun<1>(d, s, step, dw); break;
      case 2: copyRun<2>(d, s, step, dw); break;
      case 3: copyRun<3>(d, s, step, dw); break;
      default: copyRun<4>(d, s, step, dw); break;
    }
  }
}

}  // namespace

HDIB OrientDIB(HDIB dib, int orientation) {
  LockedDIB src(dib);
  if (!src.valid() || src.compressed() || !IsPictureOrientation(orientation)) return nullptr;
  const int w = src.width(), h = src.height();
  const bool swap = OrientationSwapsSides(orientation);
  HDIB out = newLike(src, swap ? h : w, swap ? w : h);
  if (!out) return nullptr;
  {
    LockedDIB dst(out);
    const SourceMap m = sourceMapOf(orientation, w, h);
    if (m.xx == 1 && m.xy == 0) {
      // Rows kept whole (as stored or flipped): copied byte for byte, padding included.
      for (int y = 0; y < h; ++y) std::memcpy(dst.row(h - 1 - y), src.row(h - 1 - (m.y0 + m.yy * y)), src.rowBytes());
    } else if (src.bitCount() >= 8) {
      orientBytes(src, dst, m);
    } else {
      const int bits = src.bitCount();
      const int dw = dst.width(), dh = dst.height();
      for (int y = 0; y < dh; ++y) {
        unsigned char *d = dst.row(dh - 1 - y);
        for (int x = 0; x < dw; ++x) {
          const int sx = m.x0 + m.xx * x + m.xy * y, sy = m.y0 + m.yx * x + m.yy * y;
          setIndex(d, x, bits, getIndex(src.row(h - 1 - sy), sx, bits));
        }
      }
    }
  }
  return out;
}

HDIB RotateDIB(HDIB dib, int angle) {
  switch (angle) {
    case 90: return OrientDIB(dib, kOrientRotate90);
    case 180: return OrientDIB(dib, kOrientRotate180);
    case 270: return OrientDIB(dib, kOrientRotate270);
    default: return nullptr;
  }
}

HDIB MirrorDIB(HDIB dib) { return OrientDIB(dib, kOrientMirror); }

HDIB FlipDIB(HDIB dib) { return OrientDIB(dib, kOrientFlip); }

void FitSizeInFrame(int w, int h, int frameW, int frameH, int *outX, int *outY, int *outW, int *outH, int mode) {
  bool fitWidth = mode == kFitWidth;
  if (mode == kFitWhole) {
    const double pictureAspect = double(w) / double(h);
    const double frameAspect = double(frameW) / double(frameH);
    fitWidth = pictureAspect > frameAspect;
  }
  if (fitWidth) {
    *outW = frameW;
    *outH = w == 0 ? 1 : int((std::int64_t(h) * frameW * 10 / w + 5) / 10);
    *outX = 0;
    *outY = (frameH - *outH) / 2;
  } else {
    *outH = frameH;
    *outW = h == 0 ? 1 : int((std::int64_t(w) * frameH * 10 / h + 5) / 10);
    *outY = 0;
    *outX = (frameW - *outW) / 2;
  }
}

void FitRectInRect(RECT *source, RECT *frame, int mode) {
  if (!source || !frame) return;
  const std::int64_t w = source->width(), h = source->height();
  const std::int64_t fw = frame->width(), fh = frame->height();
  if (mode == kFitCropSource) {
    if (w <= 0 || h <= 0 || fw <= 0 || fh <= 0) return;
    if (fw * h > w * fh) {  // the frame is wider: keep the width, cut the height
      const std::int64_t nh = fh * w / fw;
      source->top += LONG((h - nh) / 2);
      source->bottom = LONG(source->top + nh);
    } else {
      const std::int64_t nw = fw * h / fh;
      source->left += LONG((w - nw) / 2);
      source->right = LONG(source->left + nw);
    }
    return;
  }
  int x, y, ow, oh;
  FitSizeInFrame(int(w), int(h), int(fw), int(fh), &x, &y, &ow, &oh, mode);
  const LONG left = frame->left + x, top = frame->top + y;
  *frame = RECT{left, top, left + ow, top + oh};
}
