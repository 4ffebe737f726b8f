// The long-loop helper: Esc from a timer stops a loop of 10,000 items between two items, windows
// paint during the loop, the progress bar's begin and end stay paired on every way out, input and
// posted messages are held off while a dialog the loop opens still works, and nested loops share
// one Esc.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <stdexcept>

#include "core/app.h"
#include "platform/appevents.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "windows/longloop.h"

namespace {

class ProgressRecorder : public StatusProgressSink {
 public:
  void beginProgress(int range) override { calls << QStringLiteral("begin %1").arg(range); ++depth; }
  void stepProgress(int delta) override { steps += delta; }
  void endProgress() override { calls << QStringLiteral("end"); --depth; }
  void setMessageText(const QString &text) override { calls << QStringLiteral("text ") + text; }
  QStringList calls;
  int steps = 0;
  int depth = 0;

 private:
  ScopedHook<StatusProgressSink *> m_installed{InstallStatusProgressSink, this};
};

class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent *) override { ++paints; }
};

// An item that takes about the given time, as real work would.
void work(int microseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.nsecsElapsed() < qint64(microseconds) * 1000) {
  }
}

void postKey(QObject *receiver, Qt::Key key) {
  QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

TEST(LongLoop, EscFromATimerStopsALoopOfTenThousandItemsBetweenTwoItems) {
  QWidget window;
  window.show();
  int done = 0;
  bool sent = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!sent && done >= 2000) {
      sent = true;
      postKey(&window, Qt::Key_Escape);
    }
  });
  timer.start(0);
  theApp.m_bAbort = true;  // left over from before: a new loop starts clear
  bool stopped = false;
  {
    LongLoop loop(10000);
    for (int i = 0; i < 10000; ++i) {
      if (!loop.step()) {
        stopped = true;
        break;
      }
      work(40);
      ++done;
    }
    EXPECT_EQ(loop.aborted(), stopped);
    EXPECT_TRUE(theApp.m_bAbort);
  }
  EXPECT_TRUE(sent);
  EXPECT_TRUE(stopped);
  EXPECT_GE(done, 2000);
  EXPECT_LT(done, 10000);
  EXPECT_FALSE(theApp.m_bAbort);  // cleared when the loop ends
  EXPECT_FALSE(LongLoop::IsRunning());
}

TEST(LongLoop, WindowsPaintWhileTheLoopRuns) {
  PaintCounter widget;
  widget.resize(100, 100);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QCoreApplication::processEvents();
  const int before = widget.paints;
  int paintsSeenInLoop = 0;
  {
    LongLoop loop;
    for (int i = 0; i < 300 && loop.step(); ++i) {
      widget.update();
      work(1000);
      paintsSeenInLoop = widget.paints - before;
    }
  }
  // About one paint per 30 ms of a 300 ms loop.
  EXPECT_GE(paintsSeenInLoop, 3);
}

TEST(LongLoop, ProgressBeginAndEndStayPairedOnEveryWayOut) {
  struct Case {
    const char *what;
    std::function<void()> body;
  } cases[] = {
      {"to the end",
       [] {
         LongLoop loop(5, QStringLiteral("Loading..."));
         for (int i = 0; i < 5 && loop.step(); ++i) {
         }
       }},
      {"an early return",
       [] {
         LongLoop loop(5);
         for (int i = 0; i < 5 && loop.step(); ++i)
           if (i == 2) return;
       }},
      {"an exception",
       [] {
         try {
           LongLoop loop(5);
           loop.step();
           throw std::runtime_error("item failed");
         } catch (const std::exception &) {
         }
       }},
      {"a loop inside a loop",
       [] {
         LongLoop outer(2);
         outer.step();
         {
           LongLoop inner(3);
           inner.step();
         }
         outer.step();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ProgressRecorder progress;
    c.body();
    EXPECT_EQ(progress.depth, 0);
    EXPECT_EQ(progress.calls.count(QStringLiteral("end")), progress.calls.filter(QStringLiteral("begin")).size());
    EXPECT_FALSE(LongLoop::IsRunning());
  }
  ProgressRecorder progress;
  {
    LongLoop loop(4, QStringLiteral("Searching..."));
    for (int i = 0; i < 4; ++i) loop.step();
  }
  EXPECT_EQ(progress.calls, (QStringList{"begin 4", "text Searching...", "end"}));
  EXPECT_EQ(progress.steps, 4);
  // Without a range there is no progress bar at all.
  ProgressRecorder none;
  {
    LongLoop loop;
    loop.step();
  }
  EXPECT_TRUE(none.calls.isEmpty());
}

class MessageTarget : public QObject {
 public:
  QList<std::uint32_t> received;

 protected:
  bool event(QEvent *event) override {
    if (event->type() != AppMessageEvent::eventType()) return QObject::event(event);
    received << static_cast<AppMessageEvent *>(event)->message();
    return true;
  }
};

TEST(LongLoop, CommandsCannotStartInsideTheLoopButItsOwnDialogWorks) {
  QWidget window;
  auto *button = new QPushButton(QStringLiteral("Again"), &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy clicks(button, &QPushButton::clicked);
  MessageTarget target;
  int dialogResult = -1;
  {
    LongLoop loop;
    EXPECT_TRUE(LongLoop::IsRunning());
    // A click and a key on the window, a posted message and a close: none reaches its target.
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    postKey(button, Qt::Key_Space);
    PostAppMessage(&target, msg::WM_FOLDERCHANGED, 1, 2);
    PostAppMessage(&target, msg::WM_POSTCOMMAND, 0, 32777);
    loop.processEventsNow();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(target.received.isEmpty());
    EXPECT_FALSE(loop.aborted());
    // The loop asks something: its dialog takes keys, and its Esc closes the dialog, not the loop.
    QDialog dialog(&window);
    QTimer::singleShot(0, &dialog, [&] { postKey(&dialog, Qt::Key_Escape); });
    dialogResult = dialog.exec();
    EXPECT_TRUE(loop.step());
    // Closing the window stops the loop instead of closing it under the loop's feet.
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(loop.step());
  }
  EXPECT_EQ(dialogResult, int(QDialog::Rejected));
  // The held messages arrive after the loop, in order.
  QTRY_COMPARE_WITH_TIMEOUT(target.received.size(), 2, 5000);
  EXPECT_EQ(target.received, (QList<std::uint32_t>{msg::WM_FOLDERCHANGED, msg::WM_POSTCOMMAND}));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(LongLoop, NestedLoopsShareOneEsc) {
  QWidget window;
  window.show();
  int outerItems = 0;
  {
    LongLoop outer(3);
    while (outer.step()) {
      ++outerItems;
      LongLoop inner(10);
      for (int i = 0; inner.step(); ++i)
        if (i == 2) {
          postKey(&window, Qt::Key_Escape);
          inner.processEventsNow();
        }
      EXPECT_TRUE(theApp.m_bAbort);  // the inner loop's end leaves the flag to the outer loop
    }
  }
  EXPECT_EQ(outerItems, 1);
  EXPECT_FALSE(theApp.m_bAbort);
}

}  // namespace
