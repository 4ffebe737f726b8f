// The full-screen window driven as a user drives it: a show started from the thumbnail view,
// stepped, zoomed, scrolled, dragged, gone back through and quit by keys and mouse, with what the
// back buffer shows and what the album and the view keep afterwards checked; the layout of the
// display modes; the orders of a show, its end, automatic advance and the history; transitions
// (and one that cannot run); panning by elapsed time; a picture that cannot be read; the shown
// picture deleted and the album closed under the show; the screen saver held off over the session
// bus. Leaves pictures of a show and of a transition half way in the test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/navbar.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionlist.h"
#include "slideshow/transitionservices.h"
#include "tests/slideshow/fullscreenshowfixture.h"
#include "tests/slideshow/transitiontestkit.h"
#include "tests/support/testsupport.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

using namespace fs_test;

TEST_F(FullScreenShow, WholeShowByKeysAndMouse) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  album->sDSFullScreen.clear();  // no comment strip over the pixels checked
  album->SetModifiedFlag(false);
  theApp.slideshow().nSlideshowMode = 0x10000;  // automatic advance survives the show
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(theApp.slideshow().pFullScreenWnd, w);
  EXPECT_EQ(theApp.slideshow().nSlideshowMode, 0x10002);
  EXPECT_FALSE(view->isEnabled());
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  EXPECT_TRUE(w->IsTimerActive(CFullScreenWnd::kDelayTimer));
  // Smart sizing (the album's default): 80 x 60 fits three times into 320 x 240.
  EXPECT_EQ(w->ZoomStep(), 3);
  EXPECT_EQ(w->ShownSize(), QSize(240, 180));
  EXPECT_TRUE(Near(Centre(w), Qt::red));
  EXPECT_TRUE(Near(At(w, 10, 10), Qt::black));
  ExpectScreenMatchesBuffer(w);

  // Space: the next picture, too large, is fitted.
  Press(w, Qt::Key_S);  // automatic advance off, so that no timer steps meanwhile
  EXPECT_FALSE(w->IsTimerActive(CFullScreenWnd::kDelayTimer));
  Press(w, Qt::Key_Space);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
  EXPECT_EQ(view->CurrentPosition(), 1);
  EXPECT_EQ(w->DisplayMode(), 1);
  EXPECT_EQ(w->ShownSize(), QSize(320, 240));
  EXPECT_TRUE(Near(At(w, 300, 200), Qt::green));

  // Zoom in from the fitted picture (1:2): the next step, 1:1, which stays (mode 12); out again
  // gives the fitted size back, and in twice 2:1.
  Press(w, Qt::Key_Z);
  EXPECT_EQ(w->ZoomStep(), 1);
  EXPECT_EQ(w->DisplayMode(), 12);
  EXPECT_EQ(w->ShownSize(), QSize(640, 480));
  Press(w, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_EQ(w->ShownSize(), QSize(320, 240));
  Press(w, Qt::Key_Z);
  Press(w, Qt::Key_Z);
  EXPECT_EQ(w->ZoomStep(), 2);
  EXPECT_EQ(w->ShownSize(), QSize(1280, 960));
  Press(w, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_EQ(w->ZoomStep(), 1);
  EXPECT_EQ(w->ShownSize(), QSize(640, 480));
  const QPoint start = w->Origin();
  Press(w, Qt::Key_Right);
  EXPECT_EQ(w->Origin(), start + QPoint(2, 0));
  // Home with Ctrl: the top left corner, which shows the picture's white mark.
  Press(w, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(w->Origin(), QPoint(0, 0));
  EXPECT_TRUE(Near(At(w, 2, 2), Qt::white));
  // A drag moves the picture with the mouse; a drag is no click, so the show stays.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QTest::mouseMove(w, QPoint(150, 120));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  Flush();
  EXPECT_EQ(w->Origin(), QPoint(50, 30));
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
  ExpectScreenMatchesBuffer(w);
  // A click steps on.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  Flush();
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(2));
  // Past the end the show wraps to the first picture; B goes back the other way.
  Press(w, Qt::Key_Space);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  Press(w, Qt::Key_B);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(2));
  EXPECT_EQ(view->CurrentPosition(), 2);
  // Go back (Alt+Left) walks the history, which it does not add to.
  const int history = w->HistorySize();
  Press(w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  EXPECT_EQ(w->HistorySize(), history - 1);

  Press(w, Qt::Key_Escape);
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
  EXPECT_EQ(theApp.slideshow().pFullScreenWnd, nullptr);
  // The order is gone, the automatic bit stays as the user left it (off).
  EXPECT_EQ(theApp.slideshow().nSlideshowMode, 0);
  EXPECT_TRUE(view->isEnabled());
  EXPECT_EQ(view->CurrentPosition(), 0);
  EXPECT_EQ(album->llAlbumFlags, AlbumFlag::Default);
  EXPECT_FALSE(album->IsModified());
  // A show starts again, from the current picture, by Enter (View picture).
  QTest::keyClick(view, Qt::Key_Return);
  Flush();
  w = CFullScreenWnd::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(theApp.slideshow().nSlideshowMode & 0xFF, 1);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  // One picture: Space does not step.
  Press(w, Qt::Key_Space);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  Save(w, QStringLiteral("fullscreen-view-picture.png"));
  Press(w, Qt::Key_Escape);
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
}

TEST_F(FullScreenShow, DisplayModesLayOutThePicture) {
  theApp.settings().rcFullScreen = RECT{0, 0, 1200, 900};
  theApp.settings().nSmartFactor = 3;
  CQuirvelView *view = Album({{"p.jpg", {400, 300}, Qt::yellow}, {"q.jpg", {300, 200}, Qt::cyan},
                              {"r.jpg", {500, 200}, Qt::magenta}, {"s.jpg", {1600, 500}, Qt::gray}});
  CQuirvelDoc *album = view->GetAlbum();
  album->llAlbumFlags = (AlbumFlag::Default & ~AlbumFlag::DisplayModeMask) | 0;  // normal
  CFullScreenWnd *w = Start(view, ids::ID_VIEW_PICTURE);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Origin(), QPoint(-400, -300));
  w->ApplyDisplayMode(1, true, false);
  EXPECT_EQ(w->ShownSize(), QSize(1200, 900));
  EXPECT_EQ(w->ZoomMultiplier(), 900);
  EXPECT_EQ(w->ZoomDivisor(), 300);
  // Zoom steps: there is no step 0 or -1.
  w->ApplyDisplayMode(0, true, false);
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int step;
  };
  const Step steps[] = {{Qt::Key_Z, Qt::NoModifier, 2}, {Qt::Key_Z, Qt::NoModifier, 3}, {Qt::Key_Z, Qt::ShiftModifier, 2},
                        {Qt::Key_Z, Qt::ShiftModifier, 1}, {Qt::Key_Z, Qt::ShiftModifier, -2},
                        {Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier, -3}, {Qt::Key_Z, Qt::NoModifier, -2},
                        {Qt::Key_Z, Qt::NoModifier, 1}};
  for (const Step &s : steps) {
    Press(w, s.key, s.modifiers);
    EXPECT_EQ(w->ZoomStep(), s.step);
    EXPECT_EQ(w->DisplayMode(), 12);
  }
  // Z with Ctrl alone does nothing.
  Press(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->ZoomStep(), 1);
  // From a fitted factor between two steps (900:300 here, then 1200:500) the keys step to the
  // steps around it, and zooming back across it stops at it again: Z and Shift+Z undo each other.
  struct Zoom {
    Qt::KeyboardModifiers modifiers;
    QSize shown;
  };
  const struct {
    const char *what;
    MyPicture *picture;
    std::vector<Zoom> zooms;
  } fitted[] = {
      {"3:1 fitted exactly", album->GetPictureByIndex(0),
       {{Qt::NoModifier, {1600, 1200}}, {Qt::ShiftModifier, {1200, 900}}, {Qt::ShiftModifier, {800, 600}}}},
      {"12:5 fitted", album->GetPictureByIndex(2),
       {{Qt::NoModifier, {1500, 600}},
        {Qt::ShiftModifier, {1200, 480}},
        {Qt::ShiftModifier, {1000, 400}},
        {Qt::NoModifier, {1200, 480}},
        {Qt::NoModifier, {1500, 600}},
        {Qt::NoModifier, {2000, 800}}}},
      {"3:4 fitted", album->GetPictureByIndex(3),
       {{Qt::ShiftModifier, {800, 250}}, {Qt::NoModifier, {1200, 375}}, {Qt::NoModifier, {1600, 500}},
        {Qt::ShiftModifier, {1200, 375}}}},
  };
  for (const auto &f : fitted) {
    SCOPED_TRACE(f.what);
    w->ShowPicture(f.picture, false, false, false);
    Press(w, Qt::Key_F);
    ASSERT_EQ(w->DisplayMode(), 1);
    for (const Zoom &z : f.zooms) {
      Press(w, Qt::Key_Z, z.modifiers);
      EXPECT_EQ(w->ShownSize(), z.shown);
      EXPECT_EQ(w->DisplayMode(), 12);
    }
    // In and out again: the fitted picture where it was, centred.
    Press(w, Qt::Key_F);
    const QPoint fitted = w->Origin();
    const QSize fittedSize = w->ShownSize();
    Press(w, Qt::Key_Z);
    Press(w, Qt::Key_Z);
    Press(w, Qt::Key_Z, Qt::ShiftModifier);
    Press(w, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(w->ShownSize(), fittedSize);
    EXPECT_EQ(w->Origin(), fitted);
  }
  w->ShowPicture(album->GetPictureByIndex(0), false, false, false);
  w->ApplyDisplayMode(0, true, false);
  // Fit height and width keep the picture at the left and top edge.
  Press(w, Qt::Key_H);
  EXPECT_EQ(w->ShownSize(), QSize(1200, 900));
  EXPECT_EQ(w->Origin(), QPoint(0, 0));
  Press(w, Qt::Key_I);
  EXPECT_EQ(w->DisplayMode(), 0);
  // Smart sizing with factor 3: 300 x 200 is enlarged three times, 500 x 200 fitted.
  Press(w, Qt::Key_M);
  MyPicture *small = album->GetPictureByIndex(1), *wide = album->GetPictureByIndex(2);
  w->ShowPicture(small, false, false, false);
  EXPECT_EQ(w->ZoomStep(), 3);
  EXPECT_EQ(w->ShownSize(), QSize(900, 600));
  w->ShowPicture(wide, false, false, false);
  EXPECT_EQ(w->DisplayMode(), 1);
  EXPECT_EQ(w->ShownSize(), QSize(1200, 480));
  // A picture's own display mode wins; one of -1 goes back to the window's default.
  small->lDisplayMode = 0;
  w->ShowPicture(small, false, false, false);
  EXPECT_EQ(w->Origin(), QPoint(-450, -350));
  small->lDisplayMode = -1;
  w->ShowPicture(small, false, false, false);
  EXPECT_EQ(w->ZoomStep(), 3);
  Save(w, QStringLiteral("fullscreen-smart-sizing.png"));
  // A picture in the modes that pan but fits the client on the pan axis is shown 1:1, centred on
  // the other axis.
  w->ApplyDisplayMode(13, true, false);
  EXPECT_EQ(w->ShownSize(), QSize(300, 200));
  EXPECT_EQ(w->Origin(), QPoint(0, -350));
  EXPECT_FALSE(w->Panning());
}

