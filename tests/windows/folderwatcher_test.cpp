// The album-folder watcher with the real main window and album window: files copied into the
// watched tree (also into a folder made after the watch began) become pictures in one rescan after
// the changes settle; writes into existing files, hidden files and the album's own file do not
// count; nothing is rescanned while an album file is being written; closing the album while a
// rescan is pending stops the thread and drops the rescan; albums that ask for watching get a
// watcher when they are opened, and a folder that cannot be watched leaves the album unwatched.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <memory>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "platform/scopedhook.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/folderwatcher.h"
#include "windows/quirvelview.h"

namespace {

using view_test::ViewFixture;

constexpr int kSettleForTests = 300;
constexpr int kPatience = 15000;  // the longest any wait below may take

class FolderWatch : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    m_oldSettle = CAlbumFolderWatcher::SetSettleTime(kSettleForTests);
    watched = QDir(pictures.path()).filePath(QStringLiteral("watched"));
    QDir().mkpath(watched);
    // Pictures to copy in, written once outside the watched tree.
    for (int i = 0; i < 20; ++i) sources << WriteJpeg(QStringLiteral("source/s%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
  }
  void TearDown() override {
    CAlbumFolderWatcher::SetSettleTime(m_oldSettle);
    ViewFixture::TearDown();
  }

  // A watcher on the watched folder for the album, ready when this returns.
  std::unique_ptr<CAlbumFolderWatcher> Watch(CQuirvelDoc *album) {
    album->sLastFolder = watched;
    auto watcher = std::make_unique<CAlbumFolderWatcher>(*album, watched);
    QSignalSpy ready(watcher.get(), &CAlbumFolderWatcher::ready);
    EXPECT_TRUE(ready.wait(kPatience));
    EXPECT_TRUE(watcher->IsWatching());
    return watcher;
  }
  void CopyIn(int from, int to, const QString &subFolder = QString()) {
    const QString folder = subFolder.isEmpty() ? watched : QDir(watched).filePath(subFolder);
    QDir().mkpath(folder);
    for (int i = from; i < to; ++i)
      ASSERT_TRUE(QFile::copy(sources[i], QDir(folder).filePath(QFileInfo(sources[i]).fileName())));
  }

  QString watched;
  QStringList sources;

 private:
  int m_oldSettle = 0;
};

TEST_F(FolderWatch, CopiedFilesBecomePicturesInOneRescan) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  auto watcher = Watch(album);
  QSignalSpy posted(watcher.get(), &CAlbumFolderWatcher::rescanPosted);

  // Twenty files at once, half of them into a folder that did not exist when the watch began.
  CopyIn(0, 10);
  CopyIn(10, 20, QStringLiteral("later/deeper"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return AlbumNames(album).size() == 20; }, kPatience))
      << AlbumNames(album).size();
  EXPECT_EQ(posted.size(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return watcher->ChangeCount() == 0; }, kPatience));

  // A file copied into the new folder is seen too: its folder was put under watch.
  ASSERT_TRUE(QFile::copy(sources[0], QDir(watched).filePath(QStringLiteral("later/deeper/extra.jpg"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return AlbumNames(album).contains(QStringLiteral("extra.jpg")); }, kPatience));
  EXPECT_EQ(posted.size(), 2);
}

// Only names count: what changes inside existing files, hidden names and the album's own file
// cause no rescan. Each case is followed by one plain new file, and the rescan it causes must have
// counted that file alone.
TEST_F(FolderWatch, WritesHiddenNamesAndTheAlbumFileDoNotCount) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  CopyIn(0, 1);
  album->SetPathName(QDir(watched).filePath(QStringLiteral("own.alb")), false);
  auto watcher = Watch(album);
  int countAtPost = -1;
  QObject::connect(watcher.get(), &CAlbumFolderWatcher::rescanPosted, [&] { countAtPost = watcher->ChangeCount(); });
  QSignalSpy posted(watcher.get(), &CAlbumFolderWatcher::rescanPosted);
  const QString existing = QDir(watched).filePath(QFileInfo(sources[0]).fileName());

  struct Case {
    const char *what;
    std::function<void()> act;
  } cases[] = {
      {"a write into an existing file",
       [&] {
         QFile f(existing);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("more bytes");
       }},
      {"a hidden file made and removed",
       [&] {
         ASSERT_TRUE(QFile::copy(sources[1], QDir(watched).filePath(QStringLiteral(".partial.jpg"))));
         ASSERT_TRUE(QFile::remove(QDir(watched).filePath(QStringLiteral(".partial.jpg"))));
       }},
      {"the album's own file written", [&] { ASSERT_TRUE(pictures.write(QStringLiteral("watched/own.alb"), "album")); }},
  };
  int plain = 2;
  for (const Case &c : cases) {
    c.act();
    const QString marker = QDir(watched).filePath(QStringLiteral("plain%1.jpg").arg(plain++));
    ASSERT_TRUE(QFile::copy(sources[plain], marker));
    const int before = int(posted.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.size() > before; }, kPatience)) << c.what;
    EXPECT_EQ(countAtPost, 1) << c.what;
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->ChangeCount() == 0; }, kPatience)) << c.what;
  }
}

