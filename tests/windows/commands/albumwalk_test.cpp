// The album walk without a window: the pictures of an album in each scope under each rule of the
// visible set, stepping from pictures outside the set, and a view that lends its walk.
#include <gtest/gtest.h>

#include <QtCore/QList>

#include "core/albumdoc.h"
#include "core/docview.h"
#include "windows/commands/albumwalk.h"
#include "windows/commands/visiblepictures.h"

namespace {

// Ten pictures: every third hidden, every even one found by the last find, every fourth from the
// second carrying the keyword, the second, fifth, sixth and ninth selected.
class AlbumWalkTest : public ::testing::Test {
 protected:
  AlbumWalkTest() {
    album.SetDefaults();
    tag = album.AppendKeyword(QStringLiteral("Tag"))->nKeyID;
    for (int i = 0; i < 10; ++i) {
      auto *p = new MyPicture(&album, QStringLiteral("/pictures/w%1.jpg").arg(i), PictureKind::Jpeg);
      if (i % 3 == 0) p->lStatus |= PictureStatus::Hidden;
      if (i % 2 == 0) p->lStatus |= PictureStatus::FindMatch;
      if (i % 4 == 1) p->addKeyword(std::uint16_t(tag));
      if (i == 1 || i == 4 || i == 5 || i == 8) p->nViewFlags |= 1;
      album.AppendPicture(p);
      pictures << p;
    }
    visible.SetAlbum(&album);
  }

  // The positions of the pictures a walk gives, in its order.
  QList<int> Walked(int scope) const {
    QList<int> positions;
    for (MyPicture *p = walk.GetFirstInScope(scope); p; p = walk.GetNextInScope(scope, p)) {
      positions << int(pictures.indexOf(p));
      if (positions.size() > pictures.size()) break;  // a walk that does not end
    }
    return positions;
  }

  CQuirvelDoc album;
  int tag = 0;
  QList<MyPicture *> pictures;
  VisiblePictures visible;
  AlbumWalk walk{visible};
};

TEST_F(AlbumWalkTest, EachScopeUnderEachRule) {
  const QList<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    const char *rules;
    bool hideHidden, findResult;
    bool onTab;
    QList<int> visible, selected;
  } cases[] = {
      {"no rule", false, false, false, all, {1, 4, 5, 8}},
      {"hidden pictures left out", true, false, false, {1, 2, 4, 5, 7, 8}, {1, 4, 5, 8}},
      {"find result", false, true, false, {0, 2, 4, 6, 8}, {4, 8}},
      {"hidden left out and find result", true, true, false, {2, 4, 8}, {4, 8}},
      {"keyword tab", false, false, true, {1, 5, 9}, {1, 5}},
      {"every rule", true, true, true, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rules);
    album.llAlbumFlags = c.hideHidden ? album.llAlbumFlags | AlbumFlag::HideHidden
                                      : album.llAlbumFlags & ~AlbumFlag::HideHidden;
    visible.SetFindResult(c.findResult);
    visible.SetActiveTab(c.onTab ? tag : 0);
    EXPECT_EQ(Walked(AlbumWalk::kAlbumList), all);
    EXPECT_EQ(Walked(AlbumWalk::kVisible), c.visible);
    EXPECT_EQ(Walked(AlbumWalk::kSelected), c.selected);
    EXPECT_EQ(walk.GetPictureCount(), c.visible.size());
    EXPECT_EQ(walk.GetSelectedCount(), c.selected.size());
    EXPECT_EQ(walk.GetFirstPicture(), c.visible.isEmpty() ? nullptr : pictures[c.visible.first()]);
    EXPECT_EQ(walk.GetLastPicture(), c.visible.isEmpty() ? nullptr : pictures[c.visible.last()]);
    EXPECT_EQ(walk.GetLastSelected(), c.selected.isEmpty() ? nullptr : pictures[c.selected.last()]);
    // Backwards gives the same pictures in the other order.
    QList<int> back;
    for (MyPicture *p = walk.GetLastPicture(); p; p = walk.GetPrevPicture(p)) back.prepend(int(pictures.indexOf(p)));
    EXPECT_EQ(back, c.visible);
    back.clear();
    for (MyPicture *p = walk.GetLastSelected(); p; p = walk.GetPrevSelected(p)) back.prepend(int(pictures.indexOf(p)));
    EXPECT_EQ(back, c.selected);
  }
}