TEST_F(FullScreenShow, PanningFollowsTheClock) {
  CQuirvelView *view = Album({{"wide.jpg", {960, 240}, Qt::red}});
  MyPicture *picture = view->GetAlbum()->GetPictureByIndex(0);
  picture->lDisplayMode = 13;
  picture->lTransition = 40;  // 4 seconds
  CFullScreenWnd *w = Start(view, ids::ID_VIEW_PICTURE);
  ASSERT_NE(w, nullptr);
  // The pan starts after the first paint.
  w->repaint();
  Flush();
  ASSERT_TRUE(w->Panning());
  EXPECT_EQ(w->Origin().x(), 0);
  const int distance = 960 - kWidth;
  clock.now += 2000;
  w->StepPanning();
  EXPECT_EQ(w->Origin().x(), distance / 2);
  // A slow machine takes one large step: the pan still ends on time, at the far edge.
  clock.now += 5000;
  EXPECT_FALSE(w->StepPanning());
  EXPECT_FALSE(w->Panning());
  EXPECT_EQ(w->Origin().x(), distance);
  // The right edge of the picture shows at the right of the client, its left corner mark gone.
  EXPECT_TRUE(Near(At(w, 4, 4), Qt::red));
  // Panning holds the automatic show: its timer waits 250 ms at a time while a pan runs.
  picture->lDisplayMode = 15;
  w->ShowPicture(picture, false, false, false);
  w->repaint();
  Flush();
  ASSERT_TRUE(w->Panning());
  EXPECT_EQ(w->Origin().x(), distance);
  w->OnTimer(CFullScreenWnd::kDelayTimer);
  EXPECT_EQ(w->TimerInterval(CFullScreenWnd::kDelayTimer), 250);
}

