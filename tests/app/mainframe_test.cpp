// The main window in the program: album windows for the templates, commands, posted messages,
// the status bar's progress and texts, menus in the user's language, and closing with the
// question about modified albums.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>

#include "core/app.h"
#include "core/docview.h"
#include "core/helpers.h"
#include "platform/appevents.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/support/testsupport.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/mainframe.h"
#include "windows/plainchildview.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ScopedProfile;
using testing_support::TempDir;

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallMainFrameServices(); }
  void TearDown() override {
    if (theApp.m_bInitDone || g_pMainFrame) theApp.ExitInstance();
    theApp.m_hLangDll.reset();
  }
  CMainFrame *Frame() const { return dynamic_cast<CMainFrame *>(g_pMainFrame); }
  QList<QMdiSubWindow *> Windows() const { return Frame()->MdiArea()->subWindowList(); }

  ScopedProfile profile;
  TempDir dir;

 private:
  ScopedValue<ProgramServices> m_services{Services()};
  ScopedHook<ProgramStarter> m_starter{SetProgramStarter, [](const QString &, const QStringList &) { return true; }};
};

TEST_F(MainFrameTest, StartsWithANewAlbumWindow) {
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel")}));
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(Frame()->isVisible());
  ASSERT_EQ(Windows().size(), 1);
  EXPECT_EQ(Windows()[0]->windowTitle(), QStringLiteral("Album1"));
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Quirvel - [Album1][*]"));  // the album window opens maximised
  auto *child = qobject_cast<CChildFrame *>(Windows()[0]);
  ASSERT_NE(child, nullptr);
  auto *view = dynamic_cast<PlainChildView *>(child->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Frame()->GetActiveView(), view);
  EXPECT_TRUE(view->text().contains(QStringLiteral("Album1")));
}

TEST_F(MainFrameTest, CommandsFromTheMenuAndFromPostedMessages) {
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
  EXPECT_TRUE(Windows().isEmpty());
  // File New from the menu.
  QAction *newAction = nullptr;
  for (QAction *top : Frame()->menuBar()->actions())
    for (QAction *a : top->menu()->actions())
      if (CommandActions::CommandIdOf(a) == ids::ID_FILE_NEW) newAction = a;
  ASSERT_NE(newAction, nullptr);
  newAction->trigger();
  EXPECT_EQ(Windows().size(), 1);
  // A command posted from anywhere, and one posted to be posted later.
  PostCommandMessage(Frame(), ids::ID_FILE_NEW);
  PostAppMessage(Frame(), msg::WM_POSTCOMMAND, 0, ids::ID_FILE_NEW);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Windows().size() == 3; }, 5000));
  EXPECT_EQ(Windows().last()->windowTitle(), QStringLiteral("Album3"));
  // The list and sheet-layout templates open their own kinds of window.
  CDocument *doc = theApp.m_pListTemplate->OpenDocumentFile(QString());
  ASSERT_NE(doc, nullptr);
  auto *listView = dynamic_cast<QLabel *>(qobject_cast<CChildFrame *>(Windows().last())->GetActiveView());
  ASSERT_NE(listView, nullptr);
  EXPECT_TRUE(listView->text().startsWith(QStringLiteral("Album list")));
}

TEST_F(MainFrameTest, StatusBarProgressAndTexts) {
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
  QProgressBar *bar = Frame()->ProgressBar();
  EXPECT_FALSE(bar->isVisible());
  BeginStatusProgress(10);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 10);
  StepStatusProgress(3);
  StepStatusProgress(4);
  EXPECT_EQ(bar->value(), 7);
  StepStatusProgress(100);  // never beyond the end
  EXPECT_EQ(bar->value(), 10);
  EndStatusProgress();
  EXPECT_FALSE(bar->isVisible());

  SetStatusMessageText(QStringLiteral("Reading album..."));
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Reading album..."));
  g_pMainFrame->SetStatusInfoText(QStringLiteral("3 of 12"));
  EXPECT_EQ(Frame()->StatusInfoLabel()->text(), QStringLiteral("3 of 12"));
}

TEST_F(MainFrameTest, MenusInTheUsersLanguage) {
  auto table = std::make_unique<LanguageTable>();
  ASSERT_TRUE(table->load("QuirvelLanguage 1\n[Strings]\n5000=&Fichier\n57665=&Quitter\n"));
  theApp.m_hLangDll = std::move(table);
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null"), QStringLiteral("nolang")}));
  const QList<QAction *> top = Frame()->menuBar()->actions();
  ASSERT_GE(top.size(), 2);
  // "nolang" kept the language file away, so the built-in texts stay.
  EXPECT_EQ(top[0]->text(), QStringLiteral("&File"));
  theApp.m_hLangDll = std::make_unique<LanguageTable>();
  theApp.m_hLangDll->load("QuirvelLanguage 1\n[Strings]\n5000=&Fichier\n57665=&Quitter\n");
  g_pMainFrame->LocalizeMenus();
  EXPECT_EQ(top[0]->text(), QStringLiteral("&Fichier"));
  EXPECT_EQ(top.last()->text(), QStringLiteral("&Help"));  // not in the language file
  EXPECT_EQ(top[0]->menu()->actions().last()->text(), QStringLiteral("&Quitter"));
  theApp.UnloadLanguageLibrary();  // back to the program's own menus
  EXPECT_EQ(Frame()->menuBar()->actions()[0]->text(), QStringLiteral("&File"));
}