TEST_F(AlbumWalkTest, StepsFromPicturesOutsideTheSetAndOutOfRange) {
  album.llAlbumFlags |= AlbumFlag::HideHidden;
  MyPicture *hidden = pictures[3];
  // A hidden picture is not visible: the visible walk cannot go on from it, the album list can.
  EXPECT_EQ(walk.GetPictureIndex(hidden), -1);
  EXPECT_EQ(walk.GetNextPicture(hidden), nullptr);
  EXPECT_EQ(walk.GetNextInScope(AlbumWalk::kVisible, hidden), nullptr);
  EXPECT_EQ(walk.GetNextInScope(AlbumWalk::kAlbumList, hidden), pictures[4]);
  // From a visible picture that is not selected, the next selected one after it.
  EXPECT_EQ(walk.GetNextSelected(pictures[2]), pictures[4]);
  EXPECT_EQ(walk.GetPrevSelected(pictures[7]), pictures[5]);
  // Nothing, unknown scopes and positions outside the set give nothing.
  for (int scope : {0, 1, 2}) EXPECT_EQ(walk.GetNextInScope(scope, nullptr), nullptr);
  for (int scope : {-1, 3, 99}) {
    EXPECT_EQ(walk.GetFirstInScope(scope), nullptr);
    EXPECT_EQ(walk.GetNextInScope(scope, pictures[1]), nullptr);
  }
  EXPECT_EQ(walk.GetPictureAt(-1), nullptr);
  EXPECT_EQ(walk.GetPictureAt(walk.GetPictureCount()), nullptr);
  EXPECT_EQ(walk.GetPrevPicture(walk.GetFirstPicture()), nullptr);
  EXPECT_EQ(walk.GetNextPicture(walk.GetLastPicture()), nullptr);
  // Without an album there is nothing to walk.
  visible.SetAlbum(nullptr);
  EXPECT_EQ(walk.Album(), nullptr);
  EXPECT_EQ(walk.GetFirstInScope(AlbumWalk::kAlbumList), nullptr);
  EXPECT_EQ(walk.GetFirstInScope(AlbumWalk::kVisible), nullptr);
  EXPECT_EQ(walk.GetSelectedCount(), 0);
}

TEST_F(AlbumWalkTest, AViewLendsItsWalkOthersDoNot) {
  class WalkingView : public CView, public AlbumWalkSource {
   public:
    explicit WalkingView(const AlbumWalk &walk) : m_walk(walk) {}
    void OnUpdate(CView *, std::intptr_t, void *) override {}
    const AlbumWalk &Walk() const override { return m_walk; }

   private:
    const AlbumWalk &m_walk;
  };
  class PlainView : public CView {
   public:
    void OnUpdate(CView *, std::intptr_t, void *) override {}
  };
  WalkingView walking(walk);
  PlainView plain;
  EXPECT_EQ(AlbumWalkOf(&walking), &walk);
  EXPECT_EQ(AlbumWalkOf(&plain), nullptr);
  EXPECT_EQ(AlbumWalkOf(nullptr), nullptr);
}

}  // namespace

// The index keeps the pictures it lists between turns: once pictures leave the album (as a script
// deletes them), it gives only pictures still in the album, finds none of those that left, and
// lists pictures added after them; a hash of departed addresses never answers for a new picture
// that happens to take one of them.
TEST_F(AlbumWalkTest, TheVisibleIndexNeverGivesAPictureThatLeft) {
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied);
    ASSERT_EQ(visible.Count(), pictures.size());
    for (MyPicture *p : pictures) ASSERT_GE(visible.IndexOf(p), 0);
    const QList<MyPicture *> leaving = emptied ? pictures : QList<MyPicture *>{pictures[0], pictures[4], pictures[9]};
    QList<const void *> departed;
    for (MyPicture *p : leaving) departed << p;
    album.DeletePictures(leaving);
    for (MyPicture *p : leaving) pictures.removeOne(p);
    QList<MyPicture *> added;
    for (int i = 0; i < 3; ++i) {
      auto *p = new MyPicture(&album, QStringLiteral("/pictures/new%1.jpg").arg(i), PictureKind::Jpeg);
      album.AppendPicture(p);
      added << p;
      pictures << p;
    }
    ASSERT_EQ(visible.Count(), pictures.size());
    for (int i = 0; i < visible.Count(); ++i) {
      MyPicture *p = visible.At(i);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(album.PictureById(p->Id()), p) << i;
      EXPECT_EQ(visible.IndexOf(p), i);
    }
    for (MyPicture *p : added) EXPECT_EQ(visible.IndexOf(p), int(pictures.indexOf(p)));
    for (const void *gone : departed) {
      if (!pictures.contains(static_cast<MyPicture *>(const_cast<void *>(gone)))) {
        EXPECT_EQ(visible.IndexOf(static_cast<const MyPicture *>(gone)), -1);
      }
    }
  }
}