TEST_F(FullScreenShow, OrdersEndsAndAutomaticAdvance) {
  CQuirvelView *view = Album({{"0.jpg", {40, 30}, Qt::red}, {"1.jpg", {40, 30}, Qt::green},
                              {"2.jpg", {40, 30}, Qt::blue}, {"3.jpg", {40, 30}, Qt::yellow}});
  CQuirvelDoc *album = view->GetAlbum();
  auto picture = [&](int i) { return album->GetPictureByIndex(i); };
  // Selected pictures: the show starts at the next selected one and wraps among them.
  for (int i = 0; i < 4; ++i) picture(i)->nViewFlags = (i == 1 || i == 3) ? 1 : 0;
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW_SELECTED);
  ASSERT_NE(w, nullptr);
  QList<int> seen;
  for (int i = 0; i < 4; ++i) {
    seen << album->GetPictureIndex(w->ShownPicture());
    Press(w, Qt::Key_Space);
  }
  EXPECT_EQ(seen, QList<int>({1, 3, 1, 3}));
  Press(w, Qt::Key_Escape);

  // Shuffled: every picture once before any comes again.
  for (int i = 0; i < 4; ++i) picture(i)->nViewFlags = 0;
  w = Start(view, ids::ID_SHUFFLE_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  QSet<MyPicture *> round;
  for (int i = 0; i < 4; ++i) {
    round << w->ShownPicture();
    w->repaint();
    Flush();  // the paint reads the next picture ahead
    EXPECT_TRUE(w->Preloaded());
    Press(w, Qt::Key_Space);
  }
  EXPECT_EQ(round.size(), 4);
  // Random and shuffled shows have no previous picture: B falls back to the last selected one.
  picture(2)->nViewFlags = 1;
  Press(w, Qt::Key_B);
  EXPECT_EQ(w->ShownPicture(), picture(2));
  Press(w, Qt::Key_Escape);

  // In order, played once: the step after the last picture ends the show. (The album keeps its
  // pictures' times: the show is not synchronised.)
  album->llAlbumFlags |= AlbumFlag::ViewerSettingsHere | AlbumFlag::PlayOnce | (std::uint64_t(1) << 32);
  for (int i = 0; i < 4; ++i) picture(i)->nViewFlags = i == 2 ? 1 : 0;
  view->SetCurrentPicture(picture(2));
  w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  // Automatic advance: the delay timer steps; a delay of 0 gives a 1 ms timer, 0xFFFF the album's.
  picture(3)->lTransition = 0;
  album->nDelaySlideshow = 30;
  Press(w, Qt::Key_S);
  EXPECT_EQ(w->TimerInterval(CFullScreenWnd::kDelayTimer), 3000);
  w->OnTimer(CFullScreenWnd::kDelayTimer);
  EXPECT_EQ(w->ShownPicture(), picture(3));
  EXPECT_EQ(w->TimerInterval(CFullScreenWnd::kDelayTimer), 1);
  w->OnTimer(CFullScreenWnd::kDelayTimer);
  Flush();
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
  EXPECT_EQ(theApp.slideshow().nSlideshowMode, 0x10000);
}