TEST_F(FolderWatch, NoRescanWhileAnAlbumFileIsBeingWritten) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  auto watcher = Watch(album);
  QSignalSpy posted(watcher.get(), &CAlbumFolderWatcher::rescanPosted);
  QSignalSpy held(watcher.get(), &CAlbumFolderWatcher::rescanHeld);
  {
    ScopedValue busy(theApp.busy().bAlbumBusy, true);
    CopyIn(0, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() >= 2; }, kPatience));
    EXPECT_EQ(posted.size(), 0);
    EXPECT_TRUE(AlbumNames(album).isEmpty());
  }
  ASSERT_TRUE(posted.wait(kPatience));
  ASSERT_TRUE(QTest::qWaitFor([&] { return AlbumNames(album).size() == 3; }, kPatience));
}

TEST_F(FolderWatch, ClosingTheAlbumWithARescanPendingStopsTheWatcher) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  // Long enough that the album closes before the changes settle.
  CAlbumFolderWatcher::SetSettleTime(kPatience);
  album->sLastFolder = watched;
  auto *watcher = new CAlbumFolderWatcher(*album, watched);
  QSignalSpy ready(watcher, &CAlbumFolderWatcher::ready);
  ASSERT_TRUE(ready.wait(kPatience));
  album->pFolderWatcher = watcher;
  QPointer<CAlbumFolderWatcher> alive(watcher);
  QSignalSpy posted(watcher, &CAlbumFolderWatcher::rescanPosted);
  CopyIn(0, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->ChangeCount() > 0; }, kPatience));

  album->SetModifiedFlag(false);
  ActiveChild()->close();
  QApplication::processEvents();
  EXPECT_TRUE(alive.isNull());  // stopped and freed with the album's contents
  EXPECT_EQ(posted.size(), 0);
}

// An album whose flags ask for watching gets a watcher on its last folder when it is opened; one
// without a last folder, or with one that cannot be watched, opens normally unwatched.
TEST_F(FolderWatch, AlbumsThatAskForItAreWatchedWhenOpened) {
  ScopedValue factory(TheAlbumServices().createFolderWatcher);
  InstallAlbumFolderWatcher();
  struct Case {
    const char *what;
    QString lastFolder;
    bool watchFlag;
    bool watcher, watching;
  } cases[] = {
      {"watched", watched, true, true, true},
      {"not asked for", watched, false, false, false},
      {"no last folder", QString(), true, true, false},
      {"a folder that is gone", QDir(watched).filePath(QStringLiteral("gone")), true, true, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    CQuirvelView *view = NewAlbumView();
    ASSERT_NE(view, nullptr) << c.what;
    CQuirvelDoc *album = Album(view);
    album->sLastFolder = c.lastFolder;
    if (c.watchFlag)
      album->llAlbumFlags |= AlbumFlag::WatchFolder;
    else
      album->llAlbumFlags &= ~AlbumFlag::WatchFolder;
    const QString path = pictures.file(QStringLiteral("album%1.alb").arg(n++));
    ASSERT_TRUE(album->OnSaveDocument(path)) << c.what;
    album->SetModifiedFlag(false);
    ActiveChild()->close();
    QApplication::processEvents();
    auto *opened = dynamic_cast<CQuirvelDoc *>(theApp.OpenDocumentFile(path));
    ASSERT_NE(opened, nullptr) << c.what;
    auto *watcher = dynamic_cast<CAlbumFolderWatcher *>(opened->pFolderWatcher);
    EXPECT_EQ(watcher != nullptr, c.watcher) << c.what;
    if (watcher) {
      if (c.watching) {
        EXPECT_TRUE(watcher->IsWatching()) << c.what;
        EXPECT_EQ(watcher->WatchedFolder(), QDir::cleanPath(watched)) << c.what;
      } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher->IsWatching(); }, kPatience)) << c.what;
      }
    }
    opened->SetModifiedFlag(false);
    ActiveChild()->close();
    QApplication::processEvents();
  }
}

}  // namespace
