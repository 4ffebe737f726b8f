// The metafile device context: state, mapping, clipping, paths, shapes and bitmaps drawn through
// QPainter. Text lives in metafiletext.cpp.
#include "imaging/metafiledc.h"

#include <QtGui/QBrush>
#include <QtGui/QLinearGradient>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace metafile {

namespace {

// Device coordinates beyond this are clamped: far outside any picture this program renders, and
// inside what the rasteriser's fixed-point arithmetic handles.
constexpr double kMaxDeviceCoord = 4194304.0;
// Deepest SaveDC nesting kept; further saves are ignored.
constexpr std::size_t kMaxSavedStates = 4096;
// Largest factor a world transform may hold.
constexpr double kMaxTransformEntry = 1e7;

double clampCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kMaxDeviceCoord, kMaxDeviceCoord);
}

bool finiteTransform(const QTransform &t, double limit) {
  const double v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
  for (double x : v)
    if (!std::isfinite(x) || std::abs(x) > limit) return false;
  return true;
}

QRect clampedRect(QPointF a, QPointF b) {
  const int x0 = int(std::lround(clampCoord(std::min(a.x(), b.x()))));
  const int y0 = int(std::lround(clampCoord(std::min(a.y(), b.y()))));
  const int x1 = int(std::lround(clampCoord(std::max(a.x(), b.x()))));
  const int y1 = int(std::lround(clampCoord(std::max(a.y(), b.y()))));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

// Angle (degrees, counter-clockwise as the path functions count) of the point where the ray from
// the centre of an ellipse towards p meets it.
double ellipseAngle(QPointF centre, double rx, double ry, QPointF p) {
  const double a = std::atan2(-(p.y() - centre.y()) * rx, (p.x() - centre.x()) * ry);
  return a * 180.0 / std::numbers::pi;
}

QPointF ellipsePoint(QPointF centre, double rx, double ry, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return {centre.x() + rx * std::cos(a), centre.y() - ry * std::sin(a)};
}

// What a three-operand raster code asks of a bitmap record.
struct BlitOp {
  enum Kind { Source, Pattern, Destination, Black, White, Nothing } kind = Source;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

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
  const bool readsSource = ((index >> 2) & 0x33) != (index & 0x33);
  const bool readsPattern = ((index >> 4) & 0x0F) != (index & 0x0F);
  if (readsSource && hasSource) return {BlitOp::Source, M::CompositionMode_SourceOver};
  if (readsPattern) return {BlitOp::Pattern, M::CompositionMode_SourceOver};
  return {BlitOp::Nothing, M::CompositionMode_SourceOver};
}

}  // namespace

// ---- Object table --------------------------------------------------------------------------

int GdiObjectTable::addInFreeSlot(GdiObject object) {
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    if (std::holds_alternative<std::monostate>(m_slots[i])) {
      m_slots[i] = std::move(object);
      return int(i);
    }
  }
  if (m_slots.size() >= kMaxObjects) return -1;
  m_slots.push_back(std::move(object));
  return int(m_slots.size() - 1);
}

bool GdiObjectTable::putAt(std::uint32_t index, GdiObject object) {
  if (index >= kMaxObjects) return false;
  if (index >= m_slots.size()) m_slots.resize(index + 1);
  m_slots[index] = std::move(object);
  return true;
}

const GdiObject *GdiObjectTable::get(std::uint32_t index) const {
  if (index >= m_slots.size() || std::holds_alternative<std::monostate>(m_slots[index])) return nullptr;
  return &m_slots[index];
}

bool GdiObjectTable::remove(std::uint32_t index) {
  if (index >= m_slots.size()) return false;
  m_slots[index] = std::monostate{};
  return true;
}

// ---- Set-up and limits -----------------------------------------------------------------------