TEST_F(FullScreenShow, TheAlbumsNavigationBarRunsTheShowsCommands) {
  struct Case {
    std::uint64_t flags;
    bool bar;
  } cases[] = {{0, false},
               {AlbumFlag::ViewerSettingsHere, true},
               {AlbumFlag::ViewerSettingsHere | AlbumFlag::NoNavigationBar, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    CQuirvelView *view = Album({{"0.jpg", {40, 30}, Qt::red}, {"1.jpg", {40, 30}, Qt::green}});
    CQuirvelDoc *album = view->GetAlbum();
    album->llAlbumFlags = (album->llAlbumFlags & ~(AlbumFlag::ViewerSettingsHere | AlbumFlag::NoNavigationBar)) | c.flags;
    theApp.slideshow().nSlideshowMode = 0;
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->NavigationBar() != nullptr, c.bar);
    if (c.bar) {
      EXPECT_TRUE(w->NavigationBar()->isVisible());
      QToolButton *next = w->NavigationBar()->Button(ids::ID_NEXT_PICTURE);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
      next->click();
      Flush();
      EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(1));
      QToolButton *automatic = w->NavigationBar()->Button(ids::ID_AUTOMATIC_SLIDESHOW2);
      ASSERT_NE(automatic, nullptr);
      automatic->click();
      Flush();
      EXPECT_TRUE(theApp.slideshow().nSlideshowMode & 0x10000);
      EXPECT_TRUE(automatic->isChecked());
    }
    w->OnFullScreenCommand(ids::ID_QUIT_SLIDESHOW);
    Flush();
    theApp.slideshow().nSlideshowMode = 0;
  }
}

