// Drawing a sheet layout's areas, margins and connectors.
#include "publishing/sheetlayoutdraw.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <algorithm>
#include <cstdlib>

#include "imaging/dibgeometry.h"
#include "platform/logfont.h"
#include "publishing/sheetlayout.h"
#include "windows/controls/colorbutton.h"

namespace {

// The system's text-drawing bits that the Alignment word may carry beyond the placement.
constexpr std::uint32_t kWordBreak = 0x10, kSingleLine = 0x20, kExpandTabs = 0x40, kNoClip = 0x100;

using Wide = std::int64_t;

// Half the int range leaves room for later arithmetic: the difference of two clamped values still
// fits an int, so a QRect built from them has a valid width even when the sheet coordinates are
// absurd.
int Clamp32(Wide v) { return int(std::clamp<Wide>(v, INT32_MIN / 2, INT32_MAX / 2)); }

// RECT excludes its right and bottom edges while QRect's two-corner constructor includes them,
// hence the 1 taken off: RECT 0..100 becomes pixels 0..99, still 100 wide.
QRect FromRect(const RECT &r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// The system's focus rectangle: a dotted frame.
void DrawFocusRect(QPainter &painter, const QRect &rect) {
  painter.save();
  QPen pen(Qt::black, 0, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws its far edges one pixel beyond the rectangle's size, so the rectangle is
  // shrunk to keep the frame inside the area.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

void DrawText(QPainter &painter, const SheetArea &area, const QRect &box, const SheetMapping &mapping,
              const SheetDrawContext &context) {
  // Points on the sheet to device pixels: the page's device width per sheet width.
  const Wide pageWidth = Wide(mapping.page.right) - mapping.page.left;
  LOGFONT font = area.font;
  // The sheet is in tenths of a millimetre, 254 to the inch, and a point is 1/72 inch. On a page
  // of 2100 pixels for a sheet 2100 wide, 12 points give 2100 * 12 * 254 / 2100 / 72 = 42 pixels.
  // DrawSheetArea has already refused a zero width, and the sign of the height survives.
  font.lfHeight = LONG(Clamp32(pageWidth * font.lfHeight * 254 / mapping.width / 72));
  font.lfWidth = LONG(Clamp32(pageWidth * font.lfWidth * 254 / mapping.width / 72));
  // A height of 0 asks a LOGFONT for the default size, so text that rounds down to nothing is left
  // out instead of appearing large.
  if (font.lfHeight == 0) return;
  // A font taller than a few pages (a damaged or hostile file) would only make the font engine
  // render glyphs nobody can see, at any cost: it is held to that.
  const Wide limit = std::max<Wide>(1, 4 * (Wide(mapping.page.bottom) - mapping.page.top));
  font.lfHeight = LONG(std::clamp<Wide>(font.lfHeight, -limit, limit));
  font.lfWidth = LONG(std::clamp<Wide>(font.lfWidth, -limit, limit));
  QString text = context.mode == SheetDisplay::Editing || !context.expand ? area.sText : context.expand(area);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.isEmpty()) return;
  painter.save();
  painter.setFont(LogFontToQFont(font));
  painter.setPen(ColorFromRef(area.color));
  painter.setBackgroundMode(Qt::TransparentMode);
  int flags = SheetTextFlags(area.dwAlignment);
  // Turned text leaves the upright box it was measured in, so clipping to that box would cut it
  // off.
  const bool rotated = font.lfEscapement != 0 || font.lfOrientation != 0;
  if (rotated) flags |= Qt::TextDontClip;
  // Measured in the area, kept to its size, then placed by the alignment.
  const QRect measured = painter.boundingRect(box, flags, text);
  // Text larger than the area is held to the area's size, which keeps the offsets below from going
  // negative. With a box 200 wide, text of 80 is centred 60 pixels in, while text of 260 starts at
  // the left edge.
  const int width = std::min(measured.width(), box.width());
  const int height = std::min(measured.height(), box.height());
  int left = box.left(), top = box.top();
  // The centring bits win when both bits of a pair are set; with neither, the text stays at the
  // top left.
  if (area.dwAlignment & SheetAlign::VCenter) top = box.top() + (box.height() - height) / 2;
  else if (area.dwAlignment & SheetAlign::Bottom) top = box.bottom() + 1 - height;
  if (area.dwAlignment & SheetAlign::Center) left = box.left() + (box.width() - width) / 2;
  else if (area.dwAlignment & SheetAlign::Right) left = box.right() + 1 - width;
  const QRect placed(left, top, width, height);
  if (font.lfEscapement != 0) {
    // Escapement is in tenths of a degree, counter-clockwise, about the text's start.
    painter.translate(placed.topLeft());
    // QPainter turns clockwise for positive angles, so the sign is reversed: an escapement of 900
    // becomes -90 degrees and the text runs upwards.
    painter.rotate(-font.lfEscapement / 10.0);
    // The origin now lies at the text's start, and the full measured size is used so that lines
    // break as they did when measured.
    painter.drawText(QRect(QPoint(0, 0), measured.size()), flags, text);
  } else {
    painter.drawText(placed, flags, text);
  }
  painter.restore();
}

void DrawPicture(QPainter &painter, const SheetArea &area, const QRect &box, const SheetDrawContext &context) {
  const QImage &image = area.pagePicture;
  // An area without a picture shows at most the outline DrawSheetArea has drawn.
  if (image.isNull() || box.isEmpty()) return;
  RECT source{0, 0, image.width(), image.height()};
  RECT frame{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
  // Filling crops the picture to the area's proportions; otherwise the whole picture is fitted.
  FitRectInRect(&source, &frame, (area.dwStatus & SheetPicture::Fill) ? kFitCropSource : kFitWhole);
  if (source.isEmpty() || frame.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, context.smooth);
  painter.drawImage(FromRect(frame), image, FromRect(source));
  painter.restore();
}

// For a shape, dwAlignment holds the pen width, the filled bit and the kind instead of a text
// placement; one colour serves both outline and filling.
void DrawShape(QPainter &painter, const SheetArea &area, const QRect &box) {
  painter.save();
  const QColor color = ColorFromRef(area.color);
  // Width 0 is the thinnest pen the device has.
  QPen pen(color, SheetShape::PenWidth(area.dwAlignment), Qt::SolidLine);
  if (pen.width() == 0) pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush((area.dwAlignment & SheetShape::Filled) ? QBrush(color) : QBrush(Qt::NoBrush));
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect r = box.adjusted(0, 0, -1, -1);
  switch (int(area.dwAlignment & SheetShape::KindMask)) {
    case SheetShape::Line: painter.drawLine(box.topLeft(), box.bottomRight()); break;
    case SheetShape::Rectangle: painter.drawRect(r); break;
    case SheetShape::RoundRectangle: {
      // The corner ellipse is a tenth of the larger side, in both directions.
      const qreal corner = std::max(box.width(), box.height()) / 10 / 2.0;
      // The integer division comes first: a larger side of 257 gives 25, and so a radius of 12.5.
      painter.drawRoundedRect(r, corner, corner);
      break;
    }
    case SheetShape::Ellipse: painter.drawEllipse(r); break;
    default: break;  // an unknown kind draws nothing
  }
  painter.restore();
}

}  // namespace

QPoint SheetMapping::ToDevice(Wide x, Wide y) const {
  if (width <= 0 || height <= 0) return QPoint();
  // Multiplying before dividing keeps the precision. With a page from 12 to 1012, a sheet width of
  // 2000 and an offset of 5, x = 500 gives 12 + 1000 * 500 / 2000 - 5 = 257. Values outside the
  // sheet are allowed; the margin lines rely on that.
  const Wide dx = page.left + (Wide(page.right) - page.left) * x / width - offset.x();
  const Wide dy = page.top + (Wide(page.bottom) - page.top) * y / height - offset.y();
  return QPoint(Clamp32(dx), Clamp32(dy));
}

QRect SheetMapping::ToDevice(const RECT &rect) const {
  const QPoint a = ToDevice(rect.left, rect.top);
  const QPoint b = ToDevice(rect.right, rect.bottom);
  // Corners are sorted because a rectangle may be stored reversed. Taking 1 off the far edges
  // makes them inclusive, so areas that share an edge do not overlap.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

POINT SheetMapping::ToSheet(QPoint device) const {
  const Wide pw = Wide(page.right) - page.left, ph = Wide(page.bottom) - page.top;
  if (pw <= 0 || ph <= 0) return POINT{};
  // The inverse of ToDevice: the offset is added back before scaling, so 257 in the example there
  // returns to (257 + 5 - 12) * 2000 / 1000 = 500. Truncation can make other round trips differ
  // slightly.
  return POINT{LONG(Clamp32((Wide(device.x()) + offset.x() - page.left) * width / pw)),
               LONG(Clamp32((Wide(device.y()) + offset.y() - page.top) * height / ph))};
}

RECT EditingPageRect(QSize client, int zoom, int sheetWidth, int sheetHeight) {
  RECT page;
  const Wide cw = client.width(), ch = client.height(), z = std::max(1, zoom);
  if (sheetWidth <= 0 || sheetHeight <= 0 || cw <= 0 || ch <= 0) return page;
  // The sheet spans the window (times the zoom) along the side on which it is the longer, with
  // a border of 12 and 17 pixels, and lies centred along the other one.
  auto lay = [z](Wide along, Wide across, Wide sheetAlong, Wide sheetAcross, LONG &from, LONG &to, LONG &acrossFrom,
                 LONG &acrossTo) {
    from = 12;
    // Only this side is multiplied by the zoom; the other follows from the sheet's proportions. At
    // zoom 1, a side of 29 pixels or fewer leaves no length, and SheetMapping::IsValid then
    // refuses the page.
    to = Clamp32(z * along - 17);
    const Wide size = (Wide(to) - from) * sheetAcross / sheetAlong;
    // Centring uses the unzoomed window. A 2100 x 2970 sheet in a 1000 x 800 window gets a width
    // of 545 and starts at 227; at zoom 2 it is 1110 wide, the start would be -55, and 12 is used
    // so that no part has negative coordinates.
    Wide start = (across - size) / 2;
    if (start < 0) start = 12;
    acrossFrom = Clamp32(start);
    acrossTo = Clamp32(start + size);
  };
  // A window narrower in proportion than the sheet is filled by width, otherwise by height, so at
  // zoom 1 the other side fits too.
  if (double(cw) / double(ch) < double(sheetWidth) / double(sheetHeight))
    lay(cw, ch, sheetWidth, sheetHeight, page.left, page.right, page.top, page.bottom);
  else
    lay(ch, cw, sheetHeight, sheetWidth, page.top, page.bottom, page.left, page.right);
  return page;
}

int SheetTextFlags(std::uint32_t alignment) {
  int flags = (alignment & SheetAlign::Center)  ? Qt::AlignHCenter
              : (alignment & SheetAlign::Right) ? Qt::AlignRight
                                                : Qt::AlignLeft;
  // Vertical placement is left out here because DrawText works it out from the measured height.
  flags |= Qt::AlignTop;
  if (alignment & kWordBreak) flags |= Qt::TextWordWrap;
  if (alignment & kSingleLine) flags |= Qt::TextSingleLine;
  if (alignment & kExpandTabs) flags |= Qt::TextExpandTabs;
  if (alignment & kNoClip) flags |= Qt::TextDontClip;
  return flags;
}

void DrawSheetArea(QPainter &painter, const SheetArea &area, const SheetMapping &mapping, const SheetDrawContext &context) {
  if (!mapping.IsValid()) return;
  const QRect box = mapping.ToDevice(area.rect);
  // The outline goes first, so the area's content is painted over it; an area of unknown type
  // shows only this.
  if (context.mode != SheetDisplay::Printing) DrawFocusRect(painter, box);
  switch (area.nType) {
    case SheetAreaType::Text: DrawText(painter, area, box, mapping, context); break;
    case SheetAreaType::Picture: DrawPicture(painter, area, box, context); break;
    case SheetAreaType::Shape: DrawShape(painter, area, box); break;
    default: break;
  }
}

void DrawSheetAreas(QPainter &painter, const SheetLayout &layout, const SheetMapping &mapping,
                    const SheetDrawContext &context) {
  // Later areas cover earlier ones where they overlap.
  for (const auto &area : layout.Areas()) DrawSheetArea(painter, *area, mapping, context);
}

void DrawSheetMargins(QPainter &painter, const SheetLayout &layout, const SheetMapping &mapping) {
  if (!mapping.IsValid()) return;
  painter.save();
  QPen pen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  const Wide w = layout.nWidth, h = layout.nHeight;
  const RECT &m = layout.rcMargins;
  // The right and bottom margins are distances from the far edges: a bottom margin of 100 on a
  // sheet 2970 high puts the line at 2870.
  for (const Wide y : {Wide(m.top), h - m.bottom}) painter.drawLine(mapping.ToDevice(-30, y), mapping.ToDevice(w + 30, y));
  for (const Wide x : {Wide(m.left), w - m.right}) painter.drawLine(mapping.ToDevice(x, -30), mapping.ToDevice(x, h + 30));
  painter.restore();
}

void DrawSheetLinks(QPainter &painter, const SheetLayout &layout, const SheetMapping &mapping) {
  if (!mapping.IsValid()) return;
  painter.save();
  QPen pen(QColor(0xFF, 0, 0), 0, Qt::SolidLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  auto centre = [&mapping](const RECT &r) {
    // The sum is formed in 64 bits, since two large coordinates could overflow before the halving.
    return mapping.ToDevice((Wide(r.left) + r.right) / 2, (Wide(r.top) + r.bottom) / 2);
  };
  for (const auto &area : layout.Areas()) {
    if (area->nRefID == 0) continue;
    const SheetArea *linked = layout.FindArea(area->nRefID);
    // A reference to an area that is not in the layout draws no connector.
    if (!linked) continue;
    const QPoint from = centre(area->rect), to = centre(linked->rect);
    painter.drawLine(from, to);
    for (const QPoint &p : {from, to}) painter.drawEllipse(QRect(p.x() - 2, p.y() - 2, 4, 4));
  }
  painter.restore();
}
