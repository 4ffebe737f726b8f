// The metafile device context's lines and shapes: lines, polylines, polygons, Bezier curves, boxes,
// ellipses, arcs, chords, pies and single pixels, built in logical coordinates and painted or
// added to the open path.
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/metafiledc.h"
#include "imaging/metafilegeometry.h"

namespace metafile {

namespace {

// Angle (degrees, counter-clockwise as the path functions count) of the point where the ray from
// the centre of an ellipse towards p meets it.
double ellipseAngle(QPointF centre, double rx, double ry, QPointF p) {
  // Weighting each offset with the other radius gives the ellipse's parametric angle, which the
  // path functions expect, not the plain geometric one. With rx 20, ry 10 and p 20 right of and 10
  // above the centre, both arguments are 200 and the angle is 45 degrees, not about 27.
  const double a = std::atan2(-(p.y() - centre.y()) * rx, (p.x() - centre.x()) * ry);
  return a * 180.0 / std::numbers::pi;
}

// The inverse of ellipseAngle: y is subtracted because it grows downwards in the path functions'
// view, so 90 degrees gives the point at centre.y - ry.
QPointF ellipsePoint(QPointF centre, double rx, double ry, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return {centre.x() + rx * std::cos(a), centre.y() - ry * std::sin(a)};
}

}  // namespace

// The current position stays in logical coordinates while m_path collects device points, so a
// later change of the mapping leaves what is already in the path where it was.
void MetafileDC::moveTo(QPointF p) {
  m_state.cur = p;
  if (m_pathOpen) m_path.moveTo(dev(p));
}

void MetafileDC::lineTo(QPointF p) {
  const QPointF a = dev(m_state.cur), b = dev(p);
  m_state.cur = p;
  if (m_pathOpen) {
    // A new subpath starts only where the path does not already end at the current position.
    // Consecutive lines thus stay one connected figure instead of becoming loose segments.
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
  // Set only after the old position has gone into the figure as its first point; the open-path
  // branch leaves this update to lineTo.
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
    // All polygons go into one path that is painted once, so the fill rule sees them together and
    // one inside another can leave a hole. Each is closed right after it is added, as closeSubpath
    // acts on the last subpath only.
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
  // One start point, then three points per curve; an incomplete group at the end is ignored. Eight
  // points give two curves from points 0 to 6, and point 7 is dropped.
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
  // The loop leaves i at the first unused point, so i - 1 is the end of the last whole curve: with
  // seven points i stops at 6 and the position becomes points[5].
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
    // The lowest bit only asks for the figure to be closed, so it is masked off to find the kind:
    // 3 is a line (2) that closes.
    const int type = types[i] & ~1;
    if (type == 6) {
      path.moveTo(d[i]);
    } else if (type == 2) {
      path.lineTo(d[i]);
    } else if (type == 4 && i + 2 < n && (types[i + 1] & ~1) == 4 && (types[i + 2] & ~1) == 4) {
      path.cubicTo(d[i], d[i + 1], d[i + 2]);
      // Skipping to the curve's third point makes the lines below take the position and the close
      // bit from its end, not from a control point.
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
  // Edges are trimmed by whole device pixels, which works only while the box stays upright there:
  // one from 0 to 10 ends at 9. Otherwise the figure is built in logical coordinates and mapped as
  // a path, untrimmed.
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
  // A flat box has no usable angles; the empty path tells arc() to draw nothing and leave the
  // current position alone. The negated test also catches NaN.
  if (!(rx > 0) || !(ry > 0)) return path;
  const double a1 = ellipseAngle(c, rx, ry, start);
  const double a2 = ellipseAngle(c, rx, ry, end);
  double sweep = std::fmod(a2 - a1, 360.0);
  // The direction holds as seen on the device: a mapping that mirrors turns it round.
  if (m_state.arcClockwise != (m_total.determinant() < 0)) {
    // Negative sweeps run clockwise. From 90 to 0 degrees the difference is -90, kept here but
    // turned into 270 in the other branch. Equal angles give a full turn either way.
    if (sweep >= 0) sweep -= 360;
  } else if (sweep <= 0) {
    sweep += 360;
  }
  if (arcStart) *arcStart = ellipsePoint(c, rx, ry, a1);
  if (arcEnd) *arcEnd = ellipsePoint(c, rx, ry, a1 + sweep);
  if (kind == ArcKind::Pie) {
    // Starting at the centre makes arcTo add the first radius, and closing adds the second. The
    // other kinds use arcMoveTo to begin on the curve itself.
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
    // The joining line is built in logical coordinates like the arc, so the whole figure is mapped
    // once below. Only this kind moves the current position.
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
  // Angles count counter-clockwise as seen on the device, also where the mapping mirrors.
  if (m_total.determinant() < 0) {
    startDegrees = -startDegrees;
    sweepDegrees = -sweepDegrees;
  }
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path(m_state.cur);
  path.lineTo(ellipsePoint(centre, radius, radius, startDegrees));
  path.arcTo(box, startDegrees, sweepDegrees);
  // Computed from the clamped and possibly negated angles, so it matches where arcTo ended.
  m_state.cur = ellipsePoint(centre, radius, radius, startDegrees + sweepDegrees);
  paintFigure(dev(path), false, true);
}

void MetafileDC::setPixel(QPointF p, COLORREF c) {
  const QPointF d = dev(p);
  // Rounding down picks the pixel containing the point, also for negative values: 3.7 gives 3 and
  // -0.5 gives -1. An open path is not consulted; without a painter the pixel only widens the
  // bounds.
  const QRectF pixel(std::floor(d.x()), std::floor(d.y()), 1, 1);
  if (!m_painter) {
    addBounds(pixel);
    return;
  }
  m_painter->fillRect(pixel, color(c));
}

}  // namespace metafile