TEST_F(FullScreenShow, HistoryKeepsTheLast250) {
  CQuirvelView *view = Album({{"0.jpg", {40, 30}, Qt::red}, {"1.jpg", {40, 30}, Qt::green}});
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  // Each step waits for its picture to be read before it is taken.
  for (int i = 0; i < 260; ++i) {
    w->ShowNextPicture(false, nullptr);
    ASSERT_TRUE(w->WaitForReads());
  }
  EXPECT_EQ(w->HistorySize(), CFullScreenWnd::kHistoryLimit);
  w->OnFullScreenCommand(ids::ID_GO_BACK);
  EXPECT_EQ(w->HistorySize(), CFullScreenWnd::kHistoryLimit - 1);
}

TEST_F(FullScreenShow, TransitionsRunFromOldToNewPicture) {
  CQuirvelView *view = Album({{"old.jpg", {kWidth, kHeight}, Qt::red}, {"new.jpg", {kWidth, kHeight}, Qt::blue},
                              {"third.jpg", {kWidth, kHeight}, Qt::green}});
  CQuirvelDoc *album = view->GetAlbum();
  album->sDSFullScreen.clear();
  album->llAlbumFlags = (AlbumFlag::Default & ~AlbumFlag::DisplayModeMask) | 1;  // fit, transitions on
  MyPicture *second = album->GetPictureByIndex(1), *third = album->GetPictureByIndex(2);
  second->lStatus |= PictureStatus::PlayTransition;
  second->transitionID = transition_test::IdOf("Fade");
  second->lTransition = 0xFFFF | (10 << 16);  // one second
  third->lStatus |= PictureStatus::PlayTransition;
  third->transitionID = GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};  // no such transition
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  QList<double> progress;
  QImage half;
  QObject::connect(w, &CFullScreenWnd::transitionFrame, w, [&](double p) {
    progress << p;
    if (half.isNull() && p >= 0.5) {
      half = w->BackBuffer().copy();
      Save(w, QStringLiteral("fullscreen-transition-half.png"));
    }
  });
  Press(w, Qt::Key_Space);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  ASSERT_FALSE(half.isNull());
  // Half way through a fade both pictures show in each pixel.
  const QColor mid = half.pixelColor(kWidth / 2, kHeight / 2);
  EXPECT_GT(mid.red(), 60);
  EXPECT_GT(mid.blue(), 60);
  EXPECT_EQ(w->ShownPicture(), second);
  EXPECT_TRUE(Near(Centre(w), Qt::blue));
  ExpectScreenMatchesBuffer(w);
  // A transition that cannot be made still shows the new picture.
  progress.clear();
  Press(w, Qt::Key_Space);
  EXPECT_TRUE(progress.isEmpty());
  EXPECT_EQ(w->ShownPicture(), third);
  EXPECT_TRUE(Near(Centre(w), Qt::green));
}

