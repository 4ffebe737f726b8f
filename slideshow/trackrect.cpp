// The rectangle tracker: geometry, tracking and drawing.
#include "slideshow/trackrect.h"

#include <QtGui/QPainter>
#include <algorithm>

#include "core/app.h"

namespace {

// The handle size when the caller sets none: the width of an in-place border.
constexpr int kDefaultHandleSize = 4;

// Right and bottom are exclusive here, one past the last pixel, so r - l is the width;
// QRect::right() would be one less. QRect(10, 20, 30, 40) becomes 10, 20, 40, 60.
struct Edges {
  int l, t, r, b;
};

Edges EdgesOf(const QRect &rect) { return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()}; }
QRect RectOf(const Edges &e) { return QRect(e.l, e.t, e.r - e.l, e.b - e.t); }

// Swapping exclusive edges keeps the extent of an inverted rectangle: position 50, 50 with size
// -20 x -10 has the edges 50, 50, 30, 40 and comes out as 30, 40 with size 20 x 10.
QRect Normalized(const QRect &rect) {
  Edges e = EdgesOf(rect);
  if (e.l > e.r) std::swap(e.l, e.r);
  if (e.t > e.b) std::swap(e.t, e.b);
  return RectOf(e);
}

}  // namespace

CTrackRect::CTrackRect(const QRect &rect, int style)
    : nStyle(style),
      rcTrack(rect),
      nInfoType(theApp.settings().nTrackRectInfoType),
      nInfoSize(theApp.settings().nTrackRectInfoSize) {
  SetHandleSize(kDefaultHandleSize);
}

void CTrackRect::SetHandleSize(int size) {
  // A size below 1 becomes 1, so handles never vanish. The next line overwrites any sizeMin the
  // caller chose; set a different minimum after this call.
  nHandleSize = std::max(1, size);
  sizeMin = QSize(2 * nHandleSize, 2 * nHandleSize);
}

QRect CTrackRect::HandleRect(int handle) const {
  // Without a resize style every handle is empty, so HitTest can then only answer middle or
  // nothing. With both resize bits set, outside wins.
  if (!(nStyle & (resizeInside | resizeOutside)) || handle < 0 || handle > 7) return {};
  const Edges e = EdgesOf(Normalized(rcTrack));
  const int s = nHandleSize;
  const bool outside = nStyle & resizeOutside;
  // Corner handles sit outside the corners or inside them; middle handles centre on the edges.
  const int left = outside ? e.l - s : e.l, right = outside ? e.r : e.r - s;
  const int top = outside ? e.t - s : e.t, bottom = outside ? e.b : e.b - s;
  // Subtracting the handle size before halving centres the handle: edges 0 and 100 with size 4
  // give 48, so it covers 48 to 51.
  const int midX = (e.l + e.r - s) / 2, midY = (e.t + e.b - s) / 2;
  // Edge middles get handles only when the side has room for three handles and a little more.
  const bool wideEnough = (e.r - e.l) > 3 * s + 4, highEnough = (e.b - e.t) > 3 * s + 4;
  switch (handle) {
    case hitTopLeft:
      return {left, top, s, s};
    case hitTopRight:
      return {right, top, s, s};
    case hitBottomRight:
      return {right, bottom, s, s};
    case hitBottomLeft:
      return {left, bottom, s, s};
    case hitTop:
      // With size 4 the side must be at least 17 pixels long; below that only the corners can be
      // grabbed.
      return wideEnough ? QRect(midX, top, s, s) : QRect();
    case hitRight:
      return highEnough ? QRect(right, midY, s, s) : QRect();
    case hitBottom:
      return wideEnough ? QRect(midX, bottom, s, s) : QRect();
    case hitLeft:
      return highEnough ? QRect(left, midY, s, s) : QRect();
    default:
      return {};
  }
}

QRect CTrackRect::OuterRect() const {
  QRect r = Normalized(rcTrack);
  // The hatched border is as thick as a handle, so one margin serves both styles.
  if (nStyle & (resizeOutside | hatchedBorder)) r.adjust(-nHandleSize, -nHandleSize, nHandleSize, nHandleSize);
  return r;
}

int CTrackRect::HitTest(QPoint point) const {
  // Handles are tested before the interior, because inside handles lie within it. Where handles
  // overlap on a tiny rectangle the lowest number wins, so corners go before edge middles.
  for (int h = 0; h < 8; ++h) {
    const QRect handle = HandleRect(h);
    if (!handle.isEmpty() && handle.contains(point)) return h;
  }
  const QRect r = Normalized(rcTrack);
  // The test uses the outer rectangle, so a press on the hatched border between the handles moves
  // the rectangle.
  if (r.width() > 0 && r.height() > 0 && OuterRect().contains(point)) return hitMiddle;
  return hitNothing;
}

