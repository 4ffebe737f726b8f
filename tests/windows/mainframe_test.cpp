// The main window driven as a user drives it: its menus follow the active album window, its two
// toolbar button sets, prompts and tool tips from the string tables, the progress bar under a long
// loop, custom tools in the Tools menus and their hot keys, dropped files, closing during a show,
// new windows of the active album, the commands of parts not yet there, the bar placement kept
// across two windows, the folder watcher's message, the key indicators and help.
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
#include "resources/ids.h"
#include "tests/windows/mainframetest.h"
#include "tests/windows/windowstest.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/commandrouter.h"
#include "windows/controls/mydialogbar.h"
#include "windows/folderchange.h"
#include "windows/keyindicators.h"
#include "windows/mainframe.h"
#include "windows/rebar.h"

namespace mainframe_test {
namespace {

using testing_support::MessageRecorder;
using MainFrame = MainFrameFixture;

// Writes custom tools into the profile: caption, key, modifiers, "type|command".
struct ToolRow {
  const char *caption;
  int key;
  int modifiers;
  const char *command;
};
void WriteTools(std::initializer_list<ToolRow> tools) {
  ProfileStore &profile = ProfileStore::instance();
  const QString section = QStringLiteral("CustomTools");
  profile.writeInt(section, QStringLiteral("Count"), int(tools.size()));
  int n = 0;
  for (const ToolRow &t : tools) {
    profile.writeString(section, QStringLiteral("Caption_%1").arg(n), QString::fromUtf8(t.caption));
    profile.writeInt(section, QStringLiteral("VirtualKeyCode_%1").arg(n), t.key);
    profile.writeInt(section, QStringLiteral("Modifiers_%1").arg(n), t.modifiers);
    profile.writeString(section, QStringLiteral("Cmd_%1").arg(n), QString::fromUtf8(t.command));
    ++n;
  }
}

QStringList ItemTexts(QMenu *menu) {
  QStringList texts;
  for (QAction *a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

QMenu *PopupOf(QMenu *resource, const QString &title) {
  for (QAction *a : resource->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

TEST_F(MainFrame, MenuBarFollowsTheActiveWindowKind) {
  UseFakeViews(kThumbnailWindow);
  UseFakeViews(kSheetLayoutWindow);
  Start();
  const QStringList mainMenu{QStringLiteral("&File"), QStringLiteral("&Tools"), QStringLiteral("&Help")};
  const QStringList albumMenu{QStringLiteral("&File"),  QStringLiteral("&Edit"),   QStringLiteral("&Search"),
                              QStringLiteral("&View"),  QStringLiteral("&Album"),  QStringLiteral("&Tools"),
                              QStringLiteral("&Window"), QStringLiteral("&Help")};
  const QStringList layoutMenu{QStringLiteral("&File"), QStringLiteral("&Layout"), QStringLiteral("&Tools"),
                               QStringLiteral("&Window"), QStringLiteral("&Help")};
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
    if (!a->isSeparator()) EXPECT_FALSE(a->icon().isNull()) << CommandActions::CommandIdOf(a);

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

TEST_F(MainFrame, ProgressBarUnderALongLoop) {
  Start();
  Frame()->show();
  QProgressBar *bar = Frame()->ProgressBar();
  int paints = 0;
  struct PaintCounter : QObject {
    int *count;
    explicit PaintCounter(int *c) : count(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) ++*count;
      return false;
    }
  } counter(&paints);
  bar->installEventFilter(&counter);

  // A loop of 100000 steps that keeps the window painting: the bar covers the right half of the
  // status bar, moves, and is redrawn far fewer times than it is stepped.
  constexpr int kSteps = 100000;
  BeginStatusProgress(kSteps);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->geometry().left(), Frame()->statusBar()->rect().right() / 2);
  EXPECT_EQ(bar->height(), Frame()->statusBar()->height());
  QList<int> seen;
  for (int i = 0; i < kSteps; ++i) {
    StepStatusProgress(1);
    if (i % 997 == 0) {
      QCoreApplication::processEvents();
      seen << bar->value();
    }
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), kSteps);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen[seen.size() / 2], 0);
  EXPECT_GT(paints, 10);
  EXPECT_LE(paints, 1100);
  EndStatusProgress();
  EXPECT_FALSE(bar->isVisible());
  bar->removeEventFilter(&counter);
}

TEST_F(MainFrame, NestedAndUnpairedProgressCalls) {
  Start();
  QProgressBar *bar = Frame()->ProgressBar();
  // Steps and Ends without a Begin change nothing.
  StepStatusProgress(5);
  EndStatusProgress();
  EXPECT_FALSE(bar->isVisible());

  BeginStatusProgress(10);
  StepStatusProgress(4);
  BeginStatusProgress(3);  // an inner operation shows its own range
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(bar->value(), 0);
  StepStatusProgress(-7);  // never below the start
  EXPECT_EQ(bar->value(), 0);
  StepStatusProgress(3);
  EndStatusProgress();
  EXPECT_TRUE(bar->isVisible());  // the outer one goes on where it was
  EXPECT_EQ(bar->maximum(), 10);
  EXPECT_EQ(bar->value(), 4);
  EndStatusProgress();
  EndStatusProgress();  // one End too many
  EXPECT_FALSE(bar->isVisible());
  BeginStatusProgress(0);  // an empty range still shows a bar that can end
  StepStatusProgress(1);
  EndStatusProgress();
  EXPECT_FALSE(bar->isVisible());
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
  Services().scriptHost = &host;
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

TEST_F(MainFrame, CustomToolHotKeys) {
  WriteTools({
      {"Ctrl Shift R", 0x52, CustomTool::kModCtrl | CustomTool::kModShift, "2|first"},
      {">Hidden Alt H", 0x48, CustomTool::kModAlt, "1|/scripts/hidden.js"},
      {"F2 extended", 0x71, CustomTool::kModExtended, "3|third"},
      {"Second Ctrl Shift R", 0x52, CustomTool::kModCtrl | CustomTool::kModShift, "2|shadowed"},
  });
  RecordingScriptHost host;
  Services().scriptHost = &host;
  Start();
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *run;  // empty: no tool
  } cases[] = {
      {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "first|2|0|1|0"},  // the first match wins
      {Qt::Key_H, Qt::AltModifier, "/scripts/hidden.js|1|0|1|0"},          // hidden tools keep their key
      {Qt::Key_H, Qt::AltModifier | Qt::ControlModifier, ""},             // Ctrl is not in its modifiers
      {Qt::Key_H, Qt::NoModifier, ""},                                     // Alt must be held
      {Qt::Key_F2, Qt::NoModifier, "third|3|0|1|0"},                       // the extended-key bit is not compared
      {Qt::Key_R, Qt::ControlModifier, ""},
  };
  for (const Case &c : cases) {
    host.runs.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QCoreApplication::sendEvent(Frame(), &press);
    EXPECT_EQ(host.runs.join(QLatin1Char(';')), QString::fromUtf8(c.run)) << c.key << " " << int(c.modifiers);
  }
}

TEST_F(MainFrame, DroppedFilesOpenAsTheFileMenuOpensThem) {
  Start();
  ASSERT_TRUE(dir.write(QStringLiteral("first.alb"), "x"));
  ASSERT_TRUE(dir.write(QStringLiteral("second.alb"), "x"));
  ASSERT_TRUE(dir.write(QStringLiteral("picture.jpg"), "x"));
  struct Case {
    QStringList files;
    int windows;  // album windows open afterwards
  } cases[] = {
      {{QStringLiteral("picture.jpg")}, 0},  // a picture with no album open: nothing opens
      {{QStringLiteral(".")}, 0},            // nor does a folder
      {{QStringLiteral("first.alb"), QStringLiteral("picture.jpg"), QStringLiteral("second.alb")}, 2},
      {{QStringLiteral("first.alb")}, 2},  // an album already open is not opened twice
  };
  for (const Case &c : cases) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &f : c.files) urls << QUrl::fromLocalFile(dir.file(f));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &drop);
    EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), c.windows) << c.files.join(' ').toStdString();
  }
  // Something that is no file is not taken.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QCoreApplication::sendEvent(Frame(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(MainFrame, CloseIsRefusedWhileAPictureIsShownFullScreen) {
  Start();
  Frame()->show();
  QWidget fullScreen;
  theApp.m_pFullScreenWnd = &fullScreen;
  Frame()->close();
  EXPECT_TRUE(Frame()->isVisible());
  theApp.OnCommand(ids::ID_APP_EXIT);  // File Exit does nothing either
  EXPECT_TRUE(Frame()->isVisible());
  theApp.m_pFullScreenWnd = nullptr;
  Frame()->close();
  EXPECT_FALSE(Frame()->isVisible());
}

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
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Quirvel - [Album1:3]"));  // maximised
  ActiveChild()->showNormal();
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Quirvel - Album1:3"));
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
  // Customize dialog, picture sharing, the setup sheet without its service, the screen saver
  // without its program.
  for (int id : {ids::ID_RUN_SCRIPT, ids::ID_CUSTOMIZE_TOOLS, ids::ID_SHARE_PICTURES, ids::ID_SETUP,
                 ids::ID_INSTALL_SCREENSAVER, ids::ID_SETUP_SCREENSAVER, ids::ID_CUSTOM_TOOL_FIRST}) {
    EXPECT_FALSE(CommandRouter::Instance().IsEnabled(id)) << id;
    EXPECT_FALSE(CommandRouter::Instance().Execute(id)) << id;
  }
  // Picture sharing stays off even when the Debug setting would allow it.
  theApp.m_nDebug = 2;
  EXPECT_FALSE(CommandRouter::Instance().IsEnabled(ids::ID_SHARE_PICTURES));
  theApp.m_nDebug = 0;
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
  Services().settingsDialogs = &settings;
  EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_SETUP));
  EXPECT_EQ(settings.opened, QStringList{QStringLiteral("1:0")});
  Services().settingsDialogs = nullptr;
}

