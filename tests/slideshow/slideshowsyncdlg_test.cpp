// The slideshow synchronisation dialog: the delay rules as a table (the album's delay, a word of
// 0, clamping instead of wrapping), and the dialog opened by its command on saved albums: points
// at the accumulated delays, the first locked, drags with the mouse rewriting the delay words and
// synchronisation times (and nothing else of the pictures) and kept when the album is saved, the
// zoom buttons, the album's music started from the cursor's moment, pause and stop, the preview
// following the points. Leaves a picture of the dialog with its points in the test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/pictureload.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/playcommand.h"
#include "slideshow/slideshowmedia.h"
#include "slideshow/slideshowsync.h"
#include "slideshow/slideshowsyncdlg.h"
#include "slideshow/timescalewnd.h"
#include "slideshow/transitionpreview.h"
#include "tests/slideshow/playcommandfakes.h"
#include "tests/support/testsupport.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"
#include "windows/syncdialoghook.h"

namespace {

TEST(SyncRules, DragsRewriteDelayWords) {
  constexpr std::uint32_t A = kAlbumDelayWord;
  const struct {
    const char *name;
    std::uint32_t previous, picture;
    int syncTime, newTime;
    bool later;
    std::uint32_t previousAfter, pictureAfter;
  } cases[] = {
      {"later pictures keep their moments", 50, A, 5000, 6000, false, 60, 20},
      {"with the later points", 50, A, 5000, 6000, true, 60, A},
      {"back by 1.5 s", 50, 20, 5000, 3500, false, 35, 35},
      {"parts of a tenth are dropped", 50, 20, 5000, 5199, false, 51, 19},
      {"a word of 0 counts as the album's delay", 0, 0, 0, 1000, false, 40, 20},
      {"the transition's duration stays", 0x00140000u | 50, 0x00070000u | 20, 5000, 6000, false, 0x00140000u | 60,
       0x00070000u | 10},
      {"no wrap past the longest delay", 0xFFF0, 20, 5000, 9000, false, 0xFFFE, 0},
      {"no wrap below nothing", 50, 20, 5000, 8000, false, 80, 0},
      {"a drag far past the end", 50, 20, 5000, 2147483647, true, 0xFFFE, 20},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const SyncDragResult r = ApplySyncDrag(c.previous, c.picture, c.syncTime, c.newTime, c.later, 30);
    EXPECT_EQ(r.previousTransition, c.previousAfter);
    EXPECT_EQ(r.pictureTransition, c.pictureAfter);
  }
  EXPECT_EQ(DelayOfPlacedPicture(0, 30), 0);
  EXPECT_EQ(DelayOfPlacedPicture(A, 30), 30);
  EXPECT_EQ(DelayOfPlacedPicture(0x00100000u | 12, 30), 12);
}

class SyncDialog : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    InstallSlideshowMedia();
  }
  void TearDown() override {
    SetSyncDialog({});
    TheFullScreenMediaFactories() = {};
    ThePictureLoadServices().loadVideoInfo = nullptr;
    ViewFixture::TearDown();
  }

  // Three pictures with the delays 5 s, the album's (3 s) and 2 s, saved and opened again.
  CQuirvelView *ThreePictures(const QString &file = QStringLiteral("Sync.alb")) {
    CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg"});
    CQuirvelDoc *album = view->GetAlbum();
    album->nDelaySlideshow = 30;
    const std::uint32_t words[] = {0x00140000u | 50, kAlbumDelayWord, 20};
    for (int i = 0; i < 3; ++i) {
      MyPicture *p = view->GetPictureAt(i);
      p->lTransition = words[i];
      p->lDisplayMode = 3 + i;
    }
    return SaveAndReopen(view, file);
  }
  CQuirvelView *SaveAndReopen(CQuirvelView *view, const QString &file) {
    const QString path = pictures.file(file);
    EXPECT_TRUE(view->GetAlbum()->DoSave(path));
    Frame()->MdiArea()->activeSubWindow()->close();
    QApplication::processEvents();
    theApp.OpenDocumentFile(path);
    QApplication::processEvents();
    return ActiveView();
  }

  // Runs the command in the album window, driving its dialog with the function.
  int Open(CQuirvelView *view, const std::function<void(CSlideshowSyncDlg &)> &drive) {
    view_test::DialogAnswer answer([&](QDialog &d) {
      auto *dialog = qobject_cast<CSlideshowSyncDlg *>(&d);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return int(QDialog::Rejected);
      d.resize(760, 300);
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      drive(*dialog);
      if (d.isVisible()) Click(d, ids::IDC_SYNC_CLOSE);
      return d.result();
    });
    view->setFocus();
    EXPECT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_SLIDESHOW_SYNC));
    return answer.count;
  }
  static void Click(QWidget &dialog, int id) {
    auto *button = qobject_cast<QPushButton *>(FindControl(&dialog, id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
  }
  static std::vector<int> Times(CTimeScaleWnd *scale) {
    std::vector<int> times;
    for (int i = 0; i < scale->GetPointCount(); ++i) times.push_back(scale->GetPoint(i)->nTime);
    return times;
  }
  void DragSecondPointAndSave(bool shift);
  // Drags a point's label with the mouse to about a time; returns the time it reached.
  static int Drag(CTimeScaleWnd *scale, int index, int toTime, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    scale->Geometry();
    const QPoint from = scale->GetPoint(index)->rcLabel.center();
    const int dx = scale->Geometry().TimeToX(toTime) - scale->Geometry().TimeToX(scale->GetPoint(index)->nTime);
    const QPoint to = from + QPoint(dx, 2);
    QTest::mousePress(scale, Qt::LeftButton, mods, from);
    for (const QPoint &p : {from + QPoint(dx / 2, 2), to}) {
      QMouseEvent move(QEvent::MouseMove, p, scale->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
      QCoreApplication::sendEvent(scale, &move);
    }
    QTest::mouseRelease(scale, Qt::LeftButton, mods, to);
    QApplication::processEvents();
    return scale->GetPoint(index)->nTime;
  }
};

TEST_F(SyncDialog, PointsLieAtTheAccumulatedDelays) {
  CQuirvelView *view = ThreePictures();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Open(view, [&](CSlideshowSyncDlg &d) {
              CTimeScaleWnd *scale = d.TimeScale();
              EXPECT_EQ(GetCtrlId(scale).value_or(0), ids::IDC_SYNC_SCALE);
              EXPECT_EQ(Times(scale), (std::vector<int>{0, 5000, 8000}));
              EXPECT_EQ(scale->GetEndTime(), 10000);
              EXPECT_TRUE(scale->GetPoint(0)->IsLocked());
              EXPECT_FALSE(scale->GetPoint(1)->IsLocked());
              // Labels are the pictures' numbers; the tooltip line their file names.
              EXPECT_EQ(scale->GetPoint(2)->sLabel, QStringLiteral("3"));
              EXPECT_EQ(scale->GetPoint(2)->sInfo, QStringLiteral("c.jpg"));
              for (int i = 0; i < 3; ++i) EXPECT_EQ(d.PictureOfPoint(i), view->GetPictureAt(i));
              // The locked first point stays put.
              EXPECT_EQ(Drag(scale, 0, 1500), 0);
              // A point selected shows its picture in the preview.
              scale->Geometry();
              QTest::mouseClick(scale, Qt::LeftButton, Qt::NoModifier, scale->GetPoint(1)->rcLabel.center());
              EXPECT_EQ(d.CurrentPicture(), view->GetPictureAt(1));
              EXPECT_NE(d.Preview()->Shown().pixelColor(d.Preview()->width() / 2, d.Preview()->height() / 2),
                        d.Preview()->Shown().pixelColor(1, 1));
              d.grab().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("sync-dialog.png")));
            }),
            1);
  // The synchronisation times are the points' moments.
  EXPECT_EQ(view->GetPictureAt(1)->nSyncTime, 5000);
  EXPECT_EQ(view->GetPictureAt(2)->nSyncTime, 8000);
}

