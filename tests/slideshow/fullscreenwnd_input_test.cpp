// The full-screen window driven through its one set of input rules: keys of the key table change
// what the window shows, a crop rectangle dragged with the mouse ends up as the picture's crop
// rectangle in picture pixels, the caption strip and Shift+C open the picture information popup,
// the right button opens the context menu or the picture's link, the wheel zooms, scrolls and moves
// the stereo cursor, and a joystick fed through a pipe drives a show from its first picture to its
// end. Leaves pictures of the crop tracker and of the cropped picture in the test output.
#include <gtest/gtest.h>
#include <linux/joystick.h>

#include <QtCore/QUrl>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <functional>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreeninput.h"
#include "slideshow/fullscreenjoystick.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/joystickdevice.h"
#include "slideshow/trackrect.h"
#include "tests/slideshow/fullscreenshowfixture.h"
#include "tests/slideshow/joystickfeed.h"
#include "tests/support/testsupport.h"
#include "windows/fullcommentpopup.h"
#include "windows/menulocalize.h"
#include "windows/quirvelview.h"

namespace {

using namespace fs_test;

void Wheel(QWidget *w, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(100, 100);
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(w, &event);
}

// The mouse moved over the window with no button held.
void Hover(QWidget *w, QPoint at) {
  QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

QAction *MenuAction(QMenu *menu, int id) {
  for (QAction *action : menu->actions()) {
    if (CommandIdOf(action) == id) return action;
    if (action->menu())
      if (QAction *inner = MenuAction(action->menu(), id)) return inner;
  }
  return nullptr;
}

// A key of the key table and what it must have done to the window.
struct KeyCase {
  const char *name;
  int key;
  Qt::KeyboardModifiers modifiers;
  std::function<bool(CFullScreenWnd *, CQuirvelDoc *)> done;
};

TEST_F(FullScreenShow, KeysOfTheTableDriveTheWindow) {
  const KeyCase cases[] = {
      {"F fits", Qt::Key_F, Qt::NoModifier, [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 1; }},
      {"I normal size", Qt::Key_I, Qt::NoModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 0 && w->ShownSize() == QSize(640, 480); }},
      {"H fits the height", Qt::Key_H, Qt::NoModifier, [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 8; }},
      {"V fits the width", Qt::Key_V, Qt::NoModifier, [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 9; }},
      {"Z zooms in from the fitted size", Qt::Key_Z, Qt::NoModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 12 && w->ShownSize() == QSize(640, 480); }},
      {"Shift+Ctrl+Z zooms out", Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 12 && w->ShownSize().width() <= 320; }},
      {"Ctrl+Z does nothing", Qt::Key_Z, Qt::ControlModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *) { return w->DisplayMode() == 1 && w->ShownSize() == QSize(320, 240); }},
      {"M sizes smartly", Qt::Key_M, Qt::NoModifier, [](CFullScreenWnd *w, CQuirvelDoc *) { return w->SmartMode() == 5; }},
      {"C hides the comment", Qt::Key_C, Qt::NoModifier, [](CFullScreenWnd *w, CQuirvelDoc *) { return !w->CommentShown(); }},
      {"Shift+C opens the information popup", Qt::Key_C, Qt::ShiftModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *) {
         return w->InfoPopup() && theApp.slideshow().pInfoPopup == w->InfoPopup() && w->InfoPopup()->isVisible();
       }},
      {"K defines a crop rectangle", Qt::Key_K, Qt::NoModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *) { return w->CropMode() == 1 && w->CropTracker(); }},
      {"P shows several at once", Qt::Key_P, Qt::NoModifier,
       [](CFullScreenWnd *, CQuirvelDoc *) { return (theApp.slideshow().nSlideshowMode & 0x20000) != 0; }},
      {"Space steps on", Qt::Key_Space, Qt::NoModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *album) { return w->ShownPicture() == album->GetPictureByIndex(2); }},
      {"Backspace steps back", Qt::Key_Backspace, Qt::NoModifier,
       [](CFullScreenWnd *w, CQuirvelDoc *album) { return w->ShownPicture() == album->GetPictureByIndex(0); }},
      {"Esc ends the show", Qt::Key_Escape, Qt::NoModifier,
       [](CFullScreenWnd *, CQuirvelDoc *) { return CFullScreenWnd::Instance() == nullptr; }},
  };
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  album->GetPictureByIndex(1)->sComment = QStringLiteral("Green field");  // Shift+C has something to show
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.name);
    theApp.slideshow().nSlideshowMode = 0;
    view->SetCurrentPicture(album->GetPictureByIndex(1));
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
    Press(w, Qt::Key_F);  // from the fitted picture, whatever the album's default
    ASSERT_EQ(w->DisplayMode(), 1);
    QPointer<CFullScreenWnd> alive(w);
    Press(w, c.key, c.modifiers);
    EXPECT_TRUE(c.done(alive, album));
    if (alive) {
      if (QWidget *popup = alive->InfoPopup()) popup->close();
      alive->OnQuitSlideshow();
    }
    Flush();
  }
  theApp.slideshow().nSlideshowMode = 0;
}

