// Crop rectangle, rotation, single pixels and rectangles cut out of a picture record's bits.
#include "core/pictureedit.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/resample.h"
#include "core/thumbnail.h"
#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"

// Only the size of bounds counts, taken before the turn, so r must be relative to its top-left
// corner. Turns are clockwise: in 100 x 50, {10, 5, 30, 20} at 90 becomes {30, 10, 45, 30}.
RECT RotateRect(const RECT &r, const RECT &bounds, int angle) {
  const LONG W = bounds.width(), H = bounds.height();
  switch (angle) {
    case 90: return RECT{H - r.bottom, r.left, H - r.top, r.right};
    case 180: return RECT{W - r.right, H - r.bottom, W - r.left, H - r.top};
    case 270: return RECT{r.top, W - r.right, r.bottom, W - r.left};
    default: return r;
  }
}

RECT CropRectInBits(const MyPicture &p, int bitsWidth, int bitsHeight) {
  if (!p.hasCropRect() || p.w <= 0 || p.h <= 0 || bitsWidth <= 0 || bitsHeight <= 0) return RECT{};
  // The product is formed in 64 bits and rounded down: an edge at 1000 of 4000 lands at 125 in
  // bits 500 wide.
  auto map = [](LONG v, int size, int bits) { return LONG(std::int64_t(std::clamp<LONG>(v, 0, size)) * bits / size); };
  const RECT r{map(p.rcCrop.left, p.w, bitsWidth), map(p.rcCrop.top, p.h, bitsHeight),
               map(p.rcCrop.right, p.w, bitsWidth), map(p.rcCrop.bottom, p.h, bitsHeight)};
  // Rounding can close a narrow crop: 1000 to 1003 at one eighth gives 125 for both edges, which
  // counts as no crop.
  return r.isEmpty() ? RECT{} : r;
}

void ReplacePictureBits(MyPicture &p, HDIB newBits) {
  if (newBits == p.hDIB) return;
  // Sharing frames are recognised by the old handle, so this runs before that handle is freed and
  // overwritten.
  for (PictureFrame &f : p.frames)
    if (f.hDIB && f.hDIB == p.hDIB) f.setBits(newBits);
  if (p.hDIB) GlobalFree(p.hDIB);
  // Only the handle changes here; callers that change the depth set bpp themselves.
  p.hDIB = newBits;
}

void MyPicture::setCropRect(int left, int top, int right, int bottom) {
  // std::max keeps the limits in order, as std::clamp requires, even if the size is negative.
  left = std::clamp(left, 0, std::max(w, 0));
  right = std::clamp(right, 0, std::max(w, 0));
  top = std::clamp(top, 0, std::max(h, 0));
  bottom = std::clamp(bottom, 0, std::max(h, 0));
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // A crop without area, such as one wholly beside the picture, is stored as the empty rectangle.
  rcCrop = (left == right || top == bottom) ? RECT{} : RECT{left, top, right, bottom};
}

// Values from 0 to 360 stay as they are. 361 becomes 1 and 720 becomes 360, while -90 becomes 270
// and -360 becomes 0. The 64-bit step keeps the most negative int from overflowing.
void MyPicture::setRotation(int degrees) {
  if (degrees > 360)
    degrees = ((degrees - 1) % 360) + 1;
  else if (degrees < 0)
    degrees = 359 - ((359 - std::int64_t(degrees)) % 360);
  nRotation = degrees;
}

// CLR_NONE stands for every failure. Bits loaded for the reading stay loaded.
COLORREF MyPicture::getPixel(int x, int y) {
  if (!loadBits(true, true, false) || (lStatus & PictureStatus::Metafile)) return CLR_NONE;
  LockedDIB d(hDIB);
  if (!d.valid() || d.compressed() || d.coreHeader() || d.bitCount() < 8) return CLR_NONE;
  if (x < 0 || y < 0 || x >= d.width() || y >= d.height()) return CLR_NONE;
  return GetDIBPixel(d.header(), d.bits(), x, y);
}

void MyPicture::setPixel(int x, int y, COLORREF colour) {
  if (!loadBits(true, true, false) || (lStatus & PictureStatus::Metafile)) return;
  LockedDIB d(hDIB);
  // The limit is higher than in getPixel because pixels of 8 bits or fewer hold palette indexes,
  // not colours.
  if (!d.valid() || d.compressed() || d.coreHeader() || d.bitCount() < 16) return;
  if (x < 0 || y < 0 || x >= d.width() || y >= d.height()) return;
  SetDIBPixel(d.header(), d.bits(), x, y, colour);
}

// All four edges are inclusive and rows count up from the bottom, so 10 to 19 is ten pixels. The
// caller owns the returned block.
HDIB MyPicture::extractRect(int left, int bottom, int right, int top) {
  const bool wasLoaded = hDIB != nullptr;
  if (!loadBits(false, true, false)) return nullptr;
  HDIB result = nullptr;
  // Coordinates may come from a script: sizes are computed wide, and only the part of the
  // rectangle that overlaps the picture is read.
  const std::int64_t width = std::int64_t(right) - left + 1, height = std::int64_t(top) - bottom + 1;
  if (!(lStatus & PictureStatus::Metafile) && width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX) {
    LockedDIB src(hDIB);
    // The overlap: columns x0..x1, rows y0..y1 counted from the picture's bottom.
    const int x0 = std::max(left, 0), x1 = std::min(right, src.width() - 1);
    const int y0 = std::max(bottom, 0), y1 = std::min(top, src.height() - 1);
    if (src.valid() && !src.compressed() && src.bitCount() >= 8) {
      result = AllocateDIBLike(src, width, height);
      if (result) {
        LockedDIB dst(result);
        const int bytesPerPixel = src.bitCount() / 8;
        // Without the x0 <= x1 test, a rectangle beside the picture would turn a negative count
        // into a huge copy size.
        for (int y = y0; y <= y1 && x0 <= x1; ++y)
          std::memcpy(dst.row(int(std::int64_t(y) - bottom)) + std::size_t(std::int64_t(x0) - left) * bytesPerPixel,
                      src.row(y) + std::size_t(x0) * bytesPerPixel, std::size_t(x1 - x0 + 1) * bytesPerPixel);
      }
    } else if (src.valid()) {
      // Pictures of fewer than 8 bits per pixel go through a drawing surface at 1:1.
      QImage canvas(int(width), int(height), QImage::Format_RGB32);
      if (canvas.isNull()) {
        theApp.WriteLog(QStringLiteral("MyPicture::extractRect: CreateCompatibleBitmap failed"), QStringLiteral("PIC"));
      } else {
        // Parts of the rectangle outside the picture stay black.
        canvas.fill(Qt::black);
        if (x0 <= x1 && y0 <= y1) {
          QPainter painter(&canvas);
          // The overlap's top-left in the result, and in the picture from its top.
          const int destX = int(std::int64_t(x0) - left), destY = int(std::int64_t(top) - y1);
          const int sourceTop = src.height() - 1 - y1;
          const RECT dest{destX, destY, destX + (x1 - x0 + 1), destY + (y1 - y0 + 1)};
          const RECT source{x0, sourceTop, x1 + 1, sourceTop + (y1 - y0 + 1)};
          const int stretch = pAlbum ? pAlbum->nStretchMode : COLORONCOLOR;
          RenderDIB(&painter, dest, hDIB, source, {}, stretch);
        }
        result = BitmapToDIB(canvas, BI_RGB, kScreenBitCount, {});
      }
    }
  }
  // Bits that were already loaded stay; the lock on them ended with the block above.
  if (!wasLoaded) freeBits();
  return result;
}
