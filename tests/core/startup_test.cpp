// The start-up sequence with fakes in place of the windows: the shell command, every own switch,
// the services it calls, and the orderly exit.
#include <gtest/gtest.h>

#include <QtCore/QFile>

#include "core/app.h"
#include "core/docview.h"
#include "core/diagnostics.h"
#include "core/helpers.h"
#include "platform/profilestore.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/core/fakes.h"
#include "tests/support/testsupport.h"

namespace {

using namespace fakes;
using testing_support::ScopedProfile;
using testing_support::TempDir;

// Puts the program name in front, because InitInstance takes the whole command line with the
// program at index 0. args({"null"}) gives {"Quirvel", "null"}, and args({}) gives just
// {"Quirvel"}, a start with no arguments.
QStringList args(std::initializer_list<QString> list) {
  QStringList out{QStringLiteral("Quirvel")};
  for (const QString &a : list) out << a;
  return out;
}

// One start of the application with fake windows, ended by its exit.
class StartupTest : public ::testing::Test {
 protected:
  // Runs after the test body even when an ASSERT left it early, so a start that was still going
  // does not leak its frame and documents into the next test. Either sign of a start is enough. It
  // covers only the fixture's own app: a test that makes another CQuirvelApp has to call
  // ExitInstance on it itself.
  void TearDown() override {
    if (app.m_bInitDone || g_pMainFrame) app.ExitInstance();
  }
  // Asks the one document manager of the process, so it also sees documents opened through a
  // second CQuirvelApp made inside a test.
  QList<CDocument *> documents() const { return TheDocManager().GetAllDocuments(); }

