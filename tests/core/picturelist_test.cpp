// The picture list: adding files, lookups, linking, relocation of stored paths, sorting,
// removing missing files, the picture under a point and the choice of a transition.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "platform/scopedhook.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// The path is set before the append because plug-ins are told the path at that moment and one test
// compares what they received.
MyPicture *plain(CQuirvelDoc &album, const QString &path, int kind = PictureKind::Jpeg) {
  auto *p = new MyPicture(&album, QString(), std::uint32_t(kind));
  p->setFilePath(path);
  album.AppendPicture(p);
  return p;
}

// Follows the forward links only; expectWellFormed checks the backward links and the count.
QStringList order(const CQuirvelDoc &album) {
  QStringList names;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) names << p->getShortFileName();
  return names;
}

// The list is well formed: links agree both ways and the count matches.
void expectWellFormed(const CQuirvelDoc &album) {
  // Each entry must point back to the one just visited and name this album as its own. The first
  // must have no predecessor, which is why the walk starts with a null one.
  int n = 0;
  const MyPicture *previous = nullptr;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext, ++n) {
    EXPECT_EQ(p->pPrev, previous);
    EXPECT_EQ(p->pAlbum, &album);
    previous = p;
  }
  EXPECT_EQ(n, album.nbPicture);
}

class RecordingPlugin : public QuirvelXtension {
 public:
  bool IsLoaded() const override { return true; }
  int PostLoadFile(CQuirvelDoc *, MyPicture *, const QString &path) override {
    // Keeps the path exactly as handed over, so a test can tell a stored path from a resolved one.
    calls << path;
    return 0;
  }
  QStringList calls;
};

class FakeView : public CView, public AlbumViewAccess {
 public:
  // Borrowed pictures in view order; the album under test still owns them.
  QList<MyPicture *> visible;
  int tab = 0;
  QList<int> tabsSet;
  void OnUpdate(CView *, std::intptr_t, void *) override {}
  int GetVisiblePictureCount() const override { return int(visible.size()); }
  // Answers null outside the range, so asking for a cell behind the last picture yields none
  // instead of reading past the list.
  MyPicture *GetVisiblePicture(int i) const override { return i >= 0 && i < visible.size() ? visible[i] : nullptr; }
  int GetActiveTab() const override { return tab; }
  void SetActiveTab(int id) override {
    tab = id;
    tabsSet << id;
  }
};

class FakeTransitions : public TransitionCatalog {
 public:
  // Tests change this to shrink the choice; valid numbers run from 0 to enabled - 1.
  int enabled = 3;
  bool IsAvailable() const override { return true; }
  bool EnsureEnumerated() override { return true; }
  int EnabledCount() const override { return enabled; }
  // Each number gives its own recognisable id: with three enabled, Data1 is 100, 101 or 102. Any
  // other number is refused and leaves the id untouched.
  bool EnabledTransition(int n, GUID *id) const override {
    if (n < 0 || n >= enabled) return false;
    *id = GUID{std::uint32_t(100 + n), 0, 0, {}};
    return true;
  }
};

}  // namespace

TEST(PictureList, AddingFilesByKindAndWithoutDuplicates) {
  testing_support::TempDir dir;
  // Only this file is written by the test. The others are accepted or refused by name and the
  // force flag, without having to exist on disk.
  dir.write(QStringLiteral("a.jpg"), QByteArray(1234, 'j'));
  CQuirvelDoc album;
  struct Case {
    const char *file;
    bool force;
    int kind;          // expected kind, -1 = refused
    std::uint32_t bits;  // status bits beyond the kind
  };
  const QList<Case> cases = {
      {"a.jpg", false, PictureKind::Jpeg, PictureStatus::Added},
      {"list.lst", true, -1, 0},
      {"notes.xyz", true, -1, 0},
      {"clip.wav", false, -1, 0},  // sounds are not among the default file types
      {"clip.wav", true, PictureKind::Wav, PictureStatus::Added},
      {"movie.avi", false, PictureKind::Video, PictureStatus::Added | PictureStatus::VideoStock},
      {"other.alb", true, PictureKind::Album, PictureStatus::Added},
      {"A.JPG", false, PictureKind::Jpeg, PictureStatus::Added},  // another file: names differ in case
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const int before = album.nbPicture;
    MyPicture *p = album.AddPictureFile(dir.file(QString::fromLatin1(c.file)), c.force);
    // A refusal returns null and must leave the count alone. Forcing lets the sound in but does
    // not help a list file or an unknown extension.
    if (c.kind < 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(album.nbPicture, before);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Kind(), c.kind);
    // The kind shares lStatus with the other bits, so it is masked out first; an unexpected extra
    // bit then fails the comparison too.
    EXPECT_EQ(p->lStatus & ~PictureStatus::KindMask, c.bits);
    EXPECT_EQ(p->AsAlbumLink() != nullptr, c.kind == PictureKind::Album);
    EXPECT_EQ(album.nbPicture, before + 1);
  }
  MyPicture *a = album.FindPictureByPath(dir.file(QStringLiteral("a.jpg")));
  ASSERT_TRUE(a);
  // Size and time come from the file on disk, here the 1234 bytes written at the start.
  EXPECT_EQ(a->dwFileSize, 1234u);
  EXPECT_GT(a->lFileTime, 0);
  EXPECT_EQ(album.AddPictureFile(dir.file(QStringLiteral("a.jpg")), true), a) << "an added file is never added twice";
  // Eight cases with three refusals leave five entries, and the repeated a.jpg returned the
  // existing record even though it was forced.
  EXPECT_EQ(album.nbPicture, 5);
  EXPECT_TRUE(album.IsModified());
  expectWellFormed(album);
}

