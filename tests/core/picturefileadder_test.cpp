// Adding many files with their thumbnails read on worker threads: the album ends as adding the same
// files one by one leaves it, a stop between two files keeps exactly the files before it, each with
// its thumbnail, and an album closed during the add ends it without harm.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <memory>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picturefileadder.h"
#include "core/thumbnailbatch.h"
#include "tests/core/pipelinefixtures.h"
#include "tests/support/testsupport.h"

using namespace pipeline_test;

namespace {

constexpr int kThreads = 3;

struct AddedCall {
  QString name;
  bool first;
  bool operator==(const AddedCall &) const = default;
};

// A folder of pictures of several kinds, with the files a folder add meets besides: a file given
// twice (next to itself, and again after a chunk), one of no kind the album takes, one that is
// gone, a sound, a link to another album and a page.
class AdderFolder {
 public:
  AdderFolder() {
    const int kinds[] = {PictureKind::Jpeg, PictureKind::Png, PictureKind::Gif, PictureKind::Bmp};
    for (int i = 0; i < 30; ++i) {
      const int kind = kinds[i % 4];
      const char *ext = kind == PictureKind::Jpeg ? ".jpg" : kind == PictureKind::Png ? ".png"
                        : kind == PictureKind::Gif ? ".gif" : ".bmp";
      const QString name = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')) + QLatin1String(ext);
      if (kind == PictureKind::Gif)
        EXPECT_TRUE(dir.write(name, AnimatedGif({FewColourImage(40 + i, 30, 12, i)}, 0)));
      else
        EXPECT_TRUE(WritePictureFile(dir.file(name), kind, PhotoImage(40 + i, 30, i)));
      files << dir.file(name);
    }
    dir.write(QStringLiteral("notes.txt"), "text");
    dir.write(QStringLiteral("clip.wav"), QByteArray(64, 'w'));
    dir.write(QStringLiteral("page.html"), "<html></html>");
    dir.write(QStringLiteral("other.alb"), "not an album");
    files.insert(3, files[2]);
    files.insert(5, dir.file(QStringLiteral("notes.txt")));
    files.insert(8, dir.file(QStringLiteral("gone.jpg")));
    files.insert(12, dir.file(QStringLiteral("clip.wav")));
    files.insert(20, files[1]);
    files.insert(25, dir.file(QStringLiteral("other.alb")));
    files.insert(27, dir.file(QStringLiteral("page.html")));
  }
  testing_support::TempDir dir;
  QStringList files;
};

QStringList Names(const CQuirvelDoc &album) {
  QStringList names;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) names << p->getShortFileName();
  return names;
}

}  // namespace

TEST(PictureFileAdder, EndsAsAddingOneByOne) {
  AppSettingsScope settings;
  const auto fileTypes = theApp.m_nFileTypes;
  theApp.m_nFileTypes |= 1u << PictureKind::Wav;
  AdderFolder folder;
  CQuirvelDoc single, many;
  single.nThumbSize = many.nThumbSize = 48;
  QList<AddedCall> expectedCalls;
  for (const QString &file : folder.files) {
    const bool first = single.pFirstPicture == nullptr;
    // The page is given as a placeholder, as a folder add of unknown files does.
    const bool placeholder = file.endsWith(QLatin1String(".html"));
    if (MyPicture *p = single.AddPictureFile(file, false, 0, placeholder)) expectedCalls << AddedCall{p->getShortFileName(), first};
  }

  QList<AddedCall> calls;
  int steps = 0;
  {
    PictureFileAdder adder(many,
                           {[&] { return ++steps > 0; },
                            [&](MyPicture *p, bool first) {
                              // Each picture is in the album, whole, when the view is told of it.
                              EXPECT_EQ(many.FindPictureByPath(p->getFilePath()), p);
                              calls << AddedCall{p->getShortFileName(), first};
                            }},
                           kThreads);
    for (const QString &file : folder.files)
      ASSERT_TRUE(adder.add(file, false, 0, file.endsWith(QLatin1String(".html"))));
    EXPECT_TRUE(adder.finish());
  }
  EXPECT_EQ(steps, folder.files.size()) << "one step for each file given";
  EXPECT_EQ(calls, expectedCalls);
  ASSERT_EQ(Names(many), Names(single));
  EXPECT_EQ(many.nbPicture, single.nbPicture);
  for (MyPicture *a = single.pFirstPicture, *b = many.pFirstPicture; a && b; a = a->pNext, b = b->pNext) {
    SCOPED_TRACE(a->getShortFileName().toStdString());
    EXPECT_EQ(b->lStatus, a->lStatus);
    EXPECT_EQ(QSize(b->w, b->h), QSize(a->w, a->h));
    EXPECT_EQ(b->bpp, a->bpp);
    EXPECT_EQ(b->dwFileSize, a->dwFileSize);
    EXPECT_EQ(b->lFileTime, a->lFileTime);
    EXPECT_EQ(b->AsAlbumLink() != nullptr, a->AsAlbumLink() != nullptr);
    EXPECT_EQ(b->hDIB, nullptr);
    ASSERT_EQ(b->hasThumbnail(), a->hasThumbnail());
    if (a->hasThumbnail()) {
      EXPECT_EQ(ImageOf(b->thumbnail().get()), ImageOf(a->thumbnail().get()));
    }
  }
  theApp.m_nFileTypes = fileTypes;
}

