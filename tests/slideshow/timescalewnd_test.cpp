// The time-scale control driven with the mouse and the keyboard offscreen: selecting points,
// placing the cursor, dragging points (locked, kept in order, Shift taking the later points, out of
// range, Esc), the running cursor on a clock the test moves (points reached once, drift
// corrected, the end of the range), the posted messages, tooltips, zoom and scrolling, the
// colours from the profile, and a control too small to draw on.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <vector>

#include "core/app.h"
#include "platform/appevents.h"
#include "slideshow/timescalewnd.h"
#include "tests/support/testsupport.h"

namespace {

// Keeps the messages the control posts.
class MessageLog : public QObject {
 public:
  // The fields are copied out because Qt deletes a posted event once it has been delivered.
  struct Message {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    TimeScaleNotify notify;
  };
  std::vector<Message> messages;

  bool event(QEvent *e) override {
    if (e->type() != AppMessageEvent::eventType()) return QObject::event(e);
    auto *m = static_cast<AppMessageEvent *>(e);
    messages.push_back({m->message(), m->wParam(), m->lParam(), m->payload().value<TimeScaleNotify>()});
    return true;
  }
};

// The id fits in the low 16 bits of wParam, so a notification code shifted left by 16 can be
// combined with it without overlap.
constexpr int kId = 1600;

class TimeScale : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(700, 260);
    ASSERT_TRUE(wnd->Create(QRect(0, 0, 620, 200), &parent, kId));
    wnd->SetRange(0, 10000);  // 600 pixels between the margins: 16.67 ms a pixel
    wnd->SetMessageTarget(&log);
    for (int t : {2000, 4000, 6000}) wnd->AddPoint(QString::number(t / 2000), QStringLiteral("pic%1.jpg").arg(t), t, t, nullptr);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }

  // Times come in index order, not sorted, so a point dragged past its neighbour shows up as 2000,
  // 7500, 6000.
  std::vector<int> Times() const {
    std::vector<int> times;
    for (int i = 0; i < wnd->GetPointCount(); ++i) times.push_back(wnd->GetPoint(i)->nTime);
    return times;
  }
  // The rectangle is read afresh on each call, after Geometry(), because labels move with their
  // points, the zoom and the scrolling.
  QPoint LabelCentre(int index) {
    wnd->Geometry();
    return wnd->GetPoint(index)->rcLabel.center();
  }
  // The event names no button as its cause but the left one as held, which is how a move during a
  // drag looks. It is handled before sendEvent returns.
  void Move(const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent move(QEvent::MouseMove, pos, wnd->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(wnd, &move);
  }
  // Presses on a point's label, moves the pointer by the pixels that take the point to a time, and
  // releases there.
  void Drag(int index, int toTime, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPoint from = LabelCentre(index);
    // Taking the difference of two positions cancels the margin and the scroll offset. From 4000
    // to 3000 ms at 16.67 ms a pixel, dx is -60. The grab point within the label therefore does
    // not matter.
    const int dx = wnd->Geometry().TimeToX(toTime) - wnd->Geometry().TimeToX(wnd->GetPoint(index)->nTime);
    const QPoint to = from + QPoint(dx, 3);
    QTest::mousePress(wnd, Qt::LeftButton, mods, from);
    Move(from + QPoint(dx / 2, 3), mods);
    Move(to, mods);
    QTest::mouseRelease(wnd, Qt::LeftButton, mods, to);
  }
  // Posted messages wait in the event queue, so the log stays empty until this is called.
  void Deliver() { QCoreApplication::sendPostedEvents(&log); }
  SteppedTimeScaleClock &UseSteppedClock() {
    auto clock = std::make_unique<SteppedTimeScaleClock>();
    // The reference is taken before the pointer is moved away. It is valid only while the control
    // keeps this clock, so a test must not use it after setting another.
    SteppedTimeScaleClock &ref = *clock;
    wnd->SetClock(std::move(clock));
    return ref;
  }

  // Members are built in the order they are declared, so the profile is in place before the
  // control is constructed.
  testing_support::ScopedProfile profile;
  QWidget parent;
  MessageLog log;
  CTimeScaleWnd *wnd = new CTimeScaleWnd;  // the parent owns it once created
};

}  // namespace

