// Editing an album in the thumbnail view: moving pictures by dragging them, deleting them (with
// their files into the desktop's trash), hiding and showing, sorting by each key, turning JPEG
// files losslessly with a backup of the old file, and copying or moving the files to a folder.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLineEdit>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/dib.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/support/exiffixture.h"
#include "tests/windows/viewtest.h"
#include "windows/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::ChooseFiles;
using view_test::DialogAnswer;
using view_test::ViewFixture;

class ViewEdit : public ViewFixture {
 protected:
  CQuirvelView *SixInAGrid() {
    CQuirvelView *view = AlbumWith({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"});
    if (view) ResizeFor(view, 3, 3);
    return view;
  }
  // Selects exactly these positions, the first one current.
  static void Select(CQuirvelView *view, const QList<int> &positions) {
    Click(view, positions.front());
    for (qsizetype i = 1; i < positions.size(); ++i) Click(view, positions[i], Qt::ControlModifier);
  }
  static bool Run(int id) { return CommandRouter::Instance().Execute(id); }
};

TEST_F(ViewEdit, DraggingSelectedPicturesMovesThemInTheAlbum) {
  struct Case {
    const char *what;
    QList<int> selected;
    int pressOn;
    int dropOn;  // -1: past the last picture
    QStringList order;
    QList<int> selectedAfter;
  } cases[] = {
      {"one onto a later picture", {1}, 1, 4, {"p0.jpg", "p2.jpg", "p3.jpg", "p1.jpg", "p4.jpg", "p5.jpg"}, {3}},
      {"one onto an earlier picture", {4}, 4, 1, {"p0.jpg", "p4.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}, {1}},
      {"several keep their order before the target", {0, 2}, 2, 5,
       {"p1.jpg", "p3.jpg", "p4.jpg", "p0.jpg", "p2.jpg", "p5.jpg"}, {3, 4}},
      {"one past the end", {1}, 1, -1, {"p0.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p1.jpg"}, {5}},
      {"several past the end", {0, 3}, 0, -1, {"p1.jpg", "p2.jpg", "p4.jpg", "p5.jpg", "p0.jpg", "p3.jpg"}, {4, 5}},
      {"onto itself changes nothing", {2}, 2, 2, {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}, {2}},
  };
  for (const Case &c : cases) {
    CQuirvelView *view = SixInAGrid();
    ASSERT_NE(view, nullptr) << c.what;
    ASSERT_EQ(view->Columns(), 3);
    Album(view)->SetModifiedFlag(false);
    Select(view, c.selected);
    // Past the end: the empty cell after the last picture.
    const QPoint to = c.dropOn >= 0 ? CellCenter(view, c.dropOn) : view->GetThumbnailRect(nullptr, 6).center();
    Drag(view, c.pressOn, to);
    EXPECT_EQ(AlbumNames(Album(view)), c.order) << c.what;
    EXPECT_EQ(SelectedPositions(view), c.selectedAfter) << c.what;
    EXPECT_EQ(Album(view)->IsModified(), c.dropOn != c.pressOn) << c.what;
    ExpectViewMatchesAlbum(view);
  }
}

TEST_F(ViewEdit, DeleteRemovesTheSelectedPicturesAndSelectsTheNext) {
  CQuirvelView *view = SixInAGrid();
  ASSERT_NE(view, nullptr);
  Select(view, {1, 2});
  Key(Qt::Key_Delete);
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"p0.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}));
  EXPECT_EQ(view->CurrentPosition(), 1);
  EXPECT_TRUE(view->GetPictureAt(1)->IsSelected());
  // The files stay where they are.
  EXPECT_TRUE(QFile::exists(pictures.file("p1.jpg")));
  // Deleting the last picture leaves the new last one selected and current.
  Click(view, 3);
  Key(Qt::Key_Delete);
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"p0.jpg", "p3.jpg", "p4.jpg"}));
  EXPECT_EQ(view->CurrentPosition(), 2);
  EXPECT_EQ(SelectedPositions(view), QList<int>{2});
  ExpectViewMatchesAlbum(view);
  Key(Qt::Key_T, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  EXPECT_EQ(view->GetPictureCount(), 0);
  EXPECT_EQ(Album(view)->pFirstPicture, nullptr);
}

TEST_F(ViewEdit, DeleteFileMovesTheFilesToTheTrashAfterAsking) {
  CQuirvelView *view = SixInAGrid();
  ASSERT_NE(view, nullptr);
  MessageRecorder messages;
  // Cancel: nothing happens.
  Select(view, {0, 4});
  messages.answers = {mb::IDCANCEL};
  Key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("You are about to delete 2 files.\nProceed ?"));
  EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Caution !!!"));
  EXPECT_EQ(AlbumNames(Album(view)).size(), 6);

  messages.answers = {mb::IDOK};
  Key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"p1.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}));
  const QString trash = data.file("Trash");
  for (const char *name : {"p0.jpg", "p4.jpg"}) {
    EXPECT_FALSE(QFile::exists(pictures.file(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/") + QString::fromLatin1(name))) << name;
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/info/") + QString::fromLatin1(name) + QStringLiteral(".trashinfo")));
  }

  // One picture: no "s"; a file that cannot go to the trash keeps its picture and says so.
  Select(view, {2});
  ASSERT_TRUE(QFile::remove(pictures.file("p3.jpg")));
  messages.shown.clear();
  messages.answers = {mb::IDOK};
  Key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(messages.shown.size(), 2);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("You are about to delete 1 file.\nProceed ?"));
  EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("Cannot delete file !"))) << messages.shown[1].text.toStdString();
  EXPECT_EQ(messages.shown[1].caption, QStringLiteral("Error !"));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"p1.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}));
}

TEST_F(ViewEdit, HidingAndShowing) {
  CQuirvelView *view = SixInAGrid();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  // Hidden pictures show while the album shows them all.
  album->llAlbumFlags &= ~AlbumFlag::HideHidden;
  Select(view, {1, 3});
  ASSERT_TRUE(Run(ids::ID_HIDE_SELECTED));
  EXPECT_EQ(view->GetPictureCount(), 6);
  EXPECT_TRUE(album->IsModified());
  // Display all off: they leave the view.
  ASSERT_TRUE(Run(ids::ID_DISPLAY_ALL));
  EXPECT_EQ(Captions(view), (QStringList{"p0.jpg", "p2.jpg", "p4.jpg", "p5.jpg"}));
  ExpectViewMatchesAlbum(view);
  // F5 on the last visible picture hides it; the new last visible one becomes current.
  Click(view, 3);
  Key(Qt::Key_F5);
  EXPECT_EQ(Captions(view), (QStringList{"p0.jpg", "p2.jpg", "p4.jpg"}));
  EXPECT_EQ(view->CurrentPosition(), 2);
  EXPECT_TRUE(view->GetPictureAt(2)->IsSelected());
  // Toggling every picture's state shows the hidden ones and hides the others.
  ASSERT_TRUE(Run(ids::ID_TOGGLE_VISIBILITY));
  EXPECT_EQ(Captions(view), (QStringList{"p1.jpg", "p3.jpg", "p5.jpg"}));
  // None of the pictures selected is hidden: Show has nothing to do and cannot be chosen.
  Key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_FALSE(Run(ids::ID_SHOW_SELECTED));
  ASSERT_TRUE(Run(ids::ID_TOGGLE_VISIBILITY));
  EXPECT_EQ(Captions(view), (QStringList{"p0.jpg", "p2.jpg", "p4.jpg"}));
  ASSERT_TRUE(Run(ids::ID_DISPLAY_ALL));
  EXPECT_EQ(view->GetPictureCount(), 6);
  ExpectViewMatchesAlbum(view);
}

TEST_F(ViewEdit, SortByEachKeyInBothDirections) {
  CQuirvelView *view = AlbumWith({"b.jpg", "c.jpg", "a.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  // Values of the sort keys, for b, c, a in album order.
  MyPicture *b = album->GetPictureByIndex(0), *c = album->GetPictureByIndex(1), *a = album->GetPictureByIndex(2);
  const FieldDef *k1 = album->AppendKeyword(QStringLiteral("Zebra"));
  const FieldDef *k2 = album->AppendKeyword(QStringLiteral("Antelope"));
  b->addKeyword(k1->nKeyID);
  c->addKeyword(k2->nKeyID);
  b->lFileTime = 300, c->lFileTime = 100, a->lFileTime = 200;
  b->w = 10, b->h = 10, c->w = 30, c->h = 30, a->w = 20, a->h = 20;
  b->bpp = 8, c->bpp = 24, a->bpp = 1;
  b->sComment = QStringLiteral("middle"), c->sComment = QStringLiteral("zzz"), a->sComment = QStringLiteral("aaa");
  b->setFilePath(Folder("z") + QStringLiteral("/b.jpg"));
  struct Case {
    int command;
    QStringList ascending;
  } cases[] = {
      {ids::ID_SORT_FILENAME, {"a.jpg", "b.jpg", "c.jpg"}},  {ids::ID_SORT_DATE, {"c.jpg", "a.jpg", "b.jpg"}},
      {ids::ID_SORT_SIZE, {"b.jpg", "a.jpg", "c.jpg"}},      {ids::ID_SORT_COLOR_DEPTH, {"a.jpg", "b.jpg", "c.jpg"}},
      {ids::ID_SORT_COMMENT, {"a.jpg", "b.jpg", "c.jpg"}},   {ids::ID_SORT_KEYWORD, {"a.jpg", "c.jpg", "b.jpg"}},
      {ids::ID_SORT_PATHNAME, {"a.jpg", "c.jpg", "b.jpg"}},
  };
  for (const Case &s : cases) {
    ASSERT_TRUE(Run(ids::ID_SORT_ASCENDING));
    album->SetModifiedFlag(false);
    const QStringList before = AlbumNames(album);
    ASSERT_TRUE(Run(s.command));
    EXPECT_EQ(AlbumNames(album), s.ascending) << s.command;
    // An album that was in that order already is not changed by the sort.
    EXPECT_EQ(album->IsModified(), before != s.ascending) << s.command;
    EXPECT_EQ(Captions(view), s.ascending) << s.command;
    ASSERT_TRUE(Run(ids::ID_SORT_DESCENDING));
    ASSERT_TRUE(Run(s.command));
    QStringList descending = s.ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(AlbumNames(album), descending) << s.command;
    ExpectViewMatchesAlbum(view);
  }
}

// The size of the picture in a JPEG file, as the codecs read it.
QSize JpegSize(const QString &path) {
  HDIB dib = ReadJpegFile(path);
  const QImage image = DIBToQImage(dib);
  if (dib) GlobalFree(dib);
  return image.size();
}

TEST_F(ViewEdit, LosslessRotationKeepsTheOldFileBesideTheNewOne) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  // Sizes in whole blocks, so that nothing is trimmed.
  const QString photo = WriteJpeg("photo.jpg", 64, 48);
  const QString other = WritePng("other.png", 40, 30);
  AddFilesByDialog(view, {photo, other});
  const QByteArray original = pictures.read("photo.jpg");
  Key(Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Run(ids::ID_ROTATE_RIGHT));
  EXPECT_EQ(JpegSize(photo), QSize(48, 64));
  EXPECT_EQ(pictures.read("photo_O.jpg"), original);
  EXPECT_TRUE(Album(view)->IsModified());
  // The turned picture's marked corner is now at the top right.
  HDIB turned = ReadJpegFile(photo);
  const QImage image = DIBToQImage(turned);
  GlobalFree(turned);
  EXPECT_GT(qGray(image.pixel(44, 3)), 200);
  EXPECT_LT(qGray(image.pixel(3, 3)), 200);
  // The other picture is no JPEG: left alone.
  EXPECT_FALSE(QFile::exists(pictures.file("other_O.png")));

  // A second turn keeps a second backup; a left turn undoes the first.
  ASSERT_TRUE(Run(ids::ID_ROTATE_LEFT));
  EXPECT_EQ(JpegSize(photo), QSize(64, 48));
  EXPECT_TRUE(QFile::exists(pictures.file("photo_O_O.jpg")));
  ASSERT_TRUE(Run(ids::ID_ROTATE_180));
  EXPECT_EQ(JpegSize(photo), QSize(64, 48));
  EXPECT_TRUE(QFile::exists(pictures.file("photo_O_O_O.jpg")));
}

TEST_F(ViewEdit, LosslessRotationOfACameraPhotoTurnsWhatItShows) {
  ASSERT_TRUE(testing_support::ExiftoolAvailable()) << "exiftool is missing: install libimage-exiftool-perl";
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  // Seen as 64 x 48 with a white top-left corner; stored sideways, its Exif saying so.
  QImage shown(64, 48, QImage::Format_RGB32);
  shown.fill(QColor(40, 60, 120));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) shown.setPixel(x, y, qRgb(255, 255, 255));
  const QString photo = pictures.file("camera.jpg");
  HDIB stored = QImageToDIB(testing_support::StoredPicture(shown, 6), 24);
  ASSERT_TRUE(WriteJpegFile(stored, photo));
  GlobalFree(stored);
  testing_support::ExifFixture exif;
  exif.orientation = 6;
  ASSERT_TRUE(pictures.write("camera.jpg", testing_support::WithExifSegment(pictures.read("camera.jpg"),
                                                                            testing_support::ExifSegment(exif))));
  AddFilesByDialog(view, {photo});
  MyPicture *p = Album(view)->pFirstPicture;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(QSize(p->w, p->h), QSize(64, 48));
  Key(Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Run(ids::ID_ROTATE_RIGHT));
  // What it showed, turned right, now stored upright: every Exif reader shows the same.
  EXPECT_EQ(testing_support::ExiftoolTag(photo, "Orientation"), QStringLiteral("1"));
  EXPECT_EQ(JpegSize(photo), QSize(48, 64));
  EXPECT_EQ(QSize(p->w, p->h), QSize(48, 64));
  const QImage thumbnail = DIBToQImage(p->thumbnail().get());
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_GT(qGray(thumbnail.pixel(thumbnail.width() - 2, 1)), 200);
  EXPECT_LT(qGray(thumbnail.pixel(1, 1)), 200);
}

TEST_F(ViewEdit, RotationOfADamagedJpegSaysWhyAndLeavesTheFile) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  const QString path = WriteJpeg("broken.jpg");
  AddFilesByDialog(view, {path});
  const QByteArray damaged = pictures.read("broken.jpg").left(40);
  ASSERT_TRUE(pictures.write("broken.jpg", damaged));
  MessageRecorder messages;
  Key(Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Run(ids::ID_ROTATE_RIGHT));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Cannot rotate picture '") + path + QStringLiteral("'.\n")))
      << messages.shown[0].text.toStdString();
  EXPECT_EQ(pictures.read("broken.jpg"), damaged);
  EXPECT_FALSE(QFile::exists(pictures.file("broken_O.jpg")));
}

