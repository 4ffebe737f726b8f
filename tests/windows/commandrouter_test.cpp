// The command router's chain, command state on actions, posted commands and command texts.
#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <thread>

#include "core/docview.h"
#include "core/services.h"
#include "platform/appevents.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/windowstest.h"
#include "windows/commandactions.h"
#include "windows/commandrouter.h"

namespace {

// Every target records what it ran; what it handles is set per test.
class RecordingTarget : public CommandMapTarget {
 public:
  explicit RecordingTarget(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
  // The lambda keeps a pointer to this target and writes "name:id", for example "view:5", so one
  // shared log shows both which target ran and in what order.
  void Handle(int id) {
    m_commands.On(id, [this, id] { *m_log << QStringLiteral("%1:%2").arg(m_name).arg(id); });
  }
  // Registers the same logging action together with an update handler. That handler sets the
  // enabled state, then reports the mark as either a radio state or a check state, never both.
  void HandleWithState(int id, bool enabled, bool checked, bool radio = false) {
    m_commands.On(
        id, [this, id] { *m_log << QStringLiteral("%1:%2").arg(m_name).arg(id); },
        [enabled, checked, radio](CmdUI &ui) {
          ui.Enable(enabled);
          if (radio) ui.SetRadio(checked);
          else ui.SetCheck(checked);
        });
  }
  // Lets a test register an update handler without a run handler, which neither Handle nor
  // HandleWithState can do.
  CommandMap &Map() { return m_commands; }

 private:
  QString m_name;
  // Not owned. The fixture's targets write to the same list, so it must outlive them.
  QStringList *m_log;
};

// The widget is a plain member that also has a Qt parent. The view must therefore be destroyed
// before that parent; otherwise the parent would try to delete a widget that was never allocated
// on its own.
class FakeView : public CView, public RecordingTarget {
 public:
  FakeView(QStringList *log, QWidget *parent) : RecordingTarget(QStringLiteral("view"), log), m_widget(parent) {}
  void OnUpdate(CView *, std::intptr_t, void *) override {}
  QWidget *GetWidget() override { return &m_widget; }

 private:
  QWidget m_widget;
};

class FakeDocument : public CDocument, public RecordingTarget {
 public:
  explicit FakeDocument(QStringList *log) : RecordingTarget(QStringLiteral("doc"), log) {}
};

class FakeChildFrame : public QWidget, public RecordingTarget {
 public:
  FakeChildFrame(QStringList *log, QWidget *parent) : QWidget(parent), RecordingTarget(QStringLiteral("child"), log) {}
};

// The host object is the command target, while its window is an ordinary QWidget that knows
// nothing of commands. Messages posted to that window reach a handler only if something takes them
// over, as ForwardMessagesOf does.
class FakeMainFrame : public MainFrameHost, public RecordingTarget {
 public:
  explicit FakeMainFrame(QStringList *log) : RecordingTarget(QStringLiteral("main"), log) {}
  QWidget *GetWindow() override { return &window; }
  QObject *GetMessageTarget() override { return &window; }
  void SetMessageText(const QString &) override {}
  void SetStatusInfoText(const QString &) override {}
  void BeginProgress(int) override {}
  void StepProgress(int) override {}
  void EndProgress() override {}
  CView *GetActiveView() override { return activeView; }
  void Show(bool) override {}
  void Close() override {}
  QWidget window;
  CView *activeView = nullptr;
};

// The whole chain: main window > child frame > view widget, a document with the view, and the
// application at the end. g_pMainFrame points at the fake for the test.
class CommandChain : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, whatever the order written here: the log
  // first because the targets point to it, then each parent window before its child. Destruction
  // runs the other way, so every child widget leaves its parent while that parent still exists.
  CommandChain()
      : main(&log), child(&log, &main.window), view(&log, &child), doc(&log), app(QStringLiteral("app"), &log) {
    doc.AddView(&view);
    main.activeView = &view;
    router.SetApplicationTarget(&app);
  }
  // The document is destroyed before the view, so the link is undone here while both are alive. A
  // test that moves the view to another document has to give it back to doc before it ends.
  ~CommandChain() override { doc.RemoveView(&view); }

  QStringList log;
  FakeMainFrame main;
  FakeChildFrame child;
  FakeView view;
  FakeDocument doc;
  RecordingTarget app;
  CommandRouter router;

