// The command router without a window: a chain of plain targets (a view that is no widget, its
// document, a frame and the application) runs a command by id, keeps a disabled one from running
// and runs a posted one later, as the full-screen window and the automation server will use it;
// an automation client runs commands with no window at all, and only those the registry allows.
#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtTest/QTest>

#include "core/docview.h"
#include "resources/ids.h"
#include "windows/commands/commandrouter.h"

namespace {

class RecordingTarget : public CommandMapTarget {
 public:
  RecordingTarget(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
  void Handle(int id, std::function<void(CmdUI &)> update = {}) {
    m_commands.On(id, [this, id] { *m_log << QStringLiteral("%1:%2").arg(m_name).arg(id); }, std::move(update));
  }

 private:
  QString m_name;
  QStringList *m_log;
};

class WindowlessView : public CView, public RecordingTarget {
 public:
  explicit WindowlessView(QStringList *log) : RecordingTarget(QStringLiteral("view"), log) {}
  void OnUpdate(CView *, std::intptr_t, void *) override {}
};

class RecordingDocument : public CDocument, public RecordingTarget {
 public:
  explicit RecordingDocument(QStringList *log) : RecordingTarget(QStringLiteral("doc"), log) {}
};

TEST(CommandRouterWithoutWindows, ChainRunsStateDecidesPostsRunLater) {
  QStringList log;
  WindowlessView view(&log);
  RecordingDocument doc(&log);
  doc.AddView(&view);
  RecordingTarget frame(QStringLiteral("frame"), &log);
  RecordingTarget app(QStringLiteral("app"), &log);
  CommandRouter router;
  CView *active = &view;
  router.SetActiveViewSource([&] { return active; });
  router.SetMainFrameTarget(&frame);
  router.SetApplicationTarget(&app);
  EXPECT_EQ(router.Chain(), (QList<CommandTarget *>{&view, &doc, &frame, &app}));

  // The first target with a handler runs it.
  doc.Handle(ids::ID_SORT_DATE);
  frame.Handle(ids::ID_SORT_DATE);
  app.Handle(ids::ID_ALBUM_INFORMATION);
  EXPECT_TRUE(router.Execute(ids::ID_SORT_DATE));
  EXPECT_TRUE(router.Execute(ids::ID_ALBUM_INFORMATION));
  EXPECT_EQ(log, (QStringList{QStringLiteral("doc:%1").arg(ids::ID_SORT_DATE),
                              QStringLiteral("app:%1").arg(ids::ID_ALBUM_INFORMATION)}));

  // An update handler that disables it keeps it from running; nobody's command is disabled.
  log.clear();
  bool enabled = false;
  view.Handle(ids::ID_DELETE, [&](CmdUI &ui) { ui.Enable(enabled); });
  EXPECT_FALSE(router.IsEnabled(ids::ID_DELETE));
  EXPECT_FALSE(router.Execute(ids::ID_DELETE));
  EXPECT_FALSE(router.Execute(ids::ID_FIND));
  EXPECT_TRUE(log.isEmpty());

  // A posted command runs once the event loop gets to it, in the chain of that moment.
  enabled = true;
  ASSERT_TRUE(router.PostCommand(ids::ID_DELETE));
  ASSERT_TRUE(router.PostPostCommand(ids::ID_SORT_DATE));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }, 5000));
  EXPECT_EQ(log, (QStringList{QStringLiteral("view:%1").arg(ids::ID_DELETE),
                              QStringLiteral("doc:%1").arg(ids::ID_SORT_DATE)}));

  // Without an active view the frame and the application remain.
  active = nullptr;
  EXPECT_EQ(router.Chain(), (QList<CommandTarget *>{&frame, &app}));
  doc.RemoveView(&view);
}

TEST(CommandRouterWithoutWindows, AutomationRunsAllowedCommandsWithNoWindowAndRefusesTheOthers) {
  // No main frame, no view: the application alone is the chain.
  QStringList log;
  RecordingTarget app(QStringLiteral("app"), &log);
  CommandRouter router;
  router.SetActiveViewSource([] { return nullptr; });
  router.SetApplicationTarget(&app);
  ASSERT_EQ(router.Chain(), (QList<CommandTarget *>{&app}));

  constexpr int kNoCommand = 32784;  // an id between two of the program's commands
  app.Handle(ids::ID_ALBUM_INFORMATION);
  app.Handle(ids::ID_SHARE_PICTURES);
  app.Handle(ids::ID_INLINE_EDIT_END);
  app.Handle(kNoCommand);
  app.Handle(ids::ID_DELETE, [](CmdUI &ui) { ui.Enable(false); });
  using Result = CommandRouter::AutomationResult;
  struct Case {
    int id;
    Result result;
    bool runsForTheUser;  // through Execute, as a menu or a key gives it
  } cases[] = {
      {ids::ID_ALBUM_INFORMATION, Result::Ran, true},
      // Handled and enabled, but kept for the user, or no command of the program at all.
      {ids::ID_SHARE_PICTURES, Result::NotAllowed, true},
      {ids::ID_INLINE_EDIT_END, Result::NotAllowed, true},
      {kNoCommand, Result::NotAllowed, true},
      {0, Result::NotAllowed, false},
      {-ids::ID_ALBUM_INFORMATION, Result::NotAllowed, false},
      // Allowed, but disabled now, or nobody there to run it.
      {ids::ID_DELETE, Result::Disabled, false},
      {ids::ID_SORT_DATE, Result::Disabled, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    log.clear();
    EXPECT_EQ(router.ExecuteForAutomation(c.id), c.result);
    const QStringList ran{QStringLiteral("app:%1").arg(c.id)};
    EXPECT_EQ(log, c.result == Result::Ran ? ran : QStringList());
    log.clear();
    EXPECT_EQ(router.Execute(c.id), c.runsForTheUser);
    EXPECT_EQ(log, c.runsForTheUser ? ran : QStringList());
  }
}

}  // namespace
