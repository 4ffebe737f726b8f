// The rectangle tracker on its own and as the full-screen window's crop tracker: handles and hit
// testing, moving, resizing down to the minimum, drawing a new rectangle any way round, Esc and the
// right button restoring the rectangle, a press without movement counting as a click, the crop
// rectangle in picture coordinates through the drawn origin and the zoom, the read-out and the
// centre marker, and the drawn pixels. Leaves a picture of a tracker in the test output.
#include "slideshow/trackrect.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "core/app.h"
#include "resources/ids.h"
#include "slideshow/fullscreeninput.h"
#include "tests/slideshow/fullscreeninputrecorder.h"
#include "tests/support/testsupport.h"

namespace {

using fs_test::Recorder;

// The full-screen window's tracker (solid line, hatched border, handles of 12 outside) placed at a
// client rectangle.
CTrackRect CropTracker(const QRect &rect) {
  CTrackRect tracker = CTrackRect::CropTracker(QRect());
  tracker.rcTrack = rect;
  return tracker;
}

TEST(TrackRect, HandlesAndHitTest) {
  const CTrackRect t = CropTracker(QRect(100, 100, 200, 100));
  EXPECT_EQ(t.HandleRect(CTrackRect::hitTopLeft), QRect(88, 88, 12, 12));
  EXPECT_EQ(t.HandleRect(CTrackRect::hitBottomRight), QRect(300, 200, 12, 12));
  EXPECT_EQ(t.HandleRect(CTrackRect::hitTop), QRect(194, 88, 12, 12));
  EXPECT_EQ(t.HitTest({94, 94}), CTrackRect::hitTopLeft);
  EXPECT_EQ(t.HitTest({305, 150}), CTrackRect::hitRight);
  EXPECT_EQ(t.HitTest({150, 150}), CTrackRect::hitMiddle);
  EXPECT_EQ(t.HitTest({50, 50}), CTrackRect::hitNothing);
  EXPECT_EQ(t.sizeMin, QSize(24, 24));
  // Edge middles need room for three handles and more than 4 pixels.
  const CTrackRect narrow = CropTracker(QRect(0, 0, 40, 41));
  EXPECT_TRUE(narrow.HandleRect(CTrackRect::hitTop).isEmpty());
  EXPECT_FALSE(narrow.HandleRect(CTrackRect::hitLeft).isEmpty());
  EXPECT_EQ(CTrackRect::CursorShapeFor(CTrackRect::hitTopRight), Qt::SizeBDiagCursor);
}

struct TrackCase {
  const char *name;
  QPoint press, release;
  QRect expected;
  bool changed;
};

class TrackRectTracking : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackRectTracking, GivesTheRectangle) {
  const TrackCase &c = GetParam();
  CTrackRect t = CropTracker(QRect(100, 100, 200, 100));
  t.BeginTrack(c.press, false);
  t.TrackTo((c.press + c.release) / 2);
  t.TrackTo(c.release);
  EXPECT_EQ(t.EndTrack(), c.changed);
  EXPECT_EQ(t.rcTrack, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    TrackRect, TrackRectTracking,
    ::testing::Values(
        TrackCase{"MoveInside", {150, 150}, {170, 140}, QRect(120, 90, 200, 100), true},
        TrackCase{"ResizeBottomRight", {305, 205}, {335, 225}, QRect(100, 100, 230, 120), true},
        TrackCase{"ResizeTopEdge", {200, 94}, {200, 64}, QRect(100, 70, 200, 130), true},
        // The left edge dragged past the right one stops at the minimum size.
        TrackCase{"ResizeKeepsTheMinimum", {94, 150}, {500, 150}, QRect(276, 100, 24, 100), true},
        TrackCase{"NewRectangleDownRight", {400, 300}, {460, 340}, QRect(400, 300, 60, 40), true},
        // Drawn toward the top left it is put the right way round.
        TrackCase{"NewRectangleUpLeft", {400, 300}, {350, 250}, QRect(350, 250, 50, 50), true},
        TrackCase{"PressWithoutMovingChangesNothing", {150, 150}, {150, 150}, QRect(100, 100, 200, 100), false}),
    [](const ::testing::TestParamInfo<TrackCase> &info) { return std::string(info.param.name); });

TEST(TrackRect, CancelRestoresTheRectangle) {
  CTrackRect t = CropTracker(QRect(100, 100, 200, 100));
  t.BeginTrack({500, 500}, false);  // a new rectangle
  t.TrackTo({600, 550});
  t.CancelTrack();
  EXPECT_FALSE(t.IsTracking());
  EXPECT_EQ(t.rcTrack, QRect(100, 100, 200, 100));
}

TEST(TrackRect, ReadOutShowsTheDataRectangle) {
  CTrackRect t = CropTracker(QRect(0, 0, 50, 50));
  EXPECT_TRUE(t.InfoText().isEmpty()) << "an empty data rectangle shows no read-out";
  t.rcData = QRect(QPoint(10, 20), QPoint(109, 69));  // (10, 20) to (110, 70) as edges
  EXPECT_EQ(t.InfoText(), QStringLiteral("(10, 20) - (110, 70) [100 x 50]"));
}

TEST(TrackRect, MarkerSizeFromTheSettings) {
  struct Case {
    int type, size;
    QSize half;
  };
  // A rectangle of 200 x 100; the default size -75 spans 75 % of each side.
  for (const Case &c : {Case{4, -75, {75, 37}}, Case{3, -75, {37, 37}}, Case{5, 10, {10, 10}}, Case{2, 7, {7, 7}},
                        Case{0, -75, {0, 0}}, Case{4, 0, {0, 0}}}) {
    theApp.settings().nTrackRectInfoType = c.type;
    theApp.settings().nTrackRectInfoSize = c.size;
    const CTrackRect t(QRect(0, 0, 200, 100), CTrackRect::solidLine);
    EXPECT_EQ(t.MarkerHalfExtent(), c.half) << c.type << " " << c.size;
  }
  theApp.settings().nTrackRectInfoType = 0;
  theApp.settings().nTrackRectInfoSize = -75;
}

TEST(TrackRect, DrawsBorderHandlesReadOutAndMarker) {
  theApp.settings().nTrackRectInfoType = 1;
  CTrackRect t = CropTracker(QRect(60, 50, 280, 160));
  theApp.settings().nTrackRectInfoType = 0;
  t.rcData = QRect(120, 100, 560, 320);
  QImage image(400, 260, QImage::Format_RGB32);
  image.fill(QColor(0x80, 0xA0, 0xC0));
  {
    QPainter p(&image);
    t.Draw(p);
  }
  EXPECT_EQ(image.pixel(59, 100), qRgb(0, 0, 0)) << "the border lies just outside the rectangle";
  EXPECT_EQ(image.pixel(50, 40), qRgb(0, 0, 0)) << "top-left handle outside the corner";
  EXPECT_EQ(image.pixel(345, 215), qRgb(0, 0, 0)) << "bottom-right handle";
  // The cross marker inverts the picture along its diagonals, from (95, 70) toward the centre.
  bool inverted = false;
  for (int x = 95; x < 115; ++x)
    for (int y = 68; y < 84; ++y) inverted |= image.pixel(x, y) == qRgb(0x7F, 0x5F, 0x3F);
  EXPECT_TRUE(inverted);
  // The read-out: white text over a dark grey shadow somewhere on the centre line.
  bool white = false, grey = false;
  for (int x = 80; x < 320; ++x)
    for (int y = 115; y < 145; ++y) {
      white |= image.pixel(x, y) == qRgb(255, 255, 255);
      grey |= image.pixel(x, y) == qRgb(0x40, 0x40, 0x40);
    }
  EXPECT_TRUE(white && grey);
  image.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("trackrect.png")));
}