TEST(PictureList, PluginsSeeEachNewPictureWithItsStoredPath) {
  RecordingPlugin asks, ignores;
  // Both plug-ins are registered but only the one with the kPostLoad flag may be called; the other
  // shows that the flag is what decides.
  asks.m_nFlags = QuirvelXtension::kPostLoad;
  ignores.m_nFlags = QuirvelXtension::kProcessPicture;
  // The application holds bare pointers to these locals, so the list must be emptied before the
  // test returns and before another test uses the same global.
  theApp.m_plugins = {&asks, &ignores};
  CQuirvelDoc album;
  // A picture linked directly and one added as a file both reach the plug-in, each with its path
  // unresolved, Windows form included.
  plain(album, QStringLiteral("C:\\x\\a.jpg"));
  album.AddPictureFile(QStringLiteral("/p/b.png"), true);
  theApp.m_plugins.clear();
  EXPECT_EQ(asks.calls, (QStringList{QStringLiteral("C:\\x\\a.jpg"), QStringLiteral("/p/b.png")}));
  EXPECT_TRUE(ignores.calls.isEmpty());
}

TEST(PictureList, PathLookupsFollowEveryChangeOfTheList) {
  CQuirvelDoc album;
  for (int i = 0; i < 50; ++i) plain(album, QStringLiteral("/p/%1.jpg").arg(i));
  // Asking before any change gives a lookup table the chance to be built, so the later questions
  // would expose one that was not kept up to date.
  MyPicture *p10 = album.FindPictureByPath(QStringLiteral("/p/10.jpg"));
  ASSERT_TRUE(p10);
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/P/10.jpg")), nullptr) << "paths compare with case";
  // Unlinked: gone from lookups; linked again elsewhere: found again.
  album.UnlinkPicture(p10);
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/p/10.jpg")), nullptr);
  album.InsertPicture(p10, album.pFirstPicture, false);
  EXPECT_EQ(album.pFirstPicture, p10);
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/p/10.jpg")), p10);
  // A new path replaces the old one.
  p10->setFilePath(QStringLiteral("/q/ten.jpg"));
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/p/10.jpg")), nullptr);
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/q/ten.jpg")), p10);
  // Looking up by file name follows the new path as well and is just as strict about case.
  EXPECT_EQ(album.FindPictureByFileName(QStringLiteral("ten.jpg")), p10);
  EXPECT_EQ(album.FindPictureByFileName(QStringLiteral("TEN.jpg")), nullptr);
  // Two entries of one path (as an album file may hold): the first of the list answers.
  MyPicture *twin = plain(album, QStringLiteral("/p/20.jpg"));
  // The twin was appended last, so the earlier entry must win. Once that one is unlinked and
  // deleted, the same question must find the twin instead of nothing.
  EXPECT_NE(album.FindPictureByPath(QStringLiteral("/p/20.jpg")), twin);
  // UnlinkPicture returns the record it took out, which the caller then owns and deletes.
  delete album.UnlinkPicture(album.FindPictureByPath(QStringLiteral("/p/20.jpg")));
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/p/20.jpg")), twin);
  // Deleting an entry that is still linked unlinks it first.
  delete twin;
  EXPECT_EQ(album.FindPictureByPath(QStringLiteral("/p/20.jpg")), nullptr);
  expectWellFormed(album);
}

TEST(PictureList, LinkingUnlinkingAndPositions) {
  CQuirvelDoc album;
  MyPicture *a = plain(album, QStringLiteral("a"));
  MyPicture *b = plain(album, QStringLiteral("b"));
  MyPicture *c = plain(album, QStringLiteral("c"));
  // Positions count from zero, and those outside 0 to 2 give null instead of wrapping round or
  // stopping at the ends.
  EXPECT_EQ(album.GetPictureIndex(c), 2);
  EXPECT_EQ(album.GetPictureByIndex(1), b);
  EXPECT_EQ(album.GetPictureByIndex(3), nullptr);
  EXPECT_EQ(album.GetPictureByIndex(-1), nullptr);
  album.UnlinkPicture(a);
  // An unlinked record has no position, reported as -1, although it still exists.
  EXPECT_EQ(album.GetPictureIndex(a), -1);
  EXPECT_EQ(album.UnlinkPicture(a), a) << "unlinking twice changes nothing";
  // The last argument picks the side: true links behind the given entry, false before it.
  album.InsertPicture(a, c, true);
  EXPECT_EQ(order(album), (QStringList{"b", "c", "a"}));
  album.InsertPicture(a, b, false);
  EXPECT_EQ(order(album), (QStringList{"a", "b", "c"}));
  // An entry placed next to itself, or next to no entry at all, must leave the list as it is;
  // relinking a to itself would cut it off from the rest.
  album.InsertPicture(a, a, true);
  album.InsertPicture(a, nullptr, true);
  EXPECT_EQ(order(album), (QStringList{"a", "b", "c"}));
  plain(album, QStringLiteral("d"));  // appends after the right last entry after the moves
  EXPECT_EQ(order(album), (QStringList{"a", "b", "c", "d"}));
  expectWellFormed(album);
}

