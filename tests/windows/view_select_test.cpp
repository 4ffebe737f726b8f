// Selecting and browsing in the thumbnail view: clicks with Ctrl and Shift, the cell's margin, the
// flag box, the caption band that starts a rename, the keyboard's navigation keys with and without
// Shift, and the selection commands; what the view paints follows the album's records.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/inlineedit.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::ViewFixture;

class ViewSelect : public ViewFixture {
 protected:
  // Seven pictures in a window of three columns and two rows.
  CQuirvelView *Grid() {
    CQuirvelView *view = AlbumWith({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"});
    if (view) ResizeFor(view, 3, 2);
    return view;
  }
};

TEST_F(ViewSelect, ClicksWithCtrlAndShift) {
  CQuirvelView *view = Grid();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Columns(), 3);
  struct Step {
    int position;
    Qt::KeyboardModifiers modifiers;
    QList<int> selected;
    int current;
  } steps[] = {
      {1, Qt::NoModifier, {1}, 1},
      {3, Qt::ControlModifier, {1, 3}, 3},
      // Ctrl+click makes the picture current even when it deselects it.
      {1, Qt::ControlModifier, {3}, 1},
      // Shift+click selects from the current picture, which stays current (the anchor).
      {4, Qt::ShiftModifier, {1, 2, 3, 4}, 1},
      {0, Qt::ShiftModifier, {0, 1}, 1},
      {5, Qt::NoModifier, {5}, 5},
  };
  for (const Step &s : steps) {
    Click(view, s.position, s.modifiers);
    EXPECT_EQ(SelectedPositions(view), s.selected) << s.position;
    EXPECT_EQ(view->CurrentPosition(), s.current) << s.position;
  }
  ExpectViewMatchesAlbum(view);
  // The Quick Info bar tells where the current picture stands ("%p# of %V# ...").
  EXPECT_TRUE(Frame()->StatusInfoLabel()->text().startsWith(QStringLiteral("6 of 7")))
      << Frame()->StatusInfoLabel()->text().toStdString();
}

TEST_F(ViewSelect, TheMarginBelongsToTheCellAndBeyondTheLastColumnIsNothing) {
  CQuirvelView *view = Grid();
  ASSERT_NE(view, nullptr);
  const QRect box = view->GetThumbnailRect(nullptr, 1);
  // In the margin to the right of the box and below it.
  ClickAt(view, QPoint(box.right() + 2, box.bottom() + 2));
  EXPECT_EQ(SelectedPositions(view), QList<int>{1});
  // Right of the last column: no picture, nothing changes.
  ClickAt(view, QPoint(3 * view->Pitch() + 1, box.center().y()));
  EXPECT_EQ(SelectedPositions(view), QList<int>{1});
  EXPECT_EQ(view->CurrentPosition(), 1);
}

TEST_F(ViewSelect, FlagBoxTogglesTheFlagAndCaptionBandStartsRename) {
  CQuirvelView *view = Grid();
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  album->SetModifiedFlag(false);
  const QRect box = view->GetThumbnailRect(nullptr, 2);
  const QPoint flagBox(box.left() + box.width() - 3, box.top() + 3);
  ClickAt(view, flagBox);
  MyPicture *picture = view->GetPictureAt(2);
  EXPECT_TRUE(picture->lStatus & PictureStatus::Ticked);
  EXPECT_TRUE(album->IsModified());
  // The red cross shows in the corner.
  const QImage shot = view->viewport()->grab().toImage();
  const int a = box.width() / 10;
  EXPECT_EQ(shot.pixelColor(box.left() + box.width() - 3 - a / 2, box.top() + 3 + a / 2), QColor(255, 0, 0));
  ClickAt(view, flagBox);
  EXPECT_FALSE(picture->lStatus & PictureStatus::Ticked);

  // The caption band of an unselected picture only selects it; of a selected one, opens the editor.
  const QRect band = view->CaptionBand(view->GetThumbnailRect(nullptr, 4));
  ClickAt(view, band.center());
  EXPECT_EQ(SelectedPositions(view), QList<int>{4});
  EXPECT_EQ(view->viewport()->findChild<CInlineEdit *>(), nullptr);
  ClickAt(view, band.center());
  auto *editor = view->viewport()->findChild<CInlineEdit *>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("p4.jpg"));
  EXPECT_EQ(editor->Mode(), CInlineEdit::kModeRename);
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(AlbumNames(album).at(4), QStringLiteral("p4.jpg"));
}

