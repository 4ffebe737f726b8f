// The main window's menus and toolbar: the menu bar follows the kind of the active album window,
// the two toolbar button sets in their order, prompts in the message pane and tool tips from the
// string tables (or the language file), the custom tools in the Tools menus, the recent albums and
// the favourites.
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

TEST_F(MainFrame, MenuBarFollowsTheActiveWindowKind) {
  UseFakeViews(kThumbnailWindow);
  UseFakeViews(kSheetLayoutWindow);
  Start();
  const QStringList mainMenu{QStringLiteral("&File"), QStringLiteral("&Tools"), QStringLiteral("&Help")};
  const QStringList albumMenu{QStringLiteral("&File"),  QStringLiteral("&Edit"),   QStringLiteral("&Search"),
                              QStringLiteral("&View"),  QStringLiteral("&Album"),  QStringLiteral("&Tools"),
                              QStringLiteral("&Window"), QStringLiteral("&Help")};
  const QStringList layoutMenu{QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Window"),
                               QStringLiteral("&Help")};
  EXPECT_EQ(Frame()->ActiveMenuResource(), ids::IDR_MAINFRAME);
  EXPECT_EQ(MenuBarTitles(), mainMenu);

  CChildFrame *album = NewAlbumWindow();
  EXPECT_EQ(Frame()->ActiveMenuResource(), ids::IDR_ALBUMTYPE);
  EXPECT_EQ(MenuBarTitles(), albumMenu);
  EXPECT_EQ(Frame()->ButtonSet(), CMainFrame::kAlbumButtons);

  // Print the selected pictures opens a sheet-layout window on the album.
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_PRINT_SELECTED));
  EXPECT_EQ(ActiveChild()->GetDocTemplate(), theApp.m_pLayoutTemplate);
  EXPECT_EQ(Frame()->ActiveMenuResource(), ids::IDR_LAYOUTTYPE);
  EXPECT_EQ(MenuBarTitles(), layoutMenu);
  EXPECT_EQ(Frame()->ButtonSet(), CMainFrame::kLayoutButtons);

  Frame()->MdiArea()->setActiveSubWindow(album);
  EXPECT_EQ(Frame()->ActiveMenuResource(), ids::IDR_ALBUMTYPE);
  EXPECT_EQ(Frame()->ButtonSet(), CMainFrame::kAlbumButtons);

  // The album closes with both its windows: the frame's own menu again.
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_CLOSE));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Frame()->MdiArea()->subWindowList().isEmpty(); }, 5000));
  EXPECT_EQ(Frame()->ActiveMenuResource(), ids::IDR_MAINFRAME);
  EXPECT_EQ(MenuBarTitles(), mainMenu);
}

TEST_F(MainFrame, ToolbarButtonSetsInTheirOrder) {
  Start();
  const QList<int> albumSet{57600, 57601, 57603, 32818, 0,     32771, 32777, 32772, 0,    32804,
                            32805, 0,     32916, 32778, 32779, 32794, 0,     57664, 57669};
  const QList<int> layoutSet{32880, 32881, 0,     57609, 32818, 0,     32812, 32819, 0,     32882,
                             32883, 32884, 32914, 32885, 32888, 32889, 32886, 0,     57664, 57669};
  auto slideshowButton = [&] {
    return qobject_cast<QToolButton *>(Frame()->ToolBar()->widgetForAction(Frame()->Actions().Action(ids::ID_SLIDESHOW)));
  };
  EXPECT_EQ(ToolbarIds(), albumSet);
  for (QAction *a : Frame()->ToolBar()->actions())
    if (!a->isSeparator()) {
      EXPECT_FALSE(a->icon().isNull()) << CommandActions::CommandIdOf(a);
    }

  Frame()->SetToolbarButtons(CMainFrame::kLayoutButtons);
  EXPECT_EQ(ToolbarIds(), layoutSet);
  const QList<QAction *> shown = Frame()->ToolBar()->actions();
  Frame()->SetToolbarButtons(CMainFrame::kLayoutButtons);  // the same set again changes nothing
  EXPECT_EQ(Frame()->ToolBar()->actions(), shown);

  // Back to the album set: the slideshow button offers the other shows on its arrow again.
  Frame()->SetToolbarButtons(CMainFrame::kAlbumButtons);
  EXPECT_EQ(ToolbarIds(), albumSet);
  QToolButton *button = slideshowButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
  ASSERT_NE(button->menu(), nullptr);
  QList<int> dropDown;
  for (QAction *a : button->menu()->actions()) dropDown << CommandActions::CommandIdOf(a);
  EXPECT_EQ(dropDown, (QList<int>{32779, 32809, 32811, 32919}));

  // A set that does not exist leaves the buttons as they are.
  Frame()->SetToolbarButtons(5);
  EXPECT_EQ(ToolbarIds(), albumSet);
}