Qt::CursorShape CTrackRect::CursorShapeFor(int hit) {
  switch (hit) {
    case hitTopLeft:
    case hitBottomRight:
      return Qt::SizeFDiagCursor;
    case hitTopRight:
    case hitBottomLeft:
      return Qt::SizeBDiagCursor;
    case hitTop:
    case hitBottom:
      return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight:
      return Qt::SizeHorCursor;
    case hitMiddle:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

void CTrackRect::BeginTrack(QPoint point, bool allowInvert) {
  // The untouched rectangle must be saved before the branches below replace rcTrack; CancelTrack
  // restores it.
  m_before = rcTrack;
  m_handle = HitTest(point);
  if (m_handle == hitNothing) {
    // A new rectangle: its bottom-right corner follows the mouse.
    rcTrack = QRect(point, QSize(0, 0));
    m_handle = hitBottomRight;
    m_rubberBand = true;
  } else {
    // HitTest names handles by their place on the normalized rectangle. The edges must be in that
    // order too, or TrackTo would move the opposite one.
    rcTrack = Normalized(rcTrack);
    m_rubberBand = false;
  }
  m_startRect = rcTrack;
  m_start = point;
  bAllowInvert = allowInvert;
  m_tracking = true;
}

void CTrackRect::TrackTo(QPoint point) {
  if (!m_tracking) return;
  // The offset is measured from the press and applied to m_startRect, not to the last position.
  // Limits therefore leave no drift: moving the mouse back brings the rectangle back.
  const int dx = point.x() - m_start.x(), dy = point.y() - m_start.y();
  Edges e = EdgesOf(m_startRect);
  const bool left = m_handle == hitTopLeft || m_handle == hitBottomLeft || m_handle == hitLeft;
  const bool right = m_handle == hitTopRight || m_handle == hitBottomRight || m_handle == hitRight;
  const bool top = m_handle == hitTopLeft || m_handle == hitTopRight || m_handle == hitTop;
  const bool bottom = m_handle == hitBottomLeft || m_handle == hitBottomRight || m_handle == hitBottom;
  if (m_handle == hitMiddle) {
    // All four edges shift alike, so the size stays and no minimum needs checking.
    e = {e.l + dx, e.t + dy, e.r + dx, e.b + dy};
  } else {
    if (left) e.l += dx;
    if (right) e.r += dx;
    if (top) e.t += dy;
    if (bottom) e.b += dy;
    // Resizing an existing rectangle keeps its minimum size and its orientation unless it may
    // turn inside out; a rectangle being drawn may go any way and is put right at the end.
    if (!bAllowInvert && !m_rubberBand) {
      // The moved edge is held against the fixed one. With a minimum width of 8 and the right edge
      // at 100, dragging the left edge to 97 leaves it at 92. A rectangle already below the
      // minimum grows at the first move.
      if (left) e.l = std::min(e.l, e.r - sizeMin.width());
      if (right) e.r = std::max(e.r, e.l + sizeMin.width());
      if (top) e.t = std::min(e.t, e.b - sizeMin.height());
      if (bottom) e.b = std::max(e.b, e.t + sizeMin.height());
    }
  }
  rcTrack = RectOf(e);
}

bool CTrackRect::EndTrack() {
  if (!m_tracking) return false;
  m_tracking = false;
  if (!bAllowInvert) rcTrack = Normalized(rcTrack);
  // The comparison is with the start of the movement, not with m_before, so a press and release
  // without a move returns false.
  return rcTrack != m_startRect;
}

void CTrackRect::CancelTrack() {
  // Call this only during tracking: m_before is restored unconditionally, so a call after EndTrack
  // would undo the finished change.
  m_tracking = false;
  rcTrack = m_before;
}

CTrackRect CTrackRect::CropTracker(const QRect &pictureRect) {
  CTrackRect tracker(QRect(), solidLine | hatchedBorder | resizeOutside);
  // This also raises the minimum size to 24 x 24.
  tracker.SetHandleSize(12);
  tracker.rcData = pictureRect;
  tracker.bShowInfo = true;
  return tracker;
}

QString CTrackRect::InfoText() const {
  if (rcData.width() <= 0 || rcData.height() <= 0) return {};
  // The second corner is exclusive: position 10, 20 with size 30 x 40 reads "(10, 20) - (40, 60)
  // [30 x 40]".
  const Edges e = EdgesOf(rcData);
  return QStringLiteral("(%1, %2) - (%3, %4) [%5 x %6]")
      .arg(e.l)
      .arg(e.t)
      .arg(e.r)
      .arg(e.b)
      .arg(e.r - e.l)
      .arg(e.b - e.t);
}

QSize CTrackRect::MarkerHalfExtent() const {
  if (nInfoType == 0 || nInfoSize == 0) return {0, 0};
  const QRect r = Normalized(rcTrack);
  // A negative size is a percentage of the whole side, halved by the 200: side 200 at -75 gives
  // 200 * -75 / -200 = 75, a marker 150 across. A positive size ignores the side.
  auto part = [this](int side) { return nInfoSize >= 1 ? nInfoSize : side * nInfoSize / -200; };
  // Circle and square take both extents from the shorter side, which keeps them regular and inside
  // the rectangle at up to 100 percent.
  if (nInfoType == 3 || nInfoType == 5) {
    const int h = part(std::min(r.width(), r.height()));
    return {h, h};
  }
  return {part(r.width()), part(r.height())};
}

void CTrackRect::Draw(QPainter &painter) const {
  painter.save();
  // rcTrack is in client coordinates, so a scale or offset set by the caller must not apply;
  // restore at the end brings it back.
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  const QRect r = Normalized(rcTrack);
  const Edges e = EdgesOf(r);

  // Hatching inverts what lies under it, so that it shows on any picture.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (nStyle & hatchInside) painter.fillRect(r, QBrush(Qt::white, Qt::BDiagPattern));
  if (nStyle & hatchedBorder) {
    const int s = nHandleSize;
    const QBrush hatch(Qt::white, Qt::BDiagPattern);
    // The top and bottom strips take the corners and the side strips only the height between them.
    // Overlapping strips would be inverted twice and lose their hatching there.
    painter.fillRect(QRect(e.l - s, e.t - s, r.width() + 2 * s, s), hatch);
    painter.fillRect(QRect(e.l - s, e.b, r.width() + 2 * s, s), hatch);
    painter.fillRect(QRect(e.l - s, e.t, s, r.height()), hatch);
    painter.fillRect(QRect(e.r, e.t, s, r.height()), hatch);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The line over the hatching, so that it stays whole.
  if (nStyle & (solidLine | dottedLine)) {
    // Dotted wins when both line styles are set.
    QPen pen(Qt::black, 1, (nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The border lies just outside the rectangle.
    painter.drawRect(QRect(e.l - 1, e.t - 1, r.width() + 1, r.height() + 1));
  }
  for (int h = 0; h < 8; ++h) {
    const QRect handle = HandleRect(h);
    if (!handle.isEmpty()) painter.fillRect(handle, Qt::black);
  }

  if (bShowInfo) {
    const QString text = InfoText();
    if (!text.isEmpty()) {
      const QRect outer = OuterRect();
      const int flags = Qt::AlignCenter | Qt::TextSingleLine;
      // The text is drawn twice, dark grey and then white one pixel up and to the left, so it
      // stays readable on light and dark pictures.
      painter.setPen(QColor(0x40, 0x40, 0x40));
      painter.drawText(outer, flags, text);
      painter.setPen(Qt::white);
      painter.drawText(outer.translated(-1, -1), flags, text);
    }
  }

  if (nInfoType != 0 && nInfoSize != 0) {
    const QSize half = MarkerHalfExtent();
    const int cx = (e.l + e.r) / 2, cy = (e.t + e.b) / 2, hx = half.width(), hy = half.height();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // The two-point constructor includes both corners, so bounds is 2 * hx + 1 wide and centred on
    // cx.
    const QRect bounds(QPoint(cx - hx, cy - hy), QPoint(cx + hx, cy + hy));
    switch (nInfoType) {
      case 1:
        painter.drawLine(cx - hx, cy - hy, cx + hx, cy + hy);
        painter.drawLine(cx + hx, cy - hy, cx - hx, cy + hy);
        break;
      case 2:
        painter.drawLine(cx, cy - hy, cx, cy + hy);
        painter.drawLine(cx - hx, cy, cx + hx, cy);
        break;
      case 3:
      case 4:
        painter.drawEllipse(bounds);
        break;
      case 5:
      case 6:
        painter.drawRect(bounds);
        break;
      default:
        break;
    }
  }
  painter.restore();
}
