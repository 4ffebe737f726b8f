// A large album opened for a show started with it: its first pictures are read at once, the others
// on a worker thread, joining the list in file order, told as one addition; whatever needs the
// whole album waits for them; a damaged rest closes the album as a damaged file always does.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>

#include "core/albumdoc.h"
#include "core/app.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

constexpr int kPictures = 300;

// A window of the album that notes the hints it is told.
class HintView : public CView {
 public:
  void OnUpdate(CView *, std::intptr_t hint, void *) override { hints << int(hint); }
  QList<int> hints;
};

class AlbumRest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto source = MakeRichAlbum(true);
    for (int i = 0; i < kPictures; ++i) {
      auto *p = new MyPicture(source.get(), QString(), PictureKind::Jpeg);
      p->sFileName = QStringLiteral("/p/%1.jpg").arg(i);
      p->sComment = QStringLiteral("comment %1").arg(i);
      p->setThumbnail(MakeThumbnail(16, 12, i));
      source->AppendPicture(p);
    }
    names = Names(*source);
    columns = source->listColumns.size();
    bytes = WriteAlbumBytes(*source);
    path = Write(QStringLiteral("large.alb"), bytes);
  }
  void TearDown() override { theApp.opening().bReadRestInBackground = false; }

  QString Write(const QString &name, const QByteArray &content) {
    const QString file = dir.file(name);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    return file;
  }
  static QStringList Names(const CQuirvelDoc &album) {
    QStringList list;
    for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) list << p->sFileName;
    return list;
  }
  // Reads as the show started from the command line reads it.
  static ArchiveError ReadWithRestLater(CQuirvelDoc &album, const QString &file) {
    theApp.opening().bReadRestInBackground = true;
    const ArchiveError error = album.ReadAlbumFile(file);
    theApp.opening().bReadRestInBackground = false;
    return error;
  }
  // The rest joins by itself once read: events are processed until it has.
  static bool JoinsByItself(CQuirvelDoc &album) {
    QElapsedTimer timer;
    timer.start();
    while (album.ReadingRest() && timer.elapsed() < 20000) QCoreApplication::processEvents();
    return !album.ReadingRest();
  }

  testing_support::TempDir dir;
  QStringList names;
  qsizetype columns = 0;
  QByteArray bytes;
  QString path;
};

TEST_F(AlbumRest, TheRestJoinsInFileOrderToldAsOneAddition) {
  CQuirvelDoc album;
  QList<int> added;
  QObject::connect(&album, &CQuirvelDoc::picturesAdded, &album, [&](const QList<PictureId> &ids) { added << ids.size(); });
  ASSERT_FALSE(ReadWithRestLater(album, path).isError());
  HintView window;
  album.AddView(&window);
  // The first pictures stand at once; the album reads as unchanged.
  ASSERT_TRUE(album.ReadingRest());
  EXPECT_EQ(album.RecountPictures(), 64);
  EXPECT_EQ(Names(album), names.mid(0, 64));
  EXPECT_FALSE(album.IsModified());

  ASSERT_TRUE(JoinsByItself(album));
  EXPECT_EQ(album.nbPicture, names.size());
  EXPECT_EQ(Names(album), names);
  EXPECT_EQ(album.listColumns.size(), columns);
  EXPECT_FALSE(album.IsModified());
  EXPECT_EQ(added, (QList<int>{64, int(names.size()) - 64}));
  // Its windows lay the whole list out again.
  EXPECT_EQ(window.hints, QList<int>{int(UpdateHint::ListChanged)});
  album.RemoveView(&window);
  // Every entry is found by its id and shows what the file holds.
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) ASSERT_EQ(album.PictureById(p->Id()), p);
  const MyPicture *last = album.GetLastPicture();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->sComment, QStringLiteral("comment %1").arg(kPictures - 1));
  EXPECT_TRUE(last->hasThumbnail());
}

TEST_F(AlbumRest, WhatNeedsTheWholeAlbumWaitsForTheRest) {
  struct Case {
    const char *name;
    std::function<void(CQuirvelDoc &)> act;
    int more;  // pictures beyond those of the file
  };
  const QString saved = dir.file(QStringLiteral("saved.alb"));
  const Case cases[] = {
      {"an appended picture comes after the rest",
       [](CQuirvelDoc &a) {
         auto *p = new MyPicture(&a, QString(), PictureKind::Jpeg);
         p->sFileName = QStringLiteral("/p/new.jpg");
         a.AppendPicture(p);
       },
       1},
      {"a save writes the whole album", [&](CQuirvelDoc &a) { EXPECT_FALSE(a.WriteAlbumFile(saved).isError()); }, 0},
      {"sorting sorts every picture", [](CQuirvelDoc &a) { a.SortPictures(0, true); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CQuirvelDoc album;
    ASSERT_FALSE(ReadWithRestLater(album, path).isError());
    ASSERT_TRUE(album.ReadingRest());
    c.act(album);
    EXPECT_FALSE(album.ReadingRest());
    EXPECT_EQ(album.RecountPictures(), names.size() + c.more);
  }
  // What the save wrote is the whole album.
  CQuirvelDoc reread;
  ASSERT_FALSE(reread.ReadAlbumFile(saved).isError());
  EXPECT_EQ(Names(reread), names);
}

TEST_F(AlbumRest, ADamagedRestIsToldAndTheAlbumClosed) {
  // Cut inside the entries, past the first ones: read whole, the file is refused.
  const QString cut = Write(QStringLiteral("cut.alb"), bytes.left(bytes.size() * 2 / 3));
  CQuirvelDoc whole;
  EXPECT_TRUE(whole.ReadAlbumFile(cut).isError());

  testing_support::MessageRecorder messages;
  // Opened as the program opens albums: it deletes itself once closed.
  QPointer<CQuirvelDoc> album = new CQuirvelDoc;
  ASSERT_FALSE(ReadWithRestLater(*album, cut).isError());
  ASSERT_TRUE(JoinsByItself(*album));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("cut.alb"))) << messages.shown[0].text.toStdString();
  // No half-read album stays open to be saved over the file.
  for (int i = 0; i < 5 && album; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(album.isNull());
  delete album.data();
}

TEST_F(AlbumRest, ClosingWhileTheRestIsReadStopsIt) {
  for (int round = 0; round < 3; ++round) {
    CQuirvelDoc album;
    ASSERT_FALSE(ReadWithRestLater(album, path).isError());
    album.DeleteContents();
    EXPECT_FALSE(album.ReadingRest());
    EXPECT_EQ(album.pFirstPicture, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(album.RecountPictures(), 0);
  }
}

}  // namespace
