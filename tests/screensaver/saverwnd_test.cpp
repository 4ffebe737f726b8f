// The screen saver's window on its own: without an album it bounces its logo (a screenshot goes to
// the test output), and the user's input ends it (a key, a click, the wheel, a move of the mouse
// from where it first stood) once, after which it says it has ended; the preview needs a window to
// draw in. The logo bounces off the edges and is stretched over a window smaller than itself.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "screensaver/saverlogo.h"
#include "screensaver/saverwnd.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::ScopedProfile;

// A saver window without an album, so that it shows its logo.
class SaverWindow : public testing::Test {
 protected:
  void SetUp() override {
    window = new CSaverWnd(CSaverWnd::kSaverMode, SaverSettings(), CSaverWnd::Options{false, QString(), {}});
    ended = std::make_unique<QSignalSpy>(window.data(), &CSaverWnd::ended);
    window->Run(QRect(0, 0, 640, 480));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->mode() == CSaverWnd::kLogoMode; }, 5000));
  }
  void TearDown() override { delete window.data(); }

  void Move(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
  }
  // True once the window has closed and said so.
  bool EndsSoon() { return QTest::qWaitFor([&] { return !window; }, 5000) && ended->size() == 1; }

  ScopedProfile profile;
  QPointer<CSaverWnd> window;
  std::unique_ptr<QSignalSpy> ended;
};

TEST_F(SaverWindow, WithoutAnAlbumTheLogoBounces) {
  const QImage first = window->grab().toImage();
  QTest::qWait(300);
  const QImage later = window->grab().toImage();
  EXPECT_NE(first, later);
  // Black around the logo, and the logo's light text somewhere.
  EXPECT_EQ(later.pixelColor(639, 479), QColor(Qt::black));
  bool light = false;
  for (int y = 0; y < later.height() && !light; y += 2)
    for (int x = 0; x < later.width() && !light; x += 2) light = later.pixelColor(x, y).lightness() > 200;
  EXPECT_TRUE(light);
  EXPECT_TRUE(later.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("screensaver-logo.png"))));
}

TEST_F(SaverWindow, TheFirstMouseMoveIsWhereTheMouseStands) {
  Move(QPoint(100, 100));
  Move(QPoint(100, 100));
  QTest::qWait(100);
  EXPECT_TRUE(window);
  Move(QPoint(101, 100));
  EXPECT_TRUE(EndsSoon());
}

TEST_F(SaverWindow, AKeyEndsIt) {
  QTest::keyClick(window.data(), Qt::Key_Shift);
  EXPECT_TRUE(EndsSoon());
}

TEST_F(SaverWindow, AClickEndsIt) {
  QTest::mouseClick(window.data(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(EndsSoon());
}

TEST_F(SaverWindow, TheWheelEndsIt) {
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(window, &wheel);
  EXPECT_TRUE(EndsSoon());
}

TEST_F(SaverWindow, ItEndsOnceWhateverComes) {
  window->RequestClose();
  QTest::keyClick(window.data(), Qt::Key_A);
  window->RequestClose();
  EXPECT_TRUE(EndsSoon());
  QTest::qWait(50);
  EXPECT_EQ(ended->size(), 1);
}

TEST(SaverPreview, NeedsAWindowToDrawIn) {
  CSaverWnd preview(CSaverWnd::kPreviewMode, SaverSettings(), CSaverWnd::Options{false, QString(), {}});
  // Offscreen there are no windows of other programs, and 0 names none anywhere.
  EXPECT_FALSE(preview.RunPreview(0));
  EXPECT_FALSE(preview.RunPreview(12345));
  EXPECT_FALSE(preview.isVisible());
}

TEST(SaverLogo, BouncesOffTheEdges) {
  SaverLogo logo;
  logo.Reset();
  const QSize window(SaverLogo::kSize.width() + 12, SaverLogo::kSize.height() + 7);
  std::vector<QPoint> places;
  for (int i = 0; i < 6; ++i) {
    const QRect before = logo.Place(window);
    const QRect repaint = logo.Step(window);
    EXPECT_TRUE(repaint.contains(before) && repaint.contains(logo.Place(window)));
    places.push_back(logo.Place(window).topLeft());
  }
  EXPECT_EQ(places, (std::vector<QPoint>{{5, 5}, {10, 7}, {12, 2}, {7, 0}, {2, 5}, {0, 7}}));
}

TEST(SaverLogo, IsStretchedOverAWindowSmallerThanItself) {
  SaverLogo logo;
  logo.Reset();
  const QSize small(152, 112);
  EXPECT_EQ(logo.Place(small), QRect(QPoint(0, 0), small));
  logo.Step(small);
  EXPECT_EQ(logo.Place(small), QRect(QPoint(0, 0), small));
}

}  // namespace
