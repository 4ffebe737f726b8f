// Adding pictures to an album in the thumbnail view: Add files and Add folder through their
// dialogs, Search folder by contents, dropped files and folders, what is left out, the keyword of
// the active tab, Esc in the middle of a long add, and removing pictures whose files are gone.
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QStatusBar>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QScrollBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/mainframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

using view_test::ViewFixture;

class ViewAdd : public ViewFixture {};

TEST_F(ViewAdd, FilesThroughTheDialogShowInTheirOrderAndTheFirstIsSelected) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  const QStringList paths = {WriteJpeg("c.jpg"), WriteJpeg("a.jpg"), WritePng("b.png")};
  AddFilesByDialog(view, paths);
  CQuirvelDoc *album = Album(view);
  // The dialog lists the files in its own order; each is in the album once.
  QStringList names = AlbumNames(album);
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.jpg", "b.png", "c.jpg"}));
  EXPECT_EQ(SelectedPositions(view), QList<int>{0});
  EXPECT_EQ(view->CurrentPosition(), 0);
  ExpectViewMatchesAlbum(view);
  EXPECT_TRUE(album->IsModified());

  // Adding the same files again adds nothing.
  AddFilesByDialog(view, paths);
  EXPECT_EQ(AlbumNames(album).size(), 3);
  EXPECT_EQ(view->GetPictureCount(), 3);
}

TEST_F(ViewAdd, FolderWalkLeavesOutDotNamesAndFollowsNoLinkLoop) {
  WriteJpeg("trip/day1/a.jpg");
  WriteJpeg("trip/day1/b.jpg");
  WriteJpeg("trip/day2/c.jpg");
  WriteJpeg("trip/.cache/hidden.jpg");
  WriteJpeg("trip/.dot.jpg");
  pictures.write("trip/notes.txt", "not a picture");
  // A link back up the tree: walking it would never end.
  ASSERT_TRUE(QFile::link(Folder("trip"), Folder("trip/day2") + QStringLiteral("/loop")));
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  AddFolderByDialog(view, Folder("trip"));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(Album(view)->sLastFolder, Folder("trip"));
  ExpectViewMatchesAlbum(view);
}

TEST_F(ViewAdd, SearchFolderTellsPicturesByTheirContents) {
  // A JPEG picture under a BMP name: Add folder takes the name's kind, Search folder the contents'.
  const QString disguised = WriteJpeg("mixed/photo.bmp");
  WriteJpeg("mixed/real.jpg");
  struct Case { bool search; int expectedKind; } cases[] = {{false, PictureKind::Bmp}, {true, PictureKind::Jpeg}};
  for (const Case &c : cases) {
    CQuirvelView *view = NewAlbumView();
    ASSERT_NE(view, nullptr);
    AddFolderByDialog(view, Folder("mixed"), c.search);
    CQuirvelDoc *album = Album(view);
    MyPicture *picture = album->FindPictureByPath(disguised);
    ASSERT_NE(picture, nullptr) << c.search;
    EXPECT_EQ(picture->Kind(), c.expectedKind) << c.search;
  }
}

TEST_F(ViewAdd, ShiftReusesTheLastFolderWithoutAsking) {
  WriteJpeg("again/one.jpg");
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  AddFolderByDialog(view, Folder("again"));
  WriteJpeg("again/two.jpg");
  view_test::DialogAnswer noDialog([](QDialog &) { return int(QDialog::Rejected); });
  // The command chosen with Shift held (from the menu or the toolbar).
  QTest::keyPress(view, Qt::Key_Shift, Qt::ShiftModifier);
  CommandRouter::Instance().Execute(ids::ID_ADD_FOLDER);
  QTest::keyRelease(view, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(noDialog.count, 0);
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"one.jpg", "two.jpg"}));
}

TEST_F(ViewAdd, DroppedFilesAndFoldersAreAddedInTheirOrder) {
  const QString single = WriteJpeg("drop/single.jpg");
  WriteJpeg("drop/inside/x.jpg");
  WriteJpeg("drop/inside/y.jpg");
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(single), QUrl::fromLocalFile(Folder("drop/inside")),
                QUrl::fromLocalFile(pictures.file("drop/missing.jpg"))});
  const QPoint at = view->viewport()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"single.jpg", "x.jpg", "y.jpg"}));
  ExpectViewMatchesAlbum(view);
}