TEST_F(ViewSelect, KeyboardNavigation) {
  CQuirvelView *view = Grid();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->RowsVisible(), 2);
  struct Case {
    const char *what;
    int start;
    QList<std::pair<int, Qt::KeyboardModifiers>> keys;
    QList<int> selected;
    int current;
  } cases[] = {
      {"right twice", 0, {{Qt::Key_Right, {}}, {Qt::Key_Right, {}}}, {2}, 2},
      {"left at the first stays", 0, {{Qt::Key_Left, {}}}, {0}, 0},
      {"shift+right grows, shift+left shrinks", 0,
       {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}},
       {0, 1}, 1},
      {"down a row", 1, {{Qt::Key_Down, {}}}, {4}, 4},
      {"down from the last row stops at the last", 5, {{Qt::Key_Down, {}}}, {6}, 6},
      {"up from the first row goes to the first", 2, {{Qt::Key_Up, {}}}, {0}, 0},
      {"shift+down selects the row passed over", 1, {{Qt::Key_Down, Qt::ShiftModifier}}, {1, 2, 3, 4}, 4},
      {"page down stops at the last", 0, {{Qt::Key_PageDown, {}}, {Qt::Key_PageDown, {}}}, {6}, 6},
      {"page up stops at the first", 6, {{Qt::Key_PageUp, {}}, {Qt::Key_PageUp, {}}}, {0}, 0},
      {"end and home", 3, {{Qt::Key_End, {}}, {Qt::Key_Home, {}}}, {0}, 0},
      {"shift+end", 4, {{Qt::Key_End, Qt::ShiftModifier}}, {4, 5, 6}, 6},
      {"shift+home", 3, {{Qt::Key_Home, Qt::ShiftModifier}}, {0, 1, 2, 3}, 0},
      {"space is next", 2, {{Qt::Key_Space, {}}, {Qt::Key_Space, {}}}, {4}, 4},
      {"b is previous", 2, {{Qt::Key_B, {}}}, {1}, 1},
  };
  for (const Case &c : cases) {
    Click(view, c.start);
    for (const auto &[key, modifiers] : c.keys) Key(key, modifiers);
    EXPECT_EQ(SelectedPositions(view), c.selected) << c.what;
    EXPECT_EQ(view->CurrentPosition(), c.current) << c.what;
  }
  ExpectViewMatchesAlbum(view);

  // Ctrl+Right goes to the next selected picture only.
  Click(view, 1);
  Click(view, 5, Qt::ControlModifier);
  Click(view, 1, Qt::ControlModifier);
  Click(view, 1, Qt::ControlModifier);
  EXPECT_EQ(SelectedPositions(view), (QList<int>{1, 5}));
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(view->CurrentPosition(), 5);
  EXPECT_EQ(SelectedPositions(view), (QList<int>{1, 5}));
  // The mouse's back and forward buttons do the same.
  QTest::mouseClick(view->viewport(), Qt::BackButton, {}, QPoint(1, 1));
  EXPECT_EQ(view->CurrentPosition(), 1);
  QTest::mouseClick(view->viewport(), Qt::ForwardButton, {}, QPoint(1, 1));
  EXPECT_EQ(view->CurrentPosition(), 5);
  EXPECT_EQ(SelectedPositions(view), (QList<int>{1, 5}));
}

TEST_F(ViewSelect, KeysInAnEmptyAlbumDoNothing) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_PageDown})
    Key(key);
  EXPECT_EQ(view->GetPictureCount(), 0);
  EXPECT_EQ(Frame()->StatusInfoLabel()->text(), QStringLiteral("-"));
  // The layout of nothing: one scroll position.
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
}

TEST_F(ViewSelect, SelectAllInvertAndFlagged) {
  CQuirvelView *view = Grid();
  ASSERT_NE(view, nullptr);
  Key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(SelectedPositions(view), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
  Click(view, 2);
  Click(view, 4, Qt::ControlModifier);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_INVERT_SELECTION));
  EXPECT_EQ(SelectedPositions(view), (QList<int>{0, 1, 3, 5, 6}));
  view->GetPictureAt(1)->lStatus |= PictureStatus::Ticked;
  view->GetPictureAt(6)->lStatus |= PictureStatus::Ticked;
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_SELECT_FLAGGED));
  EXPECT_EQ(SelectedPositions(view), (QList<int>{1, 6}));
  ExpectViewMatchesAlbum(view);
}

}  // namespace
