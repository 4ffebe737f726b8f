// The main window's commands: new windows of the active album, the commands of parts not yet
// there, the screen saver, posted commands and Play, saving a new album, the folder watcher's
// message and help.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <memory>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/appevents.h"
#include "platform/profilestore.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/mainframetest.h"
#include "tests/windows/windowstest.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/mydialogbar.h"
#include "windows/folderchange.h"
#include "windows/keyindicators.h"
#include "windows/mainframe.h"
#include "windows/rebar.h"

namespace mainframe_test {
namespace {

using testing_support::MessageRecorder;
using MainFrame = MainFrameFixture;

// A folder watcher as the album-folder watcher is seen by the main window.
class FakeWatcher : public QObject, public FolderChangeSource {
 public:
  explicit FakeWatcher(CQuirvelDoc *album) : m_album(album) {}
  CQuirvelDoc *WatchedAlbum() const override { return m_album; }
  void ResetChangeCount() override { ++resets; }
  int resets = 0;

 private:
  CQuirvelDoc *m_album;
};

TEST_F(MainFrame, NewWindowKinds) {
  UseFakeViews(kThumbnailWindow);
  Start();
  {
    // No album window: the command fails with the framework's message.
    MessageRecorder messages;
    EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_NEW_LIST_WINDOW));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Command failed."));
  }
  CChildFrame *first = NewAlbumWindow();
  ASSERT_NE(first, nullptr);
  CDocument *album = first->GetActiveDocument();
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Album1"));

  struct Case {
    int command;
    const CDocTemplate *expected;
  } cases[] = {
      {ids::ID_WINDOW_NEW, theApp.m_pAlbumTemplate},
      {ids::ID_NEW_LIST_WINDOW, theApp.m_pListTemplate},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(CommandRouter::Instance().Execute(c.command)) << c.command;
    EXPECT_EQ(ActiveChild()->GetDocTemplate(), c.expected) << c.command;
    EXPECT_EQ(ActiveChild()->GetActiveDocument(), album);
    EXPECT_EQ(Frame()->m_nNewWindowKind, 0);  // set back after use
  }
  // The list window was opened by the placeholder view: the album's windows are numbered.
  QStringList titles;
  for (CChildFrame *f : CChildFrame::FramesOf(album)) titles << f->windowTitle();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Album1:1"), QStringLiteral("Album1:2"), QStringLiteral("Album1:3")}));
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Quirvel - [Album1:3][*]"));  // maximised
  ActiveChild()->showNormal();
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Quirvel - Album1:3[*]"));
  ActiveChild()->showMaximized();

  // The Window menu lists the open windows, the active one checked; choosing one activates it.
  QMenu *windowMenu = PopupOf(Frame()->MenuResource(ids::IDR_ALBUMTYPE), QStringLiteral("&Window"));
  ASSERT_NE(windowMenu, nullptr);
  emit windowMenu->aboutToShow();
  QStringList listed;
  QAction *firstEntry = nullptr;
  for (QAction *a : windowMenu->actions()) {
    if (!a->text().startsWith(QLatin1Char('&')) || CommandActions::CommandIdOf(a) > 0) continue;
    listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
    if (!firstEntry) firstEntry = a;
  }
  EXPECT_EQ(listed, (QStringList{QStringLiteral("&1 Album1:1"), QStringLiteral("&2 Album1:2"), QStringLiteral("&3 Album1:3 *")}));
  firstEntry->trigger();
  EXPECT_EQ(ActiveChild(), first);
  emit windowMenu->aboutToShow();  // filled again, not twice
  EXPECT_EQ(windowMenu->actions().size(), 4 + 1 + 1 + 3);  // items, marker, separator, windows