// --- As the full-screen window's crop tracker -----------------------------------------------------

class CropTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    target.state.cropMode = 1;
    target.state.rasterPicture = true;
    target.state.useNavigation = 2;
    target.state.clientHeight = 600;
    target.state.captionHeight = 40;
    // The picture is drawn at half its size from (20, 10).
    target.state.drawnOrigin = {20, 10};
    target.state.zoomMultiplier = 1;
    target.state.zoomDivisor = 2;
    input.SetCropTracker(&tracker);
  }
  void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), QPointF(p), b, held, Qt::NoModifier);
    input.MousePress(&e);
  }
  void Move(QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    input.MouseMove(&e);
  }
  void Release(QPoint p) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    input.MouseRelease(&e);
  }

  Recorder target;
  FullScreenInput input{target};
  CTrackRect tracker = CropTracker(QRect(100, 100, 200, 100));
};

TEST_F(CropTracking, DragGivesTheCropRectangleInPictureCoordinates) {
  Press({150, 150});
  Move({160, 155});
  Move({170, 160});
  Release({170, 160});
  ASSERT_EQ(target.crops.size(), 1u);
  // Client (120, 110) 200 x 100 -> picture ((120 - 20) * 2, (110 - 10) * 2) 400 x 200.
  EXPECT_EQ(target.crops[0], QRect(200, 200, 400, 200));
  EXPECT_EQ(tracker.rcData, QRect(200, 200, 400, 200));
  EXPECT_EQ(tracker.InfoText(), QStringLiteral("(200, 200) - (600, 400) [400 x 200]"));
  EXPECT_EQ(PictureToClient(target.crops[0], target.state), tracker.rcTrack);
  EXPECT_GE(target.trackerChanges, 3);
  EXPECT_TRUE(target.commands.empty()) << "a crop drag neither steps nor drags the picture";
  EXPECT_TRUE(target.scrolls.empty());
}

