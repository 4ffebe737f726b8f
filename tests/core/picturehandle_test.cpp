// Picture ids, the album's id index, guarded handles and the album's list notifications: ids stay
// with their pictures and are never given again, every path that changes the list keeps the index
// in step, handles turn null when their picture leaves or the album closes, and each change is told
// once, at the right moment, folded inside a batch.
#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <QtTest/QSignalSpy>

#include "core/albumdoc.h"
#include "core/displaystring.h"
#include "core/pictureexports.h"
#include "core/picturefileadder.h"
#include "core/picturexml.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// A record that says when it is freed.
class WatchedPicture : public MyPicture {
 public:
  // The set is borrowed: the destructor writes through this pointer, so the set has to live until
  // the last watched picture is freed. Passing the album here does not link the record;
  // AppendPicture or InsertPicture does that afterwards.
  WatchedPicture(CQuirvelDoc *album, QSet<PictureId> *freed) : MyPicture(album, QString(), PictureKind::Jpeg), m_freed(freed) {}
  // The body of a derived destructor runs before the base part is torn down, so Id() still answers
  // here.
  ~WatchedPicture() override { m_freed->insert(Id()); }

 private:
  QSet<PictureId> *m_freed;
};

// Sets the path before linking, so that the record enters the list with its path already known.
// The returned pointer is good only until the album frees the picture.
MyPicture *plain(CQuirvelDoc &album, const QString &name) {
  auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
  p->setFilePath(QStringLiteral("/pictures/") + name);
  album.AppendPicture(p);
  return p;
}

// The returned order is the list order at first, so pictures[0] to pictures[n-1] follow one
// another in the album until a test moves them.
QList<MyPicture *> fill(CQuirvelDoc &album, int n) {
  QList<MyPicture *> all;
  for (int i = 0; i < n; ++i) all << plain(album, QStringLiteral("p%1.jpg").arg(i));
  return all;
}

// Every entry of the list is found by its id, and nothing else is.
void expectIndexMatchesList(const CQuirvelDoc &album, const QList<MyPicture *> &gone = {}) {
  // Walks the list rather than the index, so an entry missing from the index or mapped to another
  // record shows up here.
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) EXPECT_EQ(album.PictureById(p->Id()), p);
  // Reads Id() from each departed record, so callers may pass only records that still exist. For a
  // freed picture the id is saved before the deletion and looked up directly.
  for (const MyPicture *p : gone) EXPECT_EQ(album.PictureById(p->Id()), nullptr);
}

// Copies the ids out, so that they can still be compared after the pictures have been moved or
// freed.
QList<PictureId> idsOf(const QList<MyPicture *> &pictures) {
  QList<PictureId> ids;
  for (const MyPicture *p : pictures) ids << p->Id();
  return ids;
}

// The signals of an album, as the ids each carried.
struct Heard {
  // The spies hear only what happens after this point. Tests that want a quiet start fill the
  // album first and construct this afterwards.
  explicit Heard(CQuirvelDoc &album)
      : added(&album, &CQuirvelDoc::picturesAdded),
        removed(&album, &CQuirvelDoc::picturesRemoved),
        changed(&album, &CQuirvelDoc::pictureChanged),
        reordered(&album, &CQuirvelDoc::picturesReordered) {}
  // at(i) picks the i-th emission and at(0) its first argument, which is a list of ids for
  // additions and removals. The changed signal carries a single id, so the tests read that one
  // directly.
  static QList<PictureId> ids(const QSignalSpy &spy, int i) { return spy.at(i).at(0).value<QList<PictureId>>(); }
  QSignalSpy added, removed, changed, reordered;
};

}  // namespace

