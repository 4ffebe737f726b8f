// The metafile device context: the object table, the limits, the mapping, the saved states, pens,
// brushes and raster operations, painting figures and paths. Shapes, clipping, bitmaps and text
// live in metafileshapes.cpp, metafileclip.cpp, metafileblit.cpp and metafiletext.cpp.
#include <QtGui/QBrush>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

#include "imaging/metafiledc.h"
#include "imaging/metafilegeometry.h"

namespace metafile {

namespace {

// Deepest SaveDC nesting kept; further saves are ignored.
constexpr std::size_t kMaxSavedStates = 4096;
// Largest factor a world transform may hold.
constexpr double kMaxTransformEntry = 1e7;

}  // namespace

// ---- Object table --------------------------------------------------------------------------

int GdiObjectTable::addInFreeSlot(GdiObject object) {
  // The scan must start at 0, because records name objects by the index this yields: with 0, 1 and
  // 2 taken and 1 removed, the next object gets 1.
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
  // Slots skipped by the growth hold monostate: putAt(5) on an empty table makes six slots, and 0
  // to 4 read as null and stay free for addInFreeSlot().
  if (index >= m_slots.size()) m_slots.resize(index + 1);
  m_slots[index] = std::move(object);
  return true;
}

// The pointer leads into the vector, so it must not be kept across a call that adds an object:
// growth may move the slots.
const GdiObject *GdiObjectTable::get(std::uint32_t index) const {
  if (index >= m_slots.size() || std::holds_alternative<std::monostate>(m_slots[index])) return nullptr;
  return &m_slots[index];
}

bool GdiObjectTable::remove(std::uint32_t index) {
  if (index >= m_slots.size()) return false;
  // The slot is emptied, not erased, so the other objects keep their indexes. A pen or brush
  // already selected lives on as a copy in the state.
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
  // Must come before the brush origin and updateTransform(), which both use this matrix; a
  // rejected one is replaced by the identity.
  if (!finiteTransform(m_placement.toDevice, 1e9)) m_placement.toDevice = QTransform();
  if (m_painter) {
    m_baseClip = m_placement.clip & QRegion(clampedRect(QPointF(-kMaxDeviceCoord, -kMaxDeviceCoord),
                                                        QPointF(kMaxDeviceCoord, kMaxDeviceCoord)));
    // Paired with restore() in the destructor, which gives the caller back its transform, hints
    // and clip.
    m_painter->save();
    // Points are mapped by dev() before they reach the painter, so a transform left on it would be
    // applied on top of that.
    m_painter->resetTransform();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setBackgroundMode(Qt::TransparentMode);
    m_painter->setBrushOrigin(m_placement.toDevice.map(QPointF(0, 0)));
    m_painter->setClipRegion(m_baseClip);
  } else {
    // When measuring, the placement's clip is not used: the base clip is the full range of device
    // coordinates.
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
  // The count is raised first, so with a limit of 1000 record 1000 still passes and 1001 stops.
  // The clock is read on every 32nd record only, to keep it cheap, so the time limit can be
  // overrun by up to 31 records.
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
    // Metric and English units count y upwards, hence the negative sy. Each factor is the unit's
    // size in millimetres times pixels per millimetre; for twips at 96 pixels to the inch, 1440
    // units come to 96 pixels.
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
        // Both axes take the smaller scale and keep their own signs: sx = 2 and sy = -3 become 2
        // and -2.
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default: break;
  }
  // The translation puts the window origin on the viewport origin: with scale 2, window origin 10
  // and viewport origin 50, x = 10 gives 20 + 50 - 20 = 50.
  const QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                        s.viewportOrg.y() - s.windowOrg.y() * sy);
  // Qt multiplies row vectors, so the leftmost matrix acts first: world, then page, then
  // placement.
  const QTransform total = s.world * page * m_placement.toDevice;
  // If the product is rejected, the last usable mapping stays in force although m_state already
  // holds the new values.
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
    // NaN fails the comparisons with the limit, so it needs the isfinite() tests. Elements within
    // range are left as they are.
    if (std::abs(e.x) >= kMaxDeviceCoord || std::abs(e.y) >= kMaxDeviceCoord || !std::isfinite(e.x) ||
        !std::isfinite(e.y))
      out.setElementPositionAt(i, clampCoord(e.x), clampCoord(e.y));
  }
  return out;
}