// Drags the second point of the three pictures' album about a second later, alone or with the
// later points, and checks the album saved and opened again.
void SyncDialog::DragSecondPointAndSave(bool shift) {
  const QString file = shift ? QStringLiteral("Shift.alb") : QStringLiteral("Alone.alb");
  CQuirvelView *view = ThreePictures(file);
  ASSERT_NE(view, nullptr);
  int reached = 0;
  Open(view, [&](CSlideshowSyncDlg &d) {
    reached = Drag(d.TimeScale(), 1, 6000, shift ? Qt::ShiftModifier : Qt::NoModifier);
    const std::vector<int> times = Times(d.TimeScale());
    EXPECT_EQ(times[2], shift ? 8000 + (reached - 5000) : 8000);
    EXPECT_EQ(d.TimeScale()->GetEndTime(), 10000);
  });
  ASSERT_GT(reached, 5000);
  EXPECT_TRUE(view->GetAlbum()->IsModified());
  const int tenths = (reached - 5000) / 100;
  // The moment is the picture's until the album closes: album files do not keep it.
  EXPECT_EQ(view->GetPictureAt(1)->nSyncTime, reached);
  view = SaveAndReopen(view, file);
  ASSERT_NE(view, nullptr);
  MyPicture *a = view->GetPictureAt(0), *b = view->GetPictureAt(1), *c = view->GetPictureAt(2);
  EXPECT_EQ(a->lTransition, 0x00140000u | std::uint32_t(50 + tenths));
  EXPECT_EQ(b->lTransition, shift ? std::uint32_t(kAlbumDelayWord) : std::uint32_t(30 - tenths));
  EXPECT_EQ(c->lTransition, 20u);
  // Nothing else of the pictures changed.
  EXPECT_EQ(a->lDisplayMode, 3);
  EXPECT_EQ(b->lDisplayMode, 4);
  EXPECT_EQ(c->lDisplayMode, 5);
  // Opened again, the dialog places the points by the new delays.
  Open(view, [&](CSlideshowSyncDlg &d) {
    EXPECT_EQ(Times(d.TimeScale()), (std::vector<int>{0, 5000 + tenths * 100, shift ? 8000 + tenths * 100 : 8000}));
  });
}

