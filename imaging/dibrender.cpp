// Drawing packed bitmaps, and packed bitmaps from Qt pictures.
#include "imaging/dibrender.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <cstring>

#include "imaging/qimagebridge.h"

// Moves pictures between packed bitmap memory and QImage. Drawing decodes the handle into a QImage
// and lets the painter copy or scale the source part, with the painter's state saved and restored
// around it. The other direction picks a depth, reduces the colours if a palette is given, and
// encodes; for BI_BITFIELDS it then copies the result into a larger block. The caller owns the
// handle it gets back and frees it with GlobalFree.
int RenderDIB(QPainter *painter, const RECT &dest, HDIB dib, const RECT &source, const QList<QRgb> &palette,
              int stretchMode) {
  if (!dib || !painter) return 0;
  // A palette only matters on palette displays; Qt draws in true colour, so the picture's own
  // colour table decides.
  Q_UNUSED(palette);
  const QImage img = DIBToQImage(dib);
  if (img.isNull()) return 0;
  const QRect src(source.left, source.top, source.width(), source.height());
  const QRect dst(dest.left, dest.top, dest.width(), dest.height());
  if (src.isEmpty() || dst.isEmpty()) return 0;
  const bool smooth = stretchMode == HALFTONE;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  if (src.size() == dst.size()) {
    painter->drawImage(dst.topLeft(), img, src);
  } else {
    painter->drawImage(dst, img, src);
  }
  painter->restore();
  // Counts source rows that overlap the picture, not rows on the destination: source rows 90 to
  // 109 of a 100-row picture give 10.
  return src.intersected(img.rect()).height();
}

HDIB BitmapToDIB(const QImage &image, DWORD compression, int bitCount, const QList<QRgb> &palette) {
  if (image.isNull()) return nullptr;
  if (compression != BI_RGB && compression != BI_BITFIELDS) return nullptr;
  // An opaque 32-bit image becomes 24 bits here, since its fourth byte carries no alpha.
  if (bitCount == 0) bitCount = image.depth() <= 1 ? 1 : image.depth() <= 8 ? 8 : image.hasAlphaChannel() ? 32 : 24;
  if (compression == BI_BITFIELDS && bitCount != 16 && bitCount != 32) return nullptr;
  QImage source = image;
  if (bitCount <= 8 && !palette.isEmpty()) {
    source = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, palette,
                                                                         Qt::ThresholdDither | Qt::AvoidDither);
  }
  HDIB dib = QImageToDIB(source, bitCount);
  if (!dib || compression == BI_RGB) return dib;
  // The same pixels described by masks: the block grows by the 12 mask bytes before the rows.
  const std::size_t size = GlobalSize(dib);
  HDIB out = GlobalAlloc(GHND | GMEM_DDESHARE, size + 12);
  if (!out) {
    GlobalFree(dib);
    return nullptr;
  }
  auto *s = static_cast<unsigned char *>(GlobalLock(dib));
  auto *d = static_cast<unsigned char *>(GlobalLock(out));
  std::memcpy(d, s, sizeof(BITMAPINFOHEADER));
  reinterpret_cast<BITMAPINFOHEADER *>(d)->biCompression = BI_BITFIELDS;
  const DWORD masks[3] = {bitCount == 16 ? 0x7C00u : 0xFF0000u, bitCount == 16 ? 0x03E0u : 0x00FF00u,
                          bitCount == 16 ? 0x001Fu : 0x0000FFu};
  std::memcpy(d + sizeof(BITMAPINFOHEADER), masks, 12);
  // Bitmaps of 16 and 32 bits carry no colour table here, so everything after the header is rows
  // and moves down by 12 bytes as one piece.
  std::memcpy(d + sizeof(BITMAPINFOHEADER) + 12, s + sizeof(BITMAPINFOHEADER), size - sizeof(BITMAPINFOHEADER));
  GlobalUnlock(out);
  GlobalUnlock(dib);
  GlobalFree(dib);
  return out;
}
