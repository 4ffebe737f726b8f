// The message loop's hooks: plug-in message filters and idle entries.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "core/app.h"
#include "core/helpers.h"
#include "platform/appevents.h"
#include "platform/scopedhook.h"
#include "tests/core/fakes.h"

namespace {

using fakes::FakePlugin;

TEST(LoopHooks, PluginsFilterInOrderUntilOneConsumes) {
  CQuirvelApp app;
  auto *first = new FakePlugin;
  auto *consumer = new FakePlugin(true);
  auto *last = new FakePlugin;
  app.m_plugins << first << consumer << last;
  QWidget target;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  EXPECT_TRUE(app.PreTranslateMessage(&target, &key));
  EXPECT_EQ(first->filtered, 1);
  EXPECT_EQ(consumer->filtered, 1);
  EXPECT_EQ(last->filtered, 0);
}

TEST(LoopHooks, IdleAsksForMoreOnceThenFeedsThePlugins) {
  CQuirvelApp app;
  auto *plugin = new FakePlugin;
  app.m_plugins << plugin;
  int uiUpdates = 0;
  QObject::connect(&app, &CQuirvelApp::idleUpdateCommandUi, [&] { ++uiUpdates; });
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_EQ(uiUpdates, 1);
  EXPECT_EQ(plugin->idled, 0);
  EXPECT_FALSE(app.OnIdle(1));
  EXPECT_EQ(plugin->idled, 1);
}

// The application started with fake windows and nothing started for real, its hooks in the loop.
class RunningApp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")})); }
  void TearDown() override { app.ExitInstance(); }

  ScopedHook<ProgramStarter> starter{SetProgramStarter, [](const QString &, const QStringList &) { return true; }};
  fakes::ServicesScope services;
  fakes::FakeProgram program;
  CQuirvelApp app;
};

TEST_F(RunningApp, TheRunningLoopCallsTheHooks) {
  auto *plugin = new FakePlugin(true);
  app.m_plugins << plugin;
  // Idle steps run whenever the loop runs dry and waits: a real, blocking loop runs until then.
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (plugin->idled > 0) loop.quit();
  });
  check.start(10);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_GT(plugin->idled, 0);
  // Input from the system and posted application messages pass the filters; a consumed one goes
  // no further.
  QWidget target;
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  QTest::keyClick(target.windowHandle(), Qt::Key_B);
  EXPECT_EQ(plugin->filtered, 2);  // the press and the release
  const int before = plugin->filtered;
  PostCommandMessage(program.frame, 1234);
  QCoreApplication::sendPostedEvents(program.frame);
  EXPECT_EQ(plugin->filtered, before + 1);
  EXPECT_TRUE(program.frame->commands.isEmpty());
}

TEST_F(RunningApp, EachInputMessagePassesTheFiltersOnceHoweverFarItTravels) {
  auto *plugin = new FakePlugin;  // sees everything, consumes nothing
  app.m_plugins << plugin;
  // Widgets that ignore keys and clicks: each event travels up through all three.
  QWidget outer;
  auto *middle = new QWidget(&outer);
  auto *inner = new QWidget(middle);
  outer.resize(100, 100);
  middle->setGeometry(0, 0, 100, 100);
  inner->setGeometry(0, 0, 100, 100);
  inner->setFocusPolicy(Qt::StrongFocus);
  outer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
  inner->setFocus();
  struct Case { const char *what; std::function<void()> send; int filtered; } cases[] = {
      {"key", [&] { QTest::keyClick(outer.windowHandle(), Qt::Key_B); }, 2},
      {"move", [&] { QTest::mouseMove(outer.windowHandle(), QPoint(50, 50)); }, 1},
      {"click", [&] { QTest::mouseClick(outer.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50)); }, 2},
      // Sent straight to a widget by the program, not taken from the queue: no message to filter.
      {"sent", [&] { QTest::keyClick(inner, Qt::Key_C); }, 0},
  };
  for (const Case &c : cases) {
    plugin->filtered = 0;
    c.send();
    EXPECT_EQ(plugin->filtered, c.filtered) << c.what;
  }
}

}  // namespace
