// Pictures crossing the thumbnail view's edges: a bitmap pasted from the clipboard as a new picture
// file (the type from the filter and the name), pictures dropped in the program's own format (left
// out, or replacing, when the album has them), pictures dragged out of the view, and thumbnails
// updated when their files change.
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureclipboard.h"
#include "imaging/dib.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commandrouter.h"
#include "windows/quirvelview.h"
#include "windows/viewdrag.h"

namespace {

using testing_support::MessageRecorder;
using view_test::DialogAnswer;
using view_test::ViewFixture;

class ViewClipboard : public ViewFixture {
 protected:
  static void PutImageOnClipboard() {
    QImage image(50, 40, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 20));
    QApplication::clipboard()->setImage(image);
  }
  // Drops the data on the middle of the view with these keys held.
  static bool Drop(CQuirvelView *view, QMimeData &data, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint at = view->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
  }
};

TEST_F(ViewClipboard, PastedBitmapBecomesAPictureFileOfTheChosenType) {
  struct Case {
    const char *what;
    int filter;          // 1 BMP, 2 JPEG, 3 PNG, 4 GIF, 5 TIFF
    const char *typed;   // the name typed into the dialog
    const char *written; // the file that results
    int kind;
  } cases[] = {
      {"PNG filter, PNG name", 3, "pasted.png", "pasted.png", PictureKind::Png},
      {"BMP filter, no extension", 1, "plain", "plain.bmp", PictureKind::Bmp},
      {"PNG filter, a BMP name: JPEG with its extension", 3, "mixed.bmp", "mixed.jpg", PictureKind::Jpeg},
      {"TIFF filter, an unknown extension", 5, "odd.xyz", "odd.jpg", PictureKind::Jpeg},
  };
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  for (const Case &c : cases) {
    PutImageOnClipboard();
    const int before = Album(view)->RecountPictures();
    DialogAnswer answer([&](QDialog &d) {
      auto *dialog = qobject_cast<QFileDialog *>(&d);
      if (!dialog) return int(QDialog::Rejected);
      dialog->selectNameFilter(dialog->nameFilters().value(c.filter - 1));
      dialog->selectFile(pictures.file(QString::fromLatin1(c.typed)));
      return int(QDialog::Accepted);
    });
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(answer.count, 1) << c.what;
    ASSERT_EQ(Album(view)->RecountPictures(), before + 1) << c.what;
    MyPicture *pasted = Album(view)->GetLastPicture();
    EXPECT_EQ(pasted->getFilePath(), pictures.file(QString::fromLatin1(c.written))) << c.what;
    EXPECT_TRUE(QFile::exists(pictures.file(QString::fromLatin1(c.written)))) << c.what;
    EXPECT_EQ(pasted->Kind(), c.kind) << c.what;
    EXPECT_GT(pasted->dwFileSize, 0u) << c.what;
  }
  ExpectViewMatchesAlbum(view);

  // Cancelled: the picture stays in the album without a file.
  PutImageOnClipboard();
  {
    DialogAnswer cancel([](QDialog &) { return int(QDialog::Rejected); });
    Key(Qt::Key_V, Qt::ControlModifier);
  }
  EXPECT_EQ(Album(view)->RecountPictures(), 5);
  EXPECT_TRUE(Album(view)->GetLastPicture()->getFilePath().isEmpty());
  EXPECT_TRUE(Album(view)->GetLastPicture()->thumbnail());
  // Nothing on the clipboard: nothing happens.
  QApplication::clipboard()->clear();
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Album(view)->RecountPictures(), 5);
}

