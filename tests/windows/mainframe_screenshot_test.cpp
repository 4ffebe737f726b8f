// Pictures of the main window kept as test output: the window with an album window open (its
// keyword tabs along the bottom, a status text and the progress bar under way) and the toolbar's
// images side by side at both scales.
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QToolBar>

#include "core/app.h"
#include "platform/progress.h"
#include "tests/windows/mainframetest.h"
#include "windows/childframe.h"
#include "windows/keywordtabbar.h"
#include "windows/mainframe.h"
#include "windows/toolbaricons.h"

namespace mainframe_test {
namespace {

using MainFrameScreenshot = MainFrameFixture;

TEST_F(MainFrameScreenshot, WindowWithAnAlbumOpen) {
  UseFakeViews(kThumbnailWindow);
  Start();
  Frame()->resize(1000, 640);
  Frame()->show();
  CChildFrame *child = NewAlbumWindow();
  ASSERT_NE(child, nullptr);
  auto *tabs = new CKeywordTabBar(child);
  tabs->AddKeywordTab(QStringLiteral("All"), 0);
  tabs->AddKeywordTab(QStringLiteral("Holidays"), 3);
  tabs->AddKeywordTab(QStringLiteral("Family"), 4);
  tabs->AddKeywordTab(QStringLiteral("Recent"), 7, true);
  child->RecalcLayout();
  Frame()->SetStatusInfoText(QStringLiteral("3 of 12   holiday-2023-08-14.jpg   3008 x 2000"));
  Frame()->SetMessageText(QStringLiteral("Loading..."));
  BeginStatusProgress(100);
  StepStatusProgress(40);
  QApplication::processEvents();

  const QImage shot = Frame()->grab().toImage();
  EndStatusProgress();
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 1000);
  const QString path = QDir(testing_support::testOutputDir()).filePath(QStringLiteral("mainframe-album.png"));
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
  // The tab bar lies along the bottom of the album window, the view above it.
  EXPECT_EQ(tabs->geometry().bottom(), child->Client()->height() - 1);
  EXPECT_EQ(ActiveFakeView()->geometry().bottom(), tabs->geometry().top() - 1);
}

TEST_F(MainFrameScreenshot, ToolbarImages) {
  for (int scale : {1, 2}) {
    QImage sheet(kToolbarImageCount * (kToolbarImageWidth + 2) * scale, (kToolbarImageHeight + 2) * scale,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(212, 208, 200));
    QPainter p(&sheet);
    for (int i = 0; i < kToolbarImageCount; ++i) {
      const QImage image = ToolbarImage(i, scale);
      ASSERT_EQ(image.size(), QSize(kToolbarImageWidth * scale, kToolbarImageHeight * scale)) << i;
      p.drawImage(i * (kToolbarImageWidth + 2) * scale + scale, scale, image);
    }
    p.end();
    const QString path = QDir(testing_support::testOutputDir()).filePath(QStringLiteral("toolbar-images-%1x.png").arg(scale));
    EXPECT_TRUE(sheet.save(path));
  }
}

// The windows carry the desktop entry's icon, in every size of the theme.
TEST_F(MainFrameScreenshot, TheWindowsCarryTheApplicationIcon) {
  Start();
  const QList<QSize> sizes = Frame()->windowIcon().availableSizes();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  // Drawn, not blank: the frame and the picture in it differ.
  const QImage image = Frame()->windowIcon().pixmap(QSize(64, 64)).toImage();
  EXPECT_NE(image.pixel(32, 40), image.pixel(8, 50));
  EXPECT_TRUE(image.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("application-icon-64.png"))));
}

}  // namespace
}  // namespace mainframe_test