TEST_F(FullScreenShow, MissingPictureIsToldAndTheShowGoesOn) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *missing = album->GetPictureByIndex(1);
  ASSERT_TRUE(QFile::remove(album->ResolvePicturePath(missing)));
  for (const bool quiet : {false, true}) {
    theApp.settings().nUseNavigation = quiet ? 0x13 : 0x03;
    view->SetCurrentPicture(album->GetPictureByIndex(0));
    QStringList messages;
    ScopedMessageHandler answer([&](const MessageRequest &r) {
      messages << r.text;
      return int(mb::IDOK);
    });
    CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
    ASSERT_NE(w, nullptr);
    Press(w, Qt::Key_S);  // automatic advance on
    Press(w, Qt::Key_Space);
    EXPECT_EQ(w->ShownPicture(), missing);
    if (quiet) {
      EXPECT_TRUE(messages.isEmpty());
    } else {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot load '"))) << messages[0].toStdString();
      EXPECT_TRUE(messages[0].contains(QStringLiteral("b.jpg")));
    }
    // The thumbnail in an outline stands in for it, and the show goes on.
    EXPECT_TRUE(w->IsTimerActive(CFullScreenWnd::kDelayTimer));
    w->OnTimer(CFullScreenWnd::kDelayTimer);
    EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(2));
    Press(w, Qt::Key_S);
    Press(w, Qt::Key_Escape);
  }
}

// Bit 0x10 of UseNavigation keeps the load error to itself during a slideshow only: a picture
// viewed alone (View picture) still says why it is not shown; bit 0x80 keeps it quiet everywhere.
TEST_F(FullScreenShow, TheQuietBitSilencesLoadErrorsOnlyInASlideshow) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  MyPicture *missing = album->GetPictureByIndex(1);
  ASSERT_TRUE(QFile::remove(album->ResolvePicturePath(missing)));
  const struct {
    const char *what;
    int navigation;
    int command;
    bool told;
  } cases[] = {
      {"slideshow, quiet in shows", 0x13, ids::ID_SLIDESHOW, false},
      {"one picture, quiet in shows", 0x13, ids::ID_VIEW_PICTURE, true},
      {"one picture", 0x03, ids::ID_VIEW_PICTURE, true},
      {"slideshow", 0x03, ids::ID_SLIDESHOW, true},
      {"one picture, quiet everywhere", 0x83, ids::ID_VIEW_PICTURE, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    theApp.settings().nUseNavigation = c.navigation;
    theApp.slideshow().nSlideshowMode = 0;
    view->SetCurrentPicture(missing);
    QStringList messages;
    ScopedMessageHandler answer([&](const MessageRequest &r) {
      messages << r.text;
      return int(mb::IDOK);
    });
    CFullScreenWnd *w = Start(view, c.command);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ShownPicture(), missing);
    EXPECT_EQ(messages.size(), c.told ? 1 : 0);
    if (c.told && !messages.isEmpty()) EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot load '")));
    Press(w, Qt::Key_Escape);
  }
}

