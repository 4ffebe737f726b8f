// The limits every coordinate from a metafile meets on its way to the painter, shared by the parts
// of the metafile device context.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>

namespace metafile {

// Device coordinates beyond this are clamped: far outside any picture this program renders, and
// inside what the rasteriser's fixed-point arithmetic handles.
constexpr double kMaxDeviceCoord = 4194304.0;

inline double clampCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kMaxDeviceCoord, kMaxDeviceCoord);
}

inline bool finiteTransform(const QTransform &t, double limit) {
  const double v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
  for (double x : v)
    if (!std::isfinite(x) || std::abs(x) > limit) return false;
  return true;
}

inline QRect clampedRect(QPointF a, QPointF b) {
  const int x0 = int(std::lround(clampCoord(std::min(a.x(), b.x()))));
  const int y0 = int(std::lround(clampCoord(std::min(a.y(), b.y()))));
  const int x1 = int(std::lround(clampCoord(std::max(a.x(), b.x()))));
  const int y1 = int(std::lround(clampCoord(std::max(a.y(), b.y()))));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace metafile