TEST_F(ViewEdit, CopyAndMovePicturesNeverReplaceAFileUnasked) {
  CQuirvelView *view = AlbumWith({"one.jpg", "two.jpg"});
  ASSERT_NE(view, nullptr);
  const QString target = Folder("target");
  const QByteArray existing("an older file of the same name");
  ASSERT_TRUE(pictures.write("target/two.jpg", existing));
  Key(Qt::Key_T, Qt::ControlModifier);
  MessageRecorder messages;
  {
    // Copy: the clash is asked about; No keeps the old file.
    DialogAnswer folder([&](QDialog &d) { return ChooseFiles(d, {target}); });
    messages.answers = {mb::IDNO};
    ASSERT_TRUE(Run(ids::ID_COPY_PICTURES));
    EXPECT_EQ(folder.count, 1);
  }
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Target file already exists.")));
  EXPECT_EQ(pictures.read("target/one.jpg"), pictures.read("one.jpg"));
  EXPECT_EQ(pictures.read("target/two.jpg"), existing);
  EXPECT_EQ(Album(view)->sLastDestFolder, target + QLatin1Char('/'));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"one.jpg", "two.jpg"}));

  // Move: a clash ends the command with its reason; what moved before stays moved.
  ASSERT_TRUE(QFile::remove(pictures.file("target/one.jpg")));
  messages.shown.clear();
  {
    DialogAnswer folder([&](QDialog &d) { return ChooseFiles(d, {target}); });
    ASSERT_TRUE(Run(ids::ID_MOVE_PICTURES));
  }
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Error moving file: '"))) << messages.shown[0].text.toStdString();
  CQuirvelDoc *album = Album(view);
  EXPECT_EQ(album->pFirstPicture->getFilePath(), target + QStringLiteral("/one.jpg"));
  EXPECT_TRUE(QFile::exists(target + QStringLiteral("/one.jpg")));
  EXPECT_FALSE(QFile::exists(pictures.file("one.jpg")));
  EXPECT_EQ(album->GetLastPicture()->getFilePath(), pictures.file("two.jpg"));
  EXPECT_EQ(pictures.read("target/two.jpg"), existing);
  EXPECT_TRUE(album->IsModified());
}

