// Drawing one thumbnail cell.
#include "windows/thumbnailcell.h"

#include <QtGui/QPainter>

#include "core/picture.h"

void DrawThumbnailCell(QPainter &painter, const QRect &box, MyPicture &picture, const QString &caption,
                       const ThumbnailCellStyle &style) {
  painter.save();
  // Edges as the box's own coordinates: right and bottom lie just outside it.
  const int left = box.left(), top = box.top(), right = box.left() + box.width(), bottom = box.top() + box.height();
  painter.setPen(QPen(Qt::black, 1));
  if (style.background.isValid()) painter.setBrush(style.background);
  painter.drawRect(QRect(left, top, box.width() - 1, box.height() - 1));
  if (style.screen) {
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPolyline(QPolygon({QPoint(left + 1, bottom - 2), QPoint(left + 1, top + 1), QPoint(right - 2, top + 1)}));
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter.drawPolyline(
        QPolygon({QPoint(right - 2, top + 1), QPoint(right - 2, bottom - 2), QPoint(left + 1, bottom - 2)}));
  }
  // The caption stands on the box's bottom, raised one pixel on screen and two on paper.
  const int raisedBottom = bottom - (style.screen ? 1 : 2);
  painter.setFont(style.font);
  const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;
  const QRect measured = painter.fontMetrics().boundingRect(QRect(left, top, box.width(), box.height()), flags, caption);
  const int textHeight = caption.isEmpty() ? 0 : std::min(measured.height(), box.height());
  const QRect captionRect(left, raisedBottom - 1 - textHeight, box.width(), textHeight);

  // A thumbnail made for larger cells than the album's now stays inside its own cell.
  painter.save();
  painter.setClipRect(box, Qt::IntersectClip);
  picture.drawThumbnail(painter, QRect(left, top, box.width(), box.height()), style.thumbSize, false);
  painter.restore();

  if (!caption.isEmpty()) {
    // On screen the caption sits on the cell's colour so that it stays readable over the picture.
    if (style.screen && !style.transparentCaption && style.background.isValid())
      painter.fillRect(captionRect.adjusted(2, 0, -2, 0), style.background);
    painter.setPen(style.text);
    painter.drawText(captionRect, flags, caption);
  }

  if (style.screen && (picture.lStatus & PictureStatus::Ticked)) {
    const int a = box.width() / 10;
    painter.setPen(QPen(QColor(255, 0, 0), 4));
    painter.drawLine(right - a - 3, top + 3, right - 3, top + a + 3);
    painter.drawLine(right - 3, top + 3, right - a - 3, top + a + 3);
  }
  painter.restore();
}
