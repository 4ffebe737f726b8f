// The folder chooser, the file-type lists and list reordering, on real widgets.
#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListWidget>

#include "platform/messageservice.h"
#include "tests/support/testsupport.h"
#include "windows/widgethelpers.h"

namespace {

// Drives the widget helpers on real Qt widgets and compares what the widgets then hold, reading a
// list's rows from top to bottom into one string list. The folder tests have no user: a
// ScopedDialogHandler receives the dialog, inspects or sets it, and its return value stands as the
// dialog's result. A handler works for its own scope, so it has to exist before BrowseForFolder is
// called.
QStringList texts(const QListWidget &list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
  return out;
}

TEST(WidgetHelpers, FileTypeListsFollowTheFilterFlags) {
  QListWidget all;
  FillFileTypeList(&all, 4, 0);
  EXPECT_EQ(all.count(), 15);
  EXPECT_EQ(all.item(0)->text(), QStringLiteral("Windows Bitmap (*.bmp)"));
  EXPECT_EQ(all.currentItem()->text(), QStringLiteral("Portable Network Graphics (*.png)"));
  // The second argument is the type number kept in the item's user data; passing 4 makes the PNG
  // entry current.
  EXPECT_EQ(all.currentItem()->data(Qt::UserRole).toInt(), 4);

  QListWidget readWrite;
  FillFileTypeList(&readWrite, 0, 1 | 4);
  // With 4 among the flags the entries are short names; with 0 they were descriptions with a
  // pattern.
  EXPECT_EQ(texts(readWrite), (QStringList{"BMP", "JPG", "GIF", "PNG", "TIFF"}));

  QComboBox writable;
  FillFileTypeList(&writable, 17, 2 | 4);
  QStringList items;
  for (int i = 0; i < writable.count(); ++i) items << writable.itemText(i);
  EXPECT_EQ(items, (QStringList{"BMP", "JPG", "GIF", "PNG", "TIFF", "JPEG/GIF", "JPEG/PNG"}));
  // The box has seven entries, so 17 cannot be a row: the choice goes by stored number.
  EXPECT_EQ(writable.currentData().toInt(), 17);

  QWidget neither;  // anything else is left alone
  FillFileTypeList(&neither, 1, 0);
}

TEST(WidgetHelpers, MoveListBoxItemKeepsTextDataAndSelection) {
  QListWidget list;
  for (const char *t : {"a", "b", "c"}) {
    // Giving the list as parent appends the item and hands its ownership to the list.
    auto *item = new QListWidgetItem(QString::fromUtf8(t), &list);
    item->setData(Qt::UserRole, QString::fromUtf8(t).toUpper());
  }
  EXPECT_FALSE(MoveListBoxItem(&list, 1));  // nothing selected
  list.setCurrentRow(1);
  EXPECT_TRUE(MoveListBoxItem(&list, -1));
  EXPECT_EQ(texts(list), (QStringList{"b", "a", "c"}));
  EXPECT_EQ(list.currentRow(), 0);
  // Qt keeps the current row and the selection apart, so a move has to carry both.
  EXPECT_TRUE(list.currentItem()->isSelected());
  EXPECT_EQ(list.currentItem()->data(Qt::UserRole).toString(), QStringLiteral("B"));
  EXPECT_FALSE(MoveListBoxItem(&list, -1));  // at the top
  list.setCurrentRow(2);
  EXPECT_FALSE(MoveListBoxItem(&list, 1));   // at the bottom
  // The size of the step is ignored: "c" goes from row 2 to row 1, not to the top.
  EXPECT_TRUE(MoveListBoxItem(&list, -5));   // any negative direction is up
  EXPECT_EQ(texts(list), (QStringList{"b", "c", "a"}));
}

TEST(WidgetHelpers, BrowseForFolderIsAnsweredWithoutWaiting) {
  testing_support::TempDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("chosen"));
  bool readOnly = false;
  QString shownDirectory;
  {
    // The inner block ends this handler before the cancelling one below is installed. The results
    // are declared outside because the lambda fills them by reference.
    ScopedDialogHandler answer([&](QDialog &d) {
      // Casting to a reference throws if another kind of dialog arrives, so the test fails instead
      // of going on.
      auto &chooser = dynamic_cast<QFileDialog &>(d);
      readOnly = chooser.testOption(QFileDialog::ReadOnly);
      shownDirectory = chooser.directory().absolutePath();
      chooser.selectFile(dir.file("chosen"));
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("Pick"), false, dir.file("chosen")), dir.file("chosen"));
    EXPECT_TRUE(readOnly);  // no new folders without the flag
    // The initial folder is offered as an entry of its parent, so the parent is the one listed.
    EXPECT_EQ(shownDirectory, dir.path());
  }
  ScopedDialogHandler cancel([](QDialog &) { return int(QDialog::Rejected); });
  EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("Pick"), true, QString()), QString());
}

// The chooser opens with the folder it is given ready to be taken as it is, however the folder was
// written; a folder that is gone leaves it in the nearest one above.
TEST(WidgetHelpers, BrowseForFolderOffersTheInitialFolder) {
  testing_support::TempDir dir;
  // "inner" must exist as well, because one case reaches "chosen" through "chosen/inner/../".
  QDir(dir.path()).mkpath(QStringLiteral("chosen/inner"));
  struct Case {
    QString initial;
    QString shown;    // the folder listed
    QString offered;  // what Choose takes as the chooser comes
  } cases[] = {
      {dir.file("chosen"), dir.path(), dir.file("chosen")},
      {dir.file("chosen") + QLatin1Char('/'), dir.path(), dir.file("chosen")},
      {dir.file("chosen/inner/../"), dir.path(), dir.file("chosen")},
      {dir.file("gone/deeper/"), dir.path(), dir.path()},
  };
  for (const Case &c : cases) {
    QString shown, offered;
    ScopedDialogHandler look([&](QDialog &d) {
      auto &chooser = dynamic_cast<QFileDialog &>(d);
      shown = chooser.directory().absolutePath();
      // value(0) gives an empty string when nothing is selected, where indexing would be invalid.
      offered = chooser.selectedFiles().value(0);
      return int(QDialog::Accepted);
    });
    // The handler accepts without selecting anything, so the returned path is exactly what the
    // chooser offered when it came up.
    EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("Pick"), true, c.initial).toStdString(), c.offered.toStdString())
        << c.initial.toStdString();
    EXPECT_EQ(shown.toStdString(), c.shown.toStdString()) << c.initial.toStdString();
    EXPECT_EQ(offered.toStdString(), c.offered.toStdString()) << c.initial.toStdString();
  }
}

}  // namespace