TEST_F(TimeScale, ClickSelectsAPointOnceAndClickUnderTheAxisPlacesTheCursor) {
  QSignalSpy selected(wnd, &CTimeScaleWnd::pointSelected);
  QTest::mouseClick(wnd, Qt::LeftButton, {}, LabelCentre(1));
  QTest::mouseClick(wnd, Qt::LeftButton, {}, LabelCentre(1));
  ASSERT_EQ(selected.size(), 1) << "a point already selected is not announced again";
  EXPECT_EQ(selected[0][0].toInt(), 1);
  EXPECT_EQ(selected[0][1].toInt(), 4000);
  EXPECT_EQ(wnd->GetSelectedPoint(), wnd->GetPoint(1));
  QTest::mouseClick(wnd, Qt::LeftButton, {}, LabelCentre(2));
  EXPECT_EQ(wnd->GetSelectedPoint(), wnd->GetPoint(2)) << "one point selected at a time";
  EXPECT_FALSE(wnd->GetPoint(1)->bSelected);
  Deliver();
  // Three clicks give two messages, since the second one hit a point that was already selected.
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_EQ(log.messages[0].message, msg::WM_COMMAND);
  EXPECT_EQ(log.messages[0].wParam, std::uintptr_t(kId | (CTimeScaleWnd::kNotifySelected << 16)));
  EXPECT_EQ(log.messages[0].notify.control, wnd);
  EXPECT_EQ(log.messages[1].notify.nTime, 6000);

  const TimeScaleGeometry &g = wnd->Geometry();
  // Half a text height below the axis lies inside the strip that takes the cursor. Five pixels
  // above the axis at the same time hits nothing.
  const int bandY = g.AxisY() + g.nTextHeight / 2;
  EXPECT_EQ(wnd->HitTest(g.TimeToX(0), bandY), CTimeScaleWnd::kHitCursor);
  EXPECT_EQ(wnd->HitTest(g.TimeToX(5000), bandY), CTimeScaleWnd::kHitBand);
  EXPECT_EQ(wnd->HitTest(g.TimeToX(5000), g.AxisY() - 5), CTimeScaleWnd::kHitNothing);
  // 7330 ms falls on pixel 440 of the axis, which stands for 7333 ms and is rounded to 7300.
  QTest::mouseClick(wnd, Qt::LeftButton, {}, QPoint(g.TimeToX(7330), bandY));
  EXPECT_EQ(wnd->GetCursorTime(), 7300) << "the cursor goes to whole tenths of a second";
  EXPECT_EQ(wnd->HitTest(wnd->Geometry().TimeToX(7300), bandY), CTimeScaleWnd::kHitCursor);
  EXPECT_EQ(wnd->GetSelectedPoint(), wnd->GetPoint(2)) << "placing the cursor keeps the selection";
}

TEST_F(TimeScale, DraggingPointsFollowsLocksOrderShiftAndRange) {
  struct Case {
    const char *name;
    int index;
    int toTime;
    bool locked = false;
    bool keepOrder = true;
    bool shift = false;
    std::vector<int> times;
    int end = 10000;
    bool moved = true;
    bool withLater = false;
  };
  // A point held in order may share its neighbour's time but not pass it. Leaving the range is not
  // clamped: the drag is dropped and the point keeps its old time. With Shift the later points
  // move by the same amount, so 4000 to 9000 takes 6000 to 11000 and the end of the range follows.
  const Case cases[] = {
      {"plain", 1, 3000, false, true, false, {2000, 3000, 6000}},
      {"rounded to tenths", 1, 2960, false, true, false, {2000, 3000, 6000}},
      {"locked", 1, 3000, true, true, false, {2000, 4000, 6000}, 10000, false},
      {"stops at the next point", 1, 7500, false, true, false, {2000, 6000, 6000}},
      {"stops at the previous point", 1, 500, false, true, false, {2000, 2000, 6000}},
      {"passes when order is free", 1, 7500, false, false, false, {2000, 7500, 6000}},
      {"shift takes the later points", 1, 5000, false, true, true, {2000, 5000, 7000}, 10000, true, true},
      {"shift grows the range", 1, 9000, false, false, true, {2000, 9000, 11000}, 11000, true, true},
      {"before the start", 0, -1500, false, false, false, {2000, 4000, 6000}, 10000, false},
      {"after the end", 2, 11500, false, true, false, {2000, 4000, 6000}, 10000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Points and range are rebuilt for each case, because a drag moves points and one with Shift
    // can lengthen the range.
    wnd->RemoveAllPoints();
    wnd->SetRange(0, 10000);
    for (int t : {2000, 4000, 6000}) wnd->AddPoint(QString::number(t), QString(), t, 0, nullptr);
    if (c.locked) wnd->GetPoint(c.index)->nFlags |= TimeScalePoint::kLocked;
    wnd->SetKeepOrder(c.keepOrder);
    log.messages.clear();
    QSignalSpy moved(wnd, &CTimeScaleWnd::pointMoved);

    Drag(c.index, c.toTime, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(Times(), c.times);
    EXPECT_EQ(wnd->GetEndTime(), c.end);
    Deliver();
    std::vector<MessageLog::Message> moves;
    // Only the messages about moved points are kept, as pressing on a label can also post a
    // WM_COMMAND for the selection.
    for (const auto &m : log.messages)
      if (m.message == msg::WM_TIMESCALEPOINT) moves.push_back(m);
    if (!c.moved) {
      EXPECT_EQ(moved.size(), 0);
      EXPECT_TRUE(moves.empty());
      continue;
    }
    // The drag sends two moves, yet a single signal and a single message report the final time.
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0][0].toInt(), c.index);
    EXPECT_EQ(moved[0][1].toInt(), c.times[size_t(c.index)]);
    EXPECT_EQ(moved[0][2].toBool(), c.withLater);
    ASSERT_EQ(moves.size(), 1u);
    // Here the flag for the later points is added to the id and the index travels in lParam,
    // unlike WM_COMMAND, which carries a code in the high word.
    EXPECT_EQ(moves[0].wParam, std::uintptr_t(kId + (c.withLater ? CTimeScaleWnd::kMovedWithLaterPoints : 0)));
    EXPECT_EQ(moves[0].lParam, c.index);
    EXPECT_EQ(moves[0].notify.nTime, c.times[size_t(c.index)]);
  }
}

