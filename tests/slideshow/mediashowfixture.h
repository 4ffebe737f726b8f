// The fixture of the tests of pages and videos in shows: the album windows of the program, the
// full-screen window and the slideshow's media installed as the program installs them, a small
// screen, and helpers that start a show at a picture and let posted events and deletions happen.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/slideshowmedia.h"
#include "tests/slideshow/showreads.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace media_show {

class MediaShowFixture : public view_test::ViewFixture {
 protected:
  MediaShowFixture(int width, int height) : m_width(width), m_height(height) {}

  // Events processed and the window's reads waited for.
  static void Flush() { fs_test::FlushWithReads([] { ViewFixture::Flush(); }); }

  void SetUp() override {
    ViewFixture::SetUp();
    InstallFullScreenWindow();
    InstallSlideshowMedia();
    AppSettings &s = theApp.settings();
    s.rcFullScreen = RECT{0, 0, m_width, m_height};
    s.nAutoHideMouse = 0;
    s.nUseNavigation = 3;
    theApp.slideshow().nSlideshowMode = 0;
  }
  void TearDown() override {
    if (CFullScreenWnd *w = CFullScreenWnd::Instance()) w->OnQuitSlideshow();
    Flush();
    TheFullScreenMediaFactories() = {};
    ThePictureLoadServices().loadVideoInfo = nullptr;
    CQuirvelView::SetFullScreenStarter({});
    theApp.slideshow().nSlideshowMode = 0;
    ViewFixture::TearDown();
  }

  // A file of the test's folder with these bytes.
  QString WriteFile(const QString &name, const QByteArray &bytes) {
    const QString path = QDir(Folder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A show (not automatic) from the album's picture at index.
  CFullScreenWnd *ShowFrom(CQuirvelView *view, int index) {
    theApp.slideshow().nSlideshowMode = 0;
    view->SetCurrentPicture(view->GetAlbum()->GetPictureByIndex(index));
    view->setFocus();
    CommandRouter::Instance().ExecuteFrom(view, ids::ID_SLIDESHOW);
    Flush();
    return CFullScreenWnd::Instance();
  }

 private:
  int m_width, m_height;
};

}  // namespace media_show