TEST_F(MainFrame, ScreenSaverCommandsStartTheScreenSaver) {
  const QString saver = GetScreenSaverPath(false);
  if (QFile::exists(saver)) GTEST_SKIP() << "a screen saver is already built beside the tests";
  Start();
  QFile file(saver);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  struct Case {
    int id;
    QString started;
  } cases[] = {
      {ids::ID_SETUP_SCREENSAVER, saver},
      {ids::ID_INSTALL_SCREENSAVER, saver + QStringLiteral(" /c")},
  };
  for (const Case &c : cases) {
    startedPrograms.clear();
    EXPECT_TRUE(CommandRouter::Instance().Execute(c.id)) << c.id;
    EXPECT_EQ(startedPrograms, QStringList{c.started}) << c.id;
  }
  file.remove();
}

TEST_F(MainFrame, BarPlacementIsKeptAcrossTwoWindows) {
  Start();
  QToolBar *dialogBand = Frame()->DialogBarHost();
  EXPECT_FALSE(Frame()->toolBarBreak(dialogBand));
  EXPECT_EQ(Frame()->toolBarArea(dialogBand), Qt::TopToolBarArea);
  // The user puts the Quick Info bar on a row of its own and hides the toolbar.
  Frame()->insertToolBarBreak(dialogBand);
  Frame()->ToolBar()->hide();
  theApp.ExitInstance();

  Start();
  EXPECT_TRUE(Frame()->toolBarBreak(Frame()->DialogBarHost()));
  EXPECT_TRUE(Frame()->ToolBar()->isHidden());
  theApp.ExitInstance();

  // A placement the profile holds damaged leaves the bars where they start.
  for (const char *damaged : {"not base64 !!", "AAAA", ""}) {
    ProfileStore::instance().writeString(QStringLiteral("MainFrame"), QStringLiteral("BarState"), QString::fromLatin1(damaged));
    Start();
    EXPECT_FALSE(Frame()->toolBarBreak(Frame()->DialogBarHost())) << damaged;
    EXPECT_FALSE(Frame()->ToolBar()->isHidden()) << damaged;
    theApp.ExitInstance();
  }
}

