// The full-screen window reads its pictures on worker threads: a very large picture leaves the
// window answering while it is read, comes at the size the screen shows it (sharper after a zoom
// to its own size), is stopped by Esc and gives its memory back when the show ends; a key pressed
// while the next picture is read ahead steps to it as soon as it is read.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "imaging/dibconvert.h"
#include "imaging/png.h"
#include "resources/ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/showdecoder.h"
#include "tests/slideshow/fullscreenshowfixture.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

using namespace fs_test;

// Holds every read of the window at its start until opened.
class ReadGate {
 public:
  ReadGate() {
    ShowPictureDecoder::SetGateForTests([this] {
      while (!m_open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  // The reads held here pass before the gate goes.
  ~ReadGate() {
    Open();
    for (int i = 0; i < 5000 && ShowPictureDecoder::ReadsOnWorkers() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ShowPictureDecoder::SetGateForTests({});
  }
  void Open() { m_open = true; }

 private:
  std::atomic_bool m_open{false};
};

class FullScreenReads : public FullScreenShow {
 protected:
  // A grey picture of one value: large, yet a small file quickly written and read.
  QString WriteGreyPng(const QString &name, int width, int height, int grey) {
    const QString path = QDir(Folder()).filePath(name);
    HDIB dib = AllocateDIB(width, height, 8, DIBRows::Zeroed);
    EXPECT_NE(dib, nullptr);
    if (!dib) return path;
    auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
    FillGreyRamp(reinterpret_cast<RGBQUAD *>(header + 1), 256, false);
    std::memset(DIBBitsPointer(header), grey, std::size_t(DibRowBytes(width, 8)) * std::size_t(height));
    GlobalUnlock(dib);
    EXPECT_TRUE(WritePngFile(dib, path));
    GlobalFree(dib);
    return path;
  }
  // The show started from the view without waiting for the window's reads.
  CFullScreenWnd *StartWithoutWaiting(CQuirvelView *view, int command) {
    view->setFocus();
    CommandRouter::Instance().ExecuteFrom(view, command);
    ViewFixture::Flush();
    return CFullScreenWnd::Instance();
  }
  static void Key(CFullScreenWnd *w, int key) {
    QTest::keyClick(w, Qt::Key(key));
    ViewFixture::Flush();
  }
  static QSize BitsSize(MyPicture *p) {
    LockedDIB bits(p->hDIB);
    return bits.valid() ? QSize(bits.width(), bits.height()) : QSize();
  }
};

TEST_F(FullScreenReads, ALargePictureIsReadOffTheWindowThreadAtTheSizeShown) {
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {WriteGreyPng(QStringLiteral("large.png"), 6000, 4000, 128)});
  CQuirvelDoc *album = view->GetAlbum();
  album->llAlbumFlags = AlbumFlag::Default;
  album->sDSFullScreen.clear();
  MyPicture *large = album->GetPictureByIndex(0);
  ASSERT_EQ(QSize(large->w, large->h), QSize(6000, 4000));
  large->freeBits(false, true);

  ReadGate gate;
  CFullScreenWnd *w = StartWithoutWaiting(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  // The window stands and answers while the picture is still being read.
  EXPECT_EQ(w->ShownPicture(), large);
  EXPECT_TRUE(w->Reading());
  EXPECT_EQ(large->hDIB, nullptr);
  Key(w, Qt::Key_S);
  EXPECT_TRUE(theApp.slideshow().nSlideshowMode & 0x10000);
  Key(w, Qt::Key_S);

  gate.Open();
  ASSERT_TRUE(w->WaitForReads());
  // Fitted into 320 x 240 it is drawn 320 x 213: read reduced 18 times, never whole.
  ASSERT_NE(large->hDIB, nullptr);
  EXPECT_EQ(BitsSize(large), QSize(334, 223));
  // The record keeps the whole picture's size and depth (an 8-bit grey picture).
  EXPECT_EQ(QSize(large->w, large->h), QSize(6000, 4000));
  EXPECT_EQ(large->bpp, 8);
  EXPECT_TRUE(Near(Centre(w), QColor(128, 128, 128)));
  Save(w, QStringLiteral("fullscreen_large_reduced.png"));

  // At its own size it is read again, whole, while the reduced copy stands.
  Press(w, Qt::Key_I);
  EXPECT_EQ(w->ShownSize(), QSize(6000, 4000));
  EXPECT_EQ(BitsSize(large), QSize(6000, 4000));
  EXPECT_TRUE(Near(Centre(w), QColor(128, 128, 128)));

  // Once the show ends nothing of it is kept.
  Press(w, Qt::Key_Escape);
  EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
  EXPECT_EQ(large->hDIB, nullptr);
}

TEST_F(FullScreenReads, EscWhileALargePictureIsReadEndsTheShowAndDropsTheRead) {
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {WriteGreyPng(QStringLiteral("large.png"), 6000, 4000, 200)});
  view->GetAlbum()->llAlbumFlags = AlbumFlag::Default;
  MyPicture *large = view->GetAlbum()->GetPictureByIndex(0);
  large->freeBits(false, true);
  {
    ReadGate gate;
    CFullScreenWnd *w = StartWithoutWaiting(view, ids::ID_VIEW_PICTURE);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Reading());
    Key(w, Qt::Key_Escape);
    EXPECT_EQ(CFullScreenWnd::Instance(), nullptr);
    EXPECT_TRUE(view->isEnabled());
  }
  // The read, let go, finds nobody who wants it: the picture gets no bits.
  EXPECT_EQ(ShowPictureDecoder::ReadsOnWorkers(), 0);
  ViewFixture::Flush();
  EXPECT_EQ(large->hDIB, nullptr);
}

TEST_F(FullScreenReads, AKeyPressedWhileTheNextPictureIsReadStepsOnceItIsThere) {
  CQuirvelView *view = Album({{"a.jpg", {80, 60}, Qt::red}, {"b.jpg", {160, 120}, Qt::green}, {"c.jpg", {80, 60}, Qt::blue}});
  CQuirvelDoc *album = view->GetAlbum();
  album->sDSFullScreen.clear();
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  MyPicture *first = album->GetPictureByIndex(0), *second = album->GetPictureByIndex(1);
  ASSERT_EQ(w->ShownPicture(), first);
  // The paint of the first picture read the second ahead; read it again, held at the gate.
  second->freeBits(false, true);
  w->bPreloaded = false;
  ReadGate gate;
  w->PreloadNext();
  EXPECT_TRUE(w->Reading());

  Key(w, Qt::Key_Space);
  // The key was taken at once; the first picture stays until the second can take its place.
  EXPECT_EQ(w->WaitingForPicture(), second);
  EXPECT_EQ(w->ShownPicture(), first);
  EXPECT_TRUE(Near(Centre(w), Qt::red));
  EXPECT_EQ(view->CurrentPosition(), 1);

  gate.Open();
  ASSERT_TRUE(w->WaitForReads());
  EXPECT_EQ(w->WaitingForPicture(), nullptr);
  EXPECT_EQ(w->ShownPicture(), second);
  EXPECT_TRUE(Near(Centre(w), Qt::green));
  EXPECT_EQ(first->hDIB, nullptr);
}

}  // namespace