// An exact test: a quarter turn also counts as not aligned, since its scale sits in m12 and m21.
bool MetafileDC::axisAligned() const { return m_total.m12() == 0 && m_total.m21() == 0; }

double MetafileDC::lineScale() const {
  // The square root of the determinant is the mean scale for lengths, whatever the rotation: 2
  // across and 8 down give 4.
  return std::sqrt(std::abs(m_total.m11() * m_total.m22() - m_total.m12() * m_total.m21()));
}

void MetafileDC::saveDC() {
  // The copy takes in the clip, the objects and the mapping, but not m_path, which a later
  // restoreDC() leaves alone.
  if (m_saved.size() < kMaxSavedStates) m_saved.push_back(m_state);
}

// Negative values count back from the newest save, positive ones up from the oldest. With three
// saved states, -1 picks index 2 and 1 picks index 0; zero or a value beyond the stack changes
// nothing.
void MetafileDC::restoreDC(int which) {
  std::size_t target;
  if (which < 0) {
    // Widened before the sign is changed, as negating the smallest int would overflow.
    if (std::size_t(-std::int64_t(which)) > m_saved.size()) return;
    target = m_saved.size() - std::size_t(-std::int64_t(which));
  } else if (which > 0) {
    if (std::size_t(which) > m_saved.size()) return;
    target = std::size_t(which) - 1;
  } else {
    return;
  }
  m_state = m_saved[target];
  // The restored state and the ones saved after it are dropped, so it has to be copied out first.
  m_saved.resize(target);
  // m_total and the painter's clip are derived from the state and must be renewed; colours, pens
  // and modes are read from it at each drawing.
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
  // Goes through setWindowExt(), so a zero numerator, which would give a zero extent, is ignored
  // there.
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
    // The left factor acts first. With t a shift by 10 and a world scale of 2, mode 2 takes x = 0
    // to 20 and mode 3 takes it to 10.
    case 2: result = t * m_state.world; break;
    case 3: result = m_state.world * t; break;
    case 4: result = t; break;
    default: return;
  }
  // The product is checked as well, so repeated multiplying cannot push the world transform past
  // the limit; the old one is then kept.
  setWorldTransform(result);
}

void MetafileDC::setMiterLimit(double limit) {
  if (std::isfinite(limit) && limit >= 1 && limit <= 1000) m_state.miterLimit = limit;
}

void MetafileDC::selectObject(const GdiObject &object) {
  // An empty slot matches none of these types and leaves the state alone.
  if (auto *pen = std::get_if<GdiPen>(&object)) selectPen(*pen);
  else if (auto *brush = std::get_if<GdiBrush>(&object)) selectBrush(*brush);
  else if (auto *font = std::get_if<LOGFONT>(&object)) selectFont(*font);
  else if (auto *palette = std::get_if<std::shared_ptr<GdiPalette>>(&object)) selectPalette(*palette);
  else if (auto *region = std::get_if<GdiRegion>(&object)) selectClipRegion(&region->region, RGN_COPY, true);
}

const QList<QRgb> *MetafileDC::paletteColors() const {
  // Points into the selected palette, so it is good only while that palette is alive.
  return m_state.palette ? &m_state.palette->colors : nullptr;
}

