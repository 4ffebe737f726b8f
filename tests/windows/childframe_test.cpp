// The album window's frame: it opens maximised, numbers its title when the album has several
// windows and adds the find-result suffix, keeps the keyword tab bar along its bottom edge, hands
// the user's tab to its view, refuses to close during a show and goes when its album closes.
#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>

#include "core/app.h"
#include "resources/ids.h"
#include "tests/windows/mainframetest.h"
#include "tests/windows/windowstest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/keywordtabbar.h"
#include "windows/mainframe.h"

namespace mainframe_test {
namespace {

using ChildFrame = MainFrameFixture;
using testing_support::MessageRecorder;

TEST_F(ChildFrame, OpensMaximisedUnlessAskedOtherwise) {
  UseFakeViews(kThumbnailWindow);
  Start();
  CChildFrame *child = NewAlbumWindow();
  EXPECT_TRUE(child->isMaximized());
  struct Case {
    int show;
    bool maximised, minimised;
  } cases[] = {
      {CChildFrame::kShowNormal, false, false},
      {CChildFrame::kShowMinimized, false, true},
      {-1, true, false},
  };
  for (const Case &c : cases) {
    child->ActivateFrame(c.show);
    EXPECT_EQ(child->isMaximized(), c.maximised) << c.show;
    EXPECT_EQ(child->isMinimized(), c.minimised) << c.show;
  }
}

TEST_F(ChildFrame, TitlesNumberTheWindowsOfAnAlbum) {
  UseFakeViews(kThumbnailWindow);
  Start();
  windows_test::ScopedLanguage language("[Strings]\n40175=:%d (Find result window)\n40999=:%d %s\n");
  CChildFrame *first = NewAlbumWindow();
  CDocument *album = first->GetActiveDocument();
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Album1"));
  EXPECT_EQ(first->WindowNumber(), 0);
  // A format on a window without a number adds nothing.
  first->SetTitleFormat(40175);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Album1"));
  first->SetTitleFormat(0);

  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_WINDOW_NEW));
  CChildFrame *second = ActiveChild();
  struct Case {
    int format;
    QString extra;
    QString title;
  } cases[] = {
      {0, QString(), QStringLiteral("Album1:2")},
      {40175, QString(), QStringLiteral("Album1:2 (Find result window)")},
      {40999, QStringLiteral("sunsets"), QStringLiteral("Album1:2 sunsets")},
  };
  for (const Case &c : cases) {
    second->SetTitleFormat(c.format, c.extra);
    EXPECT_EQ(second->windowTitle(), c.title) << c.format;
  }
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Album1:1"));

  // A title longer than the title buffer is cut; the album's title follows a rename.
  album->SetTitle(QString(600, QLatin1Char('x')));
  EXPECT_EQ(first->windowTitle().size(), 511);
  album->SetTitle(QStringLiteral("Trip"));
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Trip:1"));
  // With one window left the number goes.
  second->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Trip"));
}

TEST_F(ChildFrame, TabBarStaysAlongTheBottomEdge) {
  UseFakeViews(kThumbnailWindow);
  Start();
  Frame()->show();
  CChildFrame *child = NewAlbumWindow();
  child->showNormal();
  auto *tabs = new CKeywordTabBar(child);
  tabs->AddKeywordTab(QStringLiteral("All"), 0);
  tabs->AddKeywordTab(QStringLiteral("Family"), 4);
  EXPECT_EQ(child->TabBar(), tabs);
  const int height = CKeywordTabBar::BarHeight();
  EXPECT_GT(height, 6);
  for (QSize size : {QSize(500, 400), QSize(300, 200), QSize(820, 610)}) {
    child->resize(size);
    QCoreApplication::processEvents();
    const QWidget *client = child->Client();
    EXPECT_EQ(tabs->geometry(), QRect(0, client->height() - height, client->width(), height)) << size.width();
    EXPECT_EQ(ActiveFakeView()->geometry(), QRect(0, 0, client->width(), client->height() - height));
  }
  // Without the bar the view takes the whole window again.
  delete tabs;
  EXPECT_EQ(child->TabBar(), nullptr);
  EXPECT_EQ(ActiveFakeView()->geometry(), child->Client()->rect());
}

TEST_F(ChildFrame, TheUsersTabReachesTheView) {
  UseFakeViews(kThumbnailWindow);
  Start();
  Frame()->show();
  CChildFrame *child = NewAlbumWindow();
  auto *tabs = new CKeywordTabBar(child);
  // The view fills the bar: nothing is handed back to it while it does, nor when it selects a tab.
  tabs->AddKeywordTab(QStringLiteral("All"), 0);
  tabs->AddKeywordTab(QStringLiteral("Holidays"), 3);
  tabs->AddKeywordTab(QStringLiteral("Recent"), 7, true);
  EXPECT_TRUE(tabs->SelectKeyword(7));
  EXPECT_FALSE(tabs->SelectKeyword(99));
  FakeAlbumView *view = ActiveFakeView();
  EXPECT_TRUE(view->tabs.isEmpty());
  EXPECT_FALSE(tabs->tabIcon(2).isNull());  // the computed keyword's image
  EXPECT_TRUE(tabs->tabIcon(1).isNull());

  QCoreApplication::processEvents();
  struct Case {
    int index;
    int keyword;
  } cases[] = {{1, 3}, {0, 0}, {2, 7}};
  for (const Case &c : cases) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.index).center());
    ASSERT_FALSE(view->tabs.isEmpty()) << c.index;
    EXPECT_EQ(view->tabs.last(), c.keyword) << c.index;
    EXPECT_EQ(tabs->SelectedKeywordId(), c.keyword);
  }
  EXPECT_EQ(view->tabs, (QList<int>{3, 0, 7}));
}

TEST_F(ChildFrame, RefusesToCloseWhileAShowRuns) {
  UseFakeViews(kThumbnailWindow);
  Start();
  CChildFrame *child = NewAlbumWindow();
  theApp.slideshow().nSlideshowMode = 0x10002;  // automatic show of all pictures
  EXPECT_FALSE(child->close());
  EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), 1);
  theApp.slideshow().nSlideshowMode = 0x10000;  // only the automatic bit is left when a show ends
  MessageRecorder none;
  EXPECT_TRUE(child->close());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Frame()->MdiArea()->subWindowList().isEmpty(); }, 5000));
  EXPECT_TRUE(TheDocManager().GetAllDocuments().isEmpty());
}

TEST_F(ChildFrame, ClosingOneOfSeveralWindowsKeepsTheAlbum) {
  UseFakeViews(kThumbnailWindow);
  Start();
  CChildFrame *first = NewAlbumWindow();
  CDocument *album = first->GetActiveDocument();
  album->SetModifiedFlag(true);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_WINDOW_NEW));
  CChildFrame *second = ActiveChild();
  {
    MessageRecorder none;  // not the last window: no question
    EXPECT_TRUE(first->close());
    EXPECT_TRUE(none.shown.isEmpty());
  }
  EXPECT_EQ(TheDocManager().GetAllDocuments().size(), 1);
  EXPECT_EQ(second->windowTitle(), QStringLiteral("Album1"));
  {
    MessageRecorder answers;  // the last window asks; Cancel keeps it
    answers.answers << mb::IDCANCEL;
    EXPECT_FALSE(second->close());
    EXPECT_EQ(answers.shown.size(), 1);
  }
  EXPECT_EQ(CChildFrame::FramesOf(album).size(), 1);
}

}  // namespace
}  // namespace mainframe_test