// Shift+C and a click on the caption show the full comment; a picture without one opens no empty box.
TEST_F(FullScreenShow, FullCommentOpensOnlyWhenThereIsOne) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  album->sDSFullComment = QStringLiteral("%FC");
  album->GetPictureByIndex(1)->sComment = QStringLiteral("Green field\nat noon");
  theApp.slideshow().nSlideshowMode = 0;
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  Press(w, Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(w->InfoPopup(), nullptr);
  EXPECT_EQ(theApp.slideshow().pInfoPopup, nullptr);
  EXPECT_TRUE(w->OnFullScreenCommand(ids::ID_FS_INFO_POPUP_STRIP));
  EXPECT_EQ(w->InfoPopup(), nullptr);
  Press(w, Qt::Key_Space);
  ASSERT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
  Press(w, Qt::Key_C, Qt::ShiftModifier);
  auto *popup = qobject_cast<CFullCommentPopup *>(w->InfoPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->Text(), QStringLiteral("Green field\nat noon"));
  popup->close();
  Flush();
  w->OnQuitSlideshow();
  Flush();
}

TEST_F(FullScreenShow, EveryCommandOfTheKeyTableHasAHandler) {
  CQuirvelView *view = ThreePictures();
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  for (const FullScreenKeyRow &row : FullScreenKeyTable()) {
    if (row.command > 0) {
      EXPECT_TRUE(w->HasCommandHandler(row.command)) << row.command;
    }
  }
}

TEST_F(FullScreenShow, StepKeysAndClicksFollowTheNavigationWord) {
  struct Case {
    int navigation;
    bool keysStep, clickSteps;
  } cases[] = {{3, true, true}, {1, true, false}, {2, false, true}, {0, false, false}};
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  album->sDSFullScreen.clear();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.navigation);
    theApp.settings().nUseNavigation = c.navigation;
    theApp.slideshow().nSlideshowMode = 0;
    view->SetCurrentPicture(album->GetPictureByIndex(0));
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    Press(w, Qt::Key_Space);
    EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(c.keysStep ? 1 : 0));
    MyPicture *before = w->ShownPicture();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    Flush();
    EXPECT_EQ(w->ShownPicture() != before, c.clickSteps);
    w->OnQuitSlideshow();
    Flush();
  }
}