TEST_F(ViewClipboard, DroppedPicturesOfTheProgramAreAddedOnceOrReplaceWithShiftAndCtrl) {
  // The pictures come from another album, with their comments and thumbnails.
  CQuirvelView *source = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(source, nullptr);
  CQuirvelDoc *from = Album(source);
  from->pFirstPicture->sComment = QStringLiteral("from the other album");
  const QList<MyPicture *> both = {from->pFirstPicture, from->pFirstPicture->pNext};
  std::unique_ptr<QMimeData> data(PictureClipboard::MakePictureMimeData(both));

  CQuirvelView *view = AlbumWith({"c.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  ASSERT_TRUE(Drop(view, *data));
  EXPECT_EQ(AlbumNames(album), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
  EXPECT_EQ(album->GetPictureByIndex(1)->sComment, QStringLiteral("from the other album"));
  ExpectViewMatchesAlbum(view);

  // Again: they are there already, nothing is added.
  ASSERT_TRUE(Drop(view, *data));
  EXPECT_EQ(AlbumNames(album), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
  // With Shift and Ctrl the dropped ones replace them in place.
  album->GetPictureByIndex(1)->sComment = QStringLiteral("changed here");
  ASSERT_TRUE(Drop(view, *data, Qt::ShiftModifier | Qt::ControlModifier));
  EXPECT_EQ(AlbumNames(album), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
  EXPECT_EQ(album->GetPictureByIndex(1)->sComment, QStringLiteral("from the other album"));

  // Larger thumbnails than the album's make its cells larger.
  album->nThumbSize = 40;
  album->nSlideSize = 50;
  CQuirvelView *third = AlbumWith({"d.jpg"});
  ASSERT_NE(third, nullptr);
  std::unique_ptr<QMimeData> bigger(PictureClipboard::MakePictureMimeData({Album(third)->pFirstPicture}));
  ASSERT_TRUE(Drop(view, *bigger));
  EXPECT_EQ(album->nThumbSize, 80);
  EXPECT_EQ(album->nSlideSize, 90);
}

TEST_F(ViewClipboard, DraggingSelectedPicturesOutOfTheViewOffersThemAndTheirFiles) {
  CQuirvelView *view = AlbumWith({"x.jpg", "y.jpg", "z.jpg"});
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 3, 1);
  Click(view, 0);
  Click(view, 2, Qt::ControlModifier);
  QList<QUrl> offered;
  int pictureTexts = 0;
  ScopedHook runner(SetDragRunner, [&](QDrag &drag) {
    offered = drag.mimeData()->urls();
    pictureTexts = int(PictureClipboard::ParseBlock(drag.mimeData()->data(theApp.m_cfPicture)).size());
    return Qt::CopyAction;
  });
  // Pressed on a selected picture, moved past the view's left edge.
  QWidget *viewport = view->viewport();
  const QPoint start = CellCenter(view, 2);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
  for (const QPoint p : {start - QPoint(20, 0), QPoint(-5, start.y())}) {
    QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(-5, start.y()));
  EXPECT_EQ(offered, (QList<QUrl>{QUrl::fromLocalFile(pictures.file("x.jpg")), QUrl::fromLocalFile(pictures.file("z.jpg"))}));
  EXPECT_EQ(pictureTexts, 2);
  // The order of the album is untouched.
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"x.jpg", "y.jpg", "z.jpg"}));
}

// A plug-in that asks for post-load calls and records them: each rebuilt thumbnail makes one.
class RecordingPlugin : public QuirvelXtension {
 public:
  RecordingPlugin() { m_nFlags = kPostLoad; }
  bool IsLoaded() const override { return true; }
  int PostLoadFile(CQuirvelDoc *, MyPicture *picture, const QString &path) override {
    calls << QFileInfo(path).fileName();
    return 0;
  }
  QStringList calls;
};

TEST_F(ViewClipboard, UpdateThumbnailsRebuildsOnlyWhatChangedUnlessForced) {
  CQuirvelView *view = AlbumWith({"same.jpg", "touched.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  RecordingPlugin plugin;
  theApp.m_plugins.append(&plugin);
  WriteJpeg("touched.jpg", 96, 64, QColor(10, 10, 10));  // new contents and size
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_UPDATE_THUMBNAILS));
  EXPECT_EQ(plugin.calls, QStringList{"touched.jpg"});
  EXPECT_EQ(album->GetLastPicture()->dwFileSize, std::uint32_t(QFileInfo(pictures.file("touched.jpg")).size()));
  {
    const ThumbnailRef pixels = album->GetLastPicture()->thumbnail();
    const LockedDIB thumbnail(pixels.get());
    ASSERT_TRUE(thumbnail.valid());
    EXPECT_EQ(thumbnail.height(), 80 * 64 / 96);
  }
  // Nothing changed since: nothing is rebuilt; forced, everything is.
  plugin.calls.clear();
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_UPDATE_THUMBNAILS));
  EXPECT_TRUE(plugin.calls.isEmpty());
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_UPDATE_ALL_THUMBNAILS));
  EXPECT_EQ(plugin.calls, (QStringList{"same.jpg", "touched.jpg"}));
  theApp.m_plugins.removeAll(&plugin);
}

// A plug-in told of the first new thumbnail takes pictures further down out of the album: the update
// ends there, before any of the pictures still queued is looked at again (one of them is gone).
TEST_F(ViewClipboard, UpdateThumbnailsEndsWhenAPluginTakesPicturesOut) {
  QStringList names;
  for (int i = 0; i < 40; ++i) names << QStringLiteral("u%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
  CQuirvelView *view = AlbumWith(names);
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  class Remover : public QuirvelXtension {
   public:
    Remover() { m_nFlags = kPostLoad; }
    bool IsLoaded() const override { return true; }
    int PostLoadFile(CQuirvelDoc *doc, MyPicture *picture, const QString &) override {
      ++calls;
      // Every other picture after this one goes.
      for (MyPicture *p = picture->pNext; p && p->pNext;) {
        MyPicture *gone = p->pNext;
        p = gone->pNext;
        delete doc->UnlinkPicture(gone);
      }
      return 0;
    }
    int calls = 0;
  } plugin;
  theApp.m_plugins.append(&plugin);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_UPDATE_ALL_THUMBNAILS));
  theApp.m_plugins.removeAll(&plugin);
  EXPECT_EQ(plugin.calls, 1);
  EXPECT_EQ(album->RecountPictures(), 21);
  EXPECT_EQ(view->GetPictureCount(), 21);
  ExpectViewMatchesAlbum(view);
}

}  // namespace
