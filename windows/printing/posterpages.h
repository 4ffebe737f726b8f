// A poster: one picture enlarged across several sheets, a given number across and as many down as
// its proportions need, with margins at the outer edges of the poster and a spacing at the edges
// where two sheets meet (room to glue or trim), optionally mirrored left-right or flipped
// top-bottom. All sizes are printer pixels of the sheet's printable area.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>

#include "core/picturehandle.h"
#include "windows/printing/printpages.h"

// The sheet as the printer describes it.
struct PosterDevice {
  int dpiX = 0, dpiY = 0;
  int physicalWidth = 0, physicalHeight = 0;  // the whole sheet
  int offsetX = 0, offsetY = 0;               // where the printable area starts on it
  int horzRes = 0, vertRes = 0;               // the printable area
};
PosterDevice PosterDeviceOf(QPrinter &printer);

// Sheets across and the left, top, right, bottom margins, horizontal and vertical spacing in mm.
struct PosterSettings {
  int across = 2;
  int marginsMm[6] = {0, 0, 0, 0, 0, 0};
};

struct PosterLayout {
  // Margins and spacings inside the printable area, never negative.
  int left = 0, top = 0, right = 0, bottom = 0, spaceX = 0, spaceY = 0;
  int horzRes = 0, vertRes = 0, dpiX = 0, dpiY = 0;
  int across = 0, down = 0;
  int posterWidth = 0, posterHeight = 0;
  bool singleSheet = false;  // no sheets across: the picture at the printable width on one sheet
  int Pages() const { return singleSheet ? 1 : across * down; }
};

// The layout of a picture of that size; no pages when nothing of it fits (zero-sized picture,
// margins and spacings wider than the sheet).
PosterLayout LayoutPoster(const PosterDevice &device, const PosterSettings &settings, int pictureWidth,
                          int pictureHeight);

// Where one sheet's part goes on the sheet, and which part of the picture (rows counted from the
// top) it is. An empty destination draws nothing.
struct PosterSheet {
  QRect destination;
  QRect source;
};
PosterSheet PosterSheetAt(const PosterLayout &layout, int pictureWidth, int pictureHeight, int page);

// The picture mirrored and/or flipped as the poster settings ask.
QImage PosterPicture(const QImage &picture, bool mirror, bool flip);

// The poster of a picture whose bits are loaded, with the program's poster settings.
class CPosterPrintPages : public PrintPages {
 public:
  explicit CPosterPrintPages(MyPicture *picture);
  int PageCount(QPrinter &printer) override;
  void PaintPage(QPainter &painter, QPrinter &printer, int page) override;
  PosterLayout Layout(QPrinter &printer) const;

 private:
  PictureHandle m_picture;
  QImage m_image;  // the picture's pixels as they go on the poster
};