// A stop at any turn: before the first file, inside the first chunk, at a chunk's edge, past it,
// and before the last file.
TEST(PictureFileAdder, StopKeepsExactlyTheFilesBeforeItWithTheirThumbnails) {
  AppSettingsScope settings;
  testing_support::TempDir dir;
  QStringList files;
  for (int i = 0; i < 40; ++i) {
    const QString name = dir.file(QStringLiteral("s%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(WritePictureFile(name, PictureKind::Jpeg, PhotoImage(64, 48, i)));
    files << name;
  }
  const int chunk = ThumbnailBatchChunkSize(kThreads);
  for (const int stopAt : {0, 1, chunk - 1, chunk, chunk + 1, 39}) {
    SCOPED_TRACE(stopAt);
    CQuirvelDoc album;
    int steps = 0;
    bool stoppedWhileAdding = false;
    {
      PictureFileAdder adder(album, {[&] { return steps++ < stopAt; }, nullptr}, kThreads);
      for (const QString &file : files)
        if (!adder.add(file, true)) {
          stoppedWhileAdding = true;
          break;
        }
      EXPECT_FALSE(adder.finish());
      EXPECT_TRUE(adder.stopped());
      EXPECT_FALSE(adder.add(files[0], true)) << "nothing is queued once stopped";
    }
    EXPECT_EQ(steps, stopAt + 1) << "no step after the one that stopped";
    ASSERT_EQ(album.nbPicture, stopAt);
    int i = 0;
    for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext, ++i) {
      EXPECT_EQ(p->getFilePath(), files[i]);
      EXPECT_TRUE(p->thumbnail());
    }
    // A stop in the middle of the list is seen by the caller while it still queues files.
    if (stopAt < files.size() - chunk) {
      EXPECT_TRUE(stoppedWhileAdding);
    }
  }
}

// The album closed while the add goes on (a plug-in's doing): the add ends at once; the entries made
// ahead of their turns go with the adder.
TEST(PictureFileAdder, AlbumClosedDuringTheAddEndsIt) {
  AppSettingsScope settings;
  testing_support::TempDir dir;
  QStringList files;
  for (int i = 0; i < 30; ++i) {
    const QString name = dir.file(QStringLiteral("c%1.png").arg(i));
    ASSERT_TRUE(WritePictureFile(name, PictureKind::Png, PhotoImage(50, 40, i)));
    files << name;
  }
  auto *album = new CQuirvelDoc;
  QPointer<CQuirvelDoc> guard(album);
  int added = 0, steps = 0;
  PictureFileAdder adder(*album,
                         {[&] { return ++steps > 0; },
                          [&](MyPicture *, bool) {
                            if (++added == 5) delete album;
                          }},
                         kThreads);
  bool refused = false;
  for (const QString &file : files)
    if (!adder.add(file, true)) {
      refused = true;
      break;
    }
  EXPECT_TRUE(refused);
  EXPECT_FALSE(adder.finish());
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(added, 5);
  EXPECT_EQ(steps, 5);
}