// The folder chooser of Copy and Move opens where the last one ended, ready to take that folder
// again: Choose as it comes picks it, every time.
TEST_F(ViewEdit, CopyAndMoveOfferTheLastFolderEveryTime) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  ASSERT_NE(view, nullptr);
  const QString target = Folder("dest");
  QDir().mkpath(target + QStringLiteral("/inner"));
  // Choose pressed on the chooser as it shows: refused when the button is greyed.
  QStringList offered;
  const auto pressChoose = [&offered](QDialog &d) {
    auto *chooser = qobject_cast<QFileDialog *>(&d);
    auto *buttons = d.findChild<QDialogButtonBox *>();
    QPushButton *choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!chooser || !choose) return int(QDialog::Rejected);
    offered << chooser->selectedFiles().value(0);
    return int(choose->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
  };
  struct Step {
    const char *what;
    int command;
    const char *picture;
    bool chooseFolder;  // the folder picked by name; else Choose pressed as the chooser comes
  } steps[] = {
      {"first copy", ids::ID_COPY_PICTURES, "a.jpg", true},
      {"second copy", ids::ID_COPY_PICTURES, "b.jpg", false},
      {"a move", ids::ID_MOVE_PICTURES, "c.jpg", false},
      {"a third copy", ids::ID_COPY_PICTURES, "d.jpg", false},
  };
  int position = 0;
  for (const Step &s : steps) {
    Click(view, position++);
    {
      DialogAnswer folder([&](QDialog &d) { return s.chooseFolder ? ChooseFiles(d, {target}) : pressChoose(d); });
      ASSERT_TRUE(Run(s.command)) << s.what;
      EXPECT_EQ(folder.count, 1) << s.what;
    }
    EXPECT_TRUE(QFile::exists(target + QLatin1Char('/') + QString::fromUtf8(s.picture))) << s.what;
    EXPECT_EQ(Album(view)->sLastDestFolder, target + QLatin1Char('/')) << s.what;
  }
  EXPECT_EQ(offered.join(QLatin1Char('|')).toStdString(), QStringList(3, target).join(QLatin1Char('|')).toStdString());
  EXPECT_FALSE(QFile::exists(pictures.file("c.jpg")));
}

