// Videos, with clips the test makes and plays into the silent audio sink: what the album learns of
// a video when it is added (size, length, a thumbnail of its first frame; the stock symbol for a
// file that does not play), the player's states (pause and resume at the same place, stop with
// rewind, the end), and videos in a show: frames drawn into the back buffer, the end of the video
// stepping the show on (or not held when the navigation setting says so), Copy taking the frame,
// and a file no decoder plays told to the user while the show goes on. Leaves a picture of a
// show with a video frame in the test output. A folder of videos in today's containers, a page and
// a picture is added as a user adds it, and each video plays in a show.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/pictureclipboard.h"
#include "core/pictureload.h"
#include "core/stockbitmaps.h"
#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/slideshowmedia.h"
#include "slideshow/media/mediahost.h"
#include "slideshow/media/videoplayer.h"
#include "slideshow/mediamoduleloader.h"
#include "tests/slideshow/videoclips.h"
#include "tests/slideshow/mediashowfixture.h"
#include "tests/support/testsupport.h"
#include "windows/quirvelview.h"

namespace {

constexpr int kClipWidth = 160, kClipHeight = 120;
constexpr int kWidth = 320, kHeight = 240;

// The colour bars' third bar, green, lies across the middle of the frame's upper part.
bool Greenish(QColor c) { return c.green() > 120 && c.red() < 90 && c.blue() < 90; }

class Video : public media_show::MediaShowFixture {
 protected:
  Video() : MediaShowFixture(kWidth, kHeight) {}
  void SetUp() override {
    QUIRVEL_REQUIRE_TOOL(video_clips::CanMakeClips(), "gst-launch-1.0 (gstreamer1.0-tools)");
    MediaShowFixture::SetUp();
    // The players made here directly, not through the program's media module.
    SetMediaHost(ProgramMediaHost());
  }
  // A clip of frames at 10 a second.
  QString Clip(const QString &name, int frames = 15) {
    const QString path = QDir(Folder()).filePath(name);
    QString error;
    EXPECT_TRUE(video_clips::WriteClip(path, kClipWidth, kClipHeight, frames, 10, &error)) << error.toStdString();
    return path;
  }
  // A file named as a video that no decoder plays.
  QString Garbage(const QString &name) {
    QByteArray bytes("RIFF\x10\0\0\0AVI LIST", 16);
    for (int i = 0; i < 4000; ++i) bytes.append(char((i * 7919) >> 3));
    return WriteFile(name, bytes);
  }
};

TEST_F(Video, WhatTheAlbumLearnsOfAFile) {
  const QString clip = Clip(QStringLiteral("clip.avi"), 25);
  const QString folder = Folder();
  const struct {
    const char *name;
    QString path;
    bool plays;
  } cases[] = {
      {"a clip", clip, true},
      {"a file no decoder plays", Garbage(QStringLiteral("bad.avi")), false},
      {"a missing file", QDir(folder).filePath(QStringLiteral("none.avi")), false},
      {"a folder", folder, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MyPicture picture;
    picture.SetKind(PictureKind::Video);
    picture.w = 7;
    picture.h = 8;
    picture.bpp = 9;
    HDIB bits = LoadVideoInfo(&picture, c.path, 1);
    ASSERT_NE(bits, nullptr);
    EXPECT_TRUE(picture.lStatus & PictureStatus::VideoStock);
    EXPECT_EQ(IsStockBitmap(bits, StockBitmapId::Video), !c.plays);
    if (c.plays) {
      EXPECT_EQ(QSize(picture.w, picture.h), QSize(kClipWidth, kClipHeight));
      EXPECT_EQ(picture.bpp, 2);  // 2.5 seconds, truncated
      const QImage frame = DIBToQImage(bits);
      EXPECT_EQ(frame.size(), QSize(kClipWidth, kClipHeight));
      EXPECT_TRUE(Greenish(frame.pixelColor(kClipWidth / 2, kClipHeight / 4)));
    } else {
      EXPECT_EQ(QSize(picture.w, picture.h), QSize(7, 8));
      EXPECT_EQ(picture.bpp, 9);
    }
    GlobalFree(bits);
  }
}

TEST_F(Video, AVideoAddedToAnAlbumGetsAThumbnailOfItsFirstFrame) {
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {Clip(QStringLiteral("clip.avi")), Garbage(QStringLiteral("bad.avi"))});
  CQuirvelDoc *album = view->GetAlbum();
  ASSERT_EQ(album->nbPicture, 2);
  MyPicture *clip = album->FindPictureByFileName(QStringLiteral("clip.avi"));
  MyPicture *bad = album->FindPictureByFileName(QStringLiteral("bad.avi"));
  ASSERT_TRUE(clip && bad);
  const QImage real = DIBToQImage(clip->thumbnail().get());
  const QImage stock = DIBToQImage(bad->thumbnail().get());
  // The frame fills the thumbnail box in its shape; the file that does not play keeps the symbol.
  EXPECT_GT(real.width(), 32);
  EXPECT_EQ(real.width() * kClipHeight, real.height() * kClipWidth);
  EXPECT_TRUE(Greenish(real.pixelColor(real.width() / 2, real.height() / 4)));
  EXPECT_EQ(stock.size(), QSize(32, 32));
  EXPECT_EQ(QSize(clip->w, clip->h), QSize(kClipWidth, kClipHeight));
  EXPECT_EQ(clip->bpp, 1);
}

TEST_F(Video, AFolderOfVideosInTodaysContainersIsAddedAndEachPlaysInAShow) {
  const QString folder = QDir(Folder()).filePath(QStringLiteral("trip"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const struct {
    const char *name;
    video_clips::Container container;
  } clips[] = {
      {"beach.mp4", video_clips::Container::Mp4H264},
      {"sea.webm", video_clips::Container::WebmVp8},
      {"harbour.mkv", video_clips::Container::MatroskaMjpeg},
  };
  for (const auto &c : clips) {
    QString error;
    ASSERT_TRUE(video_clips::WriteClip(QDir(folder).filePath(QString::fromLatin1(c.name)), kClipWidth, kClipHeight,
                                       15, 10, &error, c.container))
        << c.name << ": " << error.toStdString();
  }
  WriteJpeg(QStringLiteral("trip/photo.jpg"));
  WriteFile(QStringLiteral("trip/page.html"), "<html><body><p>Day one</p></body></html>");

  // Pages join a folder's pictures only when the file-types setting takes them, as any kind.
  for (const bool takePages : {false, true}) {
    SCOPED_TRACE(takePages ? "pages taken" : "default file types");
    const std::uint32_t fileTypes = theApp.settings().nFileTypes;
    if (takePages) theApp.settings().nFileTypes |= 1u << PictureKind::Html;
    CQuirvelView *view = NewAlbumView();
    AddFolderByDialog(view, folder);
    theApp.settings().nFileTypes = fileTypes;
    CQuirvelDoc *album = view->GetAlbum();
    ASSERT_EQ(album->nbPicture, takePages ? 5 : 4);
    for (const auto &c : clips) {
      SCOPED_TRACE(c.name);
      MyPicture *video = album->FindPictureByFileName(QString::fromLatin1(c.name));
      ASSERT_NE(video, nullptr);
      EXPECT_EQ(video->Kind(), PictureKind::Video);
      EXPECT_EQ(QSize(video->w, video->h), QSize(kClipWidth, kClipHeight));
      EXPECT_EQ(video->bpp, 1);
      const QImage thumbnail = DIBToQImage(video->thumbnail().get());
      EXPECT_GT(thumbnail.width(), 32);
      EXPECT_TRUE(Greenish(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 4)));
    }
    EXPECT_EQ(album->FindPictureByFileName(QStringLiteral("photo.jpg"))->Kind(), PictureKind::Jpeg);
    MyPicture *page = album->FindPictureByFileName(QStringLiteral("page.html"));
    EXPECT_EQ(page != nullptr, takePages);
    if (page) {
      EXPECT_EQ(page->Kind(), PictureKind::Html);
    }
  }

  // Each plays in a show: its frames stand in the back buffer.
  CQuirvelDoc *album = ActiveView()->GetAlbum();
  for (const auto &c : clips) {
    SCOPED_TRACE(c.name);
    MyPicture *video = album->FindPictureByFileName(QString::fromLatin1(c.name));
    video->lDisplayMode = 0;
    CFullScreenWnd *w = ShowFrom(ActiveView(), album->GetPictureIndex(video));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ShownPicture(), video);
    QSignalSpy frames(w, &CFullScreenWnd::videoFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 2; }, 10000));
    const QRect media = w->rcMedia;
    EXPECT_EQ(media.size(), QSize(kClipWidth, kClipHeight));
    EXPECT_TRUE(Greenish(w->BackBuffer().pixelColor(media.center().x(), media.top() + kClipHeight / 4)));
    w->OnQuitSlideshow();
    Flush();
  }
}