// The album's index of its order agrees with the list after each kind of change, asked before each
// change so that it is kept (extended or built again) rather than made afresh.
TEST(PictureList, OrderIndexFollowsEveryChangeOfTheList) {
  testing_support::TempDir dir;
  dir.write(QStringLiteral("kept1.jpg"), "x");
  dir.write(QStringLiteral("kept2.jpg"), "x");
  // An album file of three pictures, read in by one of the changes.
  const QString albumPath = dir.file(QStringLiteral("three.alb"));
  {
    // Saved from its own short-lived album, so the later read depends on the file alone.
    CQuirvelDoc saved;
    saved.SetDefaults();
    for (int i = 0; i < 3; ++i) plain(saved, QStringLiteral("/f/%1.jpg").arg(i));
    ASSERT_FALSE(saved.WriteAlbumFile(albumPath).isError());
  }
  CQuirvelDoc album, other;
  album.SetDefaults();
  for (int i = 0; i < 8; ++i) plain(album, QStringLiteral("/p/%1.jpg").arg(i));
  plain(other, QStringLiteral("/o/0.jpg"));
  QList<MyPicture *> outside;  // taken out of the list and kept
  int added = 0;
  // Builds a record without linking it, so each change decides how it enters the list. The counter
  // keeps the paths apart: /n/0.jpg, /n/1.jpg and so on.
  auto fresh = [&] { return new MyPicture(&album, QStringLiteral("/n/%1.jpg").arg(added++), PictureKind::Jpeg); };
  // The changes run in this order on the same two albums, each starting from the list the one
  // before left. Moving or removing a step shifts the positions used later and may change the
  // final count.
  const struct {
    const char *what;
    std::function<void()> change;
  } changes[] = {
      {"appended", [&] { album.AppendPicture(fresh()); }},
      {"two appended", [&] { album.AppendPicture(fresh()), album.AppendPicture(fresh()); }},
      {"the first appended again (moved to the end)", [&] { album.AppendPicture(album.pFirstPicture); }},
      {"inserted before the first", [&] { album.InsertPicture(fresh(), album.pFirstPicture, false); }},
      {"inserted in the middle", [&] { album.InsertPicture(fresh(), album.GetPictureByIndex(4), true); }},
      {"moved after the last", [&] { album.InsertPicture(album.GetPictureByIndex(1), album.GetLastPicture(), true); }},
      {"the last unlinked", [&] { outside << album.UnlinkPicture(album.GetLastPicture()); }},
      {"the first unlinked, then one appended", [&] {
         outside << album.UnlinkPicture(album.pFirstPicture);
         album.AppendPicture(fresh());
       }},
      {"deleted while linked", [&] { delete album.GetPictureByIndex(2); }},
      {"several deleted at once", [&] { album.DeletePictures({album.GetPictureByIndex(0), album.GetPictureByIndex(3)}); }},
      {"hidden and selected (the order keeps every entry)", [&] {
         album.GetPictureByIndex(1)->lStatus |= PictureStatus::Hidden;
         album.GetPictureByIndex(2)->nViewFlags |= 1u;
       }},
      {"sorted by name, descending", [&] { album.SortPictures(SortCommand::ByFileName, false); }},
      {"sorted by name, ascending", [&] { album.SortPictures(SortCommand::ByFileName, true); }},
      {"taken into another album", [&] { other.AppendPicture(album.GetPictureByIndex(1)); }},
      {"taken back from the other album", [&] { album.InsertPicture(other.GetLastPicture(), album.pFirstPicture, true); }},
      {"an unlinked one put back in front", [&] { album.InsertPicture(outside.takeFirst(), album.pFirstPicture, false); }},
      {"appended and moved inside a batch", [&] {
         PictureChangeBatch batch(album);
         album.AppendPicture(fresh());
         // The order must already include the new entry although the batch still holds back its
         // notification. A failed ASSERT in here leaves only this lambda, not the test.
         ASSERT_EQ(album.Order().pictures.back(), album.GetLastPicture());
         album.InsertPicture(album.GetLastPicture(), album.pFirstPicture, false);
       }},
      {"missing files removed", [&] {
         plain(album, dir.file(QStringLiteral("kept1.jpg")));
         plain(album, dir.file(QStringLiteral("kept2.jpg")));
         // The paths under /p, /n and /o name no real files, so only the two written by this test
         // remain.
         album.RemoveMissingPictures();
         ASSERT_EQ(album.nbPicture, 2);
       }},
      {"emptied", [&] { album.DeleteAllPictures(); }},
      {"appended to the empty list", [&] { album.AppendPicture(fresh()); }},
      {"read from an album file", [&] { ASSERT_FALSE(album.ReadAlbumFile(albumPath).isError()); }},
      {"appended after the read", [&] { album.AppendPicture(fresh()); }},
  };
  // The expected order is rebuilt from the links each time, so the index is never compared with
  // itself. Pictures and ids are parallel arrays and both have to match.
  auto expectAgrees = [](const CQuirvelDoc &a, const std::string &what) {
    std::vector<MyPicture *> pictures;
    std::vector<PictureId> ids;
    for (MyPicture *p = a.pFirstPicture; p; p = p->pNext) {
      pictures.push_back(p);
      ids.push_back(p->Id());
    }
    const CQuirvelDoc::ListOrder &order = a.Order();
    EXPECT_EQ(order.pictures, pictures) << what;
    EXPECT_EQ(order.ids, ids) << what;
  };
  for (const auto &c : changes) {
    album.Order();
    // The other album is asked too, since the steps that pass an entry between the two change both
    // lists at once.
    other.Order();
    c.change();
    expectAgrees(album, c.what);
    expectAgrees(other, std::string(c.what) + " (the other album)");
  }
  // Three pictures from the file and the one appended after the read.
  EXPECT_EQ(album.nbPicture, 4);
  // Two records were unlinked and one was put back, so the one remaining belongs to the test and
  // has to be freed here.
  qDeleteAll(outside);
}