// Copying, moving and turning many pictures are long loops: their progress counts the pictures,
// and Esc stops them between two pictures, what was done staying done.
TEST_F(ViewEdit, CopyMoveAndRotationShowProgressAndStopAtEsc) {
  // Presses Esc as the loop reaches its fourth picture; the codecs' own progress runs inside it.
  class EscAtFourthPicture : public StatusProgressSink {
   public:
    explicit EscAtFourthPicture(CQuirvelView *v) : view(v) {}
    void beginProgress(int range) override {
      if (depth++ == 0) ranges << range;
    }
    void stepProgress(int delta) override {
      if (depth != 1 || (loopSteps += delta) != 4) return;
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(view, &esc);
    }
    void endProgress() override { --depth; }
    void setMessageText(const QString &) override {}
    CQuirvelView *view;
    ScopedHook<StatusProgressSink *> installed{InstallStatusProgressSink, this};
    QList<int> ranges;
    int depth = 0, loopSteps = 0;
  };
  const QStringList names = Numbered(QStringLiteral("p"), 8);
  struct Case {
    const char *what;
    int command;
    std::function<bool(const QString &name)> done;
  } cases[] = {
      {"copy", ids::ID_COPY_PICTURES, [&](const QString &n) { return QFile::exists(pictures.file("copy/" + n)); }},
      {"move", ids::ID_MOVE_PICTURES, [&](const QString &n) { return QFile::exists(pictures.file("move/" + n)); }},
      {"rotate", ids::ID_ROTATE_RIGHT,
       [&](const QString &n) { return QFile::exists(pictures.file(QString(n).replace(".jpg", "_O.jpg"))); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CQuirvelView *view = AlbumWith(names);
    ASSERT_NE(view, nullptr);
    Key(Qt::Key_T, Qt::ControlModifier);
    const QString target = Folder(QString::fromLatin1(c.what));
    EscAtFourthPicture recorder(view);
    DialogAnswer folder([&](QDialog &d) { return ChooseFiles(d, {target}); });
    ASSERT_TRUE(Run(c.command));
    EXPECT_EQ(recorder.ranges, QList<int>{8});
    QStringList done;
    for (const QString &name : names)
      if (c.done(name)) done << name;
    EXPECT_EQ(done, names.mid(0, 3));
    EXPECT_FALSE(theApp.m_bAbort);
    ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_CLOSE));
    for (const QString &name : names) QFile::remove(pictures.file(name));
  }
}