TEST_F(Video, PauseResumesWhereItStoppedAndStopRewinds) {
  CVideoPlayer player(nullptr, false, 0);
  QSignalSpy finished(&player, &CVideoPlayer::finished);
  int frames = 0;
  player.SetFrameSink([&frames] { ++frames; });
  ASSERT_TRUE(player.Open(Clip(QStringLiteral("clip.avi"), 30)));
  player.Play();
  EXPECT_EQ(player.GetState(), CVideoPlayer::kRunning);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetPosition() >= 800; }, 10000));
  EXPECT_GT(frames, 0);
  EXPECT_EQ(player.VideoSize(), QSize(kClipWidth, kClipHeight));

  player.TogglePause();
  EXPECT_EQ(player.GetState(), CVideoPlayer::kPaused);
  EXPECT_TRUE(player.IsPlaying());  // a paused video still holds the show
  const qint64 paused = player.GetPosition();
  // Paused, the position stays where it is.
  EXPECT_FALSE(QTest::qWaitFor([&] { return player.GetPosition() > paused + 100; }, 400));
  player.TogglePause();
  EXPECT_EQ(player.GetState(), CVideoPlayer::kRunning);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetPosition() > paused + 100; }, 5000));
  EXPECT_LT(player.GetPosition(), paused + 2000);

  // Stop with rewind: stopped, at the start, its first frame shown, holding the show no longer.
  const int before = frames;
  player.Stop(true);
  EXPECT_EQ(player.GetState(), CVideoPlayer::kStopped);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_TRUE(QTest::qWaitFor([&] { return frames > before && player.GetPosition() < 200; }, 5000));

  // Played again, it runs to its end.
  player.Play();
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetState(), CVideoPlayer::kStopped);
}

