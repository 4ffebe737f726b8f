// The time scale's arithmetic without the widget: graduation steps for each zoom, the ticks and
// their labels, the zoom limits and scroll range, pixel and time conversions, the written times,
// and controls too small or ranges too short to divide by.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "slideshow/timescalegeometry.h"

namespace {

// The width includes both margins: 620 pixels leave an axis of 600, as the margin is 10 on each
// side. The scroll offset keeps its default unless a test sets it.
TimeScaleGeometry Scale(int start, int end, int clientWidth, double zoom = 1.0) {
  TimeScaleGeometry g;
  g.nStartTime = start;
  g.nEndTime = end;
  g.nClientWidth = clientWidth;
  g.nClientHeight = 120;
  g.dZoom = zoom;
  return g;
}

}  // namespace

TEST(TimeScaleGeometry, GraduationStepsFollowTheTimeThatFifteenPixelsCover) {
  struct Case {
    double msPerPixel;
    GraduationSteps steps;
  };
  // msPerPixel x 15 gives o: each row sits just inside one band of the table.
  const Case cases[] = {
      {1.0, {100, 1000}},        {33.3, {100, 1000}},       {33.4, {500, 1000}},      {66.7, {1000, 5000}},
      {333.3, {1000, 5000}},     {333.4, {5000, 10000}},    {666.7, {5000, 15000}},   {1000.0, {15000, 30000}},
      {2000.0, {15000, 60000}},  {4000.0, {10000, 120000}}, {8000.0, {300000, 300000}}, {1e9, {300000, 300000}},
  };
  // Several rows pair up around a band edge: 33.3 gives 499.5 and stays at 100 ms, 33.4 gives 501
  // and moves to 500. The minor step does not always grow with the zoomed-out scale: it drops from
  // 15000 at 2000 ms per pixel to 10000 at 4000.
  for (const Case &c : cases) {
    const GraduationSteps s = TimeScaleGeometry::StepsFor(c.msPerPixel);
    EXPECT_EQ(s.nMinor, c.steps.nMinor) << c.msPerPixel;
    EXPECT_EQ(s.nMajor, c.steps.nMajor) << c.msPerPixel;
  }
}

TEST(TimeScaleGeometry, SeventySecondsOnSixHundredPixelsAreLabelledInSecondsAndMinutes) {
  const TimeScaleGeometry g = Scale(0, 70000, 600 + 2 * TimeScaleGeometry::kMargin);
  EXPECT_NEAR(g.MsPerPixel(), 116.67, 0.01);
  // The span asked for is wider than the control, so no tick of the range is cut off. Here 116.67
  // x 15 is 1750, which selects steps of 1000 and 5000 ms.
  const QList<GraduationTick> ticks = g.Ticks(-100, 2000);
  ASSERT_EQ(ticks.size(), 71) << "a tick each second from 0 to 70 s";
  std::map<int, QString> labels;
  for (const GraduationTick &t : ticks) {
    EXPECT_EQ(t.nTime % 1000, 0);
    EXPECT_EQ(t.x, TimeScaleGeometry::kMargin + int(std::floor(t.nTime / g.MsPerPixel() + 0.5)));
    if (t.nLevel == 2) EXPECT_TRUE(t.sLabel.isEmpty()) << t.nTime;
    else labels[t.nTime] = t.sLabel;
  }
  // Seconds are counted within the minute, so 65000 ms reads 5 seconds, and a whole minute shows
  // its minute number instead.
  std::map<int, QString> expected{{0, "0'"}, {60000, "1'"}, {65000, "5\""}, {70000, "10\""}};
  for (int s = 5; s <= 55; s += 5) expected[s * 1000] = QStringLiteral("%1\"").arg(s);
  EXPECT_EQ(labels, expected);
  EXPECT_EQ(ticks[60].nLevel, 0);
  EXPECT_EQ(ticks[5].nLevel, 1);
}

TEST(TimeScaleGeometry, TicksAreOnlyThoseInSightWhenZoomedAndScrolled) {
  TimeScaleGeometry g = Scale(0, 600000, 620, 20.0);
  g.nScrollOffset = -5000;
  const QList<GraduationTick> ticks = g.Ticks(0, 620);
  ASSERT_FALSE(ticks.isEmpty());
  // Zoom 20 stretches the axis to 12000 pixels of 50 ms, with a tick every 500 ms. The whole range
  // would give 1201 ticks, while a width of 620 holds about 62.
  EXPECT_LT(ticks.size(), 200);
  for (const GraduationTick &t : ticks) {
    EXPECT_GE(t.x, 0);
    EXPECT_LE(t.x, 620);
    EXPECT_EQ(g.TimeToX(t.nTime), t.x);
  }
}