TEST_F(TimeScale, SmallMovesEscAndAPlayingCursorLeaveThePointsAlone) {
  QSignalSpy moved(wnd, &CTimeScaleWnd::pointMoved);
  // Within the drag distance a press is a click.
  const QPoint from = LabelCentre(1);
  QTest::mousePress(wnd, Qt::LeftButton, {}, from);
  Move(from + QPoint(1, 0));
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, from + QPoint(1, 0));
  // Esc during a drag cancels it: the release then moves nothing.
  QTest::mousePress(wnd, Qt::LeftButton, {}, from);
  // Sixty pixels are 1000 ms, so without Esc the release would leave the point at 5000.
  Move(from + QPoint(60, 0));
  QTest::keyClick(wnd, Qt::Key_Escape);
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, from + QPoint(60, 0));
  EXPECT_EQ(Times(), (std::vector<int>{2000, 4000, 6000}));
  // While the cursor runs the mouse changes nothing.
  UseSteppedClock();
  wnd->SetCursorTime(0);
  wnd->Play();
  Drag(1, 3000);
  QTest::mouseClick(wnd, Qt::LeftButton, {}, QPoint(wnd->Geometry().TimeToX(8000), wnd->Geometry().AxisY() + 3));
  EXPECT_EQ(Times(), (std::vector<int>{2000, 4000, 6000}));
  EXPECT_EQ(wnd->GetCursorTime(), 0);
  // The spy has been listening since the start, so this covers the click, the cancelled drag and
  // the drag during play.
  EXPECT_EQ(moved.size(), 0);
}