TEST(PictureList, SelectionVisibilityAndFlags) {
  CQuirvelDoc album;
  MyPicture *a = plain(album, QStringLiteral("a"));
  MyPicture *b = plain(album, QStringLiteral("b"));
  MyPicture *c = plain(album, QStringLiteral("c"));
  // Bit 0 of the view flags means selected. The value 3 on c carries a second bit, which must
  // survive the clearing: 3 becomes 2.
  a->nViewFlags = 1;
  c->nViewFlags = 3;
  b->lStatus |= PictureStatus::Hidden;
  EXPECT_EQ(album.GetFirstSelectedPicture(), a);
  EXPECT_EQ(album.GetNextSelectedPicture(a), c);
  EXPECT_EQ(album.GetNextSelectedPicture(c), nullptr);
  // Only b is hidden, so two of three count as visible; selection has no part in it.
  EXPECT_EQ(album.GetVisiblePictureCount(), 2);
  album.ClearSelection();
  EXPECT_EQ(album.GetFirstSelectedPicture(), nullptr);
  EXPECT_EQ(c->nViewFlags, 2u);
  // Applies to the whole list, hidden entries included, which is why b is the one examined.
  album.SetPictureFlags(PictureStatus::Ticked, true);
  EXPECT_TRUE(b->lStatus & PictureStatus::Ticked);
  // Several bits can be cleared in one call, and the kind kept in the same word must come through
  // unchanged.
  album.SetPictureFlags(PictureStatus::Ticked | PictureStatus::Hidden, false);
  EXPECT_EQ(album.GetVisiblePictureCount(), 3);
  EXPECT_EQ(b->Kind(), PictureKind::Jpeg);
}