  // New Window from a list window opens a window of the album's own template, the thumbnails.
  Frame()->MdiArea()->setActiveSubWindow(CChildFrame::FramesOf(album)[1]);
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_WINDOW_NEW));
  EXPECT_EQ(ActiveChild()->GetDocTemplate(), theApp.m_pAlbumTemplate);

  // Without a sheet-layout view, Print the selected pictures is not offered.
  EXPECT_FALSE(CommandRouter::Instance().IsEnabled(ids::ID_PRINT_SELECTED));
  EXPECT_FALSE(CommandRouter::Instance().Execute(ids::ID_PRINT_SELECTED));
  EXPECT_EQ(CChildFrame::FramesOf(album).size(), 4);
}

TEST_F(MainFrame, CommandsOfLaterPartsStayDisabled) {
  Start();
  // Their windows come with parts of the program that are not there: the script window, the
  // Customize dialog, picture sharing, the setup sheet without its service.
  for (int id : {ids::ID_RUN_SCRIPT, ids::ID_CUSTOMIZE_TOOLS, ids::ID_SHARE_PICTURES, ids::ID_SETUP,
                 ids::ID_CUSTOM_TOOL_FIRST}) {
    EXPECT_FALSE(CommandRouter::Instance().IsEnabled(id)) << id;
    EXPECT_FALSE(CommandRouter::Instance().Execute(id)) << id;
  }
  // Picture sharing stays off even when the Debug setting would allow it.
  theApp.settings().nDebug = 2;
  EXPECT_FALSE(CommandRouter::Instance().IsEnabled(ids::ID_SHARE_PICTURES));
  theApp.settings().nDebug = 0;
  // Album commands without an album window are disabled; the frame's own are not.
  for (int id : {ids::ID_ADD_FILES, ids::ID_SLIDESHOW, ids::ID_FILE_CLOSE, ids::ID_WINDOW_CASCADE})
    EXPECT_FALSE(CommandRouter::Instance().IsEnabled(id)) << id;
  for (int id : {ids::ID_FILE_NEW, ids::ID_FILE_OPEN, ids::ID_HELP_INDEX, ids::ID_APP_ABOUT, ids::ID_WINDOW_NEW})
    EXPECT_TRUE(CommandRouter::Instance().IsEnabled(id)) << id;

  // Once the settings dialogs are there, Setup opens the sheet.
  struct Settings : SettingsDialogs {
    void RunSetupSheet(QWidget *parent, int page) override { opened << QStringLiteral("%1:%2").arg(parent != nullptr).arg(page); }
    int RunAlbumInfoSheet(CQuirvelDoc &, const QString &, CView *, bool, bool *) override { return 0; }
    int RunPictureInfo(CView *, MyPicture *, bool) override { return 0; }
    void RunDebugDialog(QWidget *) override {}
    void RunAbout(QWidget *) override {}
    QStringList opened;
  } settings;
  ScopedValue dialogs(Services().settingsDialogs, &settings);
  EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_SETUP));
  EXPECT_EQ(settings.opened, QStringList{QStringLiteral("1:0")});
}

TEST_F(MainFrame, ScreenSaverCommandsStartTheScreenSaver) {
  Start();
  {
    // Without its program the screen saver's commands are greyed.
    const ScopedScreenSaverFile none(false);
    if (!none.available()) {
      for (int id : {ids::ID_INSTALL_SCREENSAVER, ids::ID_SETUP_SCREENSAVER}) {
        EXPECT_FALSE(CommandRouter::Instance().IsEnabled(id)) << id;
        EXPECT_FALSE(CommandRouter::Instance().Execute(id)) << id;
      }
    }
  }
  const ScopedScreenSaverFile screenSaverFile(true);
  ASSERT_TRUE(screenSaverFile.available());
  const QString saver = GetScreenSaverPath(false);
  struct Case {
    int id;
    QString started;
  } cases[] = {
      {ids::ID_SETUP_SCREENSAVER, saver},
      {ids::ID_INSTALL_SCREENSAVER, saver + QStringLiteral(" --install")},
  };
  for (const Case &c : cases) {
    startedPrograms.clear();
    EXPECT_TRUE(CommandRouter::Instance().Execute(c.id)) << c.id;
    EXPECT_EQ(startedPrograms, QStringList{c.started}) << c.id;
  }
}