 private:
  // Declared last so that it is destroyed first: g_pMainFrame gets its old value back before the
  // fake frame it points to is gone.
  ScopedValue<MainFrameHost *> m_frame{g_pMainFrame, &main};
};

TEST_F(CommandChain, FirstTargetWithAHandlerRunsTheCommand) {
  struct Case {
    const char *name;
    QList<RecordingTarget *> handlers;
    QString ran;
  };
  const int id = ids::ID_ADD_FILES;
  // Each case gets its own router and targets so that handlers do not pile up.
  const QList<Case> cases = {
      {"view before everyone", {&view, &doc, &child, &main, &app}, QStringLiteral("view")},
      {"document before frames", {&doc, &child, &main}, QStringLiteral("doc")},
      {"child frame before main frame", {&child, &main, &app}, QStringLiteral("child")},
      {"main frame before application", {&main, &app}, QStringLiteral("main")},
      {"unhandled reaches the application", {&app}, QStringLiteral("app")},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Handlers stay registered on the fixture's targets from one case to the next. Offsets of
    // 1000, 2000 and so on keep an earlier case's handler, such as the view's from the first case,
    // from answering a later one.
    const int caseId = id + 1000 * ++n;  // a fresh id per case
    for (RecordingTarget *t : c.handlers) t->Handle(caseId);
    log.clear();
    EXPECT_TRUE(router.Execute(caseId));
    // Comparing the whole list also proves that the later targets with a handler for this id
    // stayed silent.
    EXPECT_EQ(log, QStringList{QStringLiteral("%1:%2").arg(c.ran).arg(caseId)});
  }
}

TEST_F(CommandChain, NobodysCommandIsDisabledAndDoesNotRun) {
  EXPECT_FALSE(router.IsEnabled(ids::ID_FIND));
  EXPECT_FALSE(router.Execute(ids::ID_FIND));
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(CommandChain, FirstUpdateHandlerDecidesAndDisabledCommandsDoNotRun) {
  // The view runs the command, the child frame's update handler disables it.
  view.Handle(ids::ID_DELETE);
  // Only an update handler is added, so the child frame decides the state of a command that it
  // does not run itself.
  child.Map().OnUpdate(ids::ID_DELETE, [](CmdUI &ui) { ui.Enable(false); });
  main.HandleWithState(ids::ID_DELETE, true, true);
  CmdUI ui(ids::ID_DELETE);
  router.UpdateCommandUI(ui);
  EXPECT_FALSE(ui.enabled);
  // The main frame's handler would have enabled and checked the command. An unchecked result shows
  // that the search ended at the child frame and did not merge the two answers.
  EXPECT_FALSE(ui.checked);
  // The view does have a run handler, but Execute asks for the state first and gives up on a
  // disabled command.
  EXPECT_FALSE(router.Execute(ids::ID_DELETE));
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(CommandChain, WithoutActiveViewTheFramesAndApplicationRemain) {
  main.activeView = nullptr;
  view.Handle(ids::ID_SLIDESHOW);
  app.Handle(ids::ID_SLIDESHOW);
  EXPECT_TRUE(router.Execute(ids::ID_SLIDESHOW));
  EXPECT_EQ(log, QStringList{QStringLiteral("app:%1").arg(ids::ID_SLIDESHOW)});
  // With the active view set, five targets can be reached. Without it two remain, and the view's
  // handler is not run although the view still exists.
  EXPECT_EQ(router.Chain().size(), 2);
}

TEST_F(CommandChain, DocumentCommandsMayLiveInAChildObject) {
  // A document of the core cannot be a target itself: the windows layer hangs one below it.
  class Handlers : public QObject, public RecordingTarget {
   public:
    Handlers(QObject *parent, QStringList *log) : QObject(parent), RecordingTarget(QStringLiteral("dochandlers"), log) {}
  };
  CDocument plain;
  // The document is the QObject parent and deletes this object, so the test must not.
  auto *handlers = new Handlers(&plain, &log);
  handlers->Handle(ids::ID_FILE_SAVE);
  // The router finds the document through the active view, so the view has to change documents for
  // plain to enter the chain.
  doc.RemoveView(&view);
  plain.AddView(&view);
  EXPECT_TRUE(router.Execute(ids::ID_FILE_SAVE));
  EXPECT_EQ(log, QStringList{QStringLiteral("dochandlers:%1").arg(ids::ID_FILE_SAVE)});
  // Undo the move before plain goes out of scope: the view outlives it, and the fixture's
  // destructor expects to remove the view from doc.
  plain.RemoveView(&view);
  doc.AddView(&view);
}

TEST_F(CommandChain, StateReachesTheActionBeforeTheMenuShows) {
  bool checked = false;
  bool enabled = true;
  // Both lambdas refer to the local flags, so changing a flag changes what the next update reports
  // without registering anything again.
  main.Map().On(
      ids::ID_AUTOMATIC_SLIDESHOW, [&] { checked = !checked; },
      [&](CmdUI &ui) {
        ui.Enable(enabled);
        ui.SetCheck(checked);
      });
  CommandActions actions(router);
  QAction *a = actions.Action(ids::ID_AUTOMATIC_SLIDESHOW);
  // Asking twice for one id gives the same action, so a menu and a toolbar showing that command
  // share its state.
  EXPECT_EQ(a, actions.Action(ids::ID_AUTOMATIC_SLIDESHOW));
  EXPECT_EQ(a->text(), QStringLiteral("A&utomatic slideshow"));
  QMenu menu;
  menu.addAction(a);
  actions.WatchMenu(&menu);

  struct Step {
    bool enabled, checked;
  } steps[] = {{true, true}, {false, false}, {true, false}};
  for (const Step &s : steps) {
    enabled = s.enabled;
    checked = s.checked;
    // Emitting the signal by hand triggers the update without opening a menu window.
    emit menu.aboutToShow();
    EXPECT_EQ(a->isEnabled(), s.enabled);
    EXPECT_EQ(a->isChecked(), s.checked);
  }
  // Triggering runs the command through the router and shows its new state at once.
  enabled = true;
  checked = false;
  // QAction ignores trigger() while disabled, so the action is enabled here whatever the last step
  // left behind.
  a->setEnabled(true);
  a->trigger();
  EXPECT_TRUE(checked);
  // The handler turned the flag from false to true, and the action shows it although aboutToShow
  // was not emitted again.
  EXPECT_TRUE(a->isChecked());
}

TEST_F(CommandChain, RadioStateAndNewText) {
  main.Map().OnUpdate(ids::ID_CROP_DEFINE, [](CmdUI &ui) {
    ui.SetRadio(true);
    ui.SetText(QStringLiteral("Define"));
  });
  CommandActions actions(router);
  QAction *a = actions.Action(ids::ID_CROP_DEFINE);
  actions.UpdateAction(a);
  EXPECT_TRUE(a->isChecked());
  // The radio state puts the action into an exclusive group. This must be an assertion that stops
  // the test, since the next line uses the pointer.
  ASSERT_NE(a->actionGroup(), nullptr);
  EXPECT_TRUE(a->actionGroup()->isExclusive());
  EXPECT_EQ(a->text(), QStringLiteral("Define"));
}

TEST_F(CommandChain, ToolBarFollowsTheStateOnIdle) {
  bool enabled = false;
  main.Map().On(ids::ID_FIND_NEXT, [] {}, [&](CmdUI &ui) { ui.Enable(enabled); });
  CommandActions actions(router);
  QToolBar bar;
  bar.addAction(actions.Action(ids::ID_FIND_NEXT));
  actions.WatchToolBar(&bar);
  QAction *a = actions.Action(ids::ID_FIND_NEXT);
  EXPECT_FALSE(a->isEnabled());
  enabled = true;
  // Input makes the program busy, then idle: the bar catches up once the events are handled.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
  // sendEvent delivers the key release at once, but the refresh comes later, when the wait below
  // lets the event loop run.
  QCoreApplication::sendEvent(&bar, &release);
  EXPECT_TRUE(QTest::qWaitFor([&] { return a->isEnabled(); }, 2000));
}

TEST_F(CommandChain, PostedCommandsRunLaterOnTheInterfaceThread) {
  main.Handle(ids::ID_SETUP);
  main.Handle(ids::ID_RUN_SCRIPT);
  main.Handle(ids::ID_FIND);
  ASSERT_TRUE(router.PostCommand(ids::ID_SETUP));
  EXPECT_TRUE(log.isEmpty());
  ASSERT_TRUE(router.PostPostCommand(ids::ID_RUN_SCRIPT));
  // Posting from another thread must only queue the command. The log has no lock, so its handler
  // has to run on the thread that waits below.
  std::thread worker([this] { router.PostCommand(ids::ID_FIND); });
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }, 2000));
  // Only the presence of each entry is checked, so this test promises no order among the three
  // posted commands.
  EXPECT_TRUE(log.contains(QStringLiteral("main:%1").arg(ids::ID_SETUP)));
  EXPECT_TRUE(log.contains(QStringLiteral("main:%1").arg(ids::ID_RUN_SCRIPT)));
  EXPECT_TRUE(log.contains(QStringLiteral("main:%1").arg(ids::ID_FIND)));
  // A frame that receives the messages itself hands them to the router.
  log.clear();
  // The id sits in the low 16 bits and a 1 above them. The log must show the bare id, so the upper
  // bits have to be masked off.
  AppMessageEvent direct(msg::WM_COMMAND, std::uintptr_t(ids::ID_SETUP) | (1u << 16), 0);
  EXPECT_TRUE(router.HandleMessage(&direct));
  EXPECT_EQ(log, QStringList{QStringLiteral("main:%1").arg(ids::ID_SETUP)});
  QEvent other(QEvent::User);
  // An event that is no command message is reported as not handled, so a caller can pass it on.
  EXPECT_FALSE(router.HandleMessage(&other));
}

