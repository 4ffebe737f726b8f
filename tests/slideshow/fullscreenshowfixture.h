// The full-screen window's test fixture: an album view with small JPEG pictures, the window
// installed, the clocks of the window and of the transitions under the test's hand, and helpers
// that start a show from the view, press keys, read the back buffer and save it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <tuple>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionservices.h"
#include "tests/slideshow/showreads.h"
#include "tests/slideshow/transitiontestkit.h"
#include "tests/support/testsupport.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace fs_test {

using view_test::ViewFixture;

constexpr int kWidth = 320, kHeight = 240;

class TestClock : public FullScreenClock {
 public:
  qint64 NowMs() const override { return now; }
  qint64 now = 1000;
};

class FullScreenShow : public ViewFixture {
 protected:
  void SetUp() override {
    InstallTransitionServices();
    ViewFixture::SetUp();
    InstallFullScreenWindow();
    CFullScreenWnd::SetDefaultClock(&clock);
    if (TheTransitionEngine()) TheTransitionEngine()->SetClock(&transitionClock);
    AppSettings &s = theApp.settings();
    s.rcFullScreen = RECT{0, 0, kWidth, kHeight};
    s.nAutoHideMouse = 0;
    s.nUseNavigation = 3;
    s.nLineScroll = 2;
    theApp.slideshow().nSlideshowMode = 0;
  }
  void TearDown() override {
    if (CFullScreenWnd *w = CFullScreenWnd::Instance()) w->OnQuitSlideshow();
    Flush();
    CFullScreenWnd::SetDefaultClock(nullptr);
    if (TheTransitionEngine()) TheTransitionEngine()->SetClock(nullptr);
    CQuirvelView::SetFullScreenStarter({});
    theApp.slideshow().nSlideshowMode = 0;
    ViewFixture::TearDown();
  }


  // An album of solid pictures (a white corner each) with the given sizes and colours.
  CQuirvelView *Album(const QList<std::tuple<QString, QSize, QColor>> &pictures) {
    CQuirvelView *view = NewAlbumView();
    QStringList paths;
    for (const auto &[name, size, colour] : pictures) paths << WriteJpeg(name, size.width(), size.height(), colour);
    AddFilesByDialog(view, paths);
    view->GetAlbum()->llAlbumFlags = AlbumFlag::Default;
    view->GetAlbum()->clrBackground = 0;  // black
    return view;
  }
  CQuirvelView *ThreePictures() {
    return Album({{"a.jpg", {80, 60}, Qt::red}, {"b.jpg", {640, 480}, Qt::green}, {"c.jpg", {100, 50}, Qt::blue}});
  }

  // Events processed and the window's reads waited for.
  static void Flush() { FlushWithReads([] { ViewFixture::Flush(); }); }

  // Runs a command in the album window as its menu or key does.
  CFullScreenWnd *Start(CQuirvelView *view, int command) {
    view->setFocus();
    CommandRouter::Instance().ExecuteFrom(view, command);
    Flush();
    return CFullScreenWnd::Instance();
  }
  static void Press(CFullScreenWnd *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(w, Qt::Key(key), modifiers);
    Flush();
  }
  // The colour the back buffer shows at a point, roughly (JPEG shifts it a little).
  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
  }
  static QColor At(CFullScreenWnd *w, int x, int y) { return w->BackBuffer().pixelColor(x, y); }
  static QColor Centre(CFullScreenWnd *w) { return At(w, kWidth / 2, kHeight / 2); }
  // What the window shows on the screen equals its back buffer.
  static void ExpectScreenMatchesBuffer(CFullScreenWnd *w) {
    const QImage grabbed = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed, w->BackBuffer().convertToFormat(QImage::Format_RGB32));
  }
  static void Save(CFullScreenWnd *w, const QString &name) {
    EXPECT_TRUE(w->BackBuffer().save(QDir(testing_support::testOutputDir()).filePath(name)));
  }

  TestClock clock;
  transition_test::StepClock transitionClock{100};
};

}  // namespace fs_test