TEST_F(ViewEdit, RenameInPlaceRenamesTheFileAndNeverReplacesAnother) {
  CQuirvelView *view = AlbumWith({"old.jpg", "taken.jpg"});
  ASSERT_NE(view, nullptr);
  const QByteArray bytes = pictures.read("old.jpg");
  Click(view, 0);
  Key(Qt::Key_F2);
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->selectedText(), QStringLiteral("old.jpg"));
  // A name without extension keeps the old one.
  QTest::keyClicks(editor, QStringLiteral("harbour"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"harbour.jpg", "taken.jpg"}));
  EXPECT_EQ(pictures.read("harbour.jpg"), bytes);
  EXPECT_FALSE(QFile::exists(pictures.file("old.jpg")));
  EXPECT_EQ(Captions(view).front(), QStringLiteral("harbour.jpg"));
  EXPECT_TRUE(Album(view)->IsModified());

  // A name that is taken, or that leaves the folder, is refused with the reason.
  struct Case { const char *name; } cases[] = {{"taken.jpg"}, {"../escape.jpg"}};
  for (const Case &c : cases) {
    MessageRecorder messages;
    Key(Qt::Key_F2);
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QString::fromLatin1(c.name));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(messages.shown.size(), 1) << c.name;
    EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"harbour.jpg", "taken.jpg"})) << c.name;
    EXPECT_EQ(pictures.read("harbour.jpg"), bytes);
  }
  // Esc leaves the name as it was.
  Key(Qt::Key_F2);
  editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("other"));
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(AlbumNames(Album(view)).front(), QStringLiteral("harbour.jpg"));
}