TEST_F(TimeScale, RunningCursorReachesEachPointOnceAndStopsAtTheEnd) {
  SteppedTimeScaleClock &clock = UseSteppedClock();
  wnd->RemoveAllPoints();
  wnd->SetRange(0, 2000);
  for (int t : {500, 500, 1250, 1900}) wnd->AddPoint(QString(), QString(), t, 0, nullptr);
  QSignalSpy reached(wnd, &CTimeScaleWnd::pointReached);
  wnd->Play();
  wnd->Play();  // a second Play changes nothing
  clock.Advance(499);
  // The cursor advances in whole steps of 100 ms, so at 499 ms it still shows 400, and one more
  // millisecond brings it to 500.
  EXPECT_EQ(wnd->GetCursorTime(), 400);
  EXPECT_EQ(reached.size(), 0);
  clock.Advance(1);
  EXPECT_EQ(wnd->GetCursorTime(), 500);
  ASSERT_EQ(reached.size(), 1) << "two points at one time: one notification";
  EXPECT_EQ(reached[0][0].toInt(), 0);
  EXPECT_EQ(reached[0][1].toInt(), 500);

  wnd->Pause();
  // Time that passes during a pause is not made up: the next Play goes on from 500.
  clock.Advance(5000);
  EXPECT_EQ(wnd->GetCursorTime(), 500) << "paused";
  wnd->Play();
  // One long advance runs past the end. The cursor stops at 2000, and the points at 1250 and 1900
  // are still reported one by one, in order.
  clock.Advance(5000);
  EXPECT_EQ(wnd->GetCursorTime(), 2000);
  EXPECT_FALSE(wnd->IsPlaying()) << "the end of the range stops the cursor";
  ASSERT_EQ(reached.size(), 3);
  EXPECT_EQ(reached[1][1].toInt(), 1250) << "a point between steps is reached by the step that passes it";
  EXPECT_EQ(reached[2][0].toInt(), 3);

  Deliver();
  int posted = 0;
  for (const auto &m : log.messages) {
    if (m.message != msg::WM_COMMAND) continue;
    EXPECT_EQ(m.wParam, std::uintptr_t(kId | (CTimeScaleWnd::kNotifyReached << 16)));
    // The messages are delivered only after the cursor has reached 2000, so the time must have
    // been stored when each was posted.
    EXPECT_EQ(m.notify.nTime, reached[posted][1].toInt()) << "the message carries the time reached";
    ++posted;
  }
  EXPECT_EQ(posted, 3);

  // Stop takes the cursor back to the start of the range, whereas Pause leaves it where it is.
  wnd->Stop();
  EXPECT_EQ(wnd->GetCursorTime(), 0);
  EXPECT_FALSE(wnd->IsPlaying());
}

TEST_F(TimeScale, LateWakeUpsDoNotMakeTheCursorFallBehind) {
  SteppedTimeScaleClock &clock = UseSteppedClock();
  wnd->RemoveAllPoints();
  wnd->SetRange(0, 300000);
  for (int t = 1000; t < 300000; t += 2900) wnd->AddPoint(QString(), QString(), t, 0, nullptr);
  int lateness = 0;
  // 37 and 180 share no factor, so the delays run through all 180 values in a fixed order and the
  // test repeats exactly.
  clock.SetLateness([&] { return (lateness = (lateness + 37) % 180); });  // 0 to 179 ms late
  qint64 worst = 0;
  // Range and cursor start at 0, so the clock's reading minus the point's time is how late the
  // point was reported.
  QObject::connect(wnd, &CTimeScaleWnd::pointReached, wnd, [&](int, int time) { worst = std::max(worst, clock.Now() - time); });
  wnd->Play();
  // The range needs 3000 steps of 100 ms; the 100 extra leave 10 seconds of slack and keep the
  // loop from running forever.
  for (int i = 0; i < 3100 && wnd->IsPlaying(); ++i) clock.Advance(100);
  EXPECT_FALSE(wnd->IsPlaying());
  EXPECT_EQ(wnd->GetCursorTime(), 300000);
  // If delays added up, an average of about 90 ms over 3000 steps would put the cursor minutes
  // behind. The bound holds only if each wake-up is planned from the clock and not from the
  // previous wake-up.
  EXPECT_LT(worst, 200) << "a point is reached no later than one late wake-up after its time";
  EXPECT_LT(clock.Wakes(), 3100);
}

TEST_F(TimeScale, TooltipsZoomAndScrolling) {
  EXPECT_EQ(wnd->TooltipText(LabelCentre(1)), QStringLiteral("0'04\npic4000.jpg"));
  wnd->SetCursorTime(65300);
  wnd->SetRange(0, 70000);
  const TimeScaleGeometry &g = wnd->Geometry();
  EXPECT_EQ(wnd->TooltipText(QPoint(g.TimeToX(65300), g.AxisY() + 4)), QStringLiteral("1'05.3"));
  EXPECT_TRUE(wnd->TooltipText(QPoint(g.TimeToX(30000), g.AxisY() - 4)).isEmpty());

  EXPECT_EQ(wnd->GetScrollMaximum(), 0);
  double zoom = 1.0;
  // With true the factor multiplies the current zoom, so five calls give 1.1 to the fifth power.
  // With false the value replaces the zoom.
  for (int i = 0; i < 5; ++i) zoom = wnd->SetZoom(1.1, true);
  EXPECT_NEAR(zoom, 1.61051, 1e-9);
  EXPECT_EQ(wnd->GetScrollMaximum(), wnd->Geometry().ScrollMaximum());
  EXPECT_GT(wnd->GetScrollMaximum(), 300);
  const int before = wnd->Geometry().TimeToX(4000);
  wnd->SetScrollPos(100);
  EXPECT_EQ(wnd->Geometry().TimeToX(4000), before - 100) << "scrolling moves the drawing";
  wnd->SetScrollPos(100000);
  // A position beyond the end is held at the maximum, which is 386 here.
  EXPECT_EQ(wnd->GetScrollPos(), wnd->GetScrollMaximum());
  EXPECT_EQ(wnd->SetZoom(1.0, false), 1.0);
  EXPECT_EQ(wnd->GetScrollPos(), 0) << "zoom 1:1 goes back to the start";
  EXPECT_EQ(wnd->SetZoom(0.0, false), 1.0);

  // A running cursor that leaves the view takes it one page on.
  wnd->SetZoom(4.0, false);
  SteppedTimeScaleClock &clock = UseSteppedClock();
  wnd->SetCursorTime(0);
  wnd->Play();
  clock.Advance(30000);
  // At zoom 4 a pixel is about 29.2 ms, so 30000 ms lies some 1029 pixels along the axis, well
  // outside a width of 620 unless the view has followed.
  const int x = wnd->Geometry().TimeToX(wnd->GetCursorTime());
  EXPECT_GT(wnd->GetScrollPos(), 0);
  EXPECT_GE(x, 0);
  EXPECT_LE(x, wnd->width());
}

