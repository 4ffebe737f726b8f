// Pictures deleted through the album, as a script deletes them (no window told, no update sent),
// while a thumbnail view, a popup, a long loop, a posted event and guarded handles hold them: each
// holder finds the picture gone and nothing reaches freed memory. Built with AddressSanitizer
// together with the album, view and long-loop code it checks, so a dangling access fails the test.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <optional>

#include "core/albumdoc.h"
#include "core/picturehandle.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/longloop.h"
#include "windows/fullcommentpopup.h"
#include "windows/quirvelview.h"

extern "C" const char *__asan_default_options() {
  // Leaks of the widgets' process-wide caches are no concern here; only the libraries' own code
  // is instrumented beside this test, so containers they share are not annotated alike.
  return "detect_leaks=0:detect_container_overflow=0";
}

namespace {

class PictureLifetime : public view_test::ViewFixture {
 protected:
  // Deletes a picture the way a script does: through the album alone.
  static void DeleteAsScript(CQuirvelDoc *album, MyPicture *picture) {
    album->UnlinkPicture(picture);
    delete picture;
  }
};

TEST_F(PictureLifetime, ViewAndPopupLetGoOfADeletedPicture) {
  CQuirvelView *view = AlbumWith({"one.jpg", "two.jpg", "three.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  MyPicture *first = view->GetPictureAt(0);
  ASSERT_NE(first, nullptr);
  const PictureHandle handle(first);

  // A rename open over the picture, and a popup showing its comment.
  Click(view, 0);
  Key(Qt::Key_F2);
  QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("renamed"));
  first->sComment = QStringLiteral("harbour at dawn");
  QPointer<CFullCommentPopup> popup = new CFullCommentPopup(view, first);
  EXPECT_EQ(popup->Text(), QStringLiteral("harbour at dawn"));

  DeleteAsScript(album, first);
  EXPECT_FALSE(handle);
  EXPECT_EQ(album->PictureById(handle.id()), nullptr);
  // The rename ends with its picture; what was typed renames nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 2000));
  EXPECT_FALSE(QFile::exists(pictures.file("renamed.jpg")));
  ASSERT_FALSE(popup.isNull());
  EXPECT_EQ(popup->Picture(), nullptr);
  EXPECT_EQ(popup->Text(), QString());
  popup->repaint();
  popup->close();

  // The view paints and answers without it: press on a picture, lose it, release elsewhere.
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(view, 0));
  DeleteAsScript(album, view->GetPictureAt(0));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(view, 0));
  view->viewport()->repaint();
  EXPECT_EQ(Captions(view), QStringList{QStringLiteral("three.jpg")});
  EXPECT_EQ(AlbumNames(album), QStringList{QStringLiteral("three.jpg")});
}

TEST_F(PictureLifetime, LongLoopPassesOverPicturesDeletedWhileItRuns) {
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("p"), 6));
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  // Two files go from the disk: the loop removes their pictures. Meanwhile, between its steps, a
  // script deletes the picture the loop is about to look at, and one it looked at before.
  ASSERT_TRUE(QFile::remove(pictures.file("p01.jpg")));
  ASSERT_TRUE(QFile::remove(pictures.file("p04.jpg")));
  QList<PictureHandle> all;
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) all << PictureHandle(p);
  int steps = 0;
  {
    LongLoop loop;
    album->RemoveMissingPictures([&] {
      if (steps == 2) DeleteAsScript(album, all[2].get());  // the next one looked at
      if (steps == 3) DeleteAsScript(album, all[0].get());  // one already passed
      ++steps;
      return loop.step(0);
    });
  }
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(AlbumNames(album), (QStringList{"p03.jpg", "p05.jpg"}));
  for (int i : {0, 1, 2, 4}) EXPECT_FALSE(all[i]) << i;
  for (int i : {3, 5}) EXPECT_TRUE(all[i]) << i;
  view->viewport()->repaint();
  EXPECT_EQ(Captions(view), (QStringList{"p03.jpg", "p05.jpg"}));
}

TEST_F(PictureLifetime, PostedEventsAndHandlesFindThePictureGone) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(view, nullptr);
  QPointer<CQuirvelDoc> album = Album(view);
  MyPicture *a = view->GetPictureAt(0);
  const PictureHandle handleA(a), handleB(view->GetPictureAt(1));
  const PictureId idA = a->Id();

  // An event posted with the picture's handle and id is delivered after the picture went.
  std::optional<bool> handleFound, idFound;
  QTimer::singleShot(0, view, [&, held = PictureHandle(a)] {
    handleFound = bool(held);
    idFound = album && album->PictureById(idA) != nullptr;
  });
  QMetaObject::invokeMethod(
      view, [&, held = PictureHandle(a)] { EXPECT_EQ(held.get(), nullptr); }, Qt::QueuedConnection);
  album->DeletePictures({a});
  ASSERT_TRUE(QTest::qWaitFor([&] { return handleFound.has_value(); }, 2000));
  EXPECT_FALSE(*handleFound);
  EXPECT_FALSE(*idFound);
  EXPECT_FALSE(handleA);
  ASSERT_TRUE(handleB);
  EXPECT_EQ(handleB.get(), view->GetPictureAt(0));
  EXPECT_EQ(AlbumNames(album), QStringList{QStringLiteral("b.jpg")});
}

}  // namespace
