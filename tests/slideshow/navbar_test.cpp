// The navigation bar in a window standing for the full-screen window: each button sends its
// command, the buttons a one-picture view cannot use are disabled, the tool tips are the commands'
// prompts, the bar repaints on its next showings after being hidden, and only its top edge drags
// it. Leaves a picture of the bar in the test output.
#include "slideshow/navbar.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include "resources/ids.h"
#include "tests/support/testsupport.h"
#include "windows/commands/commandtexts.h"

namespace {

constexpr int kButtons[] = {ids::ID_AUTOMATIC_SLIDESHOW2, ids::ID_QUIT_SLIDESHOW, ids::ID_PREVIOUS_PICTURE,
                            ids::ID_NEXT_PICTURE, ids::ID_APP_ABOUT};

// The full-screen window paints its picture itself, under the bar.
class PictureWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x20, 0x30, 0x40)); }
};

class NavBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 400);
    ASSERT_TRUE(CNavBar::CreateNavBar(&window, bar, false));
    window.show();
  }
  PictureWindow window;
  CNavBar bar;
};

TEST_F(NavBarTest, ButtonsSendTheirCommandsInOrder) {
  bar.Show(true);
  bar.UpdateButtons(2, false);
  QSignalSpy spy(&bar, &CNavBar::command);
  QList<int> sent;
  for (int id : kButtons) {
    QToolButton *button = bar.Button(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  for (const QList<QVariant> &args : spy) sent << args.at(0).toInt();
  EXPECT_EQ(sent, QList<int>(std::begin(kButtons), std::end(kButtons)));
  // Left to right in the bar's order.
  for (int i = 1; i < 5; ++i) EXPECT_LT(bar.Button(kButtons[i - 1])->x(), bar.Button(kButtons[i])->x());
  EXPECT_EQ(bar.pos(), QPoint(20, 20));
  EXPECT_EQ(bar.parentWidget(), &window);
}

TEST_F(NavBarTest, OnePictureViewDisablesStepsAndAutomatic) {
  bar.UpdateButtons(1, true);
  EXPECT_FALSE(bar.Button(ids::ID_AUTOMATIC_SLIDESHOW2)->isEnabled());
  EXPECT_FALSE(bar.Button(ids::ID_PREVIOUS_PICTURE)->isEnabled());
  EXPECT_FALSE(bar.Button(ids::ID_NEXT_PICTURE)->isEnabled());
  EXPECT_TRUE(bar.Button(ids::ID_QUIT_SLIDESHOW)->isEnabled());
  EXPECT_TRUE(bar.Button(ids::ID_APP_ABOUT)->isEnabled());
  bar.UpdateButtons(4, true);
  EXPECT_TRUE(bar.Button(ids::ID_NEXT_PICTURE)->isEnabled());
  EXPECT_TRUE(bar.Button(ids::ID_AUTOMATIC_SLIDESHOW2)->isChecked());
  bar.SetAutomaticChecked(false);
  EXPECT_FALSE(bar.Button(ids::ID_AUTOMATIC_SLIDESHOW2)->isChecked());
}

TEST_F(NavBarTest, ToolTipsAreTheFirstLineOfThePrompt) {
  for (int id : kButtons) {
    EXPECT_FALSE(bar.Button(id)->toolTip().isEmpty()) << id;
    EXPECT_EQ(bar.Button(id)->toolTip(), CommandPrompt(id).left(79));
    EXPECT_FALSE(bar.Button(id)->toolTip().contains(QLatin1Char('\n')));
  }
}

TEST_F(NavBarTest, RepaintsAgainOnTheNextShowingsAfterBeingHidden) {
  EXPECT_EQ(bar.RemainingRepaints(), 5);
  bar.Show(true);
  EXPECT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.RemainingRepaints(), 4);
  bar.Show(true, 1);
  EXPECT_EQ(bar.RemainingRepaints(), 0);
  bar.Show(false);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(bar.RemainingRepaints(), 3);
  for (int expected : {2, 1, 0, 0}) {
    bar.Show(true);
    EXPECT_EQ(bar.RemainingRepaints(), expected);
  }
  bar.Show(false);
  bar.Show(false);
  EXPECT_EQ(bar.RemainingRepaints(), 3) << "hidden twice counts once";
}

TEST_F(NavBarTest, OnlyTheTopEdgeDragsTheBar) {
  bar.Show(true);
  QSignalSpy spy(&bar, &CNavBar::command);
  // Pressed on the top edge and moved: the bar follows, keeping the point it was taken by.
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(30, 1));
  QMouseEvent move(QEvent::MouseMove, QPointF(130, 51), bar.mapToGlobal(QPointF(130, 51)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &move);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(130, 51));
  EXPECT_EQ(bar.pos(), QPoint(120, 70));
  EXPECT_EQ(spy.count(), 0);
  // Below the top edge the bar does not move.
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(30, 2));
  QMouseEvent low(QEvent::MouseMove, QPointF(90, 40), bar.mapToGlobal(QPointF(90, 40)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &low);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(90, 40));
  EXPECT_EQ(bar.pos(), QPoint(120, 70));
  // A click on a button, given to the window where the button lies, is the button's.
  QToolButton *quit = bar.Button(ids::ID_QUIT_SLIDESHOW);
  const QPoint onQuit = quit->mapTo(&window, quit->rect().center());
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, onQuit);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), ids::ID_QUIT_SLIDESHOW);
}

TEST_F(NavBarTest, Screenshot) {
  bar.UpdateButtons(2, true);
  bar.Show(true);
  QCoreApplication::processEvents();
  const QImage shot = window.grab(QRect(0, 0, 200, 80)).toImage();
  EXPECT_FALSE(shot.isNull());
  // The bar's own colour, not the window's, where it lies.
  EXPECT_NE(shot.pixelColor(bar.x() + 3, bar.y() + bar.height() / 2), QColor(0x20, 0x30, 0x40));
  shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("navbar.png")));
}

}  // namespace