// The scrolling keys move the picture by even amounts: an odd LineScroll or PageScroll is raised to
// the next even number when the window opens, and the keys move by that.
TEST_F(FullScreenShow, OddScrollStepsAreRaisedToEven) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  const struct {
    int line, page;
    int lineAfter, pageAfter;
  } cases[] = {{1, 10, 2, 10}, {3, 7, 4, 8}, {4, 9, 4, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    theApp.settings().nLineScroll = c.line;
    theApp.settings().nPageScroll = c.page;
    theApp.slideshow().nSlideshowMode = 0;
    view->SetCurrentPicture(album->GetPictureByIndex(1));  // 640 x 480, larger than the window
    CFullScreenWnd *w = Start(view, ids::ID_VIEW_PICTURE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(theApp.settings().nLineScroll, c.lineAfter);
    EXPECT_EQ(theApp.settings().nPageScroll, c.pageAfter);
    Press(w, Qt::Key_I);  // 1:1
    const QPoint start = w->Origin();
    Press(w, Qt::Key_Right);
    EXPECT_EQ(w->Origin(), start + QPoint(c.lineAfter, 0));
    Press(w, Qt::Key_Escape);
  }
  theApp.settings().nLineScroll = 2;
}

TEST_F(FullScreenShow, ShownPictureDeletedAndAlbumClosedUnderTheShow) {
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  Press(w, Qt::Key_Space);
  Press(w, Qt::Key_Space);
  MyPicture *shown = w->ShownPicture();
  ASSERT_EQ(shown, album->GetPictureByIndex(2));
  // The shown picture and one in the history leave the album (a script deletes them).
  MyPicture *earlier = album->GetPictureByIndex(1);
  album->DeletePictures({shown, earlier});
  album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  Flush();
  EXPECT_EQ(w->ShownPicture(), nullptr);
  w->repaint();
  Flush();
  // Going back passes over the deleted picture; stepping goes on with what is left.
  Press(w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(w->ShownPicture(), album->GetPictureByIndex(0));
  Press(w, Qt::Key_Space);
  EXPECT_NE(w->ShownPicture(), nullptr);
  // The album empties and then closes under the show (the album window refuses to close while a
  // show runs; a closing that comes anyway ends the show with it).
  album->DeleteContents();
  EXPECT_EQ(w->ShownPicture(), nullptr);
  Press(w, Qt::Key_Space);
  Press(w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(w->ShownPicture(), nullptr);
  album->CDocument::OnCloseDocument();
  Flush();
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
  EXPECT_EQ(theApp.slideshow().pFullScreenWnd, nullptr);
  EXPECT_EQ(theApp.slideshow().nSlideshowMode & 0xFFFF, 0);
}

// The desktop's screen saver, as the session bus offers it.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public slots:
  uint Inhibit(const QString &application, const QString &reason) {
    inhibited << application + QLatin1Char('/') + reason;
    return 42;
  }
  void UnInhibit(uint cookie) { released << cookie; }

 public:
  QStringList inhibited;
  QList<uint> released;
};

TEST_F(FullScreenShow, ScreenSaverIsHeldOffWhileTheShowRuns) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
  FakeScreenSaver saver;
  ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  CQuirvelView *view = ThreePictures();
  theApp.settings().nUseNavigation = 0x0B;
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->InhibitingScreenSaver());
  EXPECT_EQ(saver.inhibited, QStringList({QStringLiteral("Quirvel/Slideshow")}));
  Press(w, Qt::Key_Escape);
  EXPECT_EQ(saver.released, QList<uint>({42}));
  bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
  bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
  // Without the service (or with the bit clear) a show runs all the same.
  w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->InhibitingScreenSaver());
}

}  // namespace

#include "fullscreenwnd_test.moc"