TEST(TimeScaleGeometry, PixelsAndTimesConvertBothWaysToWholeTenths) {
  const TimeScaleGeometry g = Scale(1000, 11000, 620);  // 16.67 ms per pixel
  EXPECT_EQ(g.TimeToX(1000), TimeScaleGeometry::kMargin);
  EXPECT_EQ(g.TimeToX(11000), TimeScaleGeometry::kMargin + 600);
  // Rounding to a pixel shifts a time by at most about 8.3 ms, far below the 50 ms that would tip
  // it into another tenth, so no tenth is lost on the way back.
  for (int t = 1000; t <= 11000; t += 100) EXPECT_EQ(g.XToTime(g.TimeToX(t)), t);
  EXPECT_EQ(g.XToTime(TimeScaleGeometry::kMargin + 4), 1100) << "66.7 ms rounds up to 100";
  EXPECT_EQ(g.XToTime(TimeScaleGeometry::kMargin + 2), 1000) << "33.3 ms rounds down";
  EXPECT_EQ(g.XToTime(0), 800) << "left of the axis lies before the start";
}

TEST(TimeScaleGeometry, ZoomScrollRangeAndLimits) {
  TimeScaleGeometry g = Scale(0, 70000, 620);
  double zoom = 1.0;
  for (int i = 0; i < 5; ++i) zoom = g.ClampZoom(zoom * 1.1);
  EXPECT_NEAR(zoom, 1.61051, 1e-9);
  g.dZoom = zoom;
  // The axis outgrows its area by 366.3 pixels, which rounds to 366, and the extra 20 makes the
  // maximum 386.
  EXPECT_EQ(g.ScrollMaximum(), 20 + int(std::floor(600 * 0.61051 + 0.5)));
  g.dZoom = 1.0;
  EXPECT_EQ(g.ScrollMaximum(), 0) << "nothing scrolls while the whole range fits";
  g.dZoom = 0.5;
  EXPECT_EQ(g.ScrollMaximum(), 0);

  // Zero, negative and NaN zooms fall back to 1:1, whereas a tiny positive zoom is raised to the
  // minimum.
  EXPECT_EQ(g.ClampZoom(0.0), 1.0);
  EXPECT_EQ(g.ClampZoom(-3.0), 1.0);
  EXPECT_EQ(g.ClampZoom(std::nan("")), 1.0);
  EXPECT_EQ(g.ClampZoom(1e-9), TimeScaleGeometry::kMinZoom);
  // The upper limit is on the length of the axis in pixels, so the largest zoom depends on the
  // width. The small factor leaves room for floating-point rounding.
  EXPECT_LE(g.ClampZoom(1e30) * g.AreaWidth(), TimeScaleGeometry::kMaxAxisPixels * 1.000001);
}

TEST(TimeScaleGeometry, TinyControlsAndEmptyRangesMapWithoutFault) {
  struct Case {
    int start, end, width;
    double zoom;
  };
  // These cover widths smaller than the margins, an empty and a reversed range, and a span of
  // 4294967294 ms, which does not fit in a 32-bit int.
  const Case cases[] = {{0, 0, 0, 1.0}, {0, 0, 3, 1.0}, {0, 1000, 0, 1.0}, {500, 100, 620, 1.0},
                        {0, 2147483647, 620, 1e6}, {-2147483647, 2147483647, 5, 1.0}};
  for (const Case &c : cases) {
    const TimeScaleGeometry g = Scale(c.start, c.end, c.width, c.zoom);
    EXPECT_TRUE(std::isfinite(g.MsPerPixel())) << c.start << ".." << c.end << " on " << c.width;
    EXPECT_GT(g.MsPerPixel(), 0.0);
    EXPECT_EQ(g.TimeToX(c.start), g.AreaLeft());
    (void)g.XToTime(-100000);
    (void)g.XToTime(100000);
    EXPECT_LE(g.Ticks(-1000, 2000).size(), 3001) << "at most one tick a column";
    EXPECT_GE(g.ScrollMaximum(), 0);
  }
}

TEST(TimeScaleGeometry, TimesAreWrittenInMinutesSecondsAndTenths) {
  const std::pair<qint64, const char *> cases[] = {
      {0, "0'00"}, {500, "0'00.5"}, {9900, "0'09.9"}, {60000, "1'00"}, {65300, "1'05.3"}, {3600000, "60'00"},
      {-1500, "-0'01.5"}};
  // Tenths appear only when they are not zero, minutes run on past 59 without hours, and the minus
  // sign stands before the whole text.
  for (const auto &[ms, text] : cases) EXPECT_EQ(FormatScaleTime(ms), QString::fromLatin1(text)) << ms;
  EXPECT_EQ(RoundToStep(149.9), 100);
  EXPECT_EQ(RoundToStep(150.0), 200);
  EXPECT_EQ(RoundToStep(-149.0), -100);
}