TEST_F(MainFrameTest, ClosingAsksForModifiedAlbumsAndACancelKeepsTheProgram) {
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel")}));
  ASSERT_EQ(Windows().size(), 1);
  TheDocManager().GetAllDocuments().first()->SetModifiedFlag(true);
  {
    MessageRecorder answers;
    answers.answers << mb::IDCANCEL;
    theApp.OnCommand(ids::ID_APP_EXIT);
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_TRUE(answers.shown[0].text.contains(QStringLiteral("Album1")));
    EXPECT_TRUE(Frame()->isVisible());
  }
  // Closing one album window asks too; "No" closes it without saving.
  {
    MessageRecorder answers;
    answers.answers << mb::IDNO;
    Windows()[0]->close();
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Windows().isEmpty(); }, 5000));
    EXPECT_TRUE(TheDocManager().GetAllDocuments().isEmpty());
  }
  MessageRecorder none;
  theApp.OnCommand(ids::ID_APP_EXIT);
  EXPECT_TRUE(none.shown.isEmpty());
  EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(MainFrameTest, DroppedAlbumsOpen) {
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
  EXPECT_TRUE(Frame()->acceptDrops());
  ASSERT_TRUE(dir.write("dropped.alb", "x"));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.file("dropped.alb")), QUrl::fromLocalFile(dir.file("picture.jpg"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Frame(), &drop);
  ASSERT_EQ(Windows().size(), 1);
  EXPECT_EQ(Windows()[0]->windowTitle(), QStringLiteral("dropped.alb"));
}

// The window comes back where the user left it, at its size, and maximised when it was; a window
// whose place lies on no screen any more comes back onto one.
TEST_F(MainFrameTest, PlaceSizeAndMaximisedStateComeBackAtTheNextStart) {
  auto restart = [this] {
    theApp.OnCommand(ids::ID_APP_EXIT);
    theApp.ExitInstance();
    EXPECT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
    return Frame();
  };
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed(screen.left() + 70, screen.top() + 60, 640, 420);
  Frame()->setGeometry(placed);
  QCoreApplication::processEvents();
  ASSERT_EQ(Frame()->geometry(), placed);
  ASSERT_NE(restart(), nullptr);
  EXPECT_EQ(Frame()->geometry(), placed);
  EXPECT_FALSE(Frame()->isMaximized());

  Frame()->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_NE(restart(), nullptr);
  EXPECT_TRUE(Frame()->isMaximized());
  // Back to its normal state, it has the size it had before it was maximised.
  Frame()->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(Frame()->geometry().size(), placed.size());

  // The "maxwnd" switch maximises whatever was kept.
  theApp.OnCommand(ids::ID_APP_EXIT);
  theApp.ExitInstance();
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null"), QStringLiteral("maxwnd")}));
  EXPECT_TRUE(Frame()->isMaximized());
}

// The title carries the mark of a modified album (the window system shows it as "*"); with no album
// window left, neither the title nor the status bar speaks of the album that closed.
TEST_F(MainFrameTest, TitleMarksTheModifiedAlbumAndNothingOfAClosedOneStays) {
  ASSERT_TRUE(theApp.InitInstance({QStringLiteral("Quirvel")}));
  ASSERT_EQ(Windows().size(), 1);
  CDocument *album = TheDocManager().GetAllDocuments().first();
  EXPECT_FALSE(Frame()->isWindowModified());
  album->SetModifiedFlag(true);
  EXPECT_TRUE(Frame()->isWindowModified());
  EXPECT_EQ(Frame()->windowHandle()->title(), QStringLiteral("Quirvel - [Album1]*"));
  album->SetModifiedFlag(false);
  EXPECT_EQ(Frame()->windowHandle()->title(), QStringLiteral("Quirvel - [Album1]"));
  // A second album: the mark follows the active one.
  theApp.OnCommand(ids::ID_FILE_NEW);
  ASSERT_EQ(Windows().size(), 2);
  album->SetModifiedFlag(true);
  EXPECT_FALSE(Frame()->isWindowModified());
  Frame()->MdiArea()->setActiveSubWindow(Windows()[0]);
  EXPECT_TRUE(Frame()->isWindowModified());
  album->SetModifiedFlag(false);

  g_pMainFrame->SetStatusInfoText(QStringLiteral("1 of 3 - a.jpg - 1 selected"));
  for (QMdiSubWindow *w : Windows()) w->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Windows().isEmpty(); }, 5000));
  EXPECT_EQ(Frame()->windowHandle()->title(), QStringLiteral("Quirvel"));
  EXPECT_TRUE(Frame()->StatusInfoLabel()->text().isEmpty());
}

}  // namespace

