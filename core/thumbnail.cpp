// Thumbnails of picture records: building one from the file, scaling the bits into the thumbnail
// slot with a fit mode, crop and margins, and drawing it into a view cell.
#include "core/thumbnail.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <cmath>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureedit.h"
#include "core/pictureload.h"
#include "core/resample.h"
#include "core/stockbitmaps.h"
#include "imaging/dibconvert.h"
#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"

namespace {

QColor colourOf(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int albumThumbSize(const CQuirvelDoc *album) {
  return album ? album->nThumbSize : theApp.settings().nThumbSize;
}

}  // namespace

ThumbnailLayout ComputeThumbnailLayout(int width, int height, double ratio, int fitMode, int marginX, int marginY) {
  ThumbnailLayout l;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
  const double target = double(width) / height;
  if (fitMode == ThumbnailFit::Stretch) {
    l.width = l.canvasWidth = width;
    l.height = l.canvasHeight = height;
  } else if (ratio < target) {
    l.height = height;
    l.width = std::max(1, int(ratio * height));
    l.x = fitMode == ThumbnailFit::Centred ? (width - l.width) / 2 : 0;
    l.canvasWidth = fitMode == ThumbnailFit::Centred ? width : l.width;
    l.canvasHeight = height;
  } else {
    l.width = width;
    l.height = std::max(1, int(std::lround(width / ratio)));
    l.y = fitMode == ThumbnailFit::Centred ? (height - l.height) / 2 : 0;
    l.canvasWidth = width;
    l.canvasHeight = fitMode == ThumbnailFit::Centred ? height : l.height;
  }
  l.canvasWidth += 2 * marginX;
  l.canvasHeight += 2 * marginY;
  l.x += marginX;
  l.y += marginY;
  return l;
}

bool ReduceToPaletteInPlace(HDIB &dib) {
  HDIB reduced = dib ? ReduceDIBToPalette(dib) : nullptr;
  if (!reduced) return false;
  GlobalFree(dib);
  dib = reduced;
  return true;
}

void FitPictureInBox(int width, int height, int boxWidth, int boxHeight, int *drawnWidth, int *drawnHeight) {
  const ThumbnailLayout l = ComputeThumbnailLayout(boxWidth, boxHeight, height > 0 ? double(width) / height : 1,
                                                   ThumbnailFit::KeepAspect, 0, 0);
  *drawnWidth = l.width;
  *drawnHeight = l.height;
}

HDIB ScaleDIBToThumbnail(HDIB bits, const ThumbnailRequest &request) {
  RECT source = request.source;
  int depth = request.depth;
  std::int64_t pixels = 0;
  {
    LockedDIB d(bits);
    if (!d.valid()) return nullptr;
    pixels = std::int64_t(d.width()) * d.height();
    if (source.isEmpty()) source = RECT{0, 0, d.width(), d.height()};
    source.left = std::max<LONG>(source.left, 0);
    source.top = std::max<LONG>(source.top, 0);
    source.right = std::min<LONG>(source.right, d.width());
    source.bottom = std::min<LONG>(source.bottom, d.height());
    if (source.isEmpty()) return nullptr;
    if (depth == 0) depth = d.bitCount();
  }
  const ThumbnailLayout l =
      ComputeThumbnailLayout(request.width, request.height, double(source.width()) / source.height(), request.fitMode,
                             request.marginX, request.marginY);
  // The resampler makes exactly the drawn size: no canvas, margins or background.
  if (request.stretchMode == kStretchAreaAverage && depth > 15 && l.width < source.width())
    if (HDIB averaged = AreaAverageResample(l.width, l.height, source, bits)) return averaged;

  // Qt's smooth scaling works on 32-bit pixels: the picture is made in that form at once, in a
  // buffer each thread keeps for the pictures it scales one after another (up to a size).
  const bool smooth = request.stretchMode != COLORONCOLOR && request.stretchMode != BLACKONWHITE &&
                      request.stretchMode != WHITEONBLACK;
  thread_local std::vector<QRgb> scratch;
  constexpr std::size_t kScratchPixels = std::size_t(1) << 20;
  const bool useScratch = pixels <= std::int64_t(kScratchPixels);
  QImage picture = smooth ? DIBToRGB32Image(bits, useScratch ? &scratch : nullptr) : DIBToQImage(bits);
  if (picture.isNull()) return nullptr;
  const QRect part(source.left, source.top, source.width(), source.height());
  if (part != picture.rect()) picture = picture.copy(part);
  const QImage scaled = StretchImage(picture, l.width, l.height, request.stretchMode);
  if (scaled.isNull()) return nullptr;
  if (l.canvasWidth == l.width && l.canvasHeight == l.height) return QImageToDIB(scaled, kScreenBitCount);
  QImage canvas(l.canvasWidth, l.canvasHeight, QImage::Format_RGB32);
  if (canvas.isNull()) return nullptr;
  // The whole canvas takes the background, margins included, so that nothing of it is left undefined.
  canvas.fill(request.brush == CLR_NONE ? QColor(Qt::black) : colourOf(request.brush));
  {
    QPainter p(&canvas);
    p.drawImage(l.x, l.y, scaled);
  }
  return QImageToDIB(canvas, kScreenBitCount);
}

bool MyPicture::buildThumbnail(int width, int height, bool freeBitsAfter, int fitMode, COLORREF brush, bool useCrop,
                               int marginX, int marginY) {
  if (!hDIB) return false;
  if (width == -1) width = height = albumThumbSize(pAlbum.data());
  HDIB made = nullptr;
  if (lStatus & PictureStatus::Metafile) {
    // A metafile is played at the size the box allows for its proportions, over white by default.
    // Computed wide: the size may come from an album file or a script.
    if (w > 0 && h > 0) {
      if (h < w)
        height = int(std::int64_t(width) * h / w);
      else
        width = int(std::int64_t(height) * w / h);
    }
    made = RenderLoadedMetafile(hDIB, width, height, brush);
  } else {
    int bitsWidth = 0, bitsHeight = 0, bitsDepth = 0;
    {
      LockedDIB d(hDIB);
      if (d.valid()) {
        bitsWidth = d.width();
        bitsHeight = d.height();
        bitsDepth = d.bitCount();
      }
    }
    if (w == 0 && h == 0) {
      w = bitsWidth;
      h = bitsHeight;
      bpp = bitsDepth;
    }
    ThumbnailRequest request;
    request.width = width;
    request.height = height;
    request.fitMode = fitMode;
    request.brush = brush;
    request.marginX = marginX;
    request.marginY = marginY;
    request.stretchMode = theApp.settings().nStretchMode;
    request.depth = bpp;
    // The crop rectangle is in pixels of the whole picture; the bits may be a reduced copy.
    if (useCrop) request.source = CropRectInBits(*this, bitsWidth, bitsHeight);
    made = ScaleDIBToThumbnail(hDIB, request);
  }
  setThumbnail(made);
  if (freeBitsAfter) freeBits(false, false);
  return true;
}

bool MyPicture::makeThumbnail(CQuirvelDoc *album, bool freeBitsAfter, bool useResolvedPath, bool placeholder) {
  int boxWidth = albumThumbSize(album ? album : pAlbum.data()), boxHeight = boxWidth;
  const bool video = lStatus & PictureStatus::VideoStock;
  if (video || placeholder) {
    if (video) loadBits(true, useResolvedPath, false);
    HDIB stock = StockBitmap(video ? StockBitmapId::Video : StockBitmapId::NoPicture);
    // A video whose first frame was read gets a thumbnail of it, as large as any picture's.
    const bool realFrame = video && hDIB && !IsStockBitmap(hDIB, StockBitmapId::Video);
    if (stock && !placeholder && !realFrame) {
      // The stock bitmap keeps its own size.
      LockedDIB d(stock);
      if (d.valid()) {
        boxWidth = d.width();
        boxHeight = d.height();
      }
    }
    if (!hDIB) {
      hDIB = stock;
      stock = nullptr;
    }
    if (stock) GlobalFree(stock);
  } else {
    // The bits are only wanted for the thumbnail when they are freed afterwards: a reduced copy will do.
    LoadPictureBits(*this, true, useResolvedPath, false, freeBitsAfter ? boxWidth : 0, freeBitsAfter ? boxHeight : 0);
  }
  if (!hDIB) return false;
  if (frames.size() > 1) lStatus |= PictureStatus::MultiFrame;
  buildThumbnail(boxWidth, boxHeight, freeBitsAfter, ThumbnailFit::KeepAspect, CLR_NONE, false, 0, 0);
  if (freeBitsAfter) freeBits(false, true);
  if (theApp.settings().nAutoOptimizeTh) {
    HDIB made = takeThumbnail();
    ReduceToPaletteInPlace(made);
    setThumbnail(made);
  }
  return true;
}

void MyPicture::drawThumbnail(QPainter &painter, const QRect &cell, int width, bool comparison) {
  const ThumbnailRef pixels = comparison ? ThumbnailRef() : thumbnail();
  const HDIB bitmap = comparison ? hCompare : pixels.get();
  const QImage image = bitmap ? DIBToQImage(bitmap) : QImage();
  if (image.isNull()) {
    painter.save();
    painter.setPen(QPen(Qt::red, 2, Qt::SolidLine));
    painter.drawLine(cell.left() + 1, cell.top() + 1, cell.right() - 1, cell.bottom() - 1);
    painter.drawLine(cell.right() - 1, cell.top() + 1, cell.left() + 1, cell.bottom() - 1);
    painter.restore();
    return;
  }
  const QPaintDevice *device = painter.device();
  const bool printer = (device && device->devType() == QInternal::Printer) ||
                       (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf);
  const int top = cell.top() + 2;
  if (printer) {
    // On paper the thumbnail is scaled to the given width, keeping its proportions.
    int dw = width, dh = width;
    if (image.width() > image.height())
      dh = width * image.height() / image.width();
    else
      dw = width * image.width() / image.height();
    painter.drawImage(QRect(cell.left() + (cell.width() - dw) / 2, top, dw, dh), image);
    return;
  }
  const int slide = pAlbum ? pAlbum->nSlideSize : theApp.settings().nSlideSize;
  painter.drawImage(QPoint(cell.left() + (slide - image.width()) / 2, top), image);
}