QColor MetafileDC::color(COLORREF c) const {
  if ((c >> 24) == 1) {  // an index into the selected palette
    // The index is the low 16 bits: 0x01000003 asks for entry 3. With no palette, or an index past
    // its end, the colour is black.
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
  // beginRop2() leaves these two modes to plain drawing, so the forced colour is what carries them
  // out; qbrush() does the same.
  if (m_state.rop2 == R2_BLACK) c = Qt::black;
  if (m_state.rop2 == R2_WHITE) c = Qt::white;
  double width = 0;
  // A cosmetic pen keeps width 0, which Qt draws one pixel wide.
  const bool cosmetic = p.extended && !(p.flags & PS_GEOMETRIC);
  if (!cosmetic) {
    // The painter has no transform of its own, so the width must be in device pixels: 3 units at
    // scale 0.2 are 0.6 pixels and end as 0.
    width = p.width * lineScale();
    // Anything under a device pixel is drawn one pixel wide, as the system does.
    if (!(width >= 1)) width = 0;
    const QRect area = m_baseClip.boundingRect();
    // Ties the widest pen to the size of the picture. Measuring has no such area to go by and uses
    // the coordinate limit.
    const double limit = 2 * std::max(area.width(), area.height()) + 2;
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
      // Qt counts dashes in pen widths: 12 units at scale 2 with a pen 4 pixels wide give 24 / 4 =
      // 6. The lower bound keeps zero lengths out of the pattern.
      for (double d : p.dashes) pattern.append(std::clamp(d * scale / unit, 0.5, 1000.0));
      // Qt needs dash and gap in pairs, so an odd list repeats its last entry.
      if (pattern.size() % 2) pattern.append(pattern.back());
      if (!pattern.isEmpty()) pen.setDashPattern(pattern);
      break;
    }
    default: break;
  }
  if (width == 0) {
    pen.setCapStyle(Qt::FlatCap);
  } else if (p.extended) {
    // Only extended pens carry cap and join bits; where none are set the result is round, the same
    // as for plain pens below.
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
  // Only an Indexed8 image with exactly two colours is changed, and only the colour table of a
  // copy: the pixels and the caller's image stay as they are.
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
      // The order of the table is the numbering of the hatch values; a number outside it paints
      // solid.
      return QBrush(c, b.hatch >= 0 && b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
      // A pattern brush keeps its image even under R2_BLACK and R2_WHITE; only the brushes made
      // from c follow those modes.
      if (!b.pattern.isNull()) return QBrush(b.monoPattern ? recolourMono(b.pattern) : b.pattern);
      return QBrush(c);
    default: return QBrush(c);
  }
}

// Sets the composition for the current ROP2 mode; false when nothing is to be drawn.
bool MetafileDC::beginRop2() {
  using M = QPainter::CompositionMode;
  // Stays in force for R2_COPYPEN, and for R2_BLACK and R2_WHITE, whose colours qpen() and
  // qbrush() have already set.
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
  // The mode remains on the painter, so the caller has to set SourceOver again after drawing.
  m_painter->setCompositionMode(usableMode(mode));
  return true;
}

// The comparison relies on Qt's enum listing the raster operations after the blending modes,
// beginning with RasterOp_SourceOrDestination.
QPainter::CompositionMode MetafileDC::usableMode(QPainter::CompositionMode mode) const {
  // Printers and vector devices have no raster operations: draw plainly there.
  if (mode >= QPainter::RasterOp_SourceOrDestination && !m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
    return QPainter::CompositionMode_SourceOver;
  return mode;
}

// ---- Drawing ---------------------------------------------------------------------------------

void MetafileDC::addBounds(const QRectF &deviceRect) {
  // The half pixel on each side gives a flat line some area: one at y = 5 spans 4.5 to 5.5 and is
  // not dropped as empty.
  QRectF r = deviceRect.normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
  if (m_state.clipOn) r &= QRectF(m_state.clip.boundingRect());
  if (r.isValid() && !r.isEmpty()) m_bounds |= r;
}

void MetafileDC::appendToPath(const QPainterPath &figure) { m_path.addPath(figure); }

void MetafileDC::paintFigure(QPainterPath figure, bool fill, bool stroke) {
  // While a path is open, figures are only collected; fill and stroke are decided by the call that
  // later paints the path.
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
    // Half the pen lies outside the outline; one more pixel allows for rounding and for hairlines,
    // whose width is 0.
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
  // Stroked after the fill, so the inner half of the outline is not painted over.
  if (doStroke) {
    const QPen pen = qpen();
    // In opaque mode the gaps of a dashed line take the background colour. The painter is set back
    // to transparent afterwards, so that later drawing does not inherit it.
    if (pen.style() != Qt::SolidLine && m_state.bkMode == OPAQUE) {
      m_painter->setBackgroundMode(Qt::OpaqueMode);
      m_painter->setBackground(color(m_state.bkColor));
    }
    m_painter->strokePath(path, pen);
    m_painter->setBackgroundMode(Qt::TransparentMode);
  }
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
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
  // Calls paintPath() directly, since paintFigure() would add the path to itself if it were still
  // open. The path must be dropped only after painting.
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
  // A hairline pen has width 0, so at least one pixel is used to give the outline an area.
  stroker.setWidth(std::max(1.0, qpen().widthF()));
  // The path is now the outline of the stroked line, still in device coordinates, so filling it or
  // clipping to it covers what the pen would have drawn.
  m_path = stroker.createStroke(m_path);
}

}  // namespace metafile