TEST_F(Video, AShowPlaysAVideoToItsEndAndStepsOn) {
  for (const bool waitForEnd : {true, false}) {
    SCOPED_TRACE(waitForEnd ? "waiting for the end" : "navigation does not wait");
    theApp.settings().nUseNavigation = waitForEnd ? 0x03 : 0x23;
    CQuirvelView *view = NewAlbumView();
    AddFilesByDialog(view, {Clip(QStringLiteral("clip.avi"), 20), WriteJpeg(QStringLiteral("b.jpg"), 80, 60, Qt::blue)});
    CQuirvelDoc *album = view->GetAlbum();
    MyPicture *clip = album->GetPictureByIndex(0);
    MyPicture *next = album->GetPictureByIndex(1);
    // The video's own delay is shorter than the video; it is shown in its own size.
    clip->lTransition = (clip->lTransition & 0xFFFF0000u) | 5u;
    clip->lDisplayMode = 0;
    album->clrBackground = 0;
    CFullScreenWnd *w = ShowFrom(view, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ShownPicture(), clip);
    QSignalSpy frames(w, &CFullScreenWnd::videoFrame);
    QTest::keyClick(w, Qt::Key_S);  // automatic advance
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 3 || w->ShownPicture() != clip; }, 10000));
    if (waitForEnd) {
      ASSERT_EQ(w->ShownPicture(), clip);
      FullScreenVideoPlayer *player = w->VideoPlayer();
      ASSERT_NE(player, nullptr);
      // The frame stands in the back buffer where the video is placed: in its own size, centred,
      // as the picture's display mode places it.
      const QRect media = w->rcMedia;
      EXPECT_EQ(media, QRect((kWidth - kClipWidth) / 2, (kHeight - kClipHeight) / 2, kClipWidth, kClipHeight));
      EXPECT_TRUE(Greenish(w->BackBuffer().pixelColor(media.center().x(), media.top() + kClipHeight / 4)));
      EXPECT_EQ(w->BackBuffer().pixelColor(2, 2), QColor(Qt::black));
      w->BackBuffer().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("show-video-frame.png")));
      // Copy takes the frame as it is shown.
      w->OnFullScreenCommand(ids::ID_COPY_PICTURE);
      HDIB copied = PictureClipboard::GetClipboardDIB();
      ASSERT_NE(copied, nullptr);
      EXPECT_EQ(DIBToQImage(copied).size(), QSize(kClipWidth, kClipHeight));
      GlobalFree(copied);
      // The delay is long over, the video holds the show until its end.
      ASSERT_TRUE(QTest::qWaitFor([&] { return w->ShownPicture() == next; }, 15000));
      EXPECT_GE(frames.count(), 10);
    } else {
      // Not held: the show steps on after the picture's own half second.
      ASSERT_TRUE(QTest::qWaitFor([&] { return w->ShownPicture() == next; }, 5000));
      EXPECT_LT(frames.count(), 15);
    }
    EXPECT_EQ(w->VideoPlayer(), nullptr);
    w->OnQuitSlideshow();
    Flush();
  }
}

TEST_F(Video, AFileNoDecoderPlaysIsToldAndTheShowGoesOn) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "without messages" : "with the message");
    theApp.settings().nUseNavigation = quiet ? 0x83 : 0x03;
    CQuirvelView *view = NewAlbumView();
    AddFilesByDialog(view, {Garbage(QStringLiteral("bad.avi")), WriteJpeg(QStringLiteral("b.jpg"), 80, 60, Qt::blue)});
    CQuirvelDoc *album = view->GetAlbum();
    MyPicture *bad = album->GetPictureByIndex(0);
    MyPicture *next = album->GetPictureByIndex(1);
    bad->lTransition = (bad->lTransition & 0xFFFF0000u) | 3u;
    QStringList messages;
    ScopedMessageHandler answer([&](const MessageRequest &r) {
      messages << r.text;
      return int(mb::IDOK);
    });
    CFullScreenWnd *w = ShowFrom(view, 0);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->ShownPicture() == next; }, 15000));
    if (quiet) {
      EXPECT_TRUE(messages.isEmpty());
    } else {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot load '"))) << messages[0].toStdString();
      EXPECT_TRUE(messages[0].contains(QStringLiteral("bad.avi")));
    }
    w->OnQuitSlideshow();
    Flush();
  }
}

}  // namespace