TEST_F(SyncDialog, DraggingAPointKeepsTheLaterMomentsInTheSavedAlbum) { DragSecondPointAndSave(false); }

TEST_F(SyncDialog, DraggingWithShiftMovesTheLaterMomentsInTheSavedAlbum) { DragSecondPointAndSave(true); }

TEST_F(SyncDialog, ZoomButtons) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg"});
  view->GetPictureAt(0)->lTransition = 1200;  // two minutes
  Open(view, [&](CSlideshowSyncDlg &d) {
    CTimeScaleWnd *scale = d.TimeScale();
    ASSERT_EQ(scale->GetEndTime(), 120000 + view->GetAlbum()->nDelaySlideshow * 100);
    const struct {
      int button;
      double zoom;
    } steps[] = {{ids::IDC_SYNC_ZOOM_IN, 1.1},  {ids::IDC_SYNC_ZOOM_IN, 1.21}, {ids::IDC_SYNC_ZOOM_OUT, 1.089},
                 {ids::IDC_SYNC_ZOOM_ONE, 1.0}, {ids::IDC_SYNC_ZOOM_MINUTE, scale->GetEndTime() / 60000.0}};
    for (const auto &s : steps) {
      Click(d, s.button);
      EXPECT_NEAR(scale->GetZoom(), s.zoom, 1e-9) << s.button;
    }
  });
}

TEST_F(SyncDialog, PlayStartsTheMusicAtTheCursorPauseAndStop) {
  playcommand_fakes::ScopedFakeMedia media;
  CQuirvelView *view = ThreePictures();
  CQuirvelDoc *album = view->GetAlbum();
  const QString music = pictures.file(QStringLiteral("music.mp3"));
  media.backend.durations.insert(music, 60000);
  album->sPlayCmd = QStringLiteral("media|") + music;
  Open(view, [&](CSlideshowSyncDlg &d) {
    CTimeScaleWnd *scale = d.TimeScale();
    scale->SetCursorTime(7000);
    Click(d, ids::IDC_SYNC_PLAY);
    // The point at or before the cursor gives the picture shown.
    EXPECT_EQ(d.CurrentPicture(), view->GetPictureAt(1));
    EXPECT_EQ(d.PreviousPicture(), view->GetPictureAt(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scale->IsPlaying(); }, 5000));
    playcommand_fakes::FakeMediaStream *stream = media.backend.last();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->phase, playcommand_fakes::FakeMediaStream::Playing);
    EXPECT_EQ(stream->seekTo, 7500);  // half a second after the cursor
    ASSERT_NE(GetPlayCommand(album, nullptr), nullptr);
    EXPECT_EQ(GetPlayCommand(album, nullptr)->StartOffset(), 0);

    Click(d, ids::IDC_SYNC_PAUSE);
    EXPECT_FALSE(scale->IsPlaying());
    EXPECT_EQ(stream->phase, playcommand_fakes::FakeMediaStream::Paused);

    Click(d, ids::IDC_SYNC_STOP);
    EXPECT_EQ(scale->GetCursorTime(), 0);
    EXPECT_EQ(GetPlayCommand(album, nullptr), nullptr);
  });
  // Without music the cursor runs at once; closing the dialog stops it with everything else.
  album->sPlayCmd.clear();
  Open(view, [&](CSlideshowSyncDlg &d) {
    Click(d, ids::IDC_SYNC_PLAY);
    EXPECT_TRUE(d.TimeScale()->IsPlaying());
  });
  EXPECT_EQ(GetPlayCommand(album, nullptr), nullptr);
}

TEST_F(SyncDialog, PointsReachedFollowInThePreview) {
  CQuirvelView *view = ThreePictures();
  Open(view, [&](CSlideshowSyncDlg &d) {
    d.OnPointReached(1, 5000);
    EXPECT_EQ(d.CurrentPicture(), view->GetPictureAt(1));
    d.OnPointReached(2, 8000);
    EXPECT_EQ(d.PreviousPicture(), view->GetPictureAt(1));
    EXPECT_EQ(d.CurrentPicture(), view->GetPictureAt(2));
    // No point at that moment: nothing changes; no moment at all: no picture.
    d.OnPointReached(0, 7000);
    EXPECT_EQ(d.CurrentPicture(), view->GetPictureAt(2));
    d.OnPointReached(-1, -1);
    EXPECT_EQ(d.CurrentPicture(), nullptr);
    EXPECT_EQ(d.Preview()->Shown().pixelColor(d.Preview()->width() / 2, d.Preview()->height() / 2),
              d.Preview()->Shown().pixelColor(1, 1));
  });
}

}  // namespace
