// One printed page drawn into a picture: a white picture of the whole sheet at the printer's
// resolution times a scale, the painter moved to the printable area as a printer's is.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <cmath>

#include "windows/printing/printpages.h"

namespace print_test {

inline QImage RenderPage(PrintPages &pages, QPrinter &printer, int page, double scale = 1.0) {
  const int resolution = printer.resolution();
  const QRect full = printer.pageLayout().fullRectPixels(resolution);
  const QRect paint = printer.pageLayout().paintRectPixels(resolution);
  QImage image(int(std::lround(full.width() * scale)), int(std::lround(full.height() * scale)), QImage::Format_RGB32);
  image.fill(Qt::white);
  // The printer's resolution, so that fonts sized in points measure as on paper.
  image.setDotsPerMeterX(int(std::lround(resolution / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(resolution / 0.0254)));
  QPainter painter(&image);
  painter.scale(scale, scale);
  painter.translate(paint.topLeft());
  pages.PaintPage(painter, printer, page);
  return image;
}

}  // namespace print_test
