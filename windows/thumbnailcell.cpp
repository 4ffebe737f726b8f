// Drawing one thumbnail cell.
#include "windows/thumbnailcell.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <algorithm>
#include <cstdint>

#include "core/picture.h"

QStringList CaptionLines(const QString &caption, const QFont &font, QPaintDevice *device, int width, int maxHeight) {
  QStringList lines;
  if (caption.isEmpty() || width <= 0) return lines;
  const QFontMetrics metrics(font, device);
  // The lines of each paragraph, broken between words only, as a word-breaking text drawing does.
  QString text = caption;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      QString part = paragraph.mid(line.textStart(), line.textLength());
      while (part.endsWith(QLatin1Char(' '))) part.chop(1);
      // One word wider than the box: its beginning shows, and an ellipsis says it goes on.
      if (metrics.horizontalAdvance(part) > width) part = metrics.elidedText(part, Qt::ElideRight, width);
      lines << part;
    }
    layout.endLayout();
    if (paragraph.isEmpty()) lines << QString();
  }
  // As many lines as the height holds (the first always); the last one shown says the rest is cut.
  const int fitting = std::max(1, 1 + (maxHeight - metrics.height()) / std::max(1, metrics.lineSpacing()));
  if (lines.size() > fitting) {
    const QString rest = lines[fitting - 1] + QLatin1Char(' ') + lines[fitting];
    lines.resize(fitting);
    QString last = metrics.elidedText(rest, Qt::ElideRight, width);
    if (!last.endsWith(QChar(0x2026))) last = metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, width);
    lines.back() = last;
  }
  return lines;
}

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
  const QFontMetrics metrics = painter.fontMetrics();
  const QStringList lines = CaptionLines(caption, style.font, painter.device(), box.width(), raisedBottom - 1 - top);
  const int textHeight =
      lines.isEmpty() ? 0 : std::min(int(lines.size() - 1) * metrics.lineSpacing() + metrics.height(), box.height());
  const QRect captionRect(left, raisedBottom - 1 - textHeight, box.width(), textHeight);

  // A thumbnail made for larger cells than the album's now stays inside its own cell.
  painter.save();
  painter.setClipRect(box, Qt::IntersectClip);
  if (style.image && !style.image->isNull()) {
    // Scaled to the thumbnail size with its proportions, centred, two pixels below the top.
    const QImage &image = *style.image;
    const int size = std::max(1, style.thumbSize);
    int dw = size, dh = size;
    if (image.width() > image.height())
      dh = std::max(1, int(std::int64_t(size) * image.height() / image.width()));
    else
      dw = std::max(1, int(std::int64_t(size) * image.width() / image.height()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(left + (box.width() - dw) / 2, top + 2, dw, dh), image);
  } else {
    picture.drawThumbnail(painter, QRect(left, top, box.width(), box.height()), style.thumbSize, false);
  }
  painter.restore();

  if (!lines.isEmpty()) {
    // On screen the caption sits on the cell's colour so that it stays readable over the picture.
    if (style.screen && !style.transparentCaption && style.background.isValid())
      painter.fillRect(captionRect.adjusted(2, 0, -2, 0), style.background);
    painter.setPen(style.text);
    // Each line centred in the box; nothing of the caption is drawn outside it.
    painter.save();
    painter.setClipRect(QRect(left, top, box.width(), box.height()), Qt::IntersectClip);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QRect lineRect(left, captionRect.top() + int(i) * metrics.lineSpacing(), box.width(), metrics.height());
      painter.drawText(lineRect, Qt::TextSingleLine | Qt::AlignHCenter | Qt::AlignTop, lines[i]);
    }
    painter.restore();
  }

  if (style.screen && (picture.lStatus & PictureStatus::Ticked)) {
    const int a = box.width() / 10;
    painter.setPen(QPen(QColor(255, 0, 0), 4));
    painter.drawLine(right - a - 3, top + 3, right - 3, top + a + 3);
    painter.drawLine(right - 3, top + 3, right - a - 3, top + a + 3);
  }
  painter.restore();
}
