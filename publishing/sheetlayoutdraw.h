// Drawing a sheet layout on any painter: the sheet mapped onto a rectangle of the device, its
// areas in list order (text, pictures, shapes), the margin lines, the red connectors of linked
// text areas, and where the sheet lies in the editing window. The window, the print preview and
// the printer all draw through here, so the preview shows what the paper gets.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <cstdint>
#include <functional>

#include "platform/dibtypes.h"

class QPainter;
class SheetLayout;
struct SheetArea;

// 1 editing (templates as they are, outlines, connectors), 2 print preview (expanded texts, the
// margin lines and the outlines), 3 printing (only what goes on paper).
namespace SheetDisplay {
constexpr int Editing = 1, Preview = 2, Printing = 3;
}

// The sheet on a device: the rectangle it covers (page) in the device's coordinates, less an
// offset (a printer's coordinates start at the corner of its printable area).
struct SheetMapping {
  RECT page;
  QPoint offset;
  int width = 0, height = 0;  // the sheet, in tenths of a millimetre

  // A sheet of no size, or a page of no size, maps nothing.
  bool IsValid() const { return width > 0 && height > 0 && page.right > page.left && page.bottom > page.top; }
  QPoint ToDevice(std::int64_t x, std::int64_t y) const;
  // The rectangle as it lies on the device, put the right way round.
  QRect ToDevice(const RECT &rect) const;
  // A device point in sheet units.
  POINT ToSheet(QPoint device) const;
};

// Where the sheet lies in an editing window of a client size at a zoom factor (1 fits the
// window), in the window's scrolled (logical) coordinates; empty when nothing fits.
RECT EditingPageRect(QSize client, int zoom, int sheetWidth, int sheetHeight);

// What the drawing needs besides the layout: the display mode, how pictures are scaled, and the
// text a text area shows in preview and printing (its template expanded).
struct SheetDrawContext {
  int mode = SheetDisplay::Editing;
  bool smooth = true;  // the album's stretch mode scales smoothly
  std::function<QString(const SheetArea &)> expand;
};

void DrawSheetArea(QPainter &painter, const SheetArea &area, const SheetMapping &mapping, const SheetDrawContext &context);
// Every area in list order.
void DrawSheetAreas(QPainter &painter, const SheetLayout &layout, const SheetMapping &mapping,
                    const SheetDrawContext &context);
// Dotted lines along the margins, reaching 30 sheet units beyond the sheet's edges.
void DrawSheetMargins(QPainter &painter, const SheetLayout &layout, const SheetMapping &mapping);
// A red line from the centre of every linked text area to its picture area, with a small circle
// at each end.
void DrawSheetLinks(QPainter &painter, const SheetLayout &layout, const SheetMapping &mapping);

// The Qt text flags of a text area's Alignment word: placement, and the word-break,
// single-line, tab and no-clip bits of the system's text drawing.
int SheetTextFlags(std::uint32_t alignment);