// Drags a band by its gripper straight down, out of the band row.
void TearOff(QToolBar *band) {
  const QPoint grip(4, band->height() / 2);
  QTest::mousePress(band, Qt::LeftButton, {}, grip);
  for (int i = 1; i <= 20; ++i) QTest::mouseMove(band, grip + QPoint(0, i * 20));
  QTest::mouseRelease(band, Qt::LeftButton, {}, grip + QPoint(0, 400));
}

TEST_F(MainFrame, TornOffQuickInfoBarStretchesAndFloatsAgainNextTime) {
  Start();
  Frame()->show();
  QToolBar *band = Frame()->DialogBarHost();
  TearOff(band);
  ASSERT_TRUE(band->isFloating());
  EXPECT_TRUE(Frame()->DialogBar()->IsFloating());
  // Floating, the bar can be made larger: the status text follows its width and height.
  struct Case {
    QSize size;
  } cases[] = {{QSize(600, 120)}, {QSize(420, 80)}};
  for (const Case &c : cases) {
    band->resize(c.size);
    QCoreApplication::processEvents();
    QLabel *text = Frame()->StatusInfoLabel();
    EXPECT_EQ(text->geometry().right(), Frame()->DialogBar()->width() - 3) << c.size.width();
    EXPECT_EQ(text->height(), Frame()->DialogBar()->height() - 8) << c.size.height();
  }
  theApp.ExitInstance();
  Start();
  EXPECT_TRUE(Frame()->DialogBarHost()->isFloating());
  EXPECT_FALSE(Frame()->ToolBar()->isFloating());
}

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