TEST_F(CommandChain, CommandsPostedToTheFrameReachTheRouter) {
  // The core posts to the main frame's message target; the router takes those messages over.
  main.Handle(ids::ID_ALBUM_INFORMATION);
  router.ForwardMessagesOf(main.GetMessageTarget());
  PostCommandMessage(main.GetMessageTarget(), ids::ID_ALBUM_INFORMATION);
  // Unlike WM_COMMAND, this message carries the id in its last argument and leaves the first one
  // zero.
  PostAppMessage(main.GetMessageTarget(), msg::WM_POSTCOMMAND, 0, ids::ID_ALBUM_INFORMATION);
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }, 2000));
  EXPECT_EQ(log, (QStringList{QStringLiteral("main:%1").arg(ids::ID_ALBUM_INFORMATION),
                              QStringLiteral("main:%1").arg(ids::ID_ALBUM_INFORMATION)}));
}

TEST(CommandMessages, SentCommandReachesATargetWindow) {
  class TargetWindow : public QWidget, public CommandMapTarget {
   public:
    TargetWindow() { m_commands.On(ids::ID_INLINE_EDIT_END, [this] { ++ends; }); }
    int ends = 0;

   protected:
    // A handled command message stops here; the rest continues to QWidget, which still needs its
    // own events.
    bool event(QEvent *e) override { return DispatchCommandMessage(this, e) || QWidget::event(e); }
  };
  TargetWindow w;
  EXPECT_TRUE(SendCommandMessage(&w, ids::ID_INLINE_EDIT_END));
  // The count is already 1 without the event loop running: sending is synchronous, unlike posting.
  EXPECT_EQ(w.ends, 1);
  EXPECT_FALSE(SendCommandMessage(nullptr, ids::ID_INLINE_EDIT_END));
}