TEST_F(CropTracking, NewRectangleOutsideTheTracker) {
  Press({400, 300});
  Move({500, 360});
  Release({500, 360});
  ASSERT_EQ(target.crops.size(), 1u);
  EXPECT_EQ(target.crops[0], QRect(760, 580, 200, 120));
}

TEST_F(CropTracking, EscAndTheRightButtonRestoreTheRectangle) {
  Press({150, 150});
  Move({250, 250});
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  input.KeyPress(&esc);
  EXPECT_EQ(tracker.rcTrack, QRect(100, 100, 200, 100));
  EXPECT_TRUE(target.commands.empty()) << "Esc ends the tracking, not the show";
  Release({250, 250});

  Press({150, 150});
  Move({250, 250});
  Press({250, 250}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(tracker.rcTrack, QRect(100, 100, 200, 100));
  EXPECT_TRUE(target.crops.empty());
  EXPECT_TRUE(target.commands.empty()) << "moved far from the press: no click";
}

TEST_F(CropTracking, PressWithoutChangeIsAClick) {
  Press({150, 150});
  Release({150, 150});
  EXPECT_TRUE(target.crops.empty());
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_NEXT_PICTURE});
  EXPECT_EQ(tracker.rcTrack, QRect(100, 100, 200, 100));
}

TEST_F(CropTracking, CaptionStripOutsideTheTrackerOpensThePopup) {
  Press({400, 580});
  Release({400, 580});
  EXPECT_EQ(target.commands, std::vector<int>{ids::ID_FS_INFO_POPUP_STRIP});
  EXPECT_TRUE(target.crops.empty());
}

TEST_F(CropTracking, OnlyForARasterPictureOutsideAMultipleShow) {
  target.state.multipleShow = true;
  Press({150, 150});
  Move({250, 250});
  Release({250, 250});
  target.state.multipleShow = false;
  target.state.rasterPicture = false;
  Press({150, 150});
  Move({250, 250});
  Release({250, 250});
  EXPECT_TRUE(target.crops.empty());
  EXPECT_EQ(tracker.rcTrack, QRect(100, 100, 200, 100));
}

}  // namespace