TEST(PictureIds, DistinctStableAndNeverGivenAgain) {
  CQuirvelDoc album;
  QList<MyPicture *> pictures = fill(album, 4);
  QSet<PictureId> seen;
  for (const MyPicture *p : pictures) {
    // Zero is kept for "no picture": PictureById(0) finds nothing and an empty handle reports it
    // as its id.
    EXPECT_NE(p->Id(), 0u);
    seen.insert(p->Id());
  }
  // A set drops duplicates, so four entries left for four pictures proves the ids distinct.
  EXPECT_EQ(seen.size(), pictures.size());
  const QList<PictureId> before = idsOf(pictures);
  // Starting from p0 p1 p2 p3, the descending sort gives p3 p2 p1 p0, the move gives p2 p1 p3 p0,
  // and unlinking and appending p1 gives p2 p3 p0 p1. Each step relinks records without making new
  // ones.
  ASSERT_TRUE(album.SortPictures(SortCommand::ByFileName, false));
  album.InsertPicture(pictures[3], pictures[0], false);
  album.UnlinkPicture(pictures[1]);
  album.AppendPicture(pictures[1]);
  EXPECT_EQ(idsOf(pictures), before) << "moving and sorting keep the ids";
  album.DeleteAllPictures();
  // A record made without an album draws an id too, and it must not repeat one of the four just
  // freed.
  MyPicture temporary;
  EXPECT_FALSE(seen.contains(temporary.Id()));
  for (const MyPicture *p : fill(album, 3)) EXPECT_FALSE(seen.contains(p->Id())) << "ids of freed pictures stay unused";
}

TEST(PictureIds, IndexKeptInStepWithEveryChangeOfTheList) {
  CQuirvelDoc album, other;
  QList<MyPicture *> pictures = fill(album, 6);
  expectIndexMatchesList(album);
  EXPECT_EQ(album.PictureById(0), nullptr);

  // Inserting an entry that is already linked moves it: the list becomes p5 p0 p1 p2 p3 p4, and
  // the index must neither lose p5 nor hold it twice.
  album.InsertPicture(pictures[5], pictures[0], false);  // a move
  auto *inserted = new MyPicture(&album, QString(), PictureKind::Png);
  album.InsertPicture(inserted, pictures[2], true);
  expectIndexMatchesList(album);
  EXPECT_EQ(album.PictureById(inserted->Id()), inserted);

  // The unlinked record still exists, so its id can be read to show that the index has dropped it
  // while the record itself lives on.
  MyPicture *unlinked = album.UnlinkPicture(pictures[1]);
  expectIndexMatchesList(album, {unlinked});
  other.AppendPicture(pictures[2]);  // taken from the album
  EXPECT_EQ(album.PictureById(pictures[2]->Id()), nullptr);
  EXPECT_EQ(other.PictureById(pictures[2]->Id()), pictures[2]);
  album.AppendPicture(unlinked);
  expectIndexMatchesList(album);

  // The id is saved first because the record cannot be read once it has been deleted.
  const PictureId freedId = pictures[3]->Id();
  delete pictures[3];  // unlinks itself
  EXPECT_EQ(album.PictureById(freedId), nullptr);
  const PictureId deletedId = pictures[4]->Id();
  // A repeated pointer must be freed once only, and p2, which now belongs to the other album, must
  // be left alone; the lookup in that album afterwards confirms it survived.
  album.DeletePictures({pictures[4], pictures[4], pictures[2]});  // twice, and one not the album's
  EXPECT_EQ(album.PictureById(deletedId), nullptr);
  EXPECT_EQ(other.PictureById(pictures[2]->Id()), pictures[2]);
  ASSERT_TRUE(album.SortPictures(SortCommand::ByPathName, true));
  expectIndexMatchesList(album);
  // Six pictures and the inserted one make seven. One went to the other album, one was deleted
  // directly and one through the album, which leaves p0, p5, the inserted one and p1.
  EXPECT_EQ(album.RecountPictures(), 4);

  const QList<PictureId> ids = idsOf({pictures[0], pictures[5], inserted, unlinked});
  album.DeleteAllPictures();
  for (PictureId id : ids) EXPECT_EQ(album.PictureById(id), nullptr);
}

TEST(PictureIds, AlbumReadFromFileIndexesEveryEntryAndTellsOneAddition) {
  std::unique_ptr<CQuirvelDoc> written = MakeLargeAlbum(QStringLiteral("read"), 40, 8);
  const QByteArray bytes = WriteAlbumBytes(*written);
  CQuirvelDoc album;
  // Gives the album an entry of its own, so that the read has something to replace. It is added
  // before the spies exist and therefore does not count among the additions heard.
  plain(album, QStringLiteral("replaced.jpg"));
  Heard heard(album);
  ASSERT_FALSE(ReadAlbumBytes(album, bytes).isError());
  ASSERT_EQ(album.nbPicture, 40);
  expectIndexMatchesList(album);
  ASSERT_EQ(heard.added.count(), 1);
  // Comparing lists rather than sets also checks that the signal carries the ids in list order.
  QList<PictureId> listed;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) listed << p->Id();
  EXPECT_EQ(Heard::ids(heard.added, 0), listed);
  EXPECT_EQ(heard.removed.count(), 1) << "the entry the album had before is told gone once";
}