TEST(PictureList, SortKeys) {
  struct Spec {
    const char *name;
    int w, h, bpp;
    std::int32_t time;
    const char *comment;
    std::uint16_t keyword;  // 0 = none
  };
  // Chosen so that the keys give differing orders. The capital C shows that names and comments
  // sort without regard to case, since a strict comparison would put C.jpg and "Alpha" first by
  // letter code.
  const Spec specs[] = {
      {"b.jpg", 100, 100, 24, 300, "beta", 2},
      {"C.jpg", 50, 300, 8, 100, "Alpha", 0},
      {"a.jpg", 200, 200, 24, 200, "gamma", 1},
  };
  struct Case {
    int command;
    QStringList ascending;
  };
  const QList<Case> cases = {
      {SortCommand::ByFileName, {"a.jpg", "b.jpg", "C.jpg"}},
      {SortCommand::ByDate, {"C.jpg", "a.jpg", "b.jpg"}},
      {SortCommand::BySize, {"b.jpg", "C.jpg", "a.jpg"}},          // 10000, 15000, 40000
      {SortCommand::ByDepth, {"C.jpg", "b.jpg", "a.jpg"}},         // equal depths keep their order
      {SortCommand::ByComment, {"C.jpg", "b.jpg", "a.jpg"}},
      {SortCommand::ByFirstKeyword, {"C.jpg", "a.jpg", "b.jpg"}},  // none, "Apples", "Berries"
      {SortCommand::ByPathName, {"a.jpg", "b.jpg", "C.jpg"}},
      {0, {"b.jpg", "C.jpg", "a.jpg"}},                            // no key: kept or reversed
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    // A fresh album for each key, as the order left by one sort would otherwise decide ties in the
    // next.
    CQuirvelDoc album;
    album.AppendKeyword(QStringLiteral("Apples"));
    album.AppendKeyword(QStringLiteral("Berries"));
    for (const Spec &s : specs) {
      MyPicture *p = plain(album, QStringLiteral("/f/") + QString::fromLatin1(s.name));
      p->w = s.w;
      p->h = s.h;
      p->bpp = s.bpp;
      p->lFileTime = s.time;
      p->sComment = QString::fromLatin1(s.comment);
      // Keyword numbers start at 1 in the order they were appended, so 1 is "Apples" and 2 is
      // "Berries"; b.jpg therefore comes after a.jpg.
      if (s.keyword) p->addKeyword(s.keyword);
    }
    // Building the album may mark it as modified, so the mark is cleared to leave sorting as the
    // only possible cause.
    album.SetModifiedFlag(false);
    ASSERT_TRUE(album.SortPictures(c.command, true));
    EXPECT_EQ(order(album), c.ascending);
    // Works on the list the ascending sort just left. Ties turn round as well: by depth C b a
    // becomes a b C, although a and b are equally deep.
    ASSERT_TRUE(album.SortPictures(c.command, false));
    QStringList reversed = c.ascending;
    std::reverse(reversed.begin(), reversed.end());
    if (c.command == 0) reversed = {"a.jpg", "C.jpg", "b.jpg"};  // the list as it was, reversed
    EXPECT_EQ(order(album), reversed);
    EXPECT_FALSE(album.IsModified()) << "sorting leaves marking to its caller";
    expectWellFormed(album);
  }
  CQuirvelDoc empty;
  // With nothing to sort the call reports false, which callers can use to skip the follow-up work.
  EXPECT_FALSE(empty.SortPictures(SortCommand::ByDate, true));
}

TEST(PictureList, RelocatableAlbumLooksForPicturesBesideItself) {
  testing_support::TempDir dir;
  const QString albums = dir.file(QStringLiteral("Albums"));
  QDir().mkpath(albums);
  CQuirvelDoc album;
  // The album's folder comes from this path; no album file has to exist there for pictures to be
  // looked for beside it.
  album.SetPathName(albums + QStringLiteral("/trip.alb"), false);
  struct Case {
    const char *stored;
    const char *create;  // file made beside the album before resolving, or null
    const char *expected;  // relative to the album's folder; null = the stored path
    bool relocatable;
  };
  const QList<Case> cases = {
      {"C:\\Photos\\2009\\img.jpg", nullptr, nullptr, true},
      {"C:\\Photos\\2009\\img.jpg", "img.jpg", "img.jpg", true},
      {"C:\\Photos\\2009\\img.jpg", "2009/img.jpg", "2009/img.jpg", true},
      {"C:\\Photos\\2009\\img.jpg", "Photos/2009/img.jpg", "Photos/2009/img.jpg", true},
      {"\\\\srv\\share\\A\\n.jpg", "share/A/n.jpg", "share/A/n.jpg", true},
      {"/home/u/Photos/u.jpg", "Photos/u.jpg", "Photos/u.jpg", true},
      {"/home/u/Photos/v.jpg", "v.jpg", nullptr, false},
      // A Windows path can never open here as it stands: it is looked for beside the album even
      // when the album is not marked relocatable.
      {"D:\\Pics\\w.jpg", "w.jpg", "w.jpg", false},
      // A stored path that exists is kept, whatever lies beside the album under its name.
      {"STORED/s.jpg", "s.jpg", "STORED", true},
      // A relative path is relative to the album file, never to the working folder (which holds a
      // file of each of these names too), found or not, relocatable or not.
      {"bare.jpg", "bare.jpg", "bare.jpg", true},
      {"bare.jpg", nullptr, "bare.jpg", false},
      {"pics/a.jpg", "pics/a.jpg", "pics/a.jpg", false},
      {"pics/a.jpg", nullptr, "pics/a.jpg", false},
      {"pics/a.jpg", nullptr, "pics/a.jpg", true},
      {"pics\\a.jpg", "pics/a.jpg", "pics/a.jpg", false},
      {"../up.jpg", "../up.jpg", "../up.jpg", false},
      {"old/tree/c.jpg", "c.jpg", "c.jpg", true},
  };
  // The test runs from a folder filled with files of the same names, so a relative path wrongly
  // taken from the working folder would find something and be caught.
  const QString work = dir.file(QStringLiteral("work"));
  for (const char *decoy : {"bare.jpg", "pics/a.jpg", "up.jpg", "old/tree/c.jpg"}) {
    QDir().mkpath(QFileInfo(work + QLatin1Char('/') + QString::fromLatin1(decoy)).absolutePath());
    ASSERT_TRUE(dir.write(QStringLiteral("work/") + QString::fromLatin1(decoy), "decoy"));
  }
  // The working folder belongs to the whole process, so it is noted here and put back after the
  // cases for the tests that follow.
  const QString previousFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    // Starts each case with an empty album folder, since a picture left by an earlier case could
    // be found in place of the expected one.
    QDir(albums).removeRecursively();
    QDir().mkpath(albums);
    if (c.create) {
      const QString f = albums + QLatin1Char('/') + QString::fromLatin1(c.create);
      QDir().mkpath(QFileInfo(f).absolutePath());
      QFile file(f);
      // Opening for writing creates an empty file, which is enough because only its existence
      // matters to the lookup.
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (c.relocatable)
      album.llAlbumFlags |= AlbumFlag::Relocatable;
    else
      album.llAlbumFlags &= ~AlbumFlag::Relocatable;
    QString stored = QString::fromLatin1(c.stored);
    // A null expectation means the stored text must come back unchanged. Otherwise the album's
    // folder is joined in front as plain text, so "../up.jpg" keeps its dots in the result.
    QString expected = c.expected ? albums + QLatin1Char('/') + QString::fromLatin1(c.expected) : stored;
    // STORED stands for a real file in a folder apart from the album, whose path is known only at
    // run time. The namesake beside the album must not be preferred to it.
    if (stored.startsWith(QStringLiteral("STORED"))) {
      stored = dir.file(QStringLiteral("elsewhere/s.jpg"));
      QDir().mkpath(dir.file(QStringLiteral("elsewhere")));
      dir.write(QStringLiteral("elsewhere/s.jpg"), "x");
      expected = stored;
    }
    EXPECT_EQ(album.ResolveFilePath(stored), expected);
    // Needed for "../up.jpg", which lies outside the album's folder and so escapes the clearing at
    // the start of the next case.
    if (c.create) QFile::remove(albums + QLatin1Char('/') + QString::fromLatin1(c.create));
  }
  QDir::setCurrent(previousFolder);
  // Without a path of its own, an album resolves nothing.
  CQuirvelDoc unsaved;
  // An unsaved album has no folder to look in, so even a Windows path is returned as it came.
  EXPECT_EQ(unsaved.ResolveFilePath(QStringLiteral("C:\\x\\y.jpg")), QStringLiteral("C:\\x\\y.jpg"));
}