TEST_F(MainFrame, PromptsInTheMessagePaneAndToolTips) {
  UseFakeViews(kThumbnailWindow);
  Start();
  QStatusBar *status = Frame()->statusBar();
  // Hovering a menu item shows its prompt.
  QAction *editPopup = nullptr;
  NewAlbumWindow();
  ActiveFakeView()->Handle(ids::ID_ADD_FILES);
  ActiveFakeView()->Handle(ids::ID_DELETE_FILE);
  for (QAction *a : Frame()->menuBar()->actions())
    if (a->text() == QStringLiteral("&Edit")) editPopup = a;
  ASSERT_NE(editPopup, nullptr);
  Frame()->show();
  Frame()->menuBar()->setActiveAction(editPopup);
  QMenu *edit = editPopup->menu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, 5000));
  struct Case {
    int id;
    const char *prompt;
  } menuCases[] = {
      {ids::ID_ADD_FILES, "Adds picture files to the album"},
      {ids::ID_DELETE_FILE, "Removes the selected pictures and moves their files to the trash"},
  };
  for (const Case &c : menuCases) {
    QAction *item = FindItem(edit, c.id);
    ASSERT_NE(item, nullptr) << c.id;
    edit->setActiveAction(item);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->currentMessage() == QString::fromUtf8(c.prompt); }, 2000))
        << c.id << " shows " << status->currentMessage().toStdString();
  }
  edit->close();

  // Hovering a toolbar button shows its prompt; its tip is the second line of the same string.
  struct ButtonCase {
    int id;
    const char *prompt;
    const char *tip;
  } buttonCases[] = {
      {ids::ID_FILE_OPEN, "Opens an existing album", "Open album"},
      {ids::ID_SLIDESHOW, "Shows every visible picture in order", "Slideshow"},
      {ids::ID_CONTEXT_HELP, "Shows help for a button, a menu item or a window", "Context help"},
  };
  for (const ButtonCase &c : buttonCases) {
    QWidget *button = Frame()->ToolBar()->widgetForAction(Frame()->Actions().Action(c.id));
    ASSERT_NE(button, nullptr) << c.id;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tip));
    QTest::mouseMove(button, button->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->currentMessage() == QString::fromUtf8(c.prompt); }, 2000))
        << c.id << " shows " << status->currentMessage().toStdString();
    QTest::mouseMove(Frame()->MdiArea());
  }

  // The first 51 custom tools share one prompt; the 52nd has none of its own.
  EXPECT_EQ(CommandPrompt(ids::ID_CUSTOM_TOOL_FIRST), QStringLiteral("Starts this custom tool (used-defined command)"));
  EXPECT_EQ(CommandPrompt(ids::ID_CUSTOM_TOOL_FIRST + 50), CommandPrompt(ids::ID_CUSTOM_TOOL_FIRST));
  EXPECT_NE(CommandPrompt(ids::ID_CUSTOM_TOOL_FIRST + 51), CommandPrompt(ids::ID_CUSTOM_TOOL_FIRST));
}

TEST_F(MainFrame, PromptsAndTipsFromTheLanguageFile) {
  Start();
  // The language file as the start-up finds it before the window is made.
  windows_test::ScopedLanguage language("[Strings]\n62601=Ouvre un album\\nOuvrir\n5000=&Fichier\n");
  Frame()->ReloadMenus();
  Frame()->LocalizeMenus();
  QAction *open = Frame()->Actions().Action(ids::ID_FILE_OPEN);
  EXPECT_EQ(open->statusTip(), QStringLiteral("Ouvre un album"));
  EXPECT_EQ(Frame()->ToolBar()->widgetForAction(open)->toolTip(), QStringLiteral("Ouvrir"));
  EXPECT_EQ(MenuBarTitles().first(), QStringLiteral("&Fichier"));
  // A command the language file does not know keeps the program's own texts.
  EXPECT_EQ(Frame()->Actions().Action(ids::ID_FILE_NEW)->toolTip(), QStringLiteral("New album"));
}

