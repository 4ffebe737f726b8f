// The full comment popup: its size from the comment as measured in the album's Comment font (lines
// are not wrapped), its place over the bottom-left corner of its window, and the keys and clicks
// that close it.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/logfont.h"
#include "tests/support/testsupport.h"
#include "windows/fullcommentpopup.h"

namespace {

class CommentPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    album.SetDefaults();
    picture = new MyPicture(&album, QStringLiteral("/pictures/p.jpg"), PictureKind::Jpeg);
    album.AppendPicture(picture);
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }
  // Opens a popup as the full-screen window does: shown and given the focus.
  CFullCommentPopup *Open() {
    auto *popup = new CFullCommentPopup(&owner, picture);
    popup->show();
    popup->activateWindow();
    popup->setFocus();
    QApplication::processEvents();
    return popup;
  }
  static bool Closes(QPointer<CFullCommentPopup> popup) {
    return QTest::qWaitFor([&] { return popup.isNull(); }, 5000);
  }

  testing_support::ScopedProfile profile;
  CQuirvelDoc album;
  MyPicture *picture = nullptr;
  QWidget owner;
};

TEST_F(CommentPopup, SizeComesFromTheCommentAndItSitsOnTheBottomLeftCorner) {
  picture->sComment.clear();
  CFullCommentPopup *popup = Open();
  EXPECT_EQ(theApp.slideshow().pInfoPopup, popup);
  EXPECT_EQ(popup->size(), QSize(52, 12));
  const QRect frame = owner.frameGeometry();
  EXPECT_EQ(popup->pos(), QPoint(frame.left(), frame.bottom() + 1 - 12 - 2));
  delete popup;
  EXPECT_EQ(theApp.slideshow().pInfoPopup, nullptr);

  // Three lines, one of them longer than a third of the window: not wrapped.
  const QString longLine(120, QLatin1Char('w'));
  picture->sComment = QStringLiteral("first\n") + longLine + QStringLiteral("\nthird");
  popup = Open();
  EXPECT_EQ(popup->Text(), picture->sComment);
  const QFontMetrics metrics(LogFontToQFont(album.fontComment));
  EXPECT_EQ(popup->height(), 3 * metrics.lineSpacing() + 2);
  EXPECT_GE(popup->width(), metrics.horizontalAdvance(longLine));
  EXPECT_GT(popup->width(), owner.width() / 3);
  // Painted in the album's full-comment colours.
  album.clrFullCommentBack = RGB(10, 200, 30);
  const QImage shot = popup->grab().toImage();
  EXPECT_EQ(shot.pixelColor(popup->width() - 2, popup->height() - 2), QColor(10, 200, 30));
  delete popup;
}

TEST_F(CommentPopup, KeysAndClicksThatCloseIt) {
  picture->sComment = QStringLiteral("A comment");
  for (int key : {Qt::Key_Escape, Qt::Key_Space, Qt::Key_C}) {
    QPointer<CFullCommentPopup> popup = Open();
    QTest::keyClick(popup, Qt::Key_A);
    QApplication::processEvents();
    ASSERT_FALSE(popup.isNull());
    QTest::keyClick(popup, Qt::Key(key));
    EXPECT_TRUE(Closes(popup)) << key;
  }
  // A left click closes it.
  QPointer<CFullCommentPopup> popup = Open();
  QTest::mouseClick(popup, Qt::LeftButton);
  EXPECT_TRUE(Closes(popup));
  // Right twice: the second release closes it.
  popup = Open();
  QTest::mouseClick(popup, Qt::RightButton);
  QApplication::processEvents();
  ASSERT_FALSE(popup.isNull());
  EXPECT_TRUE(popup->RightPending());
  QTest::mouseClick(popup, Qt::RightButton);
  EXPECT_TRUE(Closes(popup));
  // Right, then left: the left press clears the pending right click, the left release closes it.
  popup = Open();
  QTest::mouseClick(popup, Qt::RightButton);
  QTest::mousePress(popup, Qt::LeftButton);
  EXPECT_FALSE(popup->RightPending());
  QTest::mouseRelease(popup, Qt::LeftButton);
  EXPECT_TRUE(Closes(popup));
  EXPECT_EQ(theApp.slideshow().pInfoPopup, nullptr);
}

}  // namespace