  // Nothing is started for real (the desktop's cache tools).
  ScopedHook<ProgramStarter> starter{SetProgramStarter, [](const QString &, const QStringList &) { return true; }};
  ScopedProfile profile;
  ServicesScope services;
  FakeProgram program;
  TempDir dir;
  // Declared last, so it is constructed after the profile, the services and the fakes it works
  // with, and destroyed before them. Keep new supporting members above it.
  CQuirvelApp app;
};

TEST_F(StartupTest, NoArgumentsOpensANewAlbumInTheWizard) {
  ASSERT_TRUE(app.InitInstance(args({})));
  ASSERT_EQ(documents().size(), 1);
  EXPECT_EQ(documents().first()->GetTitle(), QStringLiteral("Album1"));
  EXPECT_TRUE(program.frame->shown);
  EXPECT_FALSE(program.frame->maximised);
  EXPECT_TRUE(program.frame->acceptsDrops);
  EXPECT_TRUE(app.m_bWizardMode);
  // The wizard is seen as a posted command, not as a dialog, so the test does not block. The whole
  // list is compared: a second posted command would fail it too.
  EXPECT_EQ(program.frame->PostedCommands(), QList<int>{ids::ID_ALBUM_INFORMATION});
  // The templates are in the order other parts rely on, all sharing the album document.
  const QList<CDocTemplate *> &templates = TheDocManager().GetTemplates();
  // An ASSERT, since the lines below index the list up to 2 and must not run on a shorter one.
  ASSERT_EQ(templates.size(), 3);
  EXPECT_EQ(templates[0], app.m_pAlbumTemplate);
  EXPECT_EQ(templates[1], app.m_pListTemplate);
  EXPECT_EQ(templates[2], app.m_pLayoutTemplate);
  EXPECT_EQ(templates[0]->GetResourceId(), ids::IDR_ALBUMTYPE);
  EXPECT_EQ(templates[2]->GetResourceId(), ids::IDR_LAYOUTTYPE);
  EXPECT_EQ(templates[0]->GetExtensions(), QStringList{"alb"});
  EXPECT_EQ(program.albums.size(), 1);
  EXPECT_EQ(app.m_strCaptionError, QStringLiteral("Error !"));
  EXPECT_EQ(g_pMainFrame, program.frame);
}

TEST_F(StartupTest, TheWizardStaysAwayOnceTheUserSaidSoForThisVersion) {
  // The entry holds a version string, not a yes or no. It has to be in the profile before
  // InitInstance, which decides about the wizard; with the running version stored there, the new
  // album still opens but no command is posted.
  ProfileStore::instance().writeString("Settings", "NoWizNewFile", GetModuleVersionString());
  ASSERT_TRUE(app.InitInstance(args({})));
  EXPECT_EQ(documents().size(), 1);
  EXPECT_FALSE(app.m_bWizardMode);
  EXPECT_TRUE(program.frame->PostedCommands().isEmpty());
}

// Only the lower-case word "null" means "open nothing". In capitals it is taken as a path, and
// since no such file was written to the folder, InitInstance returns false.
TEST_F(StartupTest, NullOpensNothingAndOtherNamesMustOpen) {
  ASSERT_TRUE(app.InitInstance(args({"null"})));
  EXPECT_TRUE(documents().isEmpty());
  EXPECT_TRUE(program.frame->shown);
  app.ExitInstance();

  // "NULL" is a file name like any other; one that does not open ends the start.
  CQuirvelApp other;
  EXPECT_FALSE(other.InitInstance(args({dir.file("NULL")})));
  // Ended here although its start failed, because TearDown looks after the fixture's app only.
  other.ExitInstance();
}

TEST_F(StartupTest, OpensTheNamedAlbumAndAddsItToTheRecentFiles) {
  const QString album = dir.file("holiday.alb");
  // One byte is enough content for these tests: what counts is that the file exists when
  // InitInstance opens it.
  ASSERT_TRUE(dir.write("holiday.alb", "x"));
  ASSERT_TRUE(app.InitInstance(args({album})));
  ASSERT_EQ(documents().size(), 1);
  EXPECT_EQ(documents().first()->GetPathName(), album);
  EXPECT_FALSE(app.m_bWizardMode);
  EXPECT_EQ(app.m_pRecentFileList->Files(), QStringList{album});
  app.ExitInstance();
  // The recent lists are written at exit.
  EXPECT_EQ(ProfileStore::instance().readString("Recent File List", "File1"), album);
}

TEST_F(StartupTest, LoadLastAlbumWinsWhileTheLastAlbumExists) {
  const QString last = dir.file("last.alb");
  const QString named = dir.file("named.alb");
  dir.write("last.alb", "x");
  dir.write("named.alb", "x");
  // The last album is whatever the profile lists as File1, so it is planted before the start. With
  // both files on disk, the switch beats the named file and just one document opens.
  ProfileStore::instance().writeString("Recent File List", "File1", last);
  ASSERT_TRUE(app.InitInstance(args({named, "-loadlastalbum"})));
  ASSERT_EQ(documents().size(), 1);
  EXPECT_EQ(documents().first()->GetPathName(), last);
  app.ExitInstance();

  // The last album was deleted: the command line's own file is used.
  QFile::remove(last);
  CQuirvelApp again;
  // The switch is written without its dash this time and is still not taken for a file name: the
  // single document is the named album.
  ASSERT_TRUE(again.InitInstance(args({named, "loadlastalbum"})));
  ASSERT_EQ(documents().size(), 1);
  EXPECT_EQ(documents().first()->GetPathName(), named);
  again.ExitInstance();
}

// The mode is built from bits that add up: -auto gives 0x10000, multi gives 0x20000, and both
// together 0x30000. The sub-mode starts at 1 and changes only when a valid number follows multi,
// so "3" gives 3 while "4" leaves 1. The rows also mix "-", "/" and no prefix, which are all
// accepted. Each has "null", so no album opens and no wizard command gets into the posted list.
TEST_F(StartupTest, SlideshowSwitches) {
  struct Case {
    QStringList arguments;
    int mode;
    int subMode;
    QList<int> posted;
  } cases[] = {
      {args({"null", "-auto"}), 0x10000, 1, {}},
      {args({"null", "/multi", "2"}), 0x20000, 2, {}},
      {args({"null", "multi", "4"}), 0x20000, 1, {}},  // 4 is no sub-mode: unchanged
      {args({"null", "-multi"}), 0x20000, 1, {}},
      {args({"null", "-auto", "-multi", "3", "-play"}), 0x30000, 3, {ids::ID_PLAY}},
      {args({"null", "-play", "-playrnd"}), 0, 1, {ids::ID_PLAY}},  // play wins
      {args({"null", "playrnd"}), 0, 1, {ids::ID_PLAY_RND}},
  };
  for (const Case &c : cases) {
    // A fresh application for each row, since mode and sub-mode are kept in the object and would
    // carry over. The exit at the end of the round matters as well, because the main frame and the
    // document manager are shared.
    CQuirvelApp a;
    ASSERT_TRUE(a.InitInstance(c.arguments));
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(a.m_nSlideshowMode, c.mode) << what;
    EXPECT_EQ(a.m_nMultiSubMode, c.subMode) << what;
    EXPECT_EQ(program.frame->PostedCommands(), c.posted) << what;
    a.ExitInstance();
  }
}

TEST_F(StartupTest, MaxwndMaximisesTheWindow) {
  // Switches are matched whatever their case, unlike the word "null".
  ASSERT_TRUE(app.InitInstance(args({"null", "/MAXWND"})));
  EXPECT_TRUE(program.frame->shown);
  EXPECT_TRUE(program.frame->maximised);
}

TEST_F(StartupTest, TabSelectsTheKeywordTabOfTheActiveAlbum) {
  struct Case { QStringList arguments; int tab; } cases[] = {
      {args({"/tab", "3"}), 3},      // the value is the tab's, not a file to open
      {args({"-tab", "seven"}), 0},  // not a number: tab 0
      {args({"-tab"}), 0},
  };
  for (const Case &c : cases) {
    CQuirvelApp a;
    ASSERT_TRUE(a.InitInstance(c.arguments)) << c.arguments.join(' ').toStdString();
    ASSERT_FALSE(program.albums.isEmpty());
    // Takes the last album window in the list, the one made by this round's start. It is read
    // before ExitInstance, while that start is still up.
    EXPECT_EQ(program.albums.last()->activeTab, c.tab) << c.arguments.join(' ').toStdString();
    a.ExitInstance();
  }
  // Without an album window nothing happens.
  ASSERT_TRUE(app.InitInstance(args({"null", "-tab", "3"})));
}

TEST_F(StartupTest, ScriptRunsHiddenAndIsNotOpenedAsAFile) {
  const QString script = dir.file("show.vbs");
  dir.write("show.vbs", "MsgBox 1");
  // /script uses up the argument after it. If the path were left on the command line it would be
  // opened as a document, and the path checked at the end would not be empty.
  ASSERT_TRUE(app.InitInstance(args({"/script", script})));
  ASSERT_EQ(program.scripts.runs.size(), 1);
  const FakeScriptHost::Run &run = program.scripts.runs.first();
  EXPECT_EQ(run.script, script);
  EXPECT_EQ(run.language, -1);
  EXPECT_FALSE(run.show);
  EXPECT_TRUE(run.post);
  EXPECT_FALSE(run.editOnly);
  ASSERT_EQ(documents().size(), 1);  // a new album, not the script
  EXPECT_TRUE(documents().first()->GetPathName().isEmpty());
}

TEST_F(StartupTest, StartedByAnAutomationClientShowsNothingAndTakesNoSwitch) {
  // No "null" is given, so the empty document list below comes from -automation alone. The
  // switches after it would otherwise set the mode to 0x10000, post a command and maximise the
  // window.
  ASSERT_TRUE(app.InitInstance(args({"-automation", "-play", "-auto", "-maxwnd"})));
  EXPECT_TRUE(app.m_bStartedByAutomation);
  EXPECT_FALSE(program.frame->shown);
  EXPECT_EQ(app.m_nSlideshowMode, 0);
  EXPECT_TRUE(documents().isEmpty());
  EXPECT_TRUE(program.frame->PostedCommands().isEmpty());
}

TEST_F(StartupTest, AnUnknownSwitchIsIgnored) {
  // The unknown switch stands first to show that it neither stops the parsing nor swallows the
  // next argument: "null" still takes effect. It is recorded with its dash.
  ASSERT_TRUE(app.InitInstance(args({"-frobnicate", "null"})));
  EXPECT_EQ(app.m_cmdInfo.m_unknownSwitches, QStringList{"-frobnicate"});
  EXPECT_TRUE(documents().isEmpty());
}

TEST_F(StartupTest, ServicesAreCalledInTheirPlaces) {
  struct Stereo : StereoDisplayClient {
    // Returning 0 counts as success here: m_bStereoDisplay becomes true and the value from Query
    // is taken over.
    int Open() override { return 0; }
    std::uint32_t Query() override { return 0x42; }
    void Close() override { ++closed; }
    int closed = 0;
  } stereo;
  struct Server : AutomationServer {
    bool Connect() override { return ++connected, true; }
    void UpdateRegistration() override { ++updated; }
    void Disconnect() override { ++disconnected; }
    void *GetAppDispatch(bool) override { return this; }
    int connected = 0, updated = 0, disconnected = 0;
  } server;
  int toolsLoaded = 0, enginesLoaded = 0, colorLoaded = 0;
  Services().stereoDisplay = &stereo;
  Services().automationServer = &server;
  Services().loadCustomTools = [&] { ++toolsLoaded; };
  Services().loadScriptEngines = [&] { ++enginesLoaded; };
  Services().loadColorSettings = [&] { ++colorLoaded; };
  // Starts at -1 so that a loader that never ran cannot be mistaken for one that saw a value. The
  // lambda copies the field at the moment it is called, which proves it was already set by then.
  int firstStartSeen = -1;
  Services().loadXtensions = [&](QList<QuirvelXtension *> &list) {
    firstStartSeen = app.m_nFirstStarted;
    list << new FakePlugin;
    return 1;
  };
  Services().createTransitionEngine = [] { return new TransitionEngine; };

  ASSERT_TRUE(app.InitInstance(args({"null"})));
  EXPECT_EQ(firstStartSeen, 1);  // the plug-in loader sees the first start
  EXPECT_EQ(app.m_plugins.size(), 1);
  EXPECT_TRUE(app.m_bStereoDisplay);
  EXPECT_EQ(app.m_nStereoDisplayValue, 0x42u);
  EXPECT_EQ(server.connected, 1);
  EXPECT_EQ(server.updated, 1);
  EXPECT_EQ(toolsLoaded, 1);
  EXPECT_EQ(enginesLoaded, 1);
  EXPECT_EQ(colorLoaded, 1);
  EXPECT_NE(app.m_pTransitions, nullptr);
  EXPECT_TRUE(app.m_bICMAvailable);
  EXPECT_NE(app.m_pFavorites, nullptr);
  // Called in the body, not left to TearDown: the exit calls Disconnect and Close on the two local
  // objects, which no longer exist once the body returns.
  app.ExitInstance();
  EXPECT_EQ(app.m_pTransitions, nullptr);
  EXPECT_EQ(server.disconnected, 1);
  EXPECT_EQ(stereo.closed, 1);
  EXPECT_TRUE(app.m_plugins.isEmpty());
}

TEST_F(StartupTest, ScriptFilesOpenForEditingWithAnAlbum) {
  Services().fileKindFromExtension = [](const QString &path) {
    if (path.endsWith(".vbs")) return 12;
    if (path.endsWith(".alb")) return 30;
    return 1;
  };
  ASSERT_TRUE(app.InitInstance(args({"null"})));
  ASSERT_TRUE(documents().isEmpty());
  // The path is never written to disk; the kind comes from the extension through the service
  // above. The result is the album the script is attached to, not a document for the script, which
  // is why the second script returns the same pointer.
  CDocument *doc = app.OpenDocumentFile(dir.file("edit.vbs"));
  ASSERT_NE(doc, nullptr);  // no album was open: a new one was made
  EXPECT_EQ(documents().size(), 1);
  ASSERT_EQ(program.scripts.runs.size(), 1);
  EXPECT_TRUE(program.scripts.runs[0].show);
  EXPECT_TRUE(program.scripts.runs[0].editOnly);
  EXPECT_EQ(app.OpenDocumentFile(dir.file("second.vbs")), doc);  // the first album again
  EXPECT_EQ(app.OpenDocumentFile(dir.file("picture.jpg")), nullptr);
}

TEST_F(StartupTest, FileExitClosesTheWindowUnlessASlideshowRuns) {
  ASSERT_TRUE(app.InitInstance(args({"null"})));
  QWidget fullScreen;
  // The widget lives on the stack, so the application may only let go of its pointer and must not
  // delete it. While the pointer is set, the exit command is refused.
  app.m_pFullScreenWnd = &fullScreen;
  app.OnCommand(ids::ID_APP_EXIT);
  EXPECT_FALSE(program.frame->closed);
  // A close request from outside ends the show first.
  app.OnCloseRequest();
  EXPECT_TRUE(program.frame->closed);
  EXPECT_EQ(app.m_pFullScreenWnd, nullptr);
}

TEST_F(StartupTest, ExitWritesTheLayoutListAndUpdatesReachEveryDocument) {
  ASSERT_TRUE(app.InitInstance(args({})));
  app.m_pLayoutMRU->Add(dir.file("sheet.slt"));
  auto *view = static_cast<FakeView *>(program.views.first());
  // Has to come before ExitInstance, while the view still exists. The number passed in arrives at
  // the view unchanged as its hint.
  app.UpdateAllDocuments(2);
  EXPECT_EQ(view->hints, QList<std::intptr_t>{2});
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(ProfileStore::instance().readString("Recent Layout List", "SheetLayout1"), dir.file("sheet.slt"));
  EXPECT_EQ(g_pMainFrame, nullptr);
  EXPECT_TRUE(TheDocManager().GetTemplates().isEmpty());
}

}  // namespace

