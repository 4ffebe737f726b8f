// What the main window does with keys, clicks and drops: custom-tool hot keys, accelerators and
// the keyboard's application keys, the right click that ends a show, dropped files, and closing
// while a picture is shown full screen.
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

TEST_F(MainFrame, CustomToolHotKeys) {
  WriteTools({
      {"Ctrl Shift R", 0x52, CustomTool::kModCtrl | CustomTool::kModShift, "2|first"},
      {">Hidden Alt H", 0x48, CustomTool::kModAlt, "1|/scripts/hidden.js"},
      {"F2 extended", 0x71, CustomTool::kModExtended, "3|third"},
      {"Second Ctrl Shift R", 0x52, CustomTool::kModCtrl | CustomTool::kModShift, "2|shadowed"},
  });
  RecordingScriptHost host;
  ScopedValue scripts(Services().scriptHost, &host);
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
  QContextMenuEvent plain(QContextMenuEvent::Mouse, QPoint(20, 200), Frame()->mapToGlobal(QPoint(20, 200)));
  QCoreApplication::sendEvent(Frame(), &plain);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fullScreen.commands.isEmpty());
  QTest::mousePress(Frame()->MdiArea()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
  QContextMenuEvent held(QContextMenuEvent::Mouse, QPoint(20, 200), Frame()->mapToGlobal(QPoint(20, 200)));
  QCoreApplication::sendEvent(Frame(), &held);
  QTest::mouseRelease(Frame()->MdiArea()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fullScreen.commands.isEmpty(); }, 2000));
  EXPECT_EQ(fullScreen.commands, QList<int>{ids::ID_QUIT_SLIDESHOW});
  theApp.m_pFullScreenWnd = nullptr;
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

}  // namespace
}  // namespace mainframe_test
