// The thumbnail view's picture menu: the right button over a picture or the Application key for
// the current one opens it with the picture's path and size on top, the picture then the only
// selected and the current one; its commands run in the view; the language file's texts replace
// the built-in ones; File properties asks the desktop and says when nobody answered.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/picture.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/support/scopedlanguage.h"
#include "tests/support/testsupport.h"
#include "tests/windows/viewtest.h"
#include "windows/menulocalize.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::ViewFixture;

class PictureMenu : public ViewFixture {
 protected:
  static QAction *Item(QMenu *menu, int id) {
    for (QAction *a : menu->actions())
      if (CommandIdOf(a) == id) return a;
    return nullptr;
  }
  static QStringList Texts(QMenu *menu) {
    QStringList texts;
    for (QAction *a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }
  // Right button pressed and released over a cell, as the mouse does.
  static void RightClick(CQuirvelView *view, int position) {
    const QPoint at = CellCenter(view, position);
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    Flush();
  }
  static void Close(CQuirvelView *view) {
    if (QMenu *menu = view->PictureMenu()) menu->close();
    Flush();
  }
};

TEST_F(PictureMenu, RightButtonOverAPictureOpensItsMenu) {
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("m"), 3));
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  Click(view, 0);
  Click(view, 2, Qt::ControlModifier);
  ASSERT_EQ(SelectedPositions(view), (QList<int>{0, 2}));
  MyPicture *picture = view->GetPictureAt(1);
  picture->lStatus |= PictureStatus::Hidden;  // hidden but in sight: the album shows hidden pictures

  RightClick(view, 1);
  QMenu *menu = view->PictureMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(SelectedPositions(view), (QList<int>{1}));
  EXPECT_EQ(view->CurrentPosition(), 1);
  EXPECT_EQ(Texts(menu), (QStringList{picture->getFilePath(), QStringLiteral(" 64x48 24"), "-", "&View\tEnter",
                                      "&Information...\tF7", "&Rename\tF2", "&Hide\tF5", "&Update thumbnail", "-",
                                      "&Delete\tDel", "Delete &file\tSh+Ctrl+Del", "-", "&Edit\tCtrl+Enter",
                                      "Open co&ntaining folder", "&Print...\tSh+Ctrl+P", "Find &similar...\tSh+Ctrl+F"}));
  EXPECT_TRUE(Item(menu, ids::ID_HIDE_TOGGLE)->isChecked());
  EXPECT_FALSE(Item(menu, ids::ID_PICTURE_SIZE_INFO)->isEnabled());  // a line to read, no command
  EXPECT_TRUE(Item(menu, ids::ID_FILE_PROPERTIES)->isEnabled());
  // Its commands work on the picture it was opened for: Hide takes the mark away again.
  Item(menu, ids::ID_HIDE_TOGGLE)->trigger();
  Close(view);
  EXPECT_FALSE(picture->lStatus & PictureStatus::Hidden);
  EXPECT_EQ(view->PictureMenu(), nullptr);

  // Over empty space, and for a release whose press was elsewhere, nothing opens.
  const QPoint below = CellCenter(view, 2) + QPoint(0, view->Pitch() * 2);
  QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, below);
  QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, below);
  Flush();
  EXPECT_EQ(view->PictureMenu(), nullptr);
  QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, CellCenter(view, 0));
  Flush();
  EXPECT_EQ(view->PictureMenu(), nullptr);
  EXPECT_EQ(view->CurrentPosition(), 1);

  // Delete from the menu takes that picture alone.
  RightClick(view, 0);
  ASSERT_NE(view->PictureMenu(), nullptr);
  Item(view->PictureMenu(), ids::ID_DELETE)->trigger();
  Close(view);
  EXPECT_EQ(AlbumNames(album), (QStringList{"m01.jpg", "m02.jpg"}));
}

TEST_F(PictureMenu, ApplicationKeyOpensItForTheCurrentPictureInTheUsersLanguage) {
  ScopedLanguage language("[Strings]\n5120=&Image\n32778=&Voir\tEntr\xc3\xa9" "e\n32788=Propri\xc3\xa9t\xc3\xa9s\n");
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("k"), 2));
  ASSERT_NE(view, nullptr);
  Click(view, 1);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Menu);
  Flush();
  QMenu *menu = view->PictureMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Item(menu, ids::ID_VIEW_PICTURE)->text(), QStringLiteral("&Voir\tEntr\u00e9e"));
  // The path stays on top whatever the language file calls the entry.
  EXPECT_EQ(Item(menu, ids::ID_FILE_PROPERTIES)->text(), view->GetPictureAt(1)->getFilePath());
  EXPECT_EQ(SelectedPositions(view), (QList<int>{1}));
  // The menu opens over the current picture's cell.
  const QRect cell = view->GetThumbnailRect(view->GetPictureAt(1));
  EXPECT_TRUE(QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()).contains(menu->pos()));
  Close(view);
}

TEST_F(PictureMenu, FilePropertiesAsksTheDesktopAndSaysWhenNobodyAnswers) {
  CQuirvelView *view = AlbumWith({QStringLiteral("a&b.jpg")});
  ASSERT_NE(view, nullptr);
  MyPicture *picture = view->GetPictureAt(0);
  QStringList asked;
  bool answer = true;
  ScopedHook<FilePropertiesShower> shower(SetFilePropertiesShower, [&](const QString &path) {
    asked << path;
    return answer;
  });
  MessageRecorder messages;
  for (const bool answered : {true, false}) {
    answer = answered;
    RightClick(view, 0);
    ASSERT_NE(view->PictureMenu(), nullptr);
    // A "&" in a file name is shown, not taken as a mnemonic.
    EXPECT_EQ(Item(view->PictureMenu(), ids::ID_FILE_PROPERTIES)->text(), QString(picture->getFilePath()).replace("&", "&&"));
    Item(view->PictureMenu(), ids::ID_FILE_PROPERTIES)->trigger();
    Close(view);
  }
  EXPECT_EQ(asked, (QStringList{Folder() + "/a&b.jpg", Folder() + "/a&b.jpg"}));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains(Folder() + "/a&b.jpg"));
}

}  // namespace