TEST(TimeScaleProfile, ColoursComeFromTheProfileSection) {
  testing_support::ScopedProfile profile;
  theApp.WriteProfileString(QStringLiteral("TimeScaleWnd"), QStringLiteral("ColorIndex"), QStringLiteral("0,200,0"));
  theApp.WriteProfileString(QStringLiteral("TimeScaleWnd"), QStringLiteral("ColorPtLabelBk"),
                            QStringLiteral("10,20,30"));
  // The control is built after the colours are written, so that it can find them.
  CTimeScaleWnd wnd;
  wnd.resize(620, 200);
  wnd.SetRange(0, 10000);
  TimeScalePoint *point = wnd.AddPoint(QStringLiteral("12"), QString(), 5000, 0, nullptr);
  wnd.SetCursorTime(2000);
  // Grabbing paints the control without showing it, and the label rectangle is read only after
  // that.
  const QImage image = wnd.grab().toImage();
  const TimeScaleGeometry &g = wnd.Geometry();
  EXPECT_EQ(image.pixelColor(g.TimeToX(2000), g.AxisY() + g.nTextHeight - 1), QColor(0, 200, 0));
  // One pixel in from the corner shows the label's background, clear of its edge.
  EXPECT_EQ(image.pixelColor(point->rcLabel.left() + 1, point->rcLabel.top() + 1), QColor(10, 20, 30));
  // 2050 ms lies between the graduations at 2000 and 2100 and three pixels from the cursor, so
  // only the axis line is seen there.
  EXPECT_EQ(image.pixelColor(g.TimeToX(2050), g.AxisY()), QColor(180, 0, 0)) << "the axis keeps its default";
}

TEST(TimeScaleTiny, AControlFewPixelsWideWithAnEmptyRangeStillWorks) {
  testing_support::ScopedProfile profile;
  // The first two sizes are narrower than the two margins together, and the third leaves only 5
  // pixels of axis.
  for (const QSize size : {QSize(0, 0), QSize(3, 3), QSize(25, 8)}) {
    CTimeScaleWnd wnd;
    wnd.resize(size);
    wnd.SetRange(500, 500);
    wnd.AddPoint(QStringLiteral("a"), QString(), 500, 0, nullptr);
    wnd.SetCursorTime(500);
    wnd.show();
    (void)wnd.grab();
    wnd.SetZoom(1.1, true);
    wnd.SetZoom(0.0, false);
    // Some of these positions lie outside the control on purpose; the calls only have to return.
    for (int x : {-5, 0, 2, 12, 40})
      for (int y : {0, 2, 7, 60}) (void)wnd.HitTest(x, y);
    QTest::mousePress(&wnd, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, QPoint(2, 2));
    auto clock = std::make_unique<SteppedTimeScaleClock>();
    SteppedTimeScaleClock &ref = *clock;
    wnd.SetClock(std::move(clock));
    wnd.Play();
    ref.Advance(1000);
    EXPECT_FALSE(wnd.IsPlaying()) << "an empty range ends at once";
    // Start and end are both 500, so the cursor has nowhere to go and stays there.
    EXPECT_EQ(wnd.GetCursorTime(), 500);
  }
}