TEST_F(ViewEdit, RenameEndsWhenItsPictureGoesOrTheFocusLeaves) {
  CQuirvelView *view = AlbumWith({"one.jpg", "two.jpg", "three.jpg"});
  ASSERT_NE(view, nullptr);
  // The picture is deleted (from the toolbar, which takes no focus) while its name is edited: the
  // edit ends with it, and what was typed renames nothing.
  Click(view, 0);
  Key(Qt::Key_F2);
  QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("renamed"));
  ASSERT_TRUE(Run(ids::ID_DELETE));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 2000));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"two.jpg", "three.jpg"}));
  EXPECT_FALSE(QFile::exists(pictures.file("renamed.jpg")));

  // A click elsewhere takes the focus: the edit ends without renaming.
  Click(view, 0);
  Key(Qt::Key_F2);
  editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("other"));
  Click(view, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 2000));
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"two.jpg", "three.jpg"}));
  EXPECT_FALSE(QFile::exists(pictures.file("other.jpg")));
}

TEST_F(ViewEdit, CroppingModeAndSmallerThumbnails) {
  // Pictures of many colours, whose thumbnails keep 24 bits.
  QStringList paths;
  for (const char *name : {"one.jpg", "two.jpg"}) {
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) % 256));
    HDIB dib = QImageToDIB(image, 24);
    paths << pictures.file(QString::fromLatin1(name));
    ASSERT_TRUE(WriteJpegFile(dib, paths.back()));
    GlobalFree(dib);
  }
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  AddFilesByDialog(view, paths);
  CQuirvelDoc *album = Album(view);
  const int modes[] = {ids::ID_CROP_NORMAL, ids::ID_CROP_DEFINE, ids::ID_CROP_ACTIVATE};
  for (int mode = 2; mode >= 0; --mode) {
    album->SetModifiedFlag(false);
    ASSERT_TRUE(Run(modes[mode]));
    EXPECT_EQ(album->nCropMode, mode);
    EXPECT_FALSE(album->IsModified());
    for (int other = 0; other < 3; ++other) {
      CmdUI ui(modes[other]);
      CommandRouter::Instance().UpdateCommandUI(ui);
      EXPECT_EQ(ui.checked, other == mode) << mode << " " << other;
    }
  }
  // Thumbnails become 16-bit pictures of the same size.
  ASSERT_EQ(LockedDIB(album->pFirstPicture->thumbnail().get()).bitCount(), 24);
  ASSERT_TRUE(Run(ids::ID_REDUCE_THUMBNAIL_COLOR));
  EXPECT_TRUE(album->IsModified());
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) {
    const ThumbnailRef pixels = p->thumbnail();
    const LockedDIB thumbnail(pixels.get());
    ASSERT_TRUE(thumbnail.valid());
    EXPECT_EQ(thumbnail.bitCount(), 16);
    EXPECT_EQ(thumbnail.width(), 80);
  }
}

}  // namespace