// Files a file manager drops on the main window outside the album windows (its bars, the empty
// area): pictures go to the album of the active window, whatever their type; a folder, a file that
// is gone or plain text adds nothing; an album opens in its window.
TEST_F(ViewAdd, FilesDroppedOnTheMainWindowGoToTheActiveAlbum) {
  const QString a = WriteJpeg("main/a.jpg"), b = WritePng("main/b.png");
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  auto dropOnFrame = [this](QMimeData &data) {
    QWidget *bar = Frame()->statusBar();
    const QPoint at = bar->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(bar, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    Flush();
    return drop.isAccepted();
  };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(Folder("main")), QUrl::fromLocalFile(b),
                 QUrl::fromLocalFile(pictures.file("main/gone.jpg")), QUrl(QStringLiteral("https://example.invalid/c.jpg"))});
  EXPECT_TRUE(dropOnFrame(files));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"a.jpg", "b.png"}));
  // Dropped again: a picture is never added twice.
  EXPECT_TRUE(dropOnFrame(files));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"a.jpg", "b.png"}));
  // File names as plain text are no file manager's items.
  QMimeData text;
  text.setText(WriteJpeg("main/t.jpg"));
  EXPECT_FALSE(dropOnFrame(text));
  EXPECT_EQ(Album(view)->nbPicture, 2);
  // An album comes forward in its window (opening when it is not open yet), and the pictures
  // dropped with it go to the album active at their turn.
  CQuirvelDoc *first = Album(view);
  first->SetPathName(pictures.file("main/first.alb"));
  ASSERT_TRUE(first->OnSaveDocument(pictures.file("main/first.alb")));
  CQuirvelView *second = NewAlbumView();
  ASSERT_NE(second, nullptr);
  QMimeData album;
  album.setUrls({QUrl::fromLocalFile(WriteJpeg("main/c.jpg")), QUrl::fromLocalFile(pictures.file("main/first.alb")),
                 QUrl::fromLocalFile(WriteJpeg("main/d.jpg"))});
  EXPECT_TRUE(dropOnFrame(album));
  EXPECT_EQ(AlbumNames(Album(second)), (QStringList{"c.jpg"}));
  EXPECT_EQ(AlbumNames(first), (QStringList{"a.jpg", "b.png", "d.jpg"}));
}

