// The Change drive and folder dialog: the path rewrite as a table (every changed picture keeps only
// its file name; matching is a plain prefix test of the stored path, keeping case), and the dialog on an album window: each apply button, an
// empty new folder, no selection, Cancel, and the album marked modified only when a path changed.
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "resources/ids.h"
#include "resources/ids/rename_ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"
#include "windows/drivefolderdlg.h"
#include "windows/quirvelview.h"

namespace {

using view_test::DialogAnswer;
using view_test::ViewFixture;

TEST(DriveFolderPaths, RewriteTable) {
  using S = PathChangeScope;
  struct Case {
    const char *stored;
    S scope;
    const char *change, *to, *expected;  // expected "" = unchanged
  } cases[] = {
      {"/old/pics/a.jpg", S::Current, "/old/pics", "/new/place", "/new/place/a.jpg"},
      {"/old/pics/a.jpg", S::Current, "/old/pics", "/new/place/", "/new/place/a.jpg"},
      {"/old/pics/sub/a.jpg", S::Selected, "", "/new", "/new/a.jpg"},
      {"C:\\photos\\b.JPG", S::Selected, "", "/mnt/c/photos", "/mnt/c/photos/b.JPG"},
      {"b.jpg", S::Current, "", "/new", "/new/b.jpg"},
      {"/old/pics/a.jpg", S::Current, "", "", ""},
      // Matching: every path that begins with the text; only the file name survives.
      {"/old/pics/a.jpg", S::Matching, "/old/pics", "/new", "/new/a.jpg"},
      {"/old/pics/a.jpg", S::Matching, "/old/pics/", "/new/", "/new/a.jpg"},
      {"/old/pics/2019/x/a.jpg", S::Matching, "/old/pics", "/new", "/new/a.jpg"},
      {"/old/pics2/a.jpg", S::Matching, "/old/pics", "/new", "/new/a.jpg"},
      {"/old/Pics/a.jpg", S::Matching, "/old/pics", "/new", ""},  // another folder here
      {"/other/a.jpg", S::Matching, "/old/pics", "/new", ""},
      {"/old/pic", S::Matching, "/old/pics", "/new", ""},  // shorter than the text
      {"C:\\photos\\2019\\b.jpg", S::Matching, "C:\\photos", "/mnt/photos", "/mnt/photos/b.jpg"},
      {"/old/pics/a.jpg", S::Matching, "", "/new", ""},
      {"/a.jpg", S::Matching, "/", "/new", "/new/a.jpg"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ChangedPicturePath(QString::fromUtf8(c.stored), c.scope, QString::fromUtf8(c.change),
                                 QString::fromUtf8(c.to)),
              QString::fromUtf8(c.expected))
        << c.stored << " " << c.change << " -> " << c.to;
}

class DriveFolder : public ViewFixture {
 protected:
  // Runs the command with the fields filled in and one button pressed (0: Cancel); returns the
  // dialog's result, -1 when no dialog opened.
  static int Run(const QString &change, const QString &to, int button, QString *shownChange = nullptr) {
    int result = -1;
    DialogAnswer answer([&](QDialog &dialog) {
      auto *drive = dynamic_cast<CDriveFolderDlg *>(&dialog);
      if (!drive) return int(QDialog::Rejected);
      auto *changeEdit = qobject_cast<QLineEdit *>(FindControl(drive, ids::IDC_DF_CHANGE));
      if (shownChange) *shownChange = changeEdit->text();
      if (!change.isNull()) changeEdit->setText(change);
      qobject_cast<QLineEdit *>(FindControl(drive, ids::IDC_DF_TO))->setText(to);
      bool finished = false;
      QObject::connect(drive, &QDialog::finished, drive, [&] { finished = true; });
      if (button)
        qobject_cast<QPushButton *>(FindControl(drive, button))->click();
      else
        drive->reject();
      result = finished ? drive->result() : -2;  // -2: the dialog stayed open
      if (!finished) drive->reject();
      return drive->result();
    });
    CommandRouter::Instance().Execute(ids::ID_DRIVE_AND_FOLDER);
    return answer.count ? result : -1;
  }
  static QStringList Paths(const CQuirvelDoc *album) {
    QStringList paths;
    for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) paths << p->getFilePath();
    return paths;
  }
};

TEST_F(DriveFolder, EachButtonRewritesItsPicturesAndCancelNothing) {
  CQuirvelView *view = AlbumWith({"a.jpg", "c.jpg"});
  ASSERT_NE(view, nullptr);
  AddFilesByDialog(view, {WriteJpeg("sub/b.jpg")});
  ResizeFor(view, 3, 1);
  CQuirvelDoc *album = Album(view);
  const QString root = pictures.path();
  const QStringList original = Paths(album);
  ASSERT_EQ(original, (QStringList{root + "/a.jpg", root + "/c.jpg", root + "/sub/b.jpg"}));

  struct Case {
    const char *what;
    QList<int> selected;  // the first is the current picture
    const char *change;   // null: as the dialog shows it
    const char *to;
    int button;
    int result;
    QStringList expected;  // relative to the pictures' folder; empty = unchanged
  } cases[] = {
      {"cancel", {2}, nullptr, "/elsewhere", 0, QDialog::Rejected, {}},
      {"empty to", {2}, nullptr, "", ids::IDC_DF_CURRENT, -2, {}},
      {"current", {2}, nullptr, "/moved", ids::IDC_DF_CURRENT, QDialog::Accepted,
       {"@/a.jpg", "@/c.jpg", "/moved/b.jpg"}},
      {"selected", {0, 1}, nullptr, "/moved/", ids::IDC_DF_SELECTED, QDialog::Accepted,
       {"/moved/a.jpg", "/moved/c.jpg", "@/sub/b.jpg"}},
      {"matching takes the sub-folders' pictures into the folder", {0}, "@", "/moved", ids::IDC_DF_MATCHING,
       QDialog::Accepted, {"/moved/a.jpg", "/moved/c.jpg", "/moved/b.jpg"}},
      {"matching nothing", {0}, "/nowhere", "/moved", ids::IDC_DF_MATCHING, QDialog::Rejected, {}},
  };
  for (const Case &c : cases) {
    for (int i = 0; i < 3; ++i) album->GetPictureByIndex(i)->setFilePath(original[i]);
    album->SetModifiedFlag(false);
    Click(view, c.selected.front());
    for (qsizetype i = 1; i < c.selected.size(); ++i) Click(view, c.selected[i], Qt::ControlModifier);
    QString shown;
    const QString change = c.change ? QString::fromUtf8(c.change).replace(QLatin1Char('@'), root) : QString();
    EXPECT_EQ(Run(change, QString::fromUtf8(c.to), c.button, &shown), c.result) << c.what;
    EXPECT_EQ(shown, QFileInfo(original[c.selected.front()]).absolutePath()) << c.what;
    QStringList expected = c.expected.isEmpty() ? original : c.expected;
    for (QString &e : expected) e.replace(QLatin1Char('@'), root);
    EXPECT_EQ(Paths(album), expected) << c.what;
    EXPECT_EQ(album->IsModified(), c.result == QDialog::Accepted) << c.what;
  }
}

TEST_F(DriveFolder, SelectedWithoutASelectionChangesNothing) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  const QStringList before = Paths(album);
  album->ClearSelection();
  album->SetModifiedFlag(false);
  CDriveFolderDlg dialog(view, album, album->pFirstPicture);
  dialog.EnsureInitialized();
  qobject_cast<QLineEdit *>(FindControl(&dialog, ids::IDC_DF_TO))->setText(QStringLiteral("/x"));
  dialog.Apply(PathChangeScope::Selected);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Paths(album), before);
}

}  // namespace
