// Poster layout and the drawing of its sheets.
#include "windows/printing/posterpages.h"

#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/app.h"
#include "core/picture.h"
#include "imaging/qimagebridge.h"
#include "windows/printing/printjob.h"

namespace {

// A poster this many sheets down is no poster (a picture of one pixel's width, say).
constexpr int kMaxSheetsDown = 1000;
constexpr int kMaxMm = 10000;

// MulDiv: a x b / c rounded, 0 for c = 0.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return 0;
  const std::int64_t n = a * b;
  const bool negative = (n < 0) != (c < 0);
  const std::int64_t q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
  return int(std::clamp<std::int64_t>(negative ? -q : q, -(1 << 30), 1 << 30));
}

int LeftEdge(const PosterLayout &l, int column) { return column == 0 ? l.left : l.spaceX; }
int RightEdge(const PosterLayout &l, int column) { return column == l.across - 1 ? l.right : l.spaceX; }
int TopEdge(const PosterLayout &l, int row) { return row == 0 ? l.top : l.spaceY; }
int BottomEdge(const PosterLayout &l, int row) { return row == l.down - 1 ? l.bottom : l.spaceY; }

}  // namespace

PosterDevice PosterDeviceOf(QPrinter &printer) {
  PosterDevice d;
  d.dpiX = printer.logicalDpiX();
  d.dpiY = printer.logicalDpiY();
  const int resolution = printer.resolution();
  const QRect full = printer.pageLayout().fullRectPixels(resolution);
  const QRect paint = printer.fullPage() ? full : printer.pageLayout().paintRectPixels(resolution);
  d.physicalWidth = full.width();
  d.physicalHeight = full.height();
  d.offsetX = paint.left();
  d.offsetY = paint.top();
  d.horzRes = paint.width();
  d.vertRes = paint.height();
  return d;
}

PosterLayout LayoutPoster(const PosterDevice &device, const PosterSettings &settings, int pictureWidth,
                          int pictureHeight) {
  PosterLayout l;
  l.dpiX = device.dpiX > 0 ? device.dpiX : 72;
  l.dpiY = device.dpiY > 0 ? device.dpiY : 72;
  l.horzRes = std::max(0, device.horzRes);
  l.vertRes = std::max(0, device.vertRes);
  auto px = [](int mm, int dpi) { return MulDiv(std::clamp(mm, 0, kMaxMm) * 10, dpi, 254); };
  const int *m = settings.marginsMm;
  // Distances inside the printable area: what the printer cannot print anyway is taken off.
  l.left = std::max(0, px(m[0], l.dpiX) - device.offsetX);
  l.top = std::max(0, px(m[1], l.dpiY) - device.offsetY);
  l.right = std::max(0, px(m[2], l.dpiX) - (device.physicalWidth - device.offsetX - device.horzRes));
  l.bottom = std::max(0, px(m[3], l.dpiY) - (device.physicalHeight - device.offsetY - device.vertRes));
  l.spaceX = std::max(0, px(m[4], l.dpiX) - device.offsetX);
  l.spaceY = std::max(0, px(m[5], l.dpiY) - device.offsetY);
  if (pictureWidth <= 0 || pictureHeight <= 0 || l.horzRes <= 0 || l.vertRes <= 0) return l;  // no pages

  if (settings.across <= 0) {
    // No sheets across: the whole picture on a single sheet, as wide as the margins leave room
    // for and no taller than the sheet (pixels of both directions kept square).
    const double roomW = l.horzRes - l.left - l.right, roomH = l.vertRes - l.top - l.bottom;
    if (roomW < 1 || roomH < 1) return l;
    const double aspect = double(pictureHeight) * l.dpiY / (double(pictureWidth) * l.dpiX);
    const double width = std::min(roomW, roomH / aspect);
    l.singleSheet = true;
    l.posterWidth = std::max(1, int(width));
    l.posterHeight = std::max(1, int(std::min(roomH, width * aspect)));
    l.across = l.down = 1;
    return l;
  }
  l.across = std::min(settings.across, 100);
  const std::int64_t width = std::int64_t(l.horzRes) * l.across - std::int64_t(l.across - 1) * l.spaceX * 2 -
                             l.right - l.left;
  if (width <= 0) {
    l.across = 0;  // nothing of the picture fits across
    return l;
  }
  l.posterWidth = int(std::min<std::int64_t>(width, 1 << 30));
  l.posterHeight = int(std::min<double>(1 << 30, double(l.posterWidth) * pictureHeight / pictureWidth));
  // As many sheets down as the poster's height needs, counting each row's own edges: the first
  // row loses the top margin, the last the bottom margin, the others the spacing.
  for (int down = 1; down <= kMaxSheetsDown; ++down) {
    l.down = down;
    std::int64_t covered = 0;
    bool empty = false;
    for (int row = 0; row < down; ++row) {
      const int tile = l.vertRes - TopEdge(l, row) - BottomEdge(l, row);
      if (tile <= 0) empty = true;
      covered += std::max(0, tile);
    }
    if (!empty && covered >= l.posterHeight) return l;
  }
  l.down = 0;  // the sheets hold nothing of it
  return l;
}