TEST_F(FullScreenShow, CropRectangleDraggedWithTheMouse) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  album->sDSFullScreen.clear();
  album->SetModifiedFlag(false);
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  MyPicture *picture = album->GetPictureByIndex(0);
  ASSERT_EQ(w->ShownPicture(), picture);
  // 80 x 60 at three times its size, in the middle of 320 x 240.
  ASSERT_EQ(w->ShownSize(), QSize(240, 180));
  const QPoint at = w->ptDrawn;
  const QImage plain = w->BackBuffer().copy();

  Press(w, Qt::Key_K);
  ASSERT_EQ(w->CropMode(), 1);
  CTrackRect *tracker = w->CropTracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(tracker->rcData.isEmpty());
  // Esc while drawing drops the rectangle and leaves the show running.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 30));
  QTest::mouseMove(w, at + QPoint(90, 90));
  Press(w, Qt::Key_Escape);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(90, 90));
  Flush();
  ASSERT_EQ(CFullScreenWnd::Instance(), w);
  EXPECT_FALSE(picture->hasCropRect());
  EXPECT_EQ(w->ShownPicture(), picture);

  // A drag from picture pixel (10, 5) to (50, 40) crops those pixels.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 15));
  QTest::mouseMove(w, at + QPoint(90, 60));
  QTest::mouseMove(w, at + QPoint(150, 120));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(150, 120));
  Flush();
  EXPECT_EQ(w->ShownPicture(), picture);  // a drag that draws is no click
  ASSERT_TRUE(picture->hasCropRect());
  EXPECT_EQ(picture->rcCrop.left, 10);
  EXPECT_EQ(picture->rcCrop.top, 5);
  EXPECT_NEAR(picture->rcCrop.right, 50, 1);
  EXPECT_NEAR(picture->rcCrop.bottom, 40, 1);
  EXPECT_TRUE(album->IsModified());
  const RECT crop = picture->rcCrop;
  EXPECT_EQ(tracker->rcData, QRect(crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top));
  EXPECT_EQ(tracker->InfoText(), QStringLiteral("(%1, %2) - (%3, %4) [%5 x %6]")
                                     .arg(crop.left)
                                     .arg(crop.top)
                                     .arg(crop.right)
                                     .arg(crop.bottom)
                                     .arg(crop.right - crop.left)
                                     .arg(crop.bottom - crop.top));
  // The tracker stands over the picture in the back buffer, around the crop rectangle.
  const QRect onScreen = tracker->rcTrack;
  EXPECT_EQ(onScreen.topLeft(), at + QPoint(30, 15));
  EXPECT_NE(w->BackBuffer().pixel(onScreen.left() - 1, onScreen.center().y()),
            plain.pixel(onScreen.left() - 1, onScreen.center().y()));
  Save(w, QStringLiteral("fullscreen-crop-tracker.png"));

  // The rectangle moved by its middle: the same size, somewhere else.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, onScreen.center());
  QTest::mouseMove(w, onScreen.center() + QPoint(30, 0));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, onScreen.center() + QPoint(30, 0));
  Flush();
  EXPECT_EQ(picture->rcCrop.left, crop.left + 10);
  EXPECT_EQ(picture->rcCrop.right - picture->rcCrop.left, crop.right - crop.left);

  // Cropping on: only the rectangle is shown, fitted as the rest would be.
  Press(w, Qt::Key_K);
  ASSERT_EQ(w->CropMode(), 2);
  const QSize shown = w->ShownSize();
  const int cw = picture->rcCrop.right - picture->rcCrop.left, ch = picture->rcCrop.bottom - picture->rcCrop.top;
  EXPECT_EQ(shown.width() * ch, shown.height() * cw);
  EXPECT_GT(shown.width(), cw);
  EXPECT_TRUE(Near(Centre(w), Qt::red));
  Save(w, QStringLiteral("fullscreen-crop-active.png"));

  // Clearing the definition (from the context menu's command) empties the crop rectangle.
  w->OnFullScreenCommand(ids::ID_CROP_CLEAR);
  EXPECT_FALSE(picture->hasCropRect());
  EXPECT_TRUE(tracker == w->CropTracker() && tracker->rcData.isEmpty());
  Press(w, Qt::Key_Escape);
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
}

TEST_F(FullScreenShow, CaptionStripMenuAndLinkByMouse) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *picture = album->GetPictureByIndex(0);
  picture->sURL = QStringLiteral("https://pictures.invalid/a");
  picture->sComment = QStringLiteral("Red");
  QList<QUrl> opened;
  UrlOpener previous = SetUrlOpener([&](const QUrl &url) {
    opened << url;
    return true;
  });
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);

  // A click in the caption strip opens the information popup instead of stepping.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, kHeight - 2));
  Flush();
  EXPECT_EQ(w->ShownPicture(), picture);
  ASSERT_NE(w->InfoPopup(), nullptr);
  EXPECT_EQ(theApp.slideshow().pInfoPopup, w->InfoPopup());
  // Shift+C closes it again.
  Press(w, Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(w->InfoPopup(), nullptr);
  EXPECT_EQ(theApp.slideshow().pInfoPopup, nullptr);

  // The right button in the bottom strip opens the picture's link; elsewhere the menu.
  QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(100, kHeight - 2));
  Flush();
  EXPECT_EQ(opened, QList<QUrl>({QUrl(picture->sURL)}));
  EXPECT_EQ(w->ContextMenu(), nullptr);
  QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  Flush();
  QMenu *menu = w->ContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(theApp.busy().bAlbumBusy);
  QAction *define = MenuAction(menu, ids::ID_CROP_DEFINE);
  ASSERT_NE(define, nullptr);
  EXPECT_FALSE(define->isChecked());
  define->trigger();
  menu->close();
  Flush();
  EXPECT_EQ(w->CropMode(), 1);
  EXPECT_FALSE(theApp.busy().bAlbumBusy);
  // The menu shows the state the command left.
  QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  Flush();
  ASSERT_NE(w->ContextMenu(), nullptr);
  EXPECT_TRUE(MenuAction(w->ContextMenu(), ids::ID_CROP_DEFINE)->isChecked());
  MenuAction(w->ContextMenu(), ids::ID_QUIT_SLIDESHOW)->trigger();
  Flush();
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
  SetUrlOpener(previous);
}

