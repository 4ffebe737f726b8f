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

TEST(LoopHooks, TheRunningLoopCallsTheHooks) {
  fakes::ServicesScope services;
  fakes::FakeProgram program;
  const ProgramStarter previous = SetProgramStarter([](const QString &, const QStringList &) { return true; });
  CQuirvelApp app;
  ASSERT_TRUE(app.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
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
  // Input and posted application messages pass the filters; a consumed one goes no further.
  QWidget target;
  QTest::keyClick(&target, Qt::Key_B);
  EXPECT_GE(plugin->filtered, 1);
  const int before = plugin->filtered;
  PostCommandMessage(program.frame, 1234);
  QCoreApplication::sendPostedEvents(program.frame);
  EXPECT_EQ(plugin->filtered, before + 1);
  EXPECT_TRUE(program.frame->commands.isEmpty());
  app.ExitInstance();
  SetProgramStarter(previous);
}

}  // namespace