TEST_F(MainFrame, PostedCommandsAndPlay) {
  UseFakeViews(kThumbnailWindow);
  Start();
  NewAlbumWindow();
  FakeAlbumView *view = ActiveFakeView();
  view->Handle(ids::ID_SLIDESHOW);
  view->Handle(ids::ID_RANDOM_SLIDESHOW);
  // The hidden Play commands start the active album's shows, as the "play" switches ask.
  PostCommandMessage(Frame(), ids::ID_PLAY);
  PostAppMessage(Frame(), msg::WM_POSTCOMMAND, 0, ids::ID_PLAY_RND);
  PostAppMessage(Frame(), msg::WM_POSTCOMMAND, 1, ids::ID_PLAY);  // not a request: ignored
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->commands.size() == 2; }, 5000));
  QTest::qWait(20);
  EXPECT_EQ(view->commands, (QList<int>{ids::ID_SLIDESHOW, ids::ID_RANDOM_SLIDESHOW}));
}

TEST_F(MainFrame, SavingANewAlbumAsksForItsFile) {
  Start();
  CChildFrame *child = NewAlbumWindow();
  CDocument *album = child->GetActiveDocument();
  struct Case {
    bool accept;
    QString chosen;    // what the user types
    QString expected;  // the path the album is saved under, empty when cancelled
  } cases[] = {
      {true, dir.file(QStringLiteral("Holidays")), dir.file(QStringLiteral("Holidays.alb"))},
      {true, dir.file(QStringLiteral("Trip.alb")), dir.file(QStringLiteral("Trip.alb"))},
      {false, dir.file(QStringLiteral("Never.alb")), QString()},
  };
  for (const Case &c : cases) {
    QString proposed;
    ScopedDialogHandler answer([&](QDialog &dialog) {
      auto *files = qobject_cast<QFileDialog *>(&dialog);
      if (!files) return int(QDialog::Rejected);
      proposed = files->selectedFiles().value(0);
      files->selectFile(c.chosen);
      return int(c.accept ? QDialog::Accepted : QDialog::Rejected);
    });
    EXPECT_EQ(TheDocManager().askSavePath(*album), c.expected);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("Album1.alb"))) << proposed.toStdString();
  }
}

TEST_F(MainFrame, FolderChangedMessages) {
  Services().createAlbumDocument = []() -> CDocument * { return new CQuirvelDoc; };
  UseFakeViews(kThumbnailWindow);
  Start();
  NewAlbumWindow();
  auto *album = dynamic_cast<CQuirvelDoc *>(ActiveChild()->GetActiveDocument());
  ASSERT_NE(album, nullptr);
  album->SetPathName(dir.file(QStringLiteral("watched.alb")), false);
  FakeAlbumView *view = ActiveFakeView();

  // The album's window takes in what lies in its folder, then the watcher starts counting again.
  FakeWatcher watcher(album);
  ASSERT_TRUE(PostFolderChanged(&watcher));
  EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.resets == 1; }, 5000));
  EXPECT_EQ(view->refreshes, (QStringList{QStringLiteral("folder:%1:0:0").arg(dir.path()), QStringLiteral("thumbnails:0")}));

  // A watcher that is gone before its message arrives is not asked for anything.
  view->refreshes.clear();
  auto *gone = new FakeWatcher(album);
  ASSERT_TRUE(PostFolderChanged(gone));
  delete gone;
  PostAppMessage(Frame(), msg::WM_FOLDERCHANGED, 0, 0);  // and one without a watcher at all
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->refreshes.isEmpty());
}