TEST_F(MainFrame, CustomToolsInTheToolsMenus) {
  WriteTools({
      {"Rename by date", 0x52, CustomTool::kModCtrl | CustomTool::kModShift, "2|Rename\x7f" "Done"},
      {">Hidden helper", 0x48, CustomTool::kModAlt, "1|/scripts/hidden.js"},
      {"Broken", 0, 0, "no bar here"},
      {"Export list", 0x71, 0, "3|x = 1"},
      {"No key", 0, 0, "1|/scripts/plain.vbs"},
  });
  Start();
  ASSERT_EQ(theApp.m_customTools.size(), 4);  // the tool without "|" was dropped
  EXPECT_EQ(theApp.m_customTools[0].sCommand, QStringLiteral("Rename\r\nDone"));
  EXPECT_EQ(theApp.m_customTools[3].nCmdId, ids::ID_CUSTOM_TOOL_FIRST + 3);

  struct Case {
    int resource;
    QStringList tail;  // the items after the Tools popup's last separator
  } cases[] = {
      {ids::IDR_ALBUMTYPE, {QStringLiteral("Rename by date\tSh+Ctrl+R"), QStringLiteral("Export list\tF2"), QStringLiteral("No key")}},
      {ids::IDR_MAINFRAME, {QStringLiteral("Rename by date"), QStringLiteral("Export list"), QStringLiteral("No key")}},
  };
  for (const Case &c : cases) {
    QMenu *tools = PopupOf(Frame()->MenuResource(c.resource), QStringLiteral("&Tools"));
    ASSERT_NE(tools, nullptr);
    const QStringList items = ItemTexts(tools);
    EXPECT_EQ(items.mid(items.lastIndexOf(QStringLiteral("-")) + 1), c.tail) << c.resource;
  }
  // Choosing a tool runs its script through the script host, hidden and posted.
  RecordingScriptHost host;
  ScopedValue scripts(Services().scriptHost, &host);
  QMenu *tools = PopupOf(Frame()->MenuResource(ids::IDR_ALBUMTYPE), QStringLiteral("&Tools"));
  QAction *exportList = FindItem(tools, ids::ID_CUSTOM_TOOL_FIRST + 2);
  ASSERT_NE(exportList, nullptr);
  Frame()->Actions().UpdateAction(exportList);
  EXPECT_TRUE(exportList->isEnabled());
  exportList->trigger();
  EXPECT_EQ(host.runs, QStringList{QStringLiteral("x = 1|3|0|1|0")});
  // A hidden tool has no item, but keeps its place in the numbering.
  EXPECT_EQ(FindItem(tools, ids::ID_CUSTOM_TOOL_FIRST + 1), nullptr);

  // Without tools each Tools popup ends with the disabled "No tools defined".
  theApp.m_customTools.clear();
  Frame()->UpdateToolsMenus();
  for (int resource : {ids::IDR_ALBUMTYPE, ids::IDR_MAINFRAME}) {
    QMenu *popup = PopupOf(Frame()->MenuResource(resource), QStringLiteral("&Tools"));
    ASSERT_FALSE(popup->actions().isEmpty());
    EXPECT_EQ(popup->actions().last()->text(), QStringLiteral("No tools defined"));
    EXPECT_FALSE(popup->actions().last()->isEnabled());
  }
}

TEST_F(MainFrame, RecentAlbumsInTheFileMenu) {
  ASSERT_TRUE(dir.write(QStringLiteral("A&B.alb"), "x"));
  ProfileStore::instance().writeString(QStringLiteral("Recent File List"), QStringLiteral("File1"), dir.file(QStringLiteral("gone.alb")));
  ProfileStore::instance().writeString(QStringLiteral("Recent File List"), QStringLiteral("File2"), dir.file(QStringLiteral("A&B.alb")));
  Start();
  QMenu *file = PopupOf(Frame()->MenuResource(ids::IDR_MAINFRAME), QStringLiteral("&File"));
  emit file->aboutToShow();
  QAction *gone = FindItem(file, ids::ID_FILE_MRU_FILE1);
  QAction *kept = FindItem(file, ids::ID_FILE_MRU_FILE1 + 1);
  ASSERT_NE(gone, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(gone->text().startsWith(QStringLiteral("&1 ")));
  EXPECT_TRUE(kept->text().endsWith(QStringLiteral("A&&B.alb")));  // the "&" of a name is no mnemonic
  // An album that no longer opens leaves the list; one that does opens.
  EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_MRU_FILE1));
  EXPECT_EQ(theApp.recent().pRecentFileList->Files().size(), 1);
  EXPECT_TRUE(Frame()->MdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_MRU_FILE1));
  EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), 1);
  // With no favourites the favourites popup shows its placeholder, disabled.
  QMenu *favorites = PopupOf(file, QStringLiteral("Fa&vorite albums"));
  ASSERT_NE(favorites, nullptr);
  emit favorites->aboutToShow();
  ASSERT_EQ(favorites->actions().size(), 2);  // the marker and the placeholder
  EXPECT_EQ(favorites->actions().first()->text(), QStringLiteral("No favorite albums"));
  EXPECT_FALSE(favorites->actions().first()->isEnabled());
}

}  // namespace
}  // namespace mainframe_test