PosterSheet PosterSheetAt(const PosterLayout &l, int pw, int ph, int page) {
  PosterSheet sheet;
  if (page < 0 || page >= l.Pages() || pw <= 0 || ph <= 0) return sheet;
  if (l.singleSheet) {
    sheet.destination = QRect(QPoint(l.left, l.top), QSize(l.posterWidth, l.posterHeight));
    sheet.source = QRect(0, 0, pw, ph);
    return sheet;
  }
  const int c = page % l.across, r = page / l.across;
  const int le = LeftEdge(l, c), re = RightEdge(l, c), te = TopEdge(l, r), be = BottomEdge(l, r);
  std::int64_t coveredW = 0, coveredH = 0;
  for (int k = 0; k < c; ++k) coveredW += l.horzRes - LeftEdge(l, k) - RightEdge(l, k);
  for (int k = 0; k < r; ++k) coveredH += l.vertRes - TopEdge(l, k) - BottomEdge(l, k);
  const int tileW = l.horzRes - re - le, tileH = l.vertRes - be - te;
  if (tileW <= 0 || tileH <= 0) return sheet;
  QRect destination(QPoint(le, te), QPoint(l.horzRes - re - 1, l.vertRes - be - 1));
  // Source columns, and rows counted from the picture's bottom as the packed bitmap stores them.
  const int left = MulDiv(coveredW, pw, l.posterWidth);
  int right = left + MulDiv(pw, tileW, l.posterWidth);
  const int bottom = ph - MulDiv(coveredH, ph, l.posterHeight);
  const int sourceH = MulDiv(ph, tileH, l.posterHeight);
  int top = bottom - sourceH;
  if (bottom <= 0 || left >= pw) return sheet;  // beyond the picture: a blank sheet
  if (top < 0) {
    // The last row, partly filled: only the picture's remaining rows, at the same scale.
    top = 0;
    destination.setBottom(te + MulDiv(tileH, bottom, std::max(1, sourceH)) - 1);
  }
  if (right > pw) {
    destination.setRight(le + MulDiv(tileW, pw - left, std::max(1, right - left)) - 1);
    right = pw;
  }
  sheet.destination = destination;
  sheet.source = QRect(QPoint(left, ph - bottom), QPoint(right - 1, ph - top - 1));
  return sheet;
}

QImage PosterPicture(const QImage &picture, bool mirror, bool flip) {
  if (!mirror && !flip) return picture;
  return picture.mirrored(mirror, flip);
}

CPosterPrintPages::CPosterPrintPages(MyPicture *picture) : m_picture(picture) {
  // A picture without bits makes no poster.
  if (!picture || !picture->hDIB) return;
  const PrintState &state = theApp.printing();
  m_image = PosterPicture(DIBToQImage(picture->hDIB), state.bPosterMirror, state.bPosterFlip);
}

PosterLayout CPosterPrintPages::Layout(QPrinter &printer) const {
  const AppSettings &s = theApp.settings();
  PosterSettings settings;
  settings.across = s.nZoomFactor;
  std::copy(s.nPosterMargins.begin(), s.nPosterMargins.end(), settings.marginsMm);
  return LayoutPoster(PosterDeviceOf(printer), settings, m_image.width(), m_image.height());
}

int CPosterPrintPages::PageCount(QPrinter &printer) { return m_image.isNull() ? 0 : Layout(printer).Pages(); }

void CPosterPrintPages::PaintPage(QPainter &painter, QPrinter &printer, int page) {
  if (!m_picture) {
    // The picture left the album while its poster was being printed.
    theApp.printing().bPrintAlbum = true;
    return;
  }
  if (m_image.isNull()) return;
  const PosterLayout layout = Layout(printer);
  const PosterSheet sheet = PosterSheetAt(layout, m_image.width(), m_image.height(), page);
  if (sheet.destination.isEmpty() || sheet.source.isEmpty()) return;
  QImage part = m_image.copy(sheet.source);
  if (IsPaperDevice(painter)) PrepareForPrinter(part);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(sheet.destination, part);
  painter.restore();
}