MetafileDC::MetafileDC(QPainter *painter, const Placement &placement, const PlaybackLimits &limits)
    : m_painter(painter), m_placement(placement), m_limits(limits) {
  m_state.mapMode = placement.mapMode;
  m_state.windowOrg = placement.windowOrg;
  m_state.windowExt = placement.windowExt;
  m_state.viewportOrg = placement.viewportOrg;
  m_state.viewportExt = placement.viewportExt;
  if (!finiteTransform(m_placement.toDevice, 1e9)) m_placement.toDevice = QTransform();
  if (m_painter) {
    m_baseClip = QRegion(clampedRect(m_placement.clip.topLeft(), m_placement.clip.bottomRight()));
    m_painter->save();
    m_painter->resetTransform();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setBackgroundMode(Qt::TransparentMode);
    m_painter->setBrushOrigin(m_placement.toDevice.map(QPointF(0, 0)));
    m_painter->setClipRegion(m_baseClip);
  } else {
    const int m = int(kMaxDeviceCoord);
    m_baseClip = QRegion(-m, -m, 2 * m, 2 * m);
  }
  updateTransform();
  m_timer.start();
}

MetafileDC::~MetafileDC() {
  if (m_painter) m_painter->restore();
}

bool MetafileDC::nextRecord() {
  if (m_limitReached) return false;
  ++m_records;
  if (m_records > m_limits.maxRecords || ((m_records & 31) == 0 && m_timer.elapsed() > m_limits.maxMillis)) {
    m_limitReached = true;
    return false;
  }
  return true;
}

// ---- Mapping ---------------------------------------------------------------------------------

void MetafileDC::updateTransform() {
  const State &s = m_state;
  double sx = 1, sy = 1;
  const double px = m_placement.pixelsPerMmX, py = m_placement.pixelsPerMmY;
  switch (s.mapMode) {
    case MM_LOMETRIC: sx = px * 0.1; sy = -py * 0.1; break;
    case MM_HIMETRIC: sx = px * 0.01; sy = -py * 0.01; break;
    case MM_LOENGLISH: sx = px * 0.254; sy = -py * 0.254; break;
    case MM_HIENGLISH: sx = px * 0.0254; sy = -py * 0.0254; break;
    case MM_TWIPS: sx = px * 25.4 / 1440.0; sy = -py * 25.4 / 1440.0; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      sx = s.viewportExt.x() / s.windowExt.x();
      sy = s.viewportExt.y() / s.windowExt.y();
      if (s.mapMode == MM_ISOTROPIC) {
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default: break;
  }
  const QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                        s.viewportOrg.y() - s.windowOrg.y() * sy);
  const QTransform total = s.world * page * m_placement.toDevice;
  if (finiteTransform(total, 1e12)) m_total = total;
}

QPointF MetafileDC::dev(QPointF logical) const {
  const QPointF d = m_total.map(logical);
  return {clampCoord(d.x()), clampCoord(d.y())};
}

QPolygonF MetafileDC::dev(const QPolygonF &logical) const {
  QPolygonF out;
  out.reserve(logical.size());
  for (const QPointF &p : logical) out.append(dev(p));
  return out;
}

QPainterPath MetafileDC::dev(const QPainterPath &logical) const {
  QPainterPath out = m_total.map(logical);
  for (int i = 0; i < out.elementCount(); ++i) {
    const QPainterPath::Element e = out.elementAt(i);
    if (std::abs(e.x) >= kMaxDeviceCoord || std::abs(e.y) >= kMaxDeviceCoord || !std::isfinite(e.x) ||
        !std::isfinite(e.y))
      out.setElementPositionAt(i, clampCoord(e.x), clampCoord(e.y));
  }
  return out;
}

bool MetafileDC::axisAligned() const { return m_total.m12() == 0 && m_total.m21() == 0; }

double MetafileDC::lineScale() const {
  return std::sqrt(std::abs(m_total.m11() * m_total.m22() - m_total.m12() * m_total.m21()));
}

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
  const QRectF extent = devicePath.controlPointRect() & limit;
  if (!m_painter || extent.isEmpty()) return QRegion(clampedRect(extent.topLeft(), extent.bottomRight()));
  QPainterPath path = devicePath;
  if (!limit.contains(devicePath.controlPointRect())) {
    QPainterPath box;
    box.addRect(limit);
    path = devicePath.intersected(box);
  }
  return QRegion(path.toFillPolygon().toPolygon(), devicePath.fillRule());
}