TEST(PictureList, AStoredPathOfTensOfThousandsOfSeparatorsResolvesAtOnce) {
  // Each tail of the stored folder was copied whole and tried: 40,000 separators took 37 s of CPU.
  // The picture beside the album is still found; so is one in a folder of the tail.
  testing_support::TempDir dir;
  QDir().mkpath(dir.file(QStringLiteral("albums/deep")));
  ASSERT_TRUE(dir.write(QStringLiteral("albums/x.jpg"), "x"));
  ASSERT_TRUE(dir.write(QStringLiteral("albums/deep/y.jpg"), "y"));
  CQuirvelDoc album;
  album.SetPathName(dir.file(QStringLiteral("albums/a.alb")), false);
  // 40 KB of folders that do not exist, each tail of which is tried in turn.
  const QString folders = QStringLiteral("C:") + QStringLiteral("\\a").repeated(10000) + QStringLiteral("/a").repeated(10000);
  const QString bare = folders + QStringLiteral("\\x.jpg");
  // This one is found only by the tail "deep/y.jpg", so the search must still try tails with a
  // folder, and turn the backslashes round, however long the path is.
  const QString inFolder = folders + QStringLiteral("\\deep\\y.jpg");
  // std::clock counts processor time rather than elapsed time, so a busy machine does not make the
  // test fail by waiting.
  const std::clock_t start = std::clock();
  EXPECT_EQ(album.ResolveFilePath(bare), dir.file(QStringLiteral("albums/x.jpg")));
  EXPECT_EQ(album.ResolveFilePath(inFolder), dir.file(QStringLiteral("albums/deep/y.jpg")));
  // Each still probes its 20,000 tails on the disk (a tenth of a second, a quarter under the
  // sanitizers); copied whole they took 37 s each. The bound sits far from both.
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 15.0);
}

TEST(PictureList, ResolvedPathsFollowTheAlbumToItsNewFolder) {
  testing_support::TempDir dir;
  QDir().mkpath(dir.file(QStringLiteral("one")));
  QDir().mkpath(dir.file(QStringLiteral("two")));
  // The same name exists in both folders, so only the album's current place decides which file is
  // the right one.
  for (const char *f : {"one/p.jpg", "two/p.jpg"}) dir.write(QString::fromLatin1(f), "x");
  CQuirvelDoc album;
  MyPicture *p = plain(album, QStringLiteral("E:\\old\\p.jpg"));
  album.SetPathName(dir.file(QStringLiteral("one/a.alb")), false);
  // Resolving here first matters: an answer kept from folder one would make the lookup after the
  // move fail.
  EXPECT_EQ(p->getResolvedPath(), dir.file(QStringLiteral("one/p.jpg")));
  EXPECT_EQ(album.FindPictureByPath(dir.file(QStringLiteral("one/p.jpg"))), p);
  album.SetPathName(dir.file(QStringLiteral("two/a.alb")), false);
  EXPECT_EQ(album.FindPictureByPath(dir.file(QStringLiteral("two/p.jpg"))), p);
}