// Records the commands posted to it, as the full-screen window would receive them.
class CommandRecorder : public QWidget {
 public:
  bool event(QEvent *e) override {
    if (e->type() == AppMessageEvent::eventType() && static_cast<AppMessageEvent *>(e)->message() == msg::WM_COMMAND) {
      commands << int(static_cast<AppMessageEvent *>(e)->wParam() & 0xFFFF);
      return true;
    }
    return QWidget::event(e);
  }
  QList<int> commands;
};

TEST_F(MainFrame, KeysOfTheMainWindow) {
  UseFakeViews(kThumbnailWindow);
  Start();
  Frame()->show();
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
  // Accelerators run their commands wherever the focus is in the window.
  QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(Frame()->MdiArea()->subWindowList().size(), 1);
  FakeAlbumView *view = ActiveFakeView();
  view->Handle(ids::ID_SLIDESHOW);
  view->Handle(ids::ID_FIND);
  view->Handle(ids::ID_AUTOMATIC_SLIDESHOW2);
  QTest::keyClick(Frame(), Qt::Key_S, Qt::ShiftModifier);
  QTest::keyClick(Frame(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(view->commands, (QList<int>{ids::ID_SLIDESHOW, ids::ID_FIND}));

  // The keyboard's media and browser keys: play starts a show, or pauses the one that runs.
  struct Case {
    int key;
    bool fullScreen;
    int command;
  } cases[] = {
      {Qt::Key_MediaTogglePlayPause, false, ids::ID_SLIDESHOW},  // through Play
      {Qt::Key_MediaTogglePlayPause, true, ids::ID_AUTOMATIC_SLIDESHOW2},
      {Qt::Key_Search, false, ids::ID_FIND},
  };
  QWidget fullScreen;
  for (const Case &c : cases) {
    view->commands.clear();
    theApp.m_pFullScreenWnd = c.fullScreen ? &fullScreen : nullptr;
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &press);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->commands.isEmpty(); }, 2000)) << c.key;
    EXPECT_EQ(view->commands, QList<int>{c.command}) << c.key;
  }
  theApp.m_pFullScreenWnd = nullptr;
}