void MetafileDC::saveDC() {
  if (m_saved.size() < kMaxSavedStates) m_saved.push_back(m_state);
}

void MetafileDC::restoreDC(int which) {
  std::size_t target;
  if (which < 0) {
    if (std::size_t(-std::int64_t(which)) > m_saved.size()) return;
    target = m_saved.size() - std::size_t(-std::int64_t(which));
  } else if (which > 0) {
    if (std::size_t(which) > m_saved.size()) return;
    target = std::size_t(which) - 1;
  } else {
    return;
  }
  m_state = m_saved[target];
  m_saved.resize(target);
  updateTransform();
  applyClip();
}

void MetafileDC::setMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  m_state.mapMode = mode;
  updateTransform();
}

void MetafileDC::setWindowOrg(QPointF p) {
  m_state.windowOrg = p;
  updateTransform();
}

void MetafileDC::setWindowExt(QPointF e) {
  // Extents mean something only in the scalable modes, and a zero extent would divide by zero.
  if (e.x() == 0 || e.y() == 0) return;
  if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC) return;
  m_state.windowExt = e;
  updateTransform();
}

void MetafileDC::setViewportOrg(QPointF p) {
  if (m_placement.viewportFixed) return;
  m_state.viewportOrg = p;
  updateTransform();
}

void MetafileDC::setViewportExt(QPointF e) {
  if (m_placement.viewportFixed || e.x() == 0 || e.y() == 0) return;
  if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC) return;
  m_state.viewportExt = e;
  updateTransform();
}

void MetafileDC::offsetWindowOrg(QPointF d) { setWindowOrg(m_state.windowOrg + d); }

void MetafileDC::offsetViewportOrg(QPointF d) { setViewportOrg(m_state.viewportOrg + d); }

void MetafileDC::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  setWindowExt(QPointF(m_state.windowExt.x() * xNum / xDenom, m_state.windowExt.y() * yNum / yDenom));
}

void MetafileDC::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  setViewportExt(QPointF(m_state.viewportExt.x() * xNum / xDenom, m_state.viewportExt.y() * yNum / yDenom));
}

void MetafileDC::setWorldTransform(const QTransform &t) {
  if (!finiteTransform(t, kMaxTransformEntry)) return;
  m_state.world = t;
  updateTransform();
}

void MetafileDC::modifyWorldTransform(const QTransform &t, int mode) {
  QTransform result;
  switch (mode) {
    case 1: break;
    case 2: result = t * m_state.world; break;
    case 3: result = m_state.world * t; break;
    case 4: result = t; break;
    default: return;
  }
  setWorldTransform(result);
}

void MetafileDC::setMiterLimit(double limit) {
  if (std::isfinite(limit) && limit >= 1 && limit <= 1000) m_state.miterLimit = limit;
}

void MetafileDC::selectObject(const GdiObject &object) {
  if (auto *pen = std::get_if<GdiPen>(&object)) selectPen(*pen);
  else if (auto *brush = std::get_if<GdiBrush>(&object)) selectBrush(*brush);
  else if (auto *font = std::get_if<LOGFONT>(&object)) selectFont(*font);
  else if (auto *palette = std::get_if<std::shared_ptr<GdiPalette>>(&object)) selectPalette(*palette);
  else if (auto *region = std::get_if<GdiRegion>(&object)) selectClipRegion(&region->region, RGN_COPY, true);
}

const QList<QRgb> *MetafileDC::paletteColors() const {
  return m_state.palette ? &m_state.palette->colors : nullptr;
}

