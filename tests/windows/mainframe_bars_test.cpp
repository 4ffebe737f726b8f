// The band row of the main window: where the toolbar and the Quick Info bar are is kept in the
// profile from one window to the next, and the Quick Info bar torn off stretches with its window.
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

// Drags a band by its gripper straight down, out of the band row.
void TearOff(QToolBar *band) {
  const QPoint grip(4, band->height() / 2);
  QTest::mousePress(band, Qt::LeftButton, {}, grip);
  for (int i = 1; i <= 20; ++i) QTest::mouseMove(band, grip + QPoint(0, i * 20));
  QTest::mouseRelease(band, Qt::LeftButton, {}, grip + QPoint(0, 400));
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

// The View menu's Toolbar and Status Bar hide and show their bars, and their check marks say
// whether the bars are there.
TEST_F(MainFrame, ToolbarAndStatusBarCommandsHideAndShowTheBars) {
  Start();
  struct Case {
    int id;
    QWidget *bar;
  } cases[] = {{ids::ID_VIEW_TOOLBAR, Frame()->ToolBar()}, {ids::ID_VIEW_STATUS_BAR, Frame()->statusBar()}};
  for (const Case &c : cases) {
    auto checked = [&c] {
      CmdUI ui(c.id);
      CommandRouter::Instance().UpdateCommandUI(ui);
      return ui.enabled && ui.checked;
    };
    EXPECT_TRUE(checked()) << c.id;
    ASSERT_TRUE(CommandRouter::Instance().Execute(c.id));
    EXPECT_TRUE(c.bar->isHidden()) << c.id;
    EXPECT_FALSE(checked()) << c.id;
    ASSERT_TRUE(CommandRouter::Instance().Execute(c.id));
    EXPECT_FALSE(c.bar->isHidden()) << c.id;
  }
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

}  // namespace
}  // namespace mainframe_test