TEST(PictureList, RemovingMissingFilesStopsOnAbortAndKeepsWhatWasDone) {
  testing_support::TempDir dir;
  dir.write(QStringLiteral("here.jpg"), "x");
  CQuirvelDoc album;
  plain(album, dir.file(QStringLiteral("gone1.jpg")));
  MyPicture *here = plain(album, dir.file(QStringLiteral("here.jpg")));
  plain(album, dir.file(QStringLiteral("gone2.jpg")));
  plain(album, dir.file(QStringLiteral("gone3.jpg")));
  // The abort flag is shared by the whole application, so it is lowered again below; left raised,
  // it would stop later removals as well.
  theApp.busy().bAbort = true;
  album.RemoveMissingPictures();
  EXPECT_EQ(album.nbPicture, 4) << "stopped before the first entry";
  theApp.busy().bAbort = false;
  // The caller's step stops it between two entries: the first missing one is gone, the rest stay.
  int steps = 0;
  // The step is asked before each entry and ends the run by returning false. Call 1 lets gone1 go,
  // call 2 passes here.jpg, and call 3 stops the work with gone2 and gone3 still listed.
  album.RemoveMissingPictures([&steps] { return ++steps <= 2; });
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(album.nbPicture, 3);
  EXPECT_EQ(album.pFirstPicture, here);
  // Without a step and with the flag lowered, the run goes to the end and leaves only the file
  // that exists.
  album.RemoveMissingPictures();
  EXPECT_EQ(album.nbPicture, 1);
  EXPECT_EQ(album.pFirstPicture, here);
  expectWellFormed(album);
}

TEST(PictureList, RemovingMissingFilesMovesTheBarOncePerHundredEntries) {
  ProgressRecorder progress;
  CQuirvelDoc album;
  // None of these files exists, so the list shrinks during the walk; the progress must count
  // entries visited, not entries left.
  for (int i = 0; i < 250; ++i) plain(album, QStringLiteral("/nowhere/gone%1.jpg").arg(i));
  album.RemoveMissingPictures();
  EXPECT_EQ(album.nbPicture, 0);
  // For 250 entries the range is 2, the full hundreds, while three steps are made, the third for
  // the hundred that was only begun.
  EXPECT_EQ(progress.events, (QStringList{"begin 2", "step 1", "step 1", "step 1", "end"}));
}

TEST(PictureList, PictureUnderAPoint) {
  CQuirvelDoc album;
  // Slide and margin together give cells of 100 pixels, so a client 250 wide holds two columns and
  // leaves 50 pixels that belong to no cell.
  album.nSlideSize = 90;
  album.nMarginSize = 10;
  FakeView view;
  for (int i = 0; i < 5; ++i) view.visible << plain(album, QStringLiteral("p%1").arg(i));
  const QRect client(0, 0, 250, 400);  // two columns of 100 pixels, and a margin of 50
  struct Case {
    QPoint point;
    bool wrap;
    int picture;  // index in the view, -1 none
    bool pastEnd;
  };
  // The index is row times two plus column. Point (150,205) lies in row 2, column 1, giving 5, one
  // beyond the last of five; (5,305) gives 6. In the right margin, wrapping moves on to the next
  // row's first picture, index 2, and without it there is none.
  const QList<Case> cases = {
      {{5, 5}, false, 0, false},     {{150, 5}, false, 1, false},  {{230, 5}, false, -1, false},
      {{230, 5}, true, 2, false},    {{150, 205}, false, 5 - 0, true}, {{5, 305}, false, -1, true},
      {{-3, 5}, false, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2 wrap %3").arg(c.point.x()).arg(c.point.y()).arg(c.wrap).toStdString());
    // Starts as true, so the call must write false itself whenever the point is not past the end.
    bool pastEnd = true;
    MyPicture *p = album.PictureAtPoint(&view, c.point, client, c.wrap, &pastEnd);
    EXPECT_EQ(p, c.picture >= 0 && c.picture < 5 ? view.visible[c.picture] : nullptr);
    EXPECT_EQ(pastEnd, c.pastEnd);
  }
  // A cell size of zero must be caught before it is used as a divisor. The null last argument also
  // shows that callers may leave out the past-end answer.
  album.nSlideSize = album.nMarginSize = 0;  // a damaged album: no cells, no picture, no crash
  EXPECT_EQ(album.PictureAtPoint(&view, {5, 5}, client, true, nullptr), nullptr);
}

TEST(PictureList, TransitionsOwnOrRandomWithoutRepeating) {
  FakeTransitions catalog;
  CQuirvelDoc album;
  MyPicture *a = plain(album, QStringLiteral("a"));
  MyPicture *b = plain(album, QStringLiteral("b"));
  GUID out;
  EXPECT_FALSE(album.ChooseTransition(a, b, &out)) << "no transition engine";
  // Installs the fake engine after the check without one.
  ScopedValue transitions(TheAlbumServices().transitions, &catalog);
  b->transitionID = GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 9}};  // only a late byte set: counts as unset
  // No drawn id equals -1, so the first round passes whatever comes up and each later round is
  // compared with the one before.
  int previous = -1;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(album.ChooseTransition(a, b, &out));
    EXPECT_NE(int(out.Data1), previous);
    EXPECT_GE(out.Data1, 100u);
    previous = int(out.Data1);
  }
  // With a single transition to choose from, the rule against repeating has to give way; insisting
  // on a different one would leave nothing to pick.
  catalog.enabled = 1;
  ASSERT_TRUE(album.ChooseTransition(a, b, &out));
  ASSERT_TRUE(album.ChooseTransition(a, b, &out));
  EXPECT_EQ(out.Data1, 100u);
  // A set byte at the start of the last group makes the id count as the picture's own, and it is
  // then used in place of a random one.
  b->transitionID = GUID{0, 0, 0, {5, 0, 0, 0, 0, 0, 0, 0}};
  ASSERT_TRUE(album.ChooseTransition(a, b, &out));
  EXPECT_EQ(out, b->transitionID);
  // A video as the second picture gets no transition at all, even though its own id is still set.
  b->lStatus |= PictureStatus::VideoStock;
  EXPECT_FALSE(album.ChooseTransition(a, b, &out));
}