QColor MetafileDC::color(COLORREF c) const {
  if ((c >> 24) == 1) {  // an index into the selected palette
    const std::uint32_t index = c & 0xFFFF;
    if (m_state.palette && index < std::uint32_t(m_state.palette->colors.size()))
      return QColor(m_state.palette->colors[qsizetype(index)]);
    return QColor(0, 0, 0);
  }
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// ---- Pens, brushes and raster operations -------------------------------------------------------

bool MetafileDC::penVisible() const { return m_state.pen.style != PS_NULL; }

bool MetafileDC::brushVisible(const GdiBrush &brush) const { return brush.style != BS_NULL; }

QPen MetafileDC::qpen() const {
  const GdiPen &p = m_state.pen;
  QColor c = color(p.color);
  if (m_state.rop2 == R2_BLACK) c = Qt::black;
  if (m_state.rop2 == R2_WHITE) c = Qt::white;
  double width = 0;
  const bool cosmetic = p.extended && !(p.flags & PS_GEOMETRIC);
  if (!cosmetic) {
    width = p.width * lineScale();
    // Anything under a device pixel is drawn one pixel wide, as the system does.
    if (!(width >= 1)) width = 0;
    const double limit = 2 * std::max(m_placement.clip.width(), m_placement.clip.height()) + 2;
    width = std::min(width, m_painter ? limit : kMaxDeviceCoord);
  }
  QPen pen(c, width);
  switch (p.style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: case PS_ALTERNATE: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    case PS_USERSTYLE: {
      QList<qreal> pattern;
      const double unit = std::max(width, 1.0);
      const double scale = cosmetic ? 1.0 : lineScale();
      for (double d : p.dashes) pattern.append(std::clamp(d * scale / unit, 0.5, 1000.0));
      if (pattern.size() % 2) pattern.append(pattern.back());
      if (!pattern.isEmpty()) pen.setDashPattern(pattern);
      break;
    }
    default: break;
  }
  if (width == 0) {
    pen.setCapStyle(Qt::FlatCap);
  } else if (p.extended) {
    switch (p.flags & PS_ENDCAP_MASK) {
      case 0x100: pen.setCapStyle(Qt::SquareCap); break;
      case 0x200: pen.setCapStyle(Qt::FlatCap); break;
      default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.flags & PS_JOIN_MASK) {
      case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
      case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
      default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
  } else {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  pen.setMiterLimit(m_state.miterLimit);
  return pen;
}

QImage MetafileDC::recolourMono(const QImage &image) const {
  if (image.format() != QImage::Format_Indexed8 || image.colorCount() != 2) return image;
  QImage out = image;
  out.setColor(0, color(m_state.textColor).rgb());
  out.setColor(1, color(m_state.bkColor).rgb());
  return out;
}

QBrush MetafileDC::qbrush(const GdiBrush &b) const {
  QColor c = color(b.color);
  if (m_state.rop2 == R2_BLACK) c = Qt::black;
  if (m_state.rop2 == R2_WHITE) c = Qt::white;
  switch (b.style) {
    case BS_NULL: return Qt::NoBrush;
    case BS_HATCHED: {
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      return QBrush(c, b.hatch >= 0 && b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
      if (!b.pattern.isNull()) return QBrush(b.monoPattern ? recolourMono(b.pattern) : b.pattern);
      return QBrush(c);
    default: return QBrush(c);
  }
}

// Sets the composition for the current ROP2 mode; false when nothing is to be drawn.
bool MetafileDC::beginRop2() {
  using M = QPainter::CompositionMode;
  M mode = M::CompositionMode_SourceOver;
  switch (m_state.rop2) {
    case 2: mode = M::RasterOp_NotSourceAndNotDestination; break;
    case 3: mode = M::RasterOp_NotSourceAndDestination; break;
    case 4: mode = M::RasterOp_NotSource; break;
    case 5: mode = M::RasterOp_SourceAndNotDestination; break;
    case 6: mode = M::RasterOp_NotDestination; break;
    case 7: mode = M::RasterOp_SourceXorDestination; break;
    case 8: mode = M::RasterOp_NotSourceOrNotDestination; break;
    case 9: mode = M::RasterOp_SourceAndDestination; break;
    case 10: mode = M::RasterOp_NotSourceXorDestination; break;
    case R2_NOP: return false;
    case 12: mode = M::RasterOp_NotSourceOrDestination; break;
    case 14: mode = M::RasterOp_SourceOrNotDestination; break;
    case 15: mode = M::RasterOp_SourceOrDestination; break;
    default: break;
  }
  // Printers and vector devices have no raster operations: draw plainly there.
  if (mode >= M::RasterOp_SourceOrDestination && !m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
    mode = M::CompositionMode_SourceOver;
  m_painter->setCompositionMode(mode);
  return true;
}

// ---- Drawing ---------------------------------------------------------------------------------

void MetafileDC::addBounds(const QRectF &deviceRect) {
  QRectF r = deviceRect.normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
  if (m_state.clipOn) r &= QRectF(m_state.clip.boundingRect());
  if (r.isValid() && !r.isEmpty()) m_bounds |= r;
}

void MetafileDC::appendToPath(const QPainterPath &figure) { m_path.addPath(figure); }

void MetafileDC::paintFigure(QPainterPath figure, bool fill, bool stroke) {
  if (m_pathOpen) {
    appendToPath(figure);
    return;
  }
  paintPath(figure, fill, stroke);
}

void MetafileDC::paintPath(const QPainterPath &source, bool fill, bool stroke) {
  QPainterPath path = source;
  path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  const bool doFill = fill && brushVisible(m_state.brush);
  const bool doStroke = stroke && penVisible();
  if ((!doFill && !doStroke) || path.isEmpty()) return;
  if (!m_painter) {
    const double w = doStroke ? qpen().widthF() / 2 + 1 : 0;
    addBounds(path.controlPointRect().adjusted(-w, -w, w, w));
    return;
  }
  if (!beginRop2()) return;
  if (doFill) {
    // Hatches leave gaps that an opaque background mode fills with the background colour.
    if (m_state.brush.style == BS_HATCHED && m_state.bkMode == OPAQUE) m_painter->fillPath(path, color(m_state.bkColor));
    m_painter->fillPath(path, qbrush(m_state.brush));
  }
  if (doStroke) {
    const QPen pen = qpen();
    if (pen.style() != Qt::SolidLine && m_state.bkMode == OPAQUE) {
      m_painter->setBackgroundMode(Qt::OpaqueMode);
      m_painter->setBackground(color(m_state.bkColor));
    }
    m_painter->strokePath(path, pen);
    m_painter->setBackgroundMode(Qt::TransparentMode);
  }
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MetafileDC::moveTo(QPointF p) {
  m_state.cur = p;
  if (m_pathOpen) m_path.moveTo(dev(p));
}

void MetafileDC::lineTo(QPointF p) {
  const QPointF a = dev(m_state.cur), b = dev(p);
  m_state.cur = p;
  if (m_pathOpen) {
    if (m_path.elementCount() == 0 || m_path.currentPosition() != a) m_path.moveTo(a);
    m_path.lineTo(b);
    return;
  }
  QPainterPath line(a);
  line.lineTo(b);
  paintPath(line, false, true);
}

namespace {
QPainterPath openFigure(const QPolygonF &points) {
  QPainterPath path;
  if (points.isEmpty()) return path;
  path.moveTo(points[0]);
  for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  return path;
}
}  // namespace

void MetafileDC::polyline(const QPolygonF &points) {
  if (points.size() < 2) return;
  paintFigure(openFigure(dev(points)), false, true);
}

void MetafileDC::polylineTo(const QPolygonF &points) {
  if (m_pathOpen) {
    for (const QPointF &p : points) lineTo(p);
    return;
  }
  if (points.isEmpty()) return;
  QPolygonF all;
  all.reserve(points.size() + 1);
  all.append(m_state.cur);
  all += points;
  m_state.cur = points.back();
  paintPath(openFigure(dev(all)), false, true);
}

void MetafileDC::polygon(const QPolygonF &points) {
  if (points.size() < 2) return;
  QPainterPath path = openFigure(dev(points));
  path.closeSubpath();
  paintFigure(path, true, true);
}

void MetafileDC::polyPolygon(const QList<QPolygonF> &polygons) {
  QPainterPath path;
  for (const QPolygonF &poly : polygons) {
    if (poly.size() < 2) continue;
    path.addPath(openFigure(dev(poly)));
    path.closeSubpath();
  }
  paintFigure(path, true, true);
}

void MetafileDC::polyPolyline(const QList<QPolygonF> &polylines) {
  QPainterPath path;
  for (const QPolygonF &line : polylines)
    if (line.size() >= 2) path.addPath(openFigure(dev(line)));
  paintFigure(path, false, true);
}

void MetafileDC::polyBezier(const QPolygonF &points) {
  if (points.size() < 4) return;
  const QPolygonF d = dev(points);
  QPainterPath path(d[0]);
  for (qsizetype i = 1; i + 2 < d.size(); i += 3) path.cubicTo(d[i], d[i + 1], d[i + 2]);
  paintFigure(path, false, true);
}

void MetafileDC::polyBezierTo(const QPolygonF &points) {
  if (points.size() < 3) return;
  const QPolygonF d = dev(points);
  const QPointF start = dev(m_state.cur);
  QPainterPath path(start);
  qsizetype i = 0;
  for (; i + 2 < d.size(); i += 3) path.cubicTo(d[i], d[i + 1], d[i + 2]);
  m_state.cur = points[i - 1];
  if (m_pathOpen) {
    if (m_path.elementCount() == 0 || m_path.currentPosition() != start) m_path.moveTo(start);
    m_path.connectPath(path);
    return;
  }
  paintPath(path, false, true);
}

void MetafileDC::polyDraw(const QPolygonF &points, const QList<int> &types) {
  const qsizetype n = std::min(points.size(), types.size());
  if (n == 0) return;
  const QPolygonF d = dev(points);
  QPainterPath path(dev(m_state.cur));
  for (qsizetype i = 0; i < n; ++i) {
    const int type = types[i] & ~1;
    if (type == 6) {
      path.moveTo(d[i]);
    } else if (type == 2) {
      path.lineTo(d[i]);
    } else if (type == 4 && i + 2 < n && (types[i + 1] & ~1) == 4 && (types[i + 2] & ~1) == 4) {
      path.cubicTo(d[i], d[i + 1], d[i + 2]);
      i += 2;
    } else {
      break;  // a malformed sequence ends the figure, as the system refuses it
    }
    m_state.cur = points[i];
    if (types[i] & 1) path.closeSubpath();
  }
  paintFigure(path, false, true);
}

QPainterPath MetafileDC::boxFigure(const QRectF &box, int kind, QSizeF corner) const {
  QPainterPath path;
  auto build = [&](const QRectF &r, double cx, double cy) {
    if (kind == 0) path.addRect(r);
    else if (kind == 1) path.addEllipse(r);
    else path.addRoundedRect(r, std::min(cx / 2, r.width() / 2), std::min(cy / 2, r.height() / 2));
  };
  if (axisAligned()) {
    QRectF r = QRectF(dev(box.topLeft()), dev(box.bottomRight())).normalized();
    // The system leaves the right and bottom edges out of a box, pen or no pen.
    if (r.width() >= 1) r.setRight(r.right() - 1);
    if (r.height() >= 1) r.setBottom(r.bottom() - 1);
    build(r, std::abs(corner.width() * m_total.m11()), std::abs(corner.height() * m_total.m22()));
    return path;
  }
  build(box.normalized(), std::abs(corner.width()), std::abs(corner.height()));
  return dev(path);
}

void MetafileDC::rectangle(const QRectF &box) { paintFigure(boxFigure(box, 0, {}), true, true); }

void MetafileDC::roundRect(const QRectF &box, QSizeF corner) { paintFigure(boxFigure(box, 2, corner), true, true); }

void MetafileDC::ellipse(const QRectF &box) { paintFigure(boxFigure(box, 1, {}), true, true); }

QPainterPath MetafileDC::arcFigure(ArcKind kind, const QRectF &box, QPointF start, QPointF end, QPointF *arcStart,
                                   QPointF *arcEnd) const {
  const QRectF b = box.normalized();
  const QPointF c = b.center();
  const double rx = b.width() / 2, ry = b.height() / 2;
  QPainterPath path;
  if (!(rx > 0) || !(ry > 0)) return path;
  const double a1 = ellipseAngle(c, rx, ry, start);
  const double a2 = ellipseAngle(c, rx, ry, end);
  double sweep = std::fmod(a2 - a1, 360.0);
  if (m_state.arcClockwise) {
    if (sweep >= 0) sweep -= 360;
  } else if (sweep <= 0) {
    sweep += 360;
  }
  if (arcStart) *arcStart = ellipsePoint(c, rx, ry, a1);
  if (arcEnd) *arcEnd = ellipsePoint(c, rx, ry, a1 + sweep);
  if (kind == ArcKind::Pie) {
    path.moveTo(c);
    path.arcTo(b, a1, sweep);
    path.closeSubpath();
  } else {
    path.arcMoveTo(b, a1);
    path.arcTo(b, a1, sweep);
    if (kind == ArcKind::Chord) path.closeSubpath();
  }
  return path;
}

void MetafileDC::arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end) {
  QPointF from, to;
  QPainterPath path = arcFigure(kind, box, start, end, &from, &to);
  if (path.isEmpty()) return;
  if (kind == ArcKind::ArcTo) {
    QPainterPath joined(m_state.cur);
    joined.lineTo(from);
    joined.connectPath(path);
    path = joined;
    m_state.cur = to;
  }
  paintFigure(dev(path), kind == ArcKind::Chord || kind == ArcKind::Pie, true);
}

void MetafileDC::angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
  if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || radius <= 0) return;
  sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path(m_state.cur);
  path.lineTo(ellipsePoint(centre, radius, radius, startDegrees));
  path.arcTo(box, startDegrees, sweepDegrees);
  m_state.cur = ellipsePoint(centre, radius, radius, startDegrees + sweepDegrees);
  paintFigure(dev(path), false, true);
}

void MetafileDC::setPixel(QPointF p, COLORREF c) {
  const QPointF d = dev(p);
  const QRectF pixel(std::floor(d.x()), std::floor(d.y()), 1, 1);
  if (!m_painter) {
    addBounds(pixel);
    return;
  }
  m_painter->fillRect(pixel, color(c));
}

// ---- Paths -----------------------------------------------------------------------------------

void MetafileDC::beginPath() {
  m_path = QPainterPath();
  m_pathOpen = true;
}

void MetafileDC::abortPath() {
  m_path = QPainterPath();
  m_pathOpen = false;
}

void MetafileDC::closeFigure() {
  if (m_pathOpen) m_path.closeSubpath();
}

void MetafileDC::fillPath() {
  paintPath(m_path, true, false);
  abortPath();
}

void MetafileDC::strokePath() {
  paintPath(m_path, false, true);
  abortPath();
}

void MetafileDC::strokeAndFillPath() {
  paintPath(m_path, true, true);
  abortPath();
}

void MetafileDC::widenPath() {
  if (m_path.isEmpty()) return;
  QPainterPathStroker stroker(qpen());
  stroker.setWidth(std::max(1.0, qpen().widthF()));
  m_path = stroker.createStroke(m_path);
}

void MetafileDC::selectClipPath(int mode) {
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
  if (!m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) return;
  QPainterPath path;
  path.addRegion(deviceRegion);
  m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
  m_painter->fillPath(path, Qt::black);
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- Bitmaps ---------------------------------------------------------------------------------

void MetafileDC::drawImageMapped(const QTransform &imageToDevice, const QImage &image, const QRectF &source) {
  if (!finiteTransform(imageToDevice, 1e12)) return;
  const QRectF target = imageToDevice.mapRect(source);
  if (!(target.width() < 2 * kMaxDeviceCoord) || !(target.height() < 2 * kMaxDeviceCoord) ||
      std::abs(target.x()) > 2 * kMaxDeviceCoord || std::abs(target.y()) > 2 * kMaxDeviceCoord)
    return;
  if (!m_painter) {
    addBounds(target);
    return;
  }
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == STRETCH_HALFTONE);
  m_painter->setTransform(imageToDevice);
  m_painter->drawImage(source.topLeft(), image, source);
  m_painter->resetTransform();
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

namespace {
// The part of `source` that lies on the image, and the matching part of `dest`; false when
// nothing is left. Negative source extents mirror into the destination.
bool clipSource(const QImage &image, QRectF *source, QRectF *dest) {
  if (source->width() < 0) {
    *source = QRectF(source->right(), source->top(), -source->width(), source->height());
    *dest = QRectF(dest->right(), dest->top(), -dest->width(), dest->height());
  }
  if (source->height() < 0) {
    *source = QRectF(source->left(), source->bottom(), source->width(), -source->height());
    *dest = QRectF(dest->left(), dest->bottom(), dest->width(), -dest->height());
  }
  if (!(source->width() > 0) || !(source->height() > 0)) return false;
  const QRectF visible = *source & QRectF(image.rect());
  if (!(visible.width() > 0) || !(visible.height() > 0)) return false;
  const double sx = dest->width() / source->width(), sy = dest->height() / source->height();
  *dest = QRectF(dest->x() + (visible.x() - source->x()) * sx, dest->y() + (visible.y() - source->y()) * sy,
                 visible.width() * sx, visible.height() * sy);
  *source = visible;
  return true;
}

QTransform sourceToDest(const QRectF &source, const QRectF &dest) {
  return QTransform::fromTranslate(-source.x(), -source.y()) *
         QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
         QTransform::fromTranslate(dest.x(), dest.y());
}
}  // namespace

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
    QBrush fill = op.kind == BlitOp::Pattern ? qbrush(m_state.brush)
                  : op.kind == BlitOp::White ? QBrush(Qt::white)
                                             : QBrush(Qt::black);
    if (op.kind == BlitOp::Pattern && !brushVisible(m_state.brush)) return;
    QPainter::CompositionMode mode = op.mode;
    if (mode >= QPainter::RasterOp_SourceOrDestination &&
        !m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
      mode = QPainter::CompositionMode_SourceOver;
    m_painter->setCompositionMode(mode);
    m_painter->fillPath(path, fill);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  QRectF dest = destRect;
  if (!clipSource(image, &source, &dest)) return;
  if (m_painter) {
    QPainter::CompositionMode mode = op.mode;
    if (mode >= QPainter::RasterOp_SourceOrDestination &&
        !m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
      mode = QPainter::CompositionMode_SourceOver;
    m_painter->setCompositionMode(mode);
  }
  drawImageMapped(sourceToDest(source, dest) * m_total, image, source);
  if (m_painter) m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MetafileDC::alphaBlend(const QRectF &destRect, const QImage &image, QRectF source, int constantAlpha,
                            bool perPixelAlpha) {
  QRectF dest = destRect;
  if (image.isNull() || !clipSource(image, &source, &dest)) return;
  const QImage drawn = perPixelAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     : image.convertToFormat(QImage::Format_RGB32);
  if (m_painter) m_painter->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
  drawImageMapped(sourceToDest(source, dest) * m_total, drawn, source);
  if (m_painter) m_painter->setOpacity(1.0);
}

void MetafileDC::transparentBlt(const QRectF &destRect, const QImage &image, QRectF source, COLORREF transparent) {
  QRectF dest = destRect;
  if (image.isNull() || !clipSource(image, &source, &dest)) return;
  QImage drawn = image.convertToFormat(QImage::Format_ARGB32);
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

void MetafileDC::gradientTriangle(const QPolygonF &triangle, QColor average) {
  if (triangle.size() != 3) return;
  QPainterPath path = openFigure(dev(triangle));
  path.closeSubpath();
  if (!m_painter) {
    addBounds(path.controlPointRect());
    return;
  }
  m_painter->fillPath(path, average);
}

}  // namespace metafile