// The program comes without help pages: the help commands say so in a plain information box
// under the program's name, not as a warning.
TEST_F(MainFrame, WithoutHelpPagesTheHelpCommandsSaySoCalmly) {
  windows_test::ScopedHelp help({}, false);
  UseFakeViews(kThumbnailWindow);
  Start();
  Frame()->show();
  QWidget fullScreen;
  struct Case {
    int command;
    bool albumOpen;
    bool fullScreen;
  } cases[] = {
      {ids::ID_HELP_INDEX, false, false}, {ids::ID_HELP_FINDER, false, false}, {ids::ID_HELP, false, false},
      {ids::ID_HELP, true, false},        {ids::ID_HELP, true, true},
  };
  for (const Case &c : cases) {
    if (c.albumOpen && !ActiveChild()) NewAlbumWindow();
    ScopedValue show(theApp.slideshow().pFullScreenWnd, c.fullScreen ? &fullScreen : nullptr);
    testing_support::MessageRecorder boxes;
    EXPECT_TRUE(CommandRouter::Instance().Execute(c.command)) << c.command;
    ASSERT_EQ(boxes.shown.size(), 1) << c.command;
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Quirvel")) << c.command;
    EXPECT_EQ(boxes.shown[0].type, mb::MB_OK | mb::MB_ICONINFORMATION) << c.command;
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("No help is installed: this version of Quirvel comes without help pages."));
  }
  EXPECT_TRUE(help.opened.isEmpty());
}

TEST_F(MainFrame, HelpGoesToTheTopicOfWhatIsAsked) {
  windows_test::ScopedHelp help({ids::IDR_MAINFRAME, ids::ID_VIEW_PICTURE, ids::ID_FILE_OPEN, ids::IDR_ALBUMTYPE});
  UseFakeViews(kThumbnailWindow);
  Start();
  Frame()->show();
  struct Case {
    int command;
    bool albumOpen;
    bool fullScreen;
    const char *page;
  } cases[] = {
      {ids::ID_HELP_INDEX, false, false, "index.html"},
      {ids::ID_HELP_FINDER, false, false, "index.html"},
      {ids::ID_HELP, false, false, "128.html"},          // F1 with no album: the main window's topic
      {ids::ID_HELP, true, false, "index.html"},         // in an album window: the contents
      {ids::ID_HELP, true, true, "32778.html"},          // during a show: the View picture topic
  };
  QWidget fullScreen;
  for (const Case &c : cases) {
    if (c.albumOpen && !ActiveChild()) NewAlbumWindow();
    theApp.slideshow().pFullScreenWnd = c.fullScreen ? &fullScreen : nullptr;
    help.opened.clear();
    EXPECT_TRUE(CommandRouter::Instance().Execute(c.command)) << c.command;
    EXPECT_EQ(help.openedPages(), QStringList{QString::fromUtf8(c.page)}) << c.command;
  }
  theApp.slideshow().pFullScreenWnd = nullptr;

  // Context help: the next click shows the topic of what it lands on instead of using it.
  struct Click {
    QWidget *target;
    const char *page;
  } clicks[] = {
      {Frame()->ToolBar()->widgetForAction(Frame()->Actions().Action(ids::ID_FILE_OPEN)), "57601.html"},
      {ActiveFakeView(), "129.html"},
  };
  for (const Click &c : clicks) {
    ASSERT_NE(c.target, nullptr);
    help.opened.clear();
    EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_CONTEXT_HELP));
    EXPECT_TRUE(Frame()->IsInContextHelp());
    QTest::mouseClick(c.target, Qt::LeftButton);
    EXPECT_FALSE(Frame()->IsInContextHelp());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !help.opened.isEmpty(); }, 2000));
    EXPECT_EQ(help.openedPages(), QStringList{QString::fromUtf8(c.page)});
  }
  // Esc leaves the mode without help.
  help.opened.clear();
  Frame()->EnterContextHelp();
  QTest::keyClick(Frame(), Qt::Key_Escape);
  EXPECT_FALSE(Frame()->IsInContextHelp());
  QCoreApplication::processEvents();
  EXPECT_TRUE(help.opened.isEmpty());
}

}  // namespace
}  // namespace mainframe_test
