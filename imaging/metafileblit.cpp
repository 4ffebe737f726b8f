// The metafile device context's bitmaps: blits with the three-operand raster codes, alpha and
// transparent blits, and gradient fills.
#include <QtGui/QLinearGradient>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

#include "imaging/metafiledc.h"
#include "imaging/metafilegeometry.h"

namespace metafile {

namespace {

// What a three-operand raster code asks of a bitmap record.
struct BlitOp {
  // Source draws the record's image, Pattern the current brush, and Destination, Black and White a
  // plain fill; Nothing leaves the target alone.
  enum Kind { Source, Pattern, Destination, Black, White, Nothing } kind = Source;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

// Listed codes map to a matching or near painter mode. hasSource matters only to unlisted codes: a
// listed source code without an image still returns Source, and clipSource then finds nothing to
// draw.
BlitOp classifyRop3(std::uint32_t rop, bool hasSource) {
  using M = QPainter::CompositionMode;
  switch (rop) {
    case 0x00CC0020: return {BlitOp::Source, M::CompositionMode_SourceOver};            // SRCCOPY
    case 0x00EE0086: return {BlitOp::Source, M::RasterOp_SourceOrDestination};          // SRCPAINT
    case 0x008800C6: return {BlitOp::Source, M::RasterOp_SourceAndDestination};         // SRCAND
    case 0x00660046: return {BlitOp::Source, M::RasterOp_SourceXorDestination};         // SRCINVERT
    case 0x00440328: return {BlitOp::Source, M::RasterOp_SourceAndNotDestination};      // SRCERASE
    case 0x00330008: return {BlitOp::Source, M::RasterOp_NotSource};                    // NOTSRCCOPY
    case 0x001100A6: return {BlitOp::Source, M::RasterOp_NotSourceAndNotDestination};   // NOTSRCERASE
    case 0x00BB0226: return {BlitOp::Source, M::RasterOp_NotSourceOrDestination};       // MERGEPAINT
    case 0x00F00021: return {BlitOp::Pattern, M::CompositionMode_SourceOver};           // PATCOPY
    case 0x005A0049: return {BlitOp::Pattern, M::RasterOp_SourceXorDestination};        // PATINVERT
    case 0x00A000C9: return {BlitOp::Pattern, M::RasterOp_SourceAndDestination};        // pattern AND destination
    case 0x00FB0A09: return {BlitOp::Pattern, M::CompositionMode_SourceOver};           // PATPAINT
    case 0x00550009: return {BlitOp::Destination, M::RasterOp_NotDestination};          // DSTINVERT
    case 0x00000042: return {BlitOp::Black, M::CompositionMode_SourceOver};             // BLACKNESS
    case 0x00FF0062: return {BlitOp::White, M::CompositionMode_SourceOver};             // WHITENESS
    case 0x00AA0029: return {BlitOp::Nothing, M::CompositionMode_SourceOver};           // destination unchanged
    default: break;
  }
  // Any other code: the operation index says which operands it reads (bit pairs for the source
  // and the pattern). Draw the source when it reads one, else the pattern.
  const unsigned index = (rop >> 16) & 0xFF;
  // The index is a truth table in which source bits select between pairs and pattern bits between
  // halves; an operand counts as read when switching it changes the result. For 0xE2 the source
  // test compares 0x30 with 0x22 and the pattern test 0x0E with 0x02, so both are read, and the
  // source wins if there is an image.
  const bool readsSource = ((index >> 2) & 0x33) != (index & 0x33);
  const bool readsPattern = ((index >> 4) & 0x0F) != (index & 0x0F);
  if (readsSource && hasSource) return {BlitOp::Source, M::CompositionMode_SourceOver};
  if (readsPattern) return {BlitOp::Pattern, M::CompositionMode_SourceOver};
  return {BlitOp::Nothing, M::CompositionMode_SourceOver};
}

}  // namespace

// ---- Bitmaps ---------------------------------------------------------------------------------

void MetafileDC::drawImageMapped(const QTransform &imageToDevice, const QImage &image, const QRectF &source) {
  // Transforms with non-finite or enormous entries are dropped before they reach the painter.
  if (!finiteTransform(imageToDevice, 1e12)) return;
  const QRectF target = imageToDevice.mapRect(source);
  // The extents are tested as !(a < b) so that NaN is refused too, which a plain >= would let
  // through.
  if (!(target.width() < 2 * kMaxDeviceCoord) || !(target.height() < 2 * kMaxDeviceCoord) ||
      std::abs(target.x()) > 2 * kMaxDeviceCoord || std::abs(target.y()) > 2 * kMaxDeviceCoord)
    return;
  // Without a painter the device context only measures: the target goes into the bounds and
  // nothing is drawn. The other drawing methods here follow the same rule.
  if (!m_painter) {
    addBounds(target);
    return;
  }
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == STRETCH_HALFTONE);
  m_painter->setTransform(imageToDevice);
  m_painter->drawImage(source.topLeft(), image, source);
  // The fills in this file pass shapes already in device coordinates, so the image transform must
  // not stay on the painter.
  m_painter->resetTransform();
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

namespace {
// The part of `source` that lies on the image, and the matching part of `dest`; false when
// nothing is left. Negative source extents mirror into the destination.
bool clipSource(const QImage &image, QRectF *source, QRectF *dest) {
  // A source at x = 10 with width -10 becomes 0 to 10, and a destination at 100 with width 50
  // becomes one at 150 with width -50. The negative width carries the mirroring on to
  // sourceToDest.
  if (source->width() < 0) {
    *source = QRectF(source->right(), source->top(), -source->width(), source->height());
    *dest = QRectF(dest->right(), dest->top(), -dest->width(), dest->height());
  }
  if (source->height() < 0) {
    *source = QRectF(source->left(), source->bottom(), source->width(), -source->height());
    *dest = QRectF(dest->left(), dest->bottom(), dest->width(), -dest->height());
  }
  // After the flips this catches zero and NaN extents, which must not reach the divisions below.
  if (!(source->width() > 0) || !(source->height() > 0)) return false;
  const QRectF visible = *source & QRectF(image.rect());
  if (!(visible.width() > 0) || !(visible.height() > 0)) return false;
  // Trims the destination in proportion. For a 20-pixel-wide image, a source from -10 with width
  // 40 and a destination from 0 with width 80 give a scale of 2; the visible 0 to 20 then lands at
  // 20 with width 40.
  const double sx = dest->width() / source->width(), sy = dest->height() / source->height();
  *dest = QRectF(dest->x() + (visible.x() - source->x()) * sx, dest->y() + (visible.y() - source->y()) * sy,
                 visible.width() * sx, visible.height() * sy);
  *source = visible;
  return true;
}

// The steps apply left to right: source corner to the origin, scale, then move to the destination.
// With source x = 10, width 20 and destination x = 100, width 40, the point 15 goes to 5, 10 and
// then 110. Source extents must not be zero, which clipSource ensures; negative destination
// extents mirror the image.
QTransform sourceToDest(const QRectF &source, const QRectF &dest) {
  return QTransform::fromTranslate(-source.x(), -source.y()) *
         QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
         QTransform::fromTranslate(dest.x(), dest.y());
}
}  // namespace

// Takes the source rectangle by value because clipSource rewrites it. Codes that need no image are
// painted as an area fill; the others go through clipSource and drawImageMapped.
void MetafileDC::bitBlt(const QRectF &destRect, const QImage &image, QRectF source, std::uint32_t rop) {
  const BlitOp op = classifyRop3(rop, !image.isNull());
  if (op.kind == BlitOp::Nothing) return;
  if (op.kind != BlitOp::Source) {
    // A pattern or fill over the destination rectangle.
    const QRegion area = deviceRect(destRect);
    if (area.isEmpty()) return;
    if (!m_painter) {
      addBounds(area.boundingRect());
      return;
    }
    QPainterPath path;
    path.addRegion(area);
    // Destination gets the black brush too; its mode inverts what is already there, so the fill
    // colour plays no part.
    QBrush fill = op.kind == BlitOp::Pattern ? qbrush(m_state.brush)
                  : op.kind == BlitOp::White ? QBrush(Qt::white)
                                             : QBrush(Qt::black);
    if (op.kind == BlitOp::Pattern && !brushVisible(m_state.brush)) return;
    m_painter->setCompositionMode(usableMode(op.mode));
    m_painter->fillPath(path, fill);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  QRectF dest = destRect;
  if (!clipSource(image, &source, &dest)) return;
  if (m_painter) m_painter->setCompositionMode(usableMode(op.mode));
  // sourceToDest ends in logical coordinates, and m_total then takes them to the device.
  drawImageMapped(sourceToDest(source, dest) * m_total, image, source);
  // drawImageMapped leaves the composition mode alone, so it is put back here; otherwise later
  // drawing would inherit the raster operation.
  if (m_painter) m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MetafileDC::alphaBlend(const QRectF &destRect, const QImage &image, QRectF source, int constantAlpha,
                            bool perPixelAlpha) {
  QRectF dest = destRect;
  if (image.isNull() || !clipSource(image, &source, &dest)) return;
  // Converting to RGB32 makes each pixel opaque, so that without per-pixel alpha the fourth byte
  // cannot affect the result and constantAlpha alone decides.
  const QImage drawn = perPixelAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     : image.convertToFormat(QImage::Format_RGB32);
  // Opacity multiplies any per-pixel alpha: a constant of 128 gives about 0.5. It must return to
  // 1.0 after the draw, or later records would be faded as well.
  if (m_painter) m_painter->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
  drawImageMapped(sourceToDest(source, dest) * m_total, drawn, source);
  if (m_painter) m_painter->setOpacity(1.0);
}

void MetafileDC::transparentBlt(const QRectF &destRect, const QImage &image, QRectF source, COLORREF transparent) {
  QRectF dest = destRect;
  if (image.isNull() || !clipSource(image, &source, &dest)) return;
  // The copy needs an alpha channel, since matching pixels are removed by setting them to 0, fully
  // transparent.
  QImage drawn = image.convertToFormat(QImage::Format_ARGB32);
  // The top byte is masked off here and in the loop, so only the colour decides a match, whatever
  // alpha the pixel has.
  const QRgb key = color(transparent).rgb() & 0xFFFFFF;
  for (int y = 0; y < drawn.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(drawn.scanLine(y));
    for (int x = 0; x < drawn.width(); ++x)
      if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
  }
  drawImageMapped(sourceToDest(source, dest) * m_total, drawn, source);
}

void MetafileDC::gradientRect(const QRectF &box, QColor from, QColor to, bool vertical) {
  const QRegion area = deviceRect(box);
  if (area.isEmpty()) return;
  // As a QRectF its right and bottom edges are position plus size: 10 pixels from x = 5 end at 15,
  // so the gradient spans the full width.
  const QRectF r = area.boundingRect();
  if (!m_painter) {
    addBounds(r);
    return;
  }
  QLinearGradient gradient(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  m_painter->fillRect(r, gradient);
}

// Fills the whole triangle with the one colour given, without blending between corners. Anything
// but three points is ignored.
void MetafileDC::gradientTriangle(const QPolygonF &triangle, QColor average) {
  if (triangle.size() != 3) return;
  QPainterPath path;
  path.addPolygon(dev(triangle));
  path.closeSubpath();
  if (!m_painter) {
    addBounds(path.controlPointRect());
    return;
  }
  m_painter->fillPath(path, average);
}

}  // namespace metafile
