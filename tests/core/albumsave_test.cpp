// Opening and saving album files: a failed or interrupted save leaves the previous album whole,
// damaged files are reported, refused files close, empty files open empty.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtWidgets/QWidget>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/safesavefile.h"
#include "platform/scopedhook.h"
#include "resources/ids/album_ids.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// Every file of the folder, hidden ones included.
QStringList filesIn(const QString &folder) {
  // Hidden names count because a leftover whose name starts with a dot would otherwise escape the
  // checks that expect album.alb alone.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The albums the saver of the kill test (tests/core/programs/album_save_child.cpp) writes.
constexpr int kKillAlbumPictures = 1500;
// Both sizes also go to the child as arguments, so its albums can be compared field by field with
// those built in the test.
constexpr int kKillAlbumThumbnailSide = 24;

}  // namespace

// For each kind of operation the save is repeated with the 1st, 2nd, 3rd... such operation
// failing, until n exceeds the number the save performs and it succeeds. That success ends the
// inner loop and leaves the newer album in the file.
TEST(AlbumSave, AFailureAtAnyStepLeavesTheOldAlbumWholeAndNoTemporaryFile) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("album.alb"));
  auto old = MakeRichAlbum(true);
  ASSERT_FALSE(old->WriteAlbumFile(path).isError());
  // The reference is the album as read back from the file, so it carries the save date that the
  // file holds.
  CQuirvelDoc oldRead;
  ASSERT_FALSE(oldRead.ReadAlbumFile(path).isError());
  // Large enough to reach the device in several writes.
  auto newer = MakeLargeAlbum(QStringLiteral("newer"), 400, 16);
  for (SafeSaveFile::Operation op :
       {SafeSaveFile::Operation::Write, SafeSaveFile::Operation::Sync, SafeSaveFile::Operation::Rename}) {
    int failures = 0;
    for (int n = 1;; ++n) {
      int seen = 0;
      const ArchiveError error = [&] {
        // Operations of other kinds don't advance the count, because && stops before ++seen. With
        // op Write and n = 3, two writes pass and the third fails. The hook lives only inside the
        // lambda, so it is gone before the file is read for checking.
        ScopedHook fault(SafeSaveFile::setFaultInjector, [&](SafeSaveFile::Operation o) { return o == op && ++seen == n; });
        return newer->WriteAlbumFile(path);
      }();
      EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("album.alb")}) << "no temporary file is left";
      if (!error.isError()) break;
      ++failures;
      EXPECT_EQ(error.kind, ArchiveError::IO);
      EXPECT_FALSE(error.text.isEmpty());
      CQuirvelDoc check;
      ASSERT_FALSE(check.ReadAlbumFile(path).isError()) << "failure " << n;
      // The save date is compared too: a failed save must not even have renewed the date in the
      // file.
      EXPECT_EQ(CompareAlbums(check, oldRead, true), QString()) << "failure " << n;
      // Stops the test if saves keep failing, as the loop has no other end than a successful save.
      ASSERT_LT(n, 100);
    }
    // At least three failing writes show that the album really went out in several pieces, so that
    // failures in the middle of the file were tried as well.
    EXPECT_GE(failures, op == SafeSaveFile::Operation::Write ? 3 : 1);
    CQuirvelDoc saved;
    ASSERT_FALSE(saved.ReadAlbumFile(path).isError());
    EXPECT_EQ(saved.sAlbumTitle, QStringLiteral("newer"));
    // Back to the old album for the next step; it carries a new save date, so read it again.
    ASSERT_FALSE(old->WriteAlbumFile(path).isError());
    ASSERT_FALSE(oldRead.ReadAlbumFile(path).isError());
  }
}

TEST(AlbumSave, FailedSaveIsReportedAndTheAlbumStaysModified) {
  testing_support::TempDir dir;
  testing_support::MessageRecorder messages;
  CQuirvelDoc album;
  album.SetModifiedFlag(true);
  // The folder is never created, so the save has nowhere to put its file.
  const QString path = dir.file(QStringLiteral("missing-folder/album.alb"));
  EXPECT_FALSE(album.OnSaveDocument(path));
  EXPECT_TRUE(album.IsModified());
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("The album could not be saved")));
  EXPECT_EQ(messages.shown[0].caption, theApp.messages().strCaptionError);
  // The same album then saves to a folder that exists, which shows that the failure left it usable
  // and that only success clears the modified flag.
  EXPECT_TRUE(album.OnSaveDocument(dir.file(QStringLiteral("album.alb"))));
  EXPECT_FALSE(album.IsModified());
}

