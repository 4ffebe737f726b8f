// Album pages: the pictures a thumbnail view shows, printed as cells at a slide size given in
// millimetres, as many columns as the printable width holds and as many rows as its height holds,
// with the album's title above the top margin and a page footer below the bottom margin. The
// arithmetic is integer, millimetres to pixels as mm x pixels-per-inch x 10 / 254, so that the
// same settings give the same pages on every printer of the same resolution.
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QFont>

#include "platform/dibtypes.h"
#include "platform/logfont.h"
#include "windows/printing/printpages.h"

class CQuirvelView;
class QPaintDevice;

// What the layout of album pages is made from: the printable area in millimetres (truncated) and
// its resolution, the print settings and the view's own cell sizes in screen pixels.
struct AlbumPageInput {
  int horzSizeMm = 0, vertSizeMm = 0;  // the printable area
  int dpiX = 0, dpiY = 0;              // printer pixels per inch
  int slideSizeMm = 20;                // "SlideSizePrt"
  RECT marginsMm{10, 10, 10, 10};      // "Margins": left, top, right, bottom
  int viewSlide = 0, viewThumb = 0, viewMargin = 0;  // the view's sizes on screen
  int pictureCount = 0;
};

// The pages as laid out, in printer pixels from the printable area's top left.
struct AlbumPageLayout {
  int slide = 1, thumb = 1, margin = 0;  // cell, thumbnail and the gap between cells
  int columns = 1, rowsPerPage = 1, pages = 1;
  int leftX = 0, rightX = 0, topY = 0, bottomY = 0, pageBottom = 0;  // the margin lines
  int Pitch() const { return slide + margin; }
  int CellsPerPage() const { return columns * rowsPerPage; }
};

// The layout; every count is at least 1 whatever the sizes (a zero slide, margins wider than
// the page, a zero resolution), so that no page count or position divides by zero.
AlbumPageLayout LayoutAlbumPages(const AlbumPageInput &input);

// A printer font for a font of the screen: its height and width scaled from the screen's
// resolution to the printer's.
QFont CreatePrinterFont(const LOGFONT &font, const QPaintDevice &printer, int screenDpiX, int screenDpiY);

// The pages of a view's album. The view may close while the pages are shown: they are then empty.
class CAlbumPrintPages : public PrintPages {
 public:
  explicit CAlbumPrintPages(CQuirvelView &view);
  int PageCount(QPrinter &printer) override;
  void PaintPage(QPainter &painter, QPrinter &printer, int page) override;

  // The layout on a printer (what PageCount counted).
  AlbumPageLayout Layout(QPrinter &printer) const;

 private:
  QPointer<CQuirvelView> m_view;
  int m_screenDpiX = 96, m_screenDpiY = 96;
};