TEST(PictureHandles, NullOnceThePictureLeavesOrTheAlbumCloses) {
  struct Case {
    const char *name;
    std::function<void(CQuirvelDoc &, MyPicture *)> remove;
  };
  // Declared outside the loop because a lambda holds a reference to it, and so that the picture it
  // takes outlives the album it came from.
  CQuirvelDoc other;
  const QList<Case> cases = {
      {"unlinked", [](CQuirvelDoc &a, MyPicture *p) { a.UnlinkPicture(p); }},
      {"deleted", [](CQuirvelDoc &, MyPicture *p) { delete p; }},
      {"deleted through the album", [](CQuirvelDoc &a, MyPicture *p) { a.DeletePictures({p}); }},
      {"album emptied", [](CQuirvelDoc &a, MyPicture *) { a.DeleteAllPictures(); }},
      {"taken by another album", [&other](CQuirvelDoc &, MyPicture *p) { other.AppendPicture(p); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CQuirvelDoc album;
    QList<MyPicture *> pictures = fill(album, 3);
    // The neighbour guards against removing too much: its handle must stay live in each case but
    // the one that empties the album.
    const PictureHandle handle(pictures[1]), neighbour(pictures[2]);
    ASSERT_EQ(handle.get(), pictures[1]);
    EXPECT_EQ(handle.id(), pictures[1]->Id());
    EXPECT_EQ(handle.album(), &album);
    album.SortPictures(SortCommand::ByFileName, false);
    album.InsertPicture(pictures[1], pictures[0], false);
    EXPECT_EQ(handle.get(), pictures[1]) << "a move keeps the handle";
    // QByteArray compares the characters; comparing the two char pointers would only compare
    // addresses.
    const bool emptied = QByteArray(c.name) == "album emptied";
    c.remove(album, pictures[1]);
    // From here pictures[1] may point to freed memory, so only the handle is questioned and the
    // raw pointer is not followed.
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(handle.album(), &album) << "the album is still open";
    EXPECT_EQ(bool(neighbour), !emptied);
    // Unlinking hands the record back to the caller, so this case has to free it. In the other
    // cases it is already freed or belongs to the other album.
    if (QByteArray(c.name) == "unlinked") delete pictures[1];
  }
  EXPECT_FALSE(PictureHandle());
  EXPECT_FALSE(PictureHandle(nullptr));
  EXPECT_EQ(PictureHandle(nullptr).id(), 0u);
  MyPicture temporary;
  EXPECT_FALSE(PictureHandle(&temporary)) << "a record of no album is no album's picture";
}

TEST(PictureHandles, NullOnceTheAlbumClosesAndAfterItIsDestroyed) {
  // On the heap because closing schedules the album's own deletion; an album on the stack would be
  // destroyed a second time at the end of the scope.
  auto *album = new CQuirvelDoc;
  MyPicture *p = fill(*album, 2).front();
  const PictureHandle handle(p);
  QSignalSpy removed(album, &CQuirvelDoc::picturesRemoved);
  album->OnCloseDocument();  // deletes itself later
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(handle.get(), nullptr);
  EXPECT_EQ(handle.album(), nullptr) << "closed, though not yet destroyed";
  // Attached after the close yet still in time, since the deletion waits for the event loop.
  // wait() runs that loop, for five seconds at most, and afterwards the album pointer may no
  // longer be used.
  QSignalSpy destroyed(album, &QObject::destroyed);
  ASSERT_TRUE(destroyed.wait(5000));
  EXPECT_EQ(handle.album(), nullptr);
  EXPECT_FALSE(handle);
}

TEST(PictureSignals, EachChangeToldAtItsMoment) {
  struct Seen {
    // Both start as true, so a slot that never ran would fail the two checks below instead of
    // passing them by accident.
    bool found = true, freed = true;
  } seen;
  QSet<PictureId> freed;  // outlives the album, whose pictures write to it
  CQuirvelDoc album;
  Heard heard(album);
  auto *a = new WatchedPicture(&album, &freed);
  auto *b = new WatchedPicture(&album, &freed);
  album.AppendPicture(a);
  album.InsertPicture(b, a, true);
  ASSERT_EQ(heard.added.count(), 2);
  EXPECT_EQ(Heard::ids(heard.added, 0), QList<PictureId>{a->Id()});
  EXPECT_EQ(Heard::ids(heard.added, 1), QList<PictureId>{b->Id()});

  // When the removal is told the entry has left the list and the index, and still exists.
  QObject::connect(&album, &CQuirvelDoc::picturesRemoved, &album, [&](const QList<PictureId> &ids) {
    seen.found = album.PictureById(ids.front()) != nullptr;
    seen.freed = freed.contains(ids.front());
  });
  // Saved now because DeletePictures frees the record before the comparison is made.
  const PictureId aId = a->Id();
  album.DeletePictures({a});
  ASSERT_EQ(heard.removed.count(), 1);
  EXPECT_EQ(Heard::ids(heard.removed, 0), QList<PictureId>{aId});
  EXPECT_FALSE(seen.found);
  EXPECT_FALSE(seen.freed);
  EXPECT_TRUE(freed.contains(aId));

  album.AppendPicture(new MyPicture(&album, QString(), PictureKind::Png));
  // The list is b and the new picture at this point, so b goes behind its successor. As b was
  // already linked, this counts as a reorder and leaves the totals at three additions and one
  // removal.
  album.InsertPicture(b, album.pFirstPicture->pNext, true);
  ASSERT_TRUE(album.SortPictures(SortCommand::ByDate, true));
  EXPECT_EQ(heard.reordered.count(), 2) << "a move and a sort, told as reorders";
  EXPECT_EQ(heard.added.count(), 3);
  EXPECT_EQ(heard.removed.count(), 1);

  // The new path is told as one change and the update that names b as another. The General update
  // names no picture, so the count stays at two.
  b->setFilePath(QStringLiteral("/pictures/renamed.jpg"));
  album.UpdateAllViews(nullptr, UpdateHint::PictureInfo, b);
  album.UpdateAllViews(nullptr, UpdateHint::General);
  ASSERT_EQ(heard.changed.count(), 2);
  EXPECT_EQ(heard.changed.at(0).at(0).value<PictureId>(), b->Id());
  EXPECT_EQ(heard.changed.at(1).at(0).value<PictureId>(), b->Id());
}

TEST(PictureSignals, ToldOncePerBatchAndFolded) {
  CQuirvelDoc album;
  QList<MyPicture *> old = fill(album, 3);
  Heard heard(album);
  constexpr int kMany = 50000;
  QList<PictureId> expected;
  PictureId oldGone = 0;
  {
    PictureChangeBatch batch(album);
    {
      // Closing a nested batch must tell nothing; the changes wait until the outermost one ends.
      PictureChangeBatch inner(album);
      for (int i = 0; i < kMany; ++i) {
        auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
        album.AppendPicture(p);
        expected << p->Id();
      }
    }
    EXPECT_EQ(heard.added.count(), 0) << "held while the outer batch is open";
    // Added and deleted within the same batch, this picture must appear neither among the
    // additions nor among the removals, so its id is dropped from the expected list.
    MyPicture *cameAndWent = album.GetLastPicture();
    expected.removeLast();
    album.DeletePictures({cameAndWent});
    album.UnlinkPicture(old[0]);
    album.InsertPicture(old[0], old[2], true);  // out and back in: a move
    album.NotifyPictureChanged(old[1]);
    album.NotifyPictureChanged(old[1]);
    // The list now starts old[1], old[2], old[0], so the fourth entry is the first of the new
    // pictures.
    album.NotifyPictureChanged(album.pFirstPicture->pNext->pNext->pNext);  // new: told as added
    oldGone = old[2]->Id();
    album.DeletePictures({old[2]});
  }
  ASSERT_EQ(heard.added.count(), 1);
  EXPECT_EQ(Heard::ids(heard.added, 0), expected);
  ASSERT_EQ(heard.removed.count(), 1);
  EXPECT_EQ(Heard::ids(heard.removed, 0), QList<PictureId>{oldGone}) << "only what was there before";
  EXPECT_EQ(heard.reordered.count(), 1);
  ASSERT_EQ(heard.changed.count(), 1);
  EXPECT_EQ(heard.changed.at(0).at(0).value<PictureId>(), old[1]->Id());

  album.DeleteAllPictures();
  ASSERT_EQ(heard.removed.count(), 2);
  // Of the 50,000 new pictures one went inside the batch, leaving 49,999; with old[0] and old[1]
  // that makes 50,001 ids in a single signal.
  EXPECT_EQ(Heard::ids(heard.removed, 1).size(), kMany - 1 + 2);
  EXPECT_EQ(heard.added.count(), 1);
}

TEST(PictureSignals, AddingManyFilesIsToldAsOneAddition) {
  testing_support::TempDir dir;
  QStringList files;
  for (int i = 0; i < 40; ++i) {
    const QString name = QStringLiteral("p%1.jpg").arg(i);
    ASSERT_TRUE(dir.write(name, QByteArray(100, 'j')));
    files << dir.file(name);
  }
  CQuirvelDoc album;
  Heard heard(album);
  {
    // The block ends the adder's life before the count is taken. finish() has already linked all
    // forty pictures, yet the addition is told only when the adder goes out of scope.
    PictureFileAdder adder(album, {}, 2);
    for (const QString &file : files) ASSERT_TRUE(adder.add(file, false));
    ASSERT_TRUE(adder.finish());
    EXPECT_EQ(album.nbPicture, 40);
    EXPECT_EQ(heard.added.count(), 0) << "told when the add ends";
  }
  ASSERT_EQ(heard.added.count(), 1);
  QList<PictureId> listed;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) listed << p->Id();
  EXPECT_EQ(Heard::ids(heard.added, 0), listed);
  expectIndexMatchesList(album);
}

TEST(PictureSignals, BatchOutlivingItsAlbumDoesNothing) {
  // Held by pointers so that the album can be destroyed before the batch, the reverse of what
  // locals declared in this order would do.
  auto album = std::make_unique<CQuirvelDoc>();
  auto batch = std::make_unique<PictureChangeBatch>(*album);
  // Leaves changes pending in the open batch, so its destructor would have something to tell if it
  // still went to the album.
  fill(*album, 2);
  album.reset();
  batch.reset();  // must not reach the destroyed album
  SUCCEED();
}

TEST(PluginPictureTokens, ATokenOfAFreedPictureReadsAsNone) {
  CQuirvelDoc album;
  // The field has to exist, so that the zero results for the dead token further down cannot be put
  // down to an unknown field name.
  album.AppendCustomField(QStringLiteral("Place"), 0);
  MyPicture *live = plain(album, QStringLiteral("live.jpg"));
  MyPicture *token = plain(album, QStringLiteral("gone.jpg"));
  SetPictureComment(live, u"kept");
  EXPECT_EQ(live->sComment, QStringLiteral("kept"));
  EXPECT_EQ(LivePicture(live), live);
  EXPECT_EQ(LivePicture(nullptr), nullptr);
  album.DeletePictures({token});  // a plug-in still holds the token

  // The token points to freed memory, so the answer has to come without reading the record behind
  // it.
  EXPECT_EQ(LivePicture(token), nullptr);
  // These three setters return nothing; the check is that the calls come back harmlessly and that
  // the live picture's comment is still "kept" at the end.
  SetPictureComment(token, u"lost");
  SetPictureURL(token, u"lost");
  SetPicturePlayCmd(token, u"lost");
  EXPECT_EQ(SetPictureCField(token, u"Place", u"harbour", 0), 0);
  char16_t buffer[16] = {};
  EXPECT_EQ(GetPictureCField(token, u"Place", buffer, 16), 0);
  EXPECT_EQ(xmlEncodePicture(token, 0), nullptr);
  EXPECT_EQ(xmlDecodePicture(token, "<Picture/>", nullptr), 0);
  char16_t expanded[64] = {};
  // With no live picture the file name expands to nothing, which leaves the two brackets and a
  // length of 2.
  EXPECT_EQ(ExpandDisplayString(nullptr, &album, token, u"[%FN]", expanded, 64), 2);
  EXPECT_EQ(QString::fromUtf16(expanded), QStringLiteral("[]"));
  EXPECT_EQ(live->sComment, QStringLiteral("kept"));
}