TEST(PictureList, DynamicKeywordMembersNeverHoldADepartedPicture) {
  CQuirvelDoc album;
  MyPicture *a = plain(album, QStringLiteral("a"));
  plain(album, QStringLiteral("b"));
  FieldDef *k = album.AppendKeyword(QStringLiteral("K"));
  // The member list is filled by hand and marked valid, as if the keyword had just been evaluated.
  // It holds bare pointers, so a picture that leaves must not remain in it.
  k->members = {a};
  k->bMembersValid = 1;
  album.UnlinkPicture(a);
  EXPECT_TRUE(k->members.isEmpty());
  // Emptying alone would read as "no picture matches"; dropping the valid mark shows that the
  // members have to be worked out again.
  EXPECT_FALSE(k->bMembersValid);
  delete a;
}

TEST(PictureList, AnEntryLinkedIntoAnotherAlbumLeavesItsOwnList) {
  // A script may move a picture object of one album into another: it must not stay in both lists.
  CQuirvelDoc a, b;
  MyPicture *a1 = plain(a, QStringLiteral("a1"));
  MyPicture *moved = plain(a, QStringLiteral("a2"));
  plain(a, QStringLiteral("a3"));
  MyPicture *b1 = plain(b, QStringLiteral("b1"));
  // Cleared so that the later check proves it was losing an entry that marked the album as
  // modified.
  a.SetModifiedFlag(false);
  b.InsertPicture(moved, b1, false);
  EXPECT_EQ(order(a), (QStringList{"a1", "a3"}));
  EXPECT_EQ(order(b), (QStringList{"a2", "b1"}));
  EXPECT_EQ(moved->pAlbum, &b);
  EXPECT_TRUE(a.IsModified());
  // The way back goes through AppendPicture, so both ways of linking are shown to detach the entry
  // from its former album first.
  a.AppendPicture(moved);
  EXPECT_EQ(order(a), (QStringList{"a1", "a3", "a2"}));
  EXPECT_EQ(order(b), QStringList{"b1"});
  // The path lookups must follow the move too: found in the album that has the entry now and no
  // longer in the one that had it.
  EXPECT_EQ(a.FindPictureByPath(QStringLiteral("a2")), moved);
  EXPECT_EQ(b.FindPictureByPath(QStringLiteral("a2")), nullptr);
  EXPECT_EQ(a1->pNext->pNext, moved);
  expectWellFormed(a);
  expectWellFormed(b);
}

TEST(PictureList, AnEntryTakenOutOfItsAlbumMayOutliveIt) {
  MyPicture *kept = nullptr;
  {
    CQuirvelDoc album;
    kept = plain(album, QStringLiteral("/p/kept.jpg"));
    album.UnlinkPicture(kept);
    // Unlinking leaves the back pointer to the album in place, so closing the album has to clear
    // it on records that are no longer in its list.
    EXPECT_EQ(kept->pAlbum, &album);
  }
  EXPECT_EQ(kept->pAlbum, nullptr);
  // Resolving consults the album when there is one; with the pointer cleared, the stored path
  // comes back as it is instead of reaching a destroyed album.
  EXPECT_EQ(kept->getResolvedPath(), QStringLiteral("/p/kept.jpg"));
  delete kept;
}