TEST_F(FullScreenShow, APictureLinkThatIsNoWebPageOrMailIsOpenedOnlyWhenTheUserSaysSo) {
  // An album's link to a script file went to the desktop's opener as it stood, which ran it.
  CQuirvelView *view = ThreePictures();
  MyPicture *picture = view->GetAlbum()->GetPictureByIndex(0);
  QList<QUrl> opened;
  ScopedHook<UrlOpener> opener{SetUrlOpener, [&](const QUrl &url) {
                                 opened << url;
                                 return true;
                               }};
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  const struct {
    const char *link;
    bool asked;
    int answer;
    bool opened;
  } cases[] = {
      {"https://pictures.invalid/a", false, 0, true},
      {"http://pictures.invalid/b", false, 0, true},
      {"mailto:someone@pictures.invalid", false, 0, true},
      {"file:///tmp/holiday/evil.vbs", true, mb::IDNO, false},
      {"file:///tmp/holiday/evil.vbs", true, mb::IDYES, true},
      {"/tmp/holiday/evil.js", true, mb::IDNO, false},
      {"smb://server/share/run.desktop", true, mb::IDNO, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.link);
    picture->sURL = QString::fromUtf8(c.link);
    opened.clear();
    testing_support::MessageRecorder messages;
    messages.answers = {c.answer};
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(100, kHeight - 2));
    Flush();
    ASSERT_EQ(messages.shown.size(), c.asked ? 1 : 0);
    if (c.asked) {
      // The question names the link as it is, and says what opening it may do.
      EXPECT_TRUE(messages.shown[0].text.contains(QString::fromUtf8(c.link).section(QLatin1Char('/'), -1)));
      EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("program")));
      EXPECT_EQ(messages.shown[0].type & 0xF00, mb::MB_DEFBUTTON2);
    }
    EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
  }
  Press(w, Qt::Key_Escape);
}

TEST_F(FullScreenShow, WheelZoomsScrollsAndMovesTheStereoCursor) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  view->SetCurrentPicture(album->GetPictureByIndex(1));
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  Press(w, Qt::Key_I);  // 640 x 480 at 1:1
  ASSERT_EQ(w->ShownSize(), QSize(640, 480));
  // Ctrl and the wheel toward the user: 1:1 becomes 11:10.
  Wheel(w, -120, Qt::ControlModifier);
  EXPECT_EQ(w->ZoomMultiplier(), 11);
  EXPECT_EQ(w->ZoomDivisor(), 10);
  EXPECT_EQ(w->ShownSize(), QSize(704, 528));
  EXPECT_EQ(w->DisplayMode(), 12);
  Wheel(w, 120, Qt::ControlModifier);
  EXPECT_EQ(w->ShownSize(), QSize(640, 480));
  // Plain: down scrolls down, up back; Shift: nothing.
  const QPoint origin = w->Origin();
  Wheel(w, -120);
  EXPECT_GT(w->Origin().y(), origin.y());
  Wheel(w, 120);
  EXPECT_EQ(w->Origin(), origin);
  Wheel(w, -120, Qt::ShiftModifier);
  EXPECT_EQ(w->Origin(), origin);

  // Shift with the middle button: the second cursor half a width to the right, which the wheel
  // moves; once more and it is gone.
  Hover(w, QPoint(50, 50));
  QTest::mouseClick(w, Qt::MiddleButton, Qt::ShiftModifier, QPoint(50, 50));
  Flush();
  ASSERT_EQ(w->StereoCursor(), 1);
  EXPECT_EQ(w->StereoOffset(), kWidth / 2);
  Wheel(w, 120);
  EXPECT_EQ(w->StereoOffset(), kWidth / 2 * (1000 - 6) / 1000);
  EXPECT_EQ(w->Origin(), origin);
  // The second arrow is painted over the picture on the screen, not into the back buffer.
  const QImage screen = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint copy(50 + w->StereoOffset() + 2, 50 + 8);
  EXPECT_NE(screen.pixel(copy), w->BackBuffer().pixel(copy));
  QTest::mouseClick(w, Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(50, 50));
  Flush();
  EXPECT_EQ(w->StereoCursor(), 0);
  QTest::mouseClick(w, Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(50, 50));
  Flush();
  EXPECT_EQ(w->StereoCursor(), 3);
  EXPECT_EQ(w->StereoOffset(), 8);
}

