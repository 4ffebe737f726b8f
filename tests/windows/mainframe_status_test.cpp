// The main window's status bar: the progress bar under a long loop that keeps the window painting,
// nested and unpaired progress calls, and the key indicators.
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

TEST_F(MainFrame, ProgressBarUnderALongLoop) {
  Start();
  Frame()->show();
  QProgressBar *bar = Frame()->ProgressBar();
  testing_support::PaintCounter counter;
  const int &paints = counter.count;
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

TEST_F(MainFrame, KeyIndicatorsShowTheLockKeys) {
  bool caps = false, num = false;
  ScopedHook reader(SetLockKeyReader, [&](LockKey key) -> std::optional<bool> {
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
}

}  // namespace
}  // namespace mainframe_test