TEST_F(MainFrame, RightClickWithTheLeftButtonHeldEndsTheShow) {
  Start();
  Frame()->show();
  CommandRecorder fullScreen;
  theApp.m_pFullScreenWnd = &fullScreen;
  // Without the left button the window's own menu; with it, the show is asked to end.
  QContextMenuEvent plain(QContextMenuEvent::Mouse, QPoint(20, 200));
  QCoreApplication::sendEvent(Frame(), &plain);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fullScreen.commands.isEmpty());
  QTest::mousePress(Frame()->MdiArea()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
  QContextMenuEvent held(QContextMenuEvent::Mouse, QPoint(20, 200));
  QCoreApplication::sendEvent(Frame(), &held);
  QTest::mouseRelease(Frame()->MdiArea()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fullScreen.commands.isEmpty(); }, 2000));
  EXPECT_EQ(fullScreen.commands, QList<int>{ids::ID_QUIT_SLIDESHOW});
  theApp.m_pFullScreenWnd = nullptr;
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

TEST_F(MainFrame, RecentAlbumsInTheFileMenu) {
  ASSERT_TRUE(dir.write(QStringLiteral("kept.alb"), "x"));
  ProfileStore::instance().writeString(QStringLiteral("Recent File List"), QStringLiteral("File1"), dir.file(QStringLiteral("gone.alb")));
  ProfileStore::instance().writeString(QStringLiteral("Recent File List"), QStringLiteral("File2"), dir.file(QStringLiteral("kept.alb")));
  Start();
  QMenu *file = PopupOf(Frame()->MenuResource(ids::IDR_MAINFRAME), QStringLiteral("&File"));
  emit file->aboutToShow();
  QAction *gone = FindItem(file, ids::ID_FILE_MRU_FILE1);
  QAction *kept = FindItem(file, ids::ID_FILE_MRU_FILE1 + 1);
  ASSERT_NE(gone, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(gone->text().startsWith(QStringLiteral("&1 ")));
  EXPECT_TRUE(kept->text().endsWith(QStringLiteral("kept.alb")));
  // An album that no longer opens leaves the list; one that does opens.
  EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_FILE_MRU_FILE1));
  EXPECT_EQ(theApp.m_pRecentFileList->Files().size(), 1);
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

TEST_F(MainFrame, KeyIndicatorsShowTheLockKeys) {
  bool caps = false, num = false;
  const LockKeyReader previous = SetLockKeyReader([&](LockKey key) -> std::optional<bool> {
    if (key == LockKey::Caps) return caps;
    if (key == LockKey::Num) return num;
    return std::nullopt;  // scroll lock: the system does not say
  });
  Start();
  struct Case {
    bool caps, num;
  } cases[] = {{false, false}, {true, false}, {true, true}, {false, true}};
  for (const Case &c : cases) {
    caps = c.caps;
    num = c.num;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &release);
    EXPECT_EQ(Frame()->IndicatorPane(0)->isEnabled(), c.caps);
    EXPECT_EQ(Frame()->IndicatorPane(1)->isEnabled(), c.num);
    EXPECT_FALSE(Frame()->IndicatorPane(2)->isEnabled());
  }
  EXPECT_EQ(Frame()->IndicatorPane(0)->text(), QStringLiteral("CAP"));
  EXPECT_EQ(Frame()->IndicatorPane(2)->text(), QStringLiteral("SCRL"));
  SetLockKeyReader(previous);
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
    theApp.m_pFullScreenWnd = c.fullScreen ? &fullScreen : nullptr;
    help.opened.clear();
    EXPECT_TRUE(CommandRouter::Instance().Execute(c.command)) << c.command;
    EXPECT_EQ(help.openedPages(), QStringList{QString::fromUtf8(c.page)}) << c.command;
  }
  theApp.m_pFullScreenWnd = nullptr;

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
