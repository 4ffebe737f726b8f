// The time scale's arithmetic.
#include "slideshow/timescalegeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Screen columns far outside any window, kept well inside int.
constexpr double kFarPixels = 1e9;

int ToPixel(double value) { return int(std::floor(std::clamp(value, -kFarPixels, kFarPixels) + 0.5)); }

}  // namespace

int TimeScaleGeometry::AreaWidth() const { return std::max(1, nClientWidth - 2 * kMargin); }

double TimeScaleGeometry::MsPerPixel() const {
  // A range of no length still maps: its one moment sits at the left of the axis.
  const double range = std::max<double>(1.0, double(nEndTime) - double(nStartTime));
  const double zoom = ClampZoom(dZoom);
  return range / zoom / AreaWidth();
}

int TimeScaleGeometry::AxisPixels() const {
  const double range = std::max<double>(0.0, double(nEndTime) - double(nStartTime));
  return ToPixel(range / MsPerPixel());
}

int TimeScaleGeometry::TimeToX(qint64 time) const {
  return ToPixel((double(time) - double(nStartTime)) / MsPerPixel()) + AreaLeft() + nScrollOffset;
}

int TimeScaleGeometry::XToTime(int x) const {
  const double offset = double(x - nScrollOffset - AreaLeft()) * MsPerPixel();
  const qint64 time = RoundToStep(double(nStartTime) + offset);
  return int(std::clamp<qint64>(time, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

GraduationSteps TimeScaleGeometry::StepsFor(double msPerPixel) {
  // The time that 15 pixels cover picks the steps, so that minor ticks stay apart.
  const double o = msPerPixel * 15;
  if (o < 500) return {100, 1000};
  if (o < 1000) return {500, 1000};
  if (o < 5000) return {1000, 5000};
  if (o < 10000) return {5000, 10000};
  if (o < 15000) return {5000, 15000};
  if (o < 30000) return {15000, 30000};
  if (o < 60000) return {15000, 60000};
  if (o < 120000) return {10000, 120000};
  return {300000, 300000};
}

QList<GraduationTick> TimeScaleGeometry::Ticks(int fromX, int toX) const {
  QList<GraduationTick> ticks;
  const double mpp = MsPerPixel();
  const GraduationSteps steps = StepsFor(mpp);
  const qint64 range = qint64(nEndTime) - qint64(nStartTime);
  if (range < 0) return ticks;
  const int origin = AreaLeft() + nScrollOffset;
  // Only the ticks in sight: the first and last step whose column lies between the two.
  const qint64 last = range / steps.nMinor;
  const qint64 first = std::max<qint64>(0, qint64(std::floor(double(fromX - origin) * mpp / steps.nMinor)));
  const qint64 upto = std::min<qint64>(last, qint64(std::ceil(double(toX - origin) * mpp / steps.nMinor)));
  for (qint64 k = first; k <= upto; ++k) {
    GraduationTick tick;
    const qint64 t = k * steps.nMinor;
    tick.nTime = int(t);
    tick.x = origin + ToPixel(double(t) / mpp);
    if (t % 60000 == 0) {
      tick.nLevel = 0;
      tick.sLabel = QStringLiteral("%1'").arg(t / 60000);
    } else if (t % steps.nMajor == 0) {
      tick.nLevel = 1;
      tick.sLabel = QStringLiteral("%1\"").arg((t % 60000) / 1000);
    } else {
      tick.nLevel = 2;
    }
    if (tick.x < fromX || tick.x > toX) continue;
    // A range far longer than the control puts many ticks on one column: the strongest one shows.
    if (!ticks.isEmpty() && ticks.last().x == tick.x) {
      if (tick.nLevel < ticks.last().nLevel) ticks.last() = tick;
      continue;
    }
    ticks.append(tick);
  }
  return ticks;
}

int TimeScaleGeometry::ScrollMaximum() const {
  // Nothing to scroll while the whole axis fits.
  if (ClampZoom(dZoom) <= 1.0) return 0;
  const double max = 2.0 * kMargin + double(AreaWidth()) * (ClampZoom(dZoom) - 1.0);
  return std::max(0, ToPixel(max));
}

double TimeScaleGeometry::ClampZoom(double zoom) const {
  if (!std::isfinite(zoom) || zoom <= 0) return 1.0;
  const double maxZoom = std::max(1.0, kMaxAxisPixels / AreaWidth());
  return std::clamp(zoom, kMinZoom, maxZoom);
}

QString FormatScaleTime(qint64 ms) {
  const QString sign = ms < 0 ? QStringLiteral("-") : QString();
  const qint64 a = ms < 0 ? -ms : ms;
  const qint64 minutes = a / 60000, seconds = (a / 1000) % 60, tenths = (a / 100) % 10;
  if (tenths != 0) return sign + QStringLiteral("%1'%2.%3").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0')).arg(tenths);
  return sign + QStringLiteral("%1'%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

qint64 RoundToStep(double ms) {
  const double clamped = std::clamp(ms, -9.2e18, 9.2e18);
  return qint64(std::floor(clamped / TimeScaleGeometry::kStep + 0.5)) * TimeScaleGeometry::kStep;
}
