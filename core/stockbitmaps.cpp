// Drawing the stock bitmaps: a framed landscape for "no picture" and a film frame for videos.
#include "core/stockbitmaps.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cstring>

#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"

namespace {

QImage drawNoPicture() {
  QImage img(200, 160, QImage::Format_RGB32);
  img.fill(QColor(224, 224, 224));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A picture frame with hills and a sun: "a picture goes here".
  p.setPen(QPen(QColor(128, 128, 128), 4));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(40, 30, 120, 100), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 200, 60));
  p.drawEllipse(QPointF(128, 58), 12, 12);
  QPainterPath hills;
  hills.moveTo(44, 126);
  hills.lineTo(78, 80);
  hills.lineTo(102, 106);
  hills.lineTo(118, 92);
  hills.lineTo(156, 126);
  hills.closeSubpath();
  p.setBrush(QColor(110, 150, 110));
  p.drawPath(hills);
  return img;
}

QImage drawVideo() {
  // Sixteen colours at most, no smoothing: the symbol is a 4-bit picture.
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(QColor(192, 192, 192));
  QPainter p(&img);
  p.fillRect(QRect(4, 6, 24, 20), Qt::black);
  for (int x = 6; x < 28; x += 5) {
    p.fillRect(QRect(x, 7, 3, 2), Qt::white);
    p.fillRect(QRect(x, 23, 3, 2), Qt::white);
  }
  p.fillRect(QRect(7, 11, 18, 10), QColor(0, 0, 128));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const QPoint play[3] = {QPoint(13, 13), QPoint(13, 19), QPoint(19, 16)};
  p.drawPolygon(play, 3);
  return img;
}

}  // namespace

// The first call for an id draws and converts the picture; later calls only copy the kept block.
// The lock spans the check, the drawing and the copying, so two threads cannot both fill one slot.
// The kept handle itself is never handed out, so a caller freeing its copy leaves it intact.
HDIB StockBitmap(int id) {
  static QMutex lock;
  static HDIB noPicture = nullptr, video = nullptr;
  QMutexLocker hold(&lock);
  HDIB *slot = id == StockBitmapId::NoPicture ? &noPicture : id == StockBitmapId::Video ? &video : nullptr;
  if (!slot) return nullptr;
  // If the conversion gives null, the slot stays empty and the next call draws again.
  if (!*slot) *slot = id == StockBitmapId::NoPicture ? QImageToDIB(drawNoPicture(), 24) : QImageToDIB(drawVideo(), 4);
  return DuplicateGlobal(*slot);
}

// Compares contents, not handles, so a copy made elsewhere matches too. makeThumbnail uses this to
// tell a frame read from a video from the symbol.
bool IsStockBitmap(HDIB dib, int id) {
  if (!dib) return false;
  HDIB stock = StockBitmap(id);
  if (!stock) return false;
  const std::size_t size = GlobalSize(stock);
  // Equal sizes are required first, because memcmp reads that many bytes from both blocks.
  bool same = GlobalSize(dib) == size;
  if (same) {
    GlobalLocker<const char> a(dib), b(stock);
    same = a.get() && b.get() && std::memcmp(a.get(), b.get(), size) == 0;
  }
  // The lockers' scope has ended here, so the copy is unlocked before it is freed.
  GlobalFree(stock);
  return same;
}
