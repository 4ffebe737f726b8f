// Dragging pictures out of the thumbnail view: the formats are offered before anything is built,
// each format is built when a target first asks for it (so it shows the pictures as they are at
// the drop, without a picture that left the album meanwhile), the file links and picture texts
// follow the selection (reversed when the navigation setting says so), and another album window
// takes the pictures from the drag.
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/pictureclipboard.h"
#include "platform/scopedhook.h"
#include "tests/windows/viewtest.h"
#include "windows/quirvelview.h"
#include "windows/viewdrag.h"

namespace {

using view_test::ViewFixture;

// The helpers play the two ends of a drag. DragOut makes the mouse gesture in the source view,
// Drop sends a target view the events of a drop, and Comments reads picture records back. In
// between, each test sets a runner through SetDragRunner, which is handed the QDrag and can look
// at its data while the gesture is still going on.
class ViewDrag : public ViewFixture {
 protected:
  // Presses on a selected picture and moves past the view's left edge, as a drag out starts.
  static void DragOut(CQuirvelView *view, int position) {
    QWidget *viewport = view->viewport();
    const QPoint start = CellCenter(view, position);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // The moves name no button as their cause but report the left one as held, which is what tells
    // a drag from plain hovering. The last point, x = -5, lies outside the viewport.
    for (const QPoint p : {start - QPoint(20, 0), QPoint(-5, start.y())}) {
      QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
    }
    // The release ends the gesture, so that the next press in the same test starts with no button
    // down.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(-5, start.y()));
  }
  static bool Drop(CQuirvelView *target, QMimeData &data) {
    const QPoint at = target->viewport()->rect().center();
    // The enter event has to come first: QApplication passes a drop on to the widget that accepted
    // the enter before it. A refused enter therefore ends the attempt with false.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
    return drop.isAccepted();
  }
  static QStringList Comments(const QByteArray &block) {
    QStringList comments;
    for (const QByteArray &text : PictureClipboard::ParseBlock(block)) {
      MyPicture p(nullptr, QString(), PictureKind::Untyped);
      // A record that cannot be decoded leaves a marker instead of being skipped, so the list
      // keeps its length and a comparison shows which record failed.
      comments << (p.xmlDecode(text, QString()) ? p.sComment : QStringLiteral("<undecodable>"));
    }
    return comments;
  }
};

TEST_F(ViewDrag, DataIsBuiltOnlyWhenATargetAsksAndShowsThePicturesAtThatTime) {
  CQuirvelView *view = AlbumWith({"x.jpg", "y.jpg", "z.jpg", "w.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  ResizeFor(view, 4, 1);
  for (int i = 0; i < 4; ++i) album->GetPictureByIndex(i)->sComment = QStringLiteral("c%1").arg(i);
  Click(view, 0);
  Click(view, 2, Qt::ControlModifier);
  Click(view, 3, Qt::ControlModifier);

  QStringList formats;
  // With -1 as the start value, a runner that is not called, or that leaves because the data has
  // another type, fails the checks for 0 and 2 below.
  int builtBefore = -1, builtAfter = -1;
  QList<QUrl> urls;
  QByteArray uriText;
  QStringList comments;
  // The runner captures the variables above by reference. Being declared after them, it is
  // destroyed before them.
  ScopedHook runner(SetDragRunner, [&](QDrag &drag) {
    auto *data = qobject_cast<PictureDragData *>(drag.mimeData());
    if (!data) return Qt::IgnoreAction;
    formats = data->formats();
    builtBefore = data->BuiltFormats();
    // While the drag runs, one picture changes and another leaves the album.
    album->GetPictureByIndex(0)->sComment = QStringLiteral("changed during the drag");
    // The picture is deleted, not merely unlinked, so drag data must not depend on a pointer taken
    // when the drag began. It is the last of the four, so the other indexes stay as they are.
    delete album->UnlinkPicture(album->GetPictureByIndex(3));
    urls = data->urls();
    uriText = data->data(QStringLiteral("text/uri-list"));
    comments = Comments(data->data(theApp.m_cfPicture));
    builtAfter = data->BuiltFormats();
    return Qt::CopyAction;
  });
  DragOut(view, 2);
  EXPECT_EQ(formats, (QStringList{theApp.m_cfPicture, QStringLiteral("text/uri-list")}));
  EXPECT_EQ(builtBefore, 0);
  // Three reads but two formats: urls() draws on the same text/uri-list format as the raw bytes
  // read after it.
  EXPECT_EQ(builtAfter, 2);
  const QList<QUrl> expected{QUrl::fromLocalFile(pictures.file("x.jpg")), QUrl::fromLocalFile(pictures.file("z.jpg"))};
  EXPECT_EQ(urls, expected);
  EXPECT_EQ(uriText, expected[0].toEncoded() + "\r\n" + expected[1].toEncoded() + "\r\n");
  // Pictures 0, 2 and 3 were selected. Picture 3 is gone by the time of the reading and c0 has
  // been overwritten, which leaves the new text and c2.
  EXPECT_EQ(comments, (QStringList{"changed during the drag", "c2"}));
}

TEST_F(ViewDrag, OrderFollowsTheSelectionOrReversedByTheNavigationSetting) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 3, 1);
  struct Case {
    int navigation;
    QStringList files;
  } cases[] = {
      {0, {"a.jpg", "b.jpg", "c.jpg"}},
      {0x40, {"c.jpg", "b.jpg", "a.jpg"}},
  };
  for (const Case &c : cases) {
    ScopedValue navigation(theApp.settings().nUseNavigation, c.navigation);
    // The plain click drops the selection left by the previous pass and sets the anchor;
    // Shift+click on 2 then selects 0, 1 and 2.
    Click(view, 0);
    Click(view, 2, Qt::ShiftModifier);
    QStringList files, texts;
    ScopedHook runner(SetDragRunner, [&](QDrag &drag) {
      for (const QUrl &url : drag.mimeData()->urls()) files << QFileInfo(url.toLocalFile()).fileName();
      for (const QByteArray &text : PictureClipboard::ParseBlock(drag.mimeData()->data(theApp.m_cfPicture))) {
        MyPicture p(nullptr, QString(), PictureKind::Untyped);
        if (p.xmlDecode(text, QString())) texts << QFileInfo(p.getFilePath()).fileName();
      }
      return Qt::CopyAction;
    });
    // The drag starts on the middle picture, so an order that put the grabbed picture first would
    // fail both cases.
    DragOut(view, 1);
    EXPECT_EQ(files, c.files) << c.navigation;
    EXPECT_EQ(texts, c.files) << c.navigation;
  }
}

TEST_F(ViewDrag, AnotherAlbumWindowTakesTheDraggedPictures) {
  CQuirvelView *target = AlbumWith({"t.jpg"});
  ASSERT_NE(target, nullptr);
  // The source album is made second, so its window is the active one when its pictures are clicked
  // and dragged.
  CQuirvelView *source = AlbumWith({"s1.jpg", "s2.jpg"});
  ASSERT_NE(source, nullptr);
  ResizeFor(source, 2, 1);
  Album(source)->GetPictureByIndex(1)->sComment = QStringLiteral("travels with the picture");
  Click(source, 0);
  Click(source, 1, Qt::ControlModifier);
  bool dropped = false;
  ScopedHook runner(SetDragRunner, [&](QDrag &drag) {
    // The drop has to happen inside the runner, because the QDrag owns the mime data and takes it
    // along when it is destroyed.
    dropped = Drop(target, *drag.mimeData());
    return dropped ? Qt::CopyAction : Qt::IgnoreAction;
  });
  DragOut(source, 1);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(AlbumNames(Album(target)), (QStringList{"t.jpg", "s1.jpg", "s2.jpg"}));
  // The dragged pictures are appended after t.jpg, so s2.jpg, index 1 in the source, is index 2
  // here.
  EXPECT_EQ(Album(target)->GetPictureByIndex(2)->sComment, QStringLiteral("travels with the picture"));
  EXPECT_EQ(AlbumNames(Album(source)), (QStringList{"s1.jpg", "s2.jpg"}));
}

}  // namespace