TEST(AlbumSave, ReplacedFileKeepsItsPermissions) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("album.alb"));
  CQuirvelDoc album;
  ASSERT_FALSE(album.WriteAlbumFile(path).isError());
  // Group write is a bit that the usual umask withholds from new files, so it tells permissions
  // carried over from the replaced file apart from default ones.
  const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
  ASSERT_TRUE(QFile::setPermissions(path, permissions));
  ASSERT_FALSE(album.WriteAlbumFile(path).isError());
  // The mask drops the 0x0F00 bits, in which Qt reports the rights of the current user; they would
  // otherwise add to the expected 0x6060.
  EXPECT_EQ(QFile::permissions(path) & 0xF0FF, permissions);  // owner, group and others
}

TEST(AlbumOpen, OutcomesOfOpeningFiles) {
  testing_support::TempDir dir;
  auto rich = MakeRichAlbum();
  ASSERT_FALSE(rich->WriteAlbumFile(dir.file(QStringLiteral("good.alb"))).isError());
  dir.write(QStringLiteral("empty.alb"), QByteArray());
  QByteArray cut = dir.read(QStringLiteral("good.alb"));
  // Only the tail is lost, so the reader gets through valid data before it meets the damage.
  cut.chop(10);
  dir.write(QStringLiteral("cut.alb"), cut);
  dir.write(QStringLiteral("text.txt"), QByteArray("not an album"));
  struct Case {
    const char *file;
    bool opens;
    const char *messageStart;  // the box shown, if any
    int pictures;
  };
  const QList<Case> cases = {
      {"good.alb", true, nullptr, 4},
      {"empty.alb", true, nullptr, 0},
      {"cut.alb", false, "Cannot open the album", 0},
      {"text.txt", false, "This file is not a valid Quirvel file.", 0},
      {"absent.alb", false, "Cannot open the album", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    testing_support::MessageRecorder messages;
    CQuirvelDoc album;
    EXPECT_EQ(album.OnOpenDocument(dir.file(QString::fromLatin1(c.file))), c.opens);
    // For cut.alb this means that pictures read before the damage are not kept in the refused
    // album.
    EXPECT_EQ(album.nbPicture, c.pictures);
    EXPECT_FALSE(album.IsModified());
    if (c.messageStart) {
      ASSERT_EQ(messages.shown.size(), 1);
      EXPECT_TRUE(messages.shown[0].text.startsWith(QString::fromLatin1(c.messageStart))) << messages.shown[0].text.toStdString();
    } else {
      EXPECT_TRUE(messages.shown.isEmpty());
    }
  }
}

TEST(AlbumOpen, AlbumInsideALargerFileIsReadFromItsOffset) {
  auto rich = MakeRichAlbum();
  const QByteArray album = WriteAlbumBytes(*rich);
  // Packages hold up to 4 GiB: an album past the first 2 GiB is found too (the file is sparse).
  for (const std::int64_t offset : {std::int64_t(1000), std::int64_t(3) << 30}) {
    SCOPED_TRACE(offset);
    testing_support::TempDir dir;
    QFile file(dir.file(QStringLiteral("package.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Seeking past the end and writing there leaves a hole that reads as zeros, so the album's
    // bytes are preceded by nothing that looks like one.
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(album), album.size());
    // Closing flushes what QFile still buffers; the album is read through another handle.
    file.close();
    CQuirvelDoc read;
    read.nPackageOffset = offset;
    ASSERT_FALSE(read.ReadAlbumFile(dir.file(QStringLiteral("package.bin"))).isError());
    EXPECT_EQ(read.sAlbumTitle, rich->sAlbumTitle);
    // The offset must be set anew before each read from a package; a later read of a plain file
    // starts at its beginning.
    EXPECT_EQ(read.nPackageOffset, 0) << "used once";
  }
}

TEST(AlbumSave, KilledSaverLeavesOldOrNewAlbum) {
  testing_support::TempDir dir;
  const QString path = dir.file(QStringLiteral("album.alb"));
  auto a = MakeLargeAlbum(QStringLiteral("A"), kKillAlbumPictures, kKillAlbumThumbnailSide);
  auto b = MakeLargeAlbum(QStringLiteral("B"), kKillAlbumPictures, kKillAlbumThumbnailSide);
  ASSERT_FALSE(a->WriteAlbumFile(path).isError());
  // The seed is drawn afresh on each run and traced, so a failing run shows the number needed to
  // repeat its choice of steps.
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  SCOPED_TRACE(seed);
  QStringList seen;
  for (int round = 0; round < 8; ++round) {
    QProcess child;
    child.start(::testing_support::binaryDir() + QStringLiteral("/bin/album_save_child"),
                {path, QString::number(kKillAlbumPictures), QString::number(kKillAlbumThumbnailSide)});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Kill it after a random number of progress steps: anywhere in the first few saves.
    const int ticks = 1 + int(random.bounded(60u));
    // The child's output is counted in dots. One read may bring several, so got can pass ticks:
    // with ticks = 5 and chunks of 3 and 4 dots the loop ends at 7.
    int got = 0;
    while (got < ticks) {
      ASSERT_TRUE(child.waitForReadyRead(30000)) << "the child stopped: " << child.readAllStandardError().toStdString();
      got += child.readAllStandardOutput().count('.');
    }
    // On Unix this is SIGKILL, which the child cannot catch, so none of its own cleanup runs.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    CQuirvelDoc read;
    const ArchiveError error = read.ReadAlbumFile(path);
    ASSERT_FALSE(error.isError()) << "round " << round << ": " << error.text.toStdString();
    // Any title but "A" is held against B, so a wrong title fails in the comparison. Save dates
    // are left out there, as the child's saves have their own.
    const CQuirvelDoc &expected = read.sAlbumTitle == QStringLiteral("A") ? *a : *b;
    EXPECT_EQ(CompareAlbums(read, expected), QString()) << "round " << round;
    seen << read.sAlbumTitle;
    // A killed saver leaves its temporary file behind; the next save of the album removes it.
    ASSERT_FALSE(read.WriteAlbumFile(path).isError());
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("album.alb")}) << "round " << round;
  }
}

namespace {

// Counts stops in an integer owned by the test, so the count can still be read once the album has
// let go of the watcher.
class FakeWatcher : public AlbumFolderWatcher {
 public:
  explicit FakeWatcher(int *stops) : m_stops(stops) {}
  void Stop() override { ++*m_stops; }

 private:
  int *m_stops;
};

}  // namespace

TEST(AlbumDocument, OpeningAWatchedAlbumStartsItsWatcherAndEmptyingStopsIt) {
  testing_support::TempDir dir;
  int made = 0, stops = 0;
  ScopedValue watchers(TheAlbumServices().createFolderWatcher, [&](CQuirvelDoc &) {
    ++made;
    return new FakeWatcher(&stops);
  });
  for (bool watched : {false, true}) {
    CQuirvelDoc source;
    if (watched) source.llAlbumFlags |= AlbumFlag::WatchFolder;
    ASSERT_FALSE(source.WriteAlbumFile(dir.file(QStringLiteral("w.alb"))).isError());
    CQuirvelDoc album;
    ASSERT_TRUE(album.OnOpenDocument(dir.file(QStringLiteral("w.alb"))));
    EXPECT_EQ(album.pFolderWatcher != nullptr, watched);
    // The album is emptied before its destructor runs; the single stop expected at the end also
    // shows that the destructor adds no second one.
    album.DeleteContents();
    EXPECT_EQ(album.pFolderWatcher, nullptr);
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(stops, 1);
}

TEST(AlbumDocument, RecentFileListSkipsAlbumsOpenedByScriptsOrFavourites) {
  QStringList recent;
  ScopedValue recentFiles(TheDocManager().addToRecentFiles, [&](const QString &path) { recent << path; });
  struct Case {
    bool automation, favourite;
    const char *noRecentTag;
    bool added;
  };
  // Only the first case, with no flag and an empty tag, reaches the list; each of the others sets
  // one single reason to be skipped.
  for (Case c : {Case{false, false, "", true}, Case{true, false, "", false}, Case{false, true, "", false},
                 Case{false, false, "viewer", false}}) {
    recent.clear();
    theApp.opening().bFromAutomation = c.automation;
    theApp.opening().bOpeningFavorite = c.favourite;
    CQuirvelDoc album;
    album.sNoRecentTag = QString::fromLatin1(c.noRecentTag);
    // Flags and tag are set beforehand because setting the path is the step that may add to the
    // list.
    album.SetPathName(QStringLiteral("/albums/a.alb"));
    EXPECT_EQ(album.GetPathName(), QStringLiteral("/albums/a.alb"));
    EXPECT_EQ(recent.size(), c.added ? 1 : 0);
  }
  // theApp outlives the test, so flags left on would change how later tests open albums.
  theApp.opening().bFromAutomation = theApp.opening().bOpeningFavorite = false;
}

TEST(AlbumDocument, ClosingWaitsForTheFullScreenWindow) {
  // The album is on the heap because closing it deletes it; the QPointer turns null when that
  // happens.
  QPointer<CQuirvelDoc> album = new CQuirvelDoc;
  auto *screen = new QWidget;
  theApp.slideshow().pFullScreenWnd = screen;
  int closing = 0;
  QObject::connect(album.data(), &CDocument::closing, [&] { ++closing; });
  album->OnCloseDocument();
  EXPECT_EQ(closing, 0);
  // The test doesn't clear pFullScreenWnd itself: the window's deletion alone must let the next
  // close through.
  delete screen;
  album->OnCloseDocument();
  EXPECT_EQ(closing, 1);
  // No event loop runs here, so the pending deletion is carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(album.isNull());
}