TEST(CommandTexts, PromptsAndTipsComeFromIdPlus5000) {
  struct Case {
    int id;
    QString prompt;
    QString tip;
  };
  const Case cases[] = {
      {ids::ID_ADD_FILES, QStringLiteral("Adds picture files to the album"), QStringLiteral("Add files")},
      {ids::ID_CUSTOM_TOOL_FIRST, QStringLiteral("Starts this custom tool (used-defined command)"), QString()},
      {ids::ID_CUSTOM_TOOL_FIRST + 50, QStringLiteral("Starts this custom tool (used-defined command)"), QString()},
      {ids::ID_CUSTOM_TOOL_FIRST + 51, QString(), QString()},  // tool 52 has no custom-tool prompt
      {0, QString(), QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CommandPrompt(c.id), c.prompt);
    EXPECT_EQ(CommandToolTip(c.id), c.tip);
  }
  EXPECT_EQ(CommandMenuText(ids::ID_ADD_FILES), QStringLiteral("&Add files...\tCtrl+A"));
}

TEST(CommandTexts, LanguageFileWinsAndMissingTextsFallBack) {
  // Entry 32771 is the menu text and 37771, which is 5000 higher, holds prompt and tip separated
  // by a line break. The doubled backslashes put the two characters \t and \n into the file, to be
  // converted when the text is read, while a single \n ends a line of the file.
  windows_test::ScopedLanguage lang("[Strings]\n32771=&Ajouter...\\tCtrl+A\n37771=Ajoute des fichiers\\nAjouter\n");
  EXPECT_EQ(CommandMenuText(ids::ID_ADD_FILES), QStringLiteral("&Ajouter...\tCtrl+A"));
  EXPECT_EQ(CommandPrompt(ids::ID_ADD_FILES), QStringLiteral("Ajoute des fichiers"));
  EXPECT_EQ(CommandToolTip(ids::ID_ADD_FILES), QStringLiteral("Ajouter"));
  // The language file has no entry for this id, so the built-in tip is used.
  EXPECT_EQ(CommandToolTip(ids::ID_ADD_FOLDER), QStringLiteral("Add folder"));

  CommandRouter router;
  CommandActions actions(router);
  QAction *a = actions.Action(ids::ID_ADD_FILES);
  EXPECT_EQ(a->statusTip(), QStringLiteral("Ajoute des fichiers"));
  EXPECT_EQ(a->toolTip(), QStringLiteral("Ajouter"));
  // The icon text drops the ampersand and everything from the tab on, but keeps the dots.
  EXPECT_EQ(a->iconText(), QStringLiteral("Ajouter..."));
  QAction *tool = actions.Action(ids::ID_CUSTOM_TOOL_FIRST, QStringLiteral("My tool"));
  // A caption passed in by the caller has no entry to be reloaded from, so retranslating must
  // leave it alone.
  actions.RetranslateActions();
  EXPECT_EQ(tool->text(), QStringLiteral("My tool"));
}

}  // namespace
