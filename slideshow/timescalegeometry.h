// The arithmetic of the time scale, apart from the widget: how many milliseconds a pixel covers,
// where a time lies on the screen and which time a pixel means, the graduation steps for a zoom,
// the ticks in sight with their labels, the scroll range, and the text form of a time. Every
// division is guarded: a control a few pixels wide or a range of no length maps without fault.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

// The minor and major graduation steps, in milliseconds.
struct GraduationSteps {
  int nMinor = 100;
  int nMajor = 1000;
  friend bool operator==(const GraduationSteps &, const GraduationSteps &) = default;
};

// One graduation tick: level 0 a whole minute, 1 a major step, 2 a minor step.
struct GraduationTick {
  int nTime = 0;   // from the start of the range, ms
  int nLevel = 2;
  int x = 0;
  QString sLabel;  // "%d'" for minutes, the seconds within the minute and '"' for level 1, none for 2
  friend bool operator==(const GraduationTick &, const GraduationTick &) = default;
};

struct TimeScaleGeometry {
  static constexpr int kMargin = 10;           // horizontal and vertical margin, pixels
  static constexpr int kStep = 100;            // mouse positions and cursor steps, ms
  static constexpr double kMinZoom = 0.01;
  static constexpr double kMaxAxisPixels = 1e8;  // the axis never grows longer than this

  int nStartTime = 0;
  int nEndTime = 1000;
  double dZoom = 1.0;
  int nClientLeft = 0;    // the drawing surface (the widget less its frame and scroll bar)
  int nClientTop = 0;
  int nClientWidth = 0;
  int nClientHeight = 0;
  int nScrollOffset = 0;  // 0 or negative: minus the scroll position
  int nTextHeight = 12;
  int nScaleHeight = 20;

  // The width between the margins; at least 1.
  int AreaWidth() const;
  int AreaLeft() const { return nClientLeft + kMargin; }
  int AreaTop() const { return nClientTop + kMargin; }
  double MsPerPixel() const;
  int AxisY() const { return AreaTop() + nTextHeight + nScaleHeight; }
  // The axis's length in pixels at this zoom.
  int AxisPixels() const;

  // The pixel column of a time.
  int TimeToX(qint64 time) const;
  // The time a pixel column means, rounded to the nearest 100 ms.
  int XToTime(int x) const;

  static GraduationSteps StepsFor(double msPerPixel);
  // The ticks between two pixel columns, in time order, at most one a column.
  QList<GraduationTick> Ticks(int fromX, int toX) const;

  // The largest scroll position: 2 x margin + area width x (zoom - 1) above zoom 1, else 0.
  int ScrollMaximum() const;
  // The zoom a request gives: 0, a negative or an undefined factor gives 1.0; the rest is kept
  // between kMinZoom and the zoom at which the axis reaches kMaxAxisPixels.
  double ClampZoom(double zoom) const;
};

// "%d'%02d.%d" (minutes, seconds, tenths) when the tenths are not 0, else "%d'%02d".
QString FormatScaleTime(qint64 ms);
// Rounds to the nearest multiple of 100 ms.
qint64 RoundToStep(double ms);
