// The built-in pictures of the exported pages.
#include "publishing/exportimages.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "resources/ids.h"

namespace {

QByteArray png(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A shaded blue ball on a transparent ground.
QImage bullet() {
  QImage image(13, 13, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shade(QPointF(4.5, 4.5), 7);
  shade.setColorAt(0, QColor(170, 200, 255));
  shade.setColorAt(1, QColor(20, 60, 160));
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawEllipse(QRectF(1, 1, 11, 11));
  return image;
}

// One frame's height of film: a dark band with a sprocket hole near each edge.
QImage filmUnit() {
  QImage image(120, 16, QImage::Format_RGB32);
  image.fill(QColor(32, 32, 32));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(235, 235, 225));
  p.drawRoundedRect(QRectF(4, 4, 8, 8), 2, 2);
  p.drawRoundedRect(QRectF(108, 4, 8, 8), 2, 2);
  return image;
}

}  // namespace

QByteArray BuiltinExportImage(int resourceId) {
  if (resourceId == ids::IDS_EXP_BULLET_FILE) return png(bullet());
  if (resourceId == ids::IDS_EXP_FILM_UNIT_FILE) return png(filmUnit());
  return {};
}