// --- the joystick ---

js_event Button(int number, bool down) {
  return {0, std::int16_t(down ? 1 : 0), JS_EVENT_BUTTON, std::uint8_t(number)};
}
js_event Axis(int number, int value) { return {0, std::int16_t(value), JS_EVENT_AXIS, std::uint8_t(number)}; }

class FullScreenJoystickShow : public FullScreenShow {
 protected:
  void SetUp() override {
    FullScreenShow::SetUp();
    theApp.settings().nJoystick = 0;
    theApp.settings().nJoystickScroll = 50;
    theApp.LoadJoystickCommandMap(0);  // 1 next, 2 previous, 1+2 quit ...
    FullScreenJoystick::ForgetLastButtons();
  }
  void TearDown() override {
    FullScreenShow::TearDown();
    JoystickDevice::SetDevicePattern(QString());
  }
  // Writes records, waits until the window's joystick has read them and lets the window act.
  static void Feed(CFullScreenWnd *w, JoystickFeed &feed, const std::vector<js_event> &events) {
    ASSERT_NE(w->Joystick(), nullptr);
    QSignalSpy spy(&w->Joystick()->Device(), &JoystickDevice::changed);
    feed.Write(events);
    ASSERT_TRUE(spy.wait(5000));
    Flush();
  }
};

TEST_F(FullScreenJoystickShow, JoystickDrivesAWholeShow) {
  JoystickFeed feed;
  ASSERT_TRUE(feed.Create(0));
  theApp.settings().nUseNavigation = 3 | 0x4;
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Joystick(), nullptr);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));

  // Button 1: the next picture, once however long it is held.
  Feed(w, feed, {Button(0, true)});
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
  Feed(w, feed, {Axis(0, 100)});
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
  Feed(w, feed, {Button(0, false)});
  // Zoomed in on the large picture, the stick pushed right pans to the right.
  Press(w, Qt::Key_Z);
  Press(w, Qt::Key_Z);
  ASSERT_EQ(w->ShownSize(), QSize(1280, 960));
  const int x = w->Origin().x();
  Feed(w, feed, {Axis(0, 32767)});
  EXPECT_GT(w->Origin().x(), x);
  Feed(w, feed, {Axis(0, 0)});
  EXPECT_FALSE(w->Joystick()->IsRepeating());
  // Button 2 goes back a picture; buttons 1 and 2 together end the show.
  Feed(w, feed, {Button(1, true)});
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  Feed(w, feed, {Button(1, false)});
  QPointer<CFullScreenWnd> alive(w);
  feed.Write({Button(0, true), Button(1, true)});
  QTRY_VERIFY_WITH_TIMEOUT(!alive || CFullScreenWnd::Instance() == nullptr, 5000);
  Flush();
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
  EXPECT_TRUE(view->isEnabled());
}

TEST_F(FullScreenJoystickShow, MissingJoystickIsToldUnlessQuietAndTheShowRuns) {
  testing_support::TempDir empty;
  JoystickDevice::SetDevicePattern(empty.file(QStringLiteral("js%1")));
  struct Case {
    int navigation;
    int messages;
  } cases[] = {{3 | 0x4, 1}, {3 | 0x4 | 0x80, 0}, {3, 0}};
  CQuirvelView *view = ThreePictures();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.navigation);
    testing_support::MessageRecorder messages;
    theApp.settings().nUseNavigation = c.navigation;
    theApp.slideshow().nSlideshowMode = 0;
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Joystick(), nullptr);
    ASSERT_EQ(messages.shown.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_JOYSTICK_NOT_CAPTURED));
    }
    MyPicture *first = w->ShownPicture();
    Press(w, Qt::Key_Space);
    EXPECT_NE(w->ShownPicture(), first);
    w->OnQuitSlideshow();
    Flush();
  }
}

}  // namespace
