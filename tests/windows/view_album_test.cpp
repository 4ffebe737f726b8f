// A whole user task in the program's main window, through its menus, keys and dialogs: create an
// album, add files and a folder, select, reorder, flag, hide, rotate, rename, delete, sort, save,
// close and reopen it; after each step the view shows what the album holds. And a picture of the
// main window with an album open, kept as test output.
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMdiArea>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::ChooseFiles;
using view_test::DialogAnswer;
using view_test::ViewFixture;

class ViewAlbum : public ViewFixture {};

QSize JpegSize(const QString &path) {
  HDIB dib = ReadJpegFile(path);
  const QSize size = DIBToQImage(dib).size();
  if (dib) GlobalFree(dib);
  return size;
}

TEST_F(ViewAlbum, CreateEditSaveAndReopenAnAlbum) {
  // A new album from the keyboard.
  Key(Qt::Key_N, Qt::ControlModifier);
  CQuirvelView *view = ActiveView();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  CQuirvelDoc *album = Album(view);

  // Two files, then a folder with three more.
  AddFilesByDialog(view, {WriteJpeg("harbour.jpg", 64, 48)});
  AddFilesByDialog(view, {WriteJpeg("gull.jpg", 64, 48)});
  WriteJpeg("walk/cliff.jpg");
  WriteJpeg("walk/beach.jpg");
  WriteJpeg("walk/dune.jpg");
  AddFolderByDialog(view, Folder("walk"));
  ASSERT_EQ(view->GetPictureCount(), 5);
  EXPECT_EQ(AlbumNames(album), (QStringList{"harbour.jpg", "gull.jpg", "beach.jpg", "cliff.jpg", "dune.jpg"}));
  ExpectViewMatchesAlbum(view);

  // Select the last two and move them to the front.
  Click(view, 3);
  Click(view, 4, Qt::ShiftModifier);
  Drag(view, 4, CellCenter(view, 0));
  QStringList expected = {"cliff.jpg", "dune.jpg", "harbour.jpg", "gull.jpg", "beach.jpg"};
  EXPECT_EQ(AlbumNames(album), expected);
  EXPECT_EQ(SelectedPositions(view), (QList<int>{0, 1}));
  ExpectViewMatchesAlbum(view);

  // Flag them, hide the first (cliff) and show only visible pictures.
  Key(Qt::Key_K, Qt::ControlModifier);
  Click(view, 0);
  Key(Qt::Key_F5);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_DISPLAY_ALL));
  EXPECT_EQ(view->GetPictureCount(), 4);

  // Turn the harbour picture right, losslessly.
  EXPECT_EQ(Captions(view), (QStringList{"dune.jpg", "harbour.jpg", "gull.jpg", "beach.jpg"}));
  Click(view, 1);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_ROTATE_RIGHT));
  EXPECT_EQ(JpegSize(pictures.file("harbour.jpg")), QSize(48, 64));

  // Rename the beach picture in place: F2, a new name, Enter.
  Click(view, 3);
  Key(Qt::Key_F2);
  QWidget *editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("anchor"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(QFile::exists(pictures.file("walk/anchor.jpg")));
  EXPECT_EQ(Captions(view).at(3), QStringLiteral("anchor.jpg"));

  // Delete the gull from the album; sort the rest by name.
  Click(view, 2);
  Key(Qt::Key_Delete);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_SORT_FILENAME));
  expected = QStringList{"anchor.jpg", "cliff.jpg", "dune.jpg", "harbour.jpg"};
  EXPECT_EQ(AlbumNames(album), expected);
  ExpectViewMatchesAlbum(view);

  // Save under a name chosen in the dialog, close the window, open the album again.
  const QString path = pictures.file("Seaside.alb");
  {
    DialogAnswer save([&](QDialog &d) { return ChooseFiles(d, {path}); });
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(save.count, 1);
  }
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_FALSE(album->IsModified());
  EXPECT_EQ(album->GetPathName(), path);
  ActiveChild()->close();
  QApplication::processEvents();
  ASSERT_EQ(Frame()->MdiArea()->subWindowList().size(), 0);
  {
    DialogAnswer open([&](QDialog &d) { return ChooseFiles(d, {path}); });
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(open.count, 1);
  }
  view = ActiveView();
  ASSERT_NE(view, nullptr);
  QApplication::processEvents();
  album = Album(view);
  EXPECT_EQ(AlbumNames(album), expected);
  // The hidden picture stays hidden, the flags stay, the rule of showing stays.
  EXPECT_TRUE(album->llAlbumFlags & AlbumFlag::HideHidden);
  EXPECT_EQ(Captions(view), (QStringList{"anchor.jpg", "dune.jpg", "harbour.jpg"}));
  EXPECT_TRUE(album->FindPictureByFileName(QStringLiteral("dune.jpg"))->lStatus & PictureStatus::Ticked);
  EXPECT_TRUE(album->FindPictureByFileName(QStringLiteral("cliff.jpg"))->lStatus & PictureStatus::Hidden);
  EXPECT_FALSE(album->FindPictureByFileName(QStringLiteral("harbour.jpg"))->lStatus & PictureStatus::Ticked);
  ExpectViewMatchesAlbum(view);
}

TEST_F(ViewAlbum, ScreenshotOfTheMainWindowWithAnAlbum) {
  QStringList paths;
  for (int i = 0; i < 14; ++i)
    paths << WriteJpeg(QStringLiteral("shot/picture%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')), 160, 120);
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  Frame()->resize(1000, 720);
  AddFilesByDialog(view, paths);
  CQuirvelDoc *album = Album(view);
  FieldDef *keyword = album->AppendKeyword(QStringLiteral("Favourites"));
  keyword->nStatus |= kKeywordTab;
  album->GetPictureByIndex(3)->addKeyword(keyword->nKeyID);
  album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
  Click(view, 2);
  Click(view, 5, Qt::ControlModifier);
  Key(Qt::Key_K, Qt::ControlModifier);
  QApplication::processEvents();
  const QImage shot = Frame()->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  const QString file = QDir(testing_support::testOutputDir()).filePath(QStringLiteral("main-window-album.png"));
  ASSERT_TRUE(shot.save(file)) << file.toStdString();
  // The selected cells are painted in the selection colour in the picture too.
  EXPECT_EQ(PaintedSelection(view), (QList<int>{2, 5}));
}

}  // namespace
