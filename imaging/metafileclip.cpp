// The metafile device context's clipping and regions: rectangles, regions and paths made into
// device regions, combined by the region modes, and regions filled, framed and inverted.
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

#include "imaging/metafiledc.h"
#include "imaging/metafilegeometry.h"

namespace metafile {

// Turns logical rectangles, stored regions and finished paths into pixel regions, then clips with
// them or paints them. Requests that combine regions meet in clipTo, which stores the result in
// the saved state; applyClip then hands it to the painter, cut to m_baseClip. The path is already
// in device coordinates, while rectangles and regions are mapped first. Filling, framing and
// inverting expect device regions and, without a painter, only grow the measured bounds.
QRegion MetafileDC::deviceRect(const QRectF &logical) const {
  if (axisAligned()) return QRegion(clampedRect(dev(logical.topLeft()), dev(logical.bottomRight())));
  QPainterPath path;
  path.addPolygon(dev(QPolygonF(logical)));
  return regionOf(path);
}

QRegion MetafileDC::regionOf(const QPainterPath &devicePath) const {
  if (devicePath.isEmpty()) return {};
  // Polygon regions fail (and leak) once they span more than about 65536 pixels: only the part
  // near the picture matters, so the path is cut to it first. Measuring needs only the extent.
  const QRectF limit = (QRectF(m_baseClip.boundingRect()) & QRectF(-30000, -30000, 60000, 60000)).adjusted(-2, -2, 2, 2);
  // The rectangle of the control points encloses the curves too, so it is a cheap outer bound.
  // Without a painter it stands for the whole path.
  const QRectF extent = devicePath.controlPointRect() & limit;
  if (!m_painter || extent.isEmpty()) return QRegion(clampedRect(extent.topLeft(), extent.bottomRight()));
  QPainterPath path = devicePath;
  if (!limit.contains(devicePath.controlPointRect())) {
    QPainterPath box;
    box.addRect(limit);
    path = devicePath.intersected(box);
  }
  // Region points are whole pixels, hence the rounding; the fill rule comes from the path as
  // passed in, not from the cut copy.
  return QRegion(path.toFillPolygon().toPolygon(), devicePath.fillRule());
}

void MetafileDC::selectClipPath(int mode) {
  // Copied before abortPath() empties m_path. The path is used up even if clipTo() then rejects
  // the mode.
  QPainterPath path = m_path;
  path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  abortPath();
  clipTo(regionOf(path), mode);
}

// ---- Clipping and regions ----------------------------------------------------------------------

void MetafileDC::applyClip() {
  if (m_painter) m_painter->setClipRegion(m_state.clipOn ? (m_state.clip & m_baseClip) : m_baseClip);
}

void MetafileDC::clipTo(const QRegion &region, int mode) {
  // With no clip selected the base clip stands in, so RGN_DIFF cuts its hole in the whole drawable
  // area.
  const QRegion current = m_state.clipOn ? m_state.clip : m_baseClip;
  QRegion result;
  switch (mode) {
    case RGN_AND: result = current & region; break;
    case RGN_OR: result = current | region; break;
    case RGN_XOR: result = current ^ region; break;
    case RGN_DIFF: result = current - region; break;
    case RGN_COPY: result = region; break;
    default: return;
  }
  m_state.clip = result;
  m_state.clipOn = true;
  applyClip();
}

void MetafileDC::intersectClipRect(const QRectF &rect) { clipTo(deviceRect(rect), RGN_AND); }

void MetafileDC::excludeClipRect(const QRectF &rect) { clipTo(deviceRect(rect), RGN_DIFF); }

void MetafileDC::offsetClip(QPointF logical) {
  if (!m_state.clipOn) return;
  // Subtracting the mapped origin cancels the translation: with scale 2 and shift 10, an offset of
  // 5 gives 20 - 10 = 10 pixels.
  const QPointF d = m_total.map(logical) - m_total.map(QPointF(0, 0));
  m_state.clip.translate(int(std::lround(clampCoord(d.x()))), int(std::lround(clampCoord(d.y()))));
  applyClip();
}

void MetafileDC::selectClipRegion(const QRegion *region, int mode, bool logicalUnits) {
  if (!region) {
    if (mode == RGN_COPY) resetClip();
    return;
  }
  clipTo(logicalUnits ? logicalToDevice(*region) : referenceToDevice(*region), mode);
}

void MetafileDC::resetClip() {
  m_state.clipOn = false;
  m_state.clip = QRegion();
  applyClip();
}

QRegion MetafileDC::logicalToDevice(const QRegion &region) const {
  QRegion out;
  for (const QRect &r : region) out |= deviceRect(QRectF(r));
  return out;
}

QRegion MetafileDC::referenceToDevice(const QRegion &region) const {
  QRegion out;
  const QTransform &t = m_placement.toDevice;
  // The far corner is x + width, as QRect's own bottomRight() lies one pixel short: x 0, width 10
  // has right() 9.
  for (const QRect &r : region) out |= QRegion(clampedRect(t.map(QPointF(r.topLeft())), t.map(QPointF(r.x() + r.width(), r.y() + r.height()))));
  return out;
}

void MetafileDC::fillRegion(const QRegion &deviceRegion, const GdiBrush &brush) {
  if (deviceRegion.isEmpty() || !brushVisible(brush)) return;
  if (!m_painter) {
    addBounds(deviceRegion.boundingRect());
    return;
  }
  QPainterPath path;
  path.addRegion(deviceRegion);
  if (brush.style == BS_HATCHED && m_state.bkMode == OPAQUE) m_painter->fillPath(path, color(m_state.bkColor));
  m_painter->fillPath(path, qbrush(brush));
}

void MetafileDC::frameRegion(const QRegion &deviceRegion, const GdiBrush &brush, QSizeF logicalThickness) {
  const int w = std::clamp(int(std::lround(std::abs(logicalThickness.width() * m_total.m11()))), 1, 4096);
  const int h = std::clamp(int(std::lround(std::abs(logicalThickness.height() * m_total.m22()))), 1, 4096);
  // A pixel is inner if the pixels w to each side and h above and below are also in the region.
  // With columns 0 to 9 and w = 2, columns 2 to 7 are inner and 0, 1, 8, 9 form the frame.
  const QRegion inner = deviceRegion & deviceRegion.translated(w, 0) & deviceRegion.translated(-w, 0) &
                        deviceRegion.translated(0, h) & deviceRegion.translated(0, -h);
  fillRegion(deviceRegion - inner, brush);
}

void MetafileDC::invertRegion(const QRegion &deviceRegion) {
  if (deviceRegion.isEmpty()) return;
  if (!m_painter) {
    addBounds(deviceRegion.boundingRect());
    return;
  }
  // The fallback mode would paint solid black over the picture, so a device without raster
  // operations gets no inversion.
  if (usableMode(QPainter::RasterOp_NotDestination) != QPainter::RasterOp_NotDestination) return;
  QPainterPath path;
  path.addRegion(deviceRegion);
  m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
  m_painter->fillPath(path, Qt::black);
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace metafile