TEST_F(ViewAdd, PicturesAddedUnderAKeywordTabGetThatKeyword) {
  CQuirvelView *view = AlbumWith({"before.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  FieldDef *beach = album->AppendKeyword(QStringLiteral("Beach"));
  beach->nStatus |= kKeywordTab;
  album->UpdateAllViews(nullptr, UpdateHint::TabsChanged);
  view->SetActiveTab(beach->nKeyID);
  EXPECT_EQ(view->GetPictureCount(), 0);
  AddFilesByDialog(view, {WriteJpeg("sand.jpg")});
  MyPicture *sand = album->GetLastPicture();
  EXPECT_NE(sand->findKeyword(beach->nKeyID), nullptr);
  EXPECT_EQ(album->pFirstPicture->findKeyword(beach->nKeyID), nullptr);
  EXPECT_EQ(Captions(view), QStringList{"sand.jpg"});
}

// Esc pressed while a folder of many pictures is being added stops the add between two files;
// what was added stays, and the view shows exactly that.
TEST_F(ViewAdd, EscStopsAFolderAddMidwayAndKeepsWhatWasAdded) {
  constexpr int kFiles = 80;
  for (int i = 0; i < kFiles; ++i) WriteJpeg(QStringLiteral("many/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 32, 24);
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);

  // Records the progress and presses Esc once ten files are in.
  class EscAfter : public StatusProgressSink {
   public:
    explicit EscAfter(CQuirvelView *v) : view(v) {}
    void beginProgress(int range) override { ranges << range; }
    void stepProgress(int delta) override {
      steps += delta;
      if (view->GetAlbum()->RecountPictures() == 10 && !sent) {
        sent = true;
        // As the key reaches the program while the loop lets events through.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &esc);
      }
    }
    void endProgress() override {}
    void setMessageText(const QString &text) override { texts << text; }
    CQuirvelView *view;
    ScopedHook<StatusProgressSink *> installed{InstallStatusProgressSink, this};
    QList<int> ranges;
    int steps = 0;
    bool sent = false;
    QStringList texts;
  } recorder(view);

  AddFolderByDialog(view, Folder("many"));
  const int added = Album(view)->RecountPictures();
  EXPECT_TRUE(recorder.sent);
  // Esc came with the step before the eleventh file: that file's turn never comes.
  EXPECT_EQ(added, 10);
  // The progress bar counted the whole folder and moved with each file.
  EXPECT_TRUE(recorder.ranges.contains(kFiles));
  EXPECT_GE(recorder.steps, added);
  EXPECT_FALSE(theApp.busy().bAbort);
  EXPECT_EQ(view->GetPictureCount(), added);
  ExpectViewMatchesAlbum(view);
  // The pictures added are the first ones of the folder, in order.
  QStringList expected;
  for (int i = 0; i < added; ++i) expected << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
  EXPECT_EQ(AlbumNames(Album(view)), expected);
}

// The pictures of a long add are shown in batches: whatever joined since the last time is laid out
// and scrolled to together. When the add ends the view shows every picture, in the order of the
// files, with the last one in sight, however the batches fell.
TEST_F(ViewAdd, AFolderAddedInBatchesEndsWithEveryPictureShownAndTheLastInSight) {
  constexpr int kFiles = 70;
  QStringList expected;
  for (int i = 0; i < kFiles; ++i) {
    const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    // The sub-folder's name comes after the files' in name order: it is walked after them.
    WriteJpeg((i < 40 ? QStringLiteral("batch/") : QStringLiteral("batch/zmore/")) + name, 24, 18);
    expected << name;
  }
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 4, 2);
  AddFolderByDialog(view, Folder("batch"));
  CQuirvelDoc *album = Album(view);
  EXPECT_EQ(AlbumNames(album), expected);
  EXPECT_EQ(view->GetPictureCount(), kFiles);
  EXPECT_EQ(SelectedPositions(view), QList<int>{0}) << "the first picture of an empty album is selected";
  EXPECT_GT(view->verticalScrollBar()->value(), 0);
  const QRect last = view->GetThumbnailRect(nullptr, kFiles - 1);
  EXPECT_TRUE(view->viewport()->rect().contains(last)) << "the last picture added is in sight";
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) EXPECT_NE(p->thumbnail().get(), nullptr);
  ExpectViewMatchesAlbum(view);
}

TEST_F(ViewAdd, RemoveOrphansDropsPicturesWhoseFilesAreGone) {
  CQuirvelView *view = AlbumWith({"keep1.jpg", "gone.jpg", "keep2.jpg"});
  ASSERT_NE(view, nullptr);
  Click(view, 2);
  ASSERT_TRUE(QFile::remove(pictures.file("gone.jpg")));
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_REMOVE_ORPHANS));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"keep1.jpg", "keep2.jpg"}));
  EXPECT_LT(view->CurrentPosition(), 2);
  ExpectViewMatchesAlbum(view);
}

// Esc reaching the program while missing pictures are being removed stops the removal between two
// entries: the key is posted, so it only arrives when the loop lets events through.
TEST_F(ViewAdd, EscStopsRemovingMissingPicturesMidway) {
  CQuirvelView *view = AlbumWith({"keep.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  constexpr int kGone = 300;
  for (int i = 0; i < kGone; ++i) {
    auto *p = new MyPicture(album, QString(), PictureKind::Jpeg);
    p->setFilePath(pictures.file(QStringLiteral("gone%1.jpg").arg(i)));
    album->AppendPicture(p);
  }
  album->UpdateAllViews(nullptr, UpdateHint::ListChanged);
  class EscAtStart : public StatusProgressSink {
   public:
    explicit EscAtStart(CQuirvelView *v) : view(v) {}
    void beginProgress(int) override {
      if (posted) return;
      posted = true;
      QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    void stepProgress(int) override {}
    void endProgress() override {}
    void setMessageText(const QString &) override {}
    CQuirvelView *view;
    ScopedHook<StatusProgressSink *> installed{InstallStatusProgressSink, this};
    bool posted = false;
  } esc(view);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_REMOVE_ORPHANS));
  EXPECT_TRUE(esc.posted);
  EXPECT_GT(album->RecountPictures(), 1) << "Esc stopped the removal before the last entry";
  EXPECT_EQ(album->pFirstPicture->getShortFileName(), QStringLiteral("keep.jpg"));
  EXPECT_FALSE(theApp.busy().bAbort);
  ExpectViewMatchesAlbum(view);
}

}  // namespace