namespace {

TEST_F(StartupTest, FileOpenOffersAlbumsAndOpensTheChoice) {
  ASSERT_TRUE(app.InitInstance(args({"null"})));
  const QString album = dir.file("chosen.alb");
  dir.write("chosen.alb", "x");
  QStringList filters;
  // The window layer's chooser stands in here; tests/windows checks the dialog itself.
  Services().chooseFileToOpen = [&](QWidget *, const QString &, const QStringList &offered) {
    filters = offered;
    return album;
  };
  app.OnCommand(ids::ID_FILE_OPEN);
  EXPECT_EQ(filters, (QStringList{"Quirvel albums (*.alb)", "All files (*)"}));
  ASSERT_EQ(documents().size(), 1);
  EXPECT_EQ(documents().first()->GetPathName(), album);
}

TEST_F(StartupTest, PrintSetupAndAboutGoThroughTheDialogService) {
  ASSERT_TRUE(app.InitInstance(args({"null"})));
  int printDialogs = 0;
  // Two different kinds of nothing: no value means the dialog was cancelled, while an empty string
  // is a confirmed choice. The lambda holds this variable by reference, so changing it later
  // changes what the next dialog returns.
  std::optional<QString> answer;  // cancelled
  QString offered;
  Services().setUpPrinter = [&](QWidget *, const QString &printer) {
    ++printDialogs;
    offered = printer;
    return answer;
  };
  app.m_icm.m_strPrinterName = QStringLiteral("kept");
  app.OnCommand(ids::ID_FILE_PRINT_SETUP);
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(offered, QStringLiteral("kept"));
  EXPECT_EQ(app.m_icm.m_strPrinterName, QStringLiteral("kept"));  // cancelled: nothing changes

  // Confirmed: the chosen printer is the one colour management prepares printed pictures for.
  answer = QString();  // the system's default
  app.OnCommand(ids::ID_FILE_PRINT_SETUP);
  EXPECT_EQ(app.m_icm.m_strPrinterName, QString());

  // About: the settings part's dialog when there is one, else a box with the version.
  {
    // At this point no settings dialogs are set, so About falls back to the message box, which the
    // recorder catches for this block only.
    testing_support::MessageRecorder boxes;
    app.OnCommand(ids::ID_APP_ABOUT);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Quirvel ") + app.m_strVersion);
  }
  struct Dialogs : SettingsDialogs {
    void RunSetupSheet(QWidget *, int) override {}
    int RunAlbumInfoSheet(CQuirvelDoc &, const QString &, CView *, bool, bool *) override { return 0; }
    int RunPictureInfo(CView *, MyPicture *, bool) override { return 0; }
    void RunDebugDialog(QWidget *) override {}
    void RunAbout(QWidget *) override { ++about; }
    int about = 0;
  } dialogs;
  Services().settingsDialogs = &dialogs;
  app.OnCommand(ids::ID_HELP_ABOUT);
  EXPECT_EQ(dialogs.about, 1);
  EXPECT_FALSE(app.OnCommand(4711));  // not the application's
}

}  // namespace
