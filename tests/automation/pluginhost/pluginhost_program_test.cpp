// The plug-in host in the running program: start-up loads the tests' plug-in folder (broken
// libraries among them) and the setup sheet lists what loaded and what did not; the plug-ins are
// called around adding, reloading, reading and showing pictures, in the message loop and when it
// is idle; and a show asks the stereo plug-in for its mode and switches the stereo display (a fake
// driver) on and off.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <stdexcept>

#include "automation/pluginhost/pluginhost.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/xtensionlist.h"
#include "platform/appevents.h"
#include "resources/ids/command_ids.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "windows/mainframe.h"
#include "slideshow/stereodisplay.h"
#include "tests/slideshow/fakestereodriver.h"
#include "tests/slideshow/fullscreenshowfixture.h"

namespace {

using stereo_test::FakeStereoBackEnd;
using stereo_test::ScopedStereoBackEnd;

QString BuiltFolder() { return testing_support::binaryDir() + QStringLiteral("/test-plugins/qpx"); }

// Lets the loop run until the condition holds (or five seconds pass); true when it holds.
bool WaitFor(const std::function<bool()> &condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 5000) {
    // A loop that waits, so that the loop's idle step runs as it does in the program.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return condition();
}

// Counts what reaches an object.
class Receiver : public QObject {
 public:
  bool event(QEvent *e) override {
    if (e->type() == AppMessageEvent::eventType()) received << static_cast<AppMessageEvent *>(e)->message();
    return QObject::event(e);
  }
  QList<std::uint32_t> received;
};

class PluginProgram : public fs_test::FullScreenShow {
 protected:
  void SetUp() override {
    // A first start: the plug-in folder is scanned.
    theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("FirstStarted"), QStringLiteral("1"));
    InstallPluginHost(BuiltFolder());
    Services().stereoDisplay = &service;
    FullScreenShow::SetUp();
    probe = theApp.FindXtension(QStringLiteral("QPX_Probe"));
    stereoPlugin = theApp.FindXtension(QStringLiteral("QPX_Duospec"));
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(stereoPlugin, nullptr);
  }
  void TearDown() override {
    FullScreenShow::TearDown();
    // What a test left open of the stereo client (a driver that threw turned it off) is closed.
    while (CheckStereoDisplay() == stereo::kOk) CloseStereoDisplay();
    Services().loadXtensions = nullptr;
    Services().stereoDisplay = nullptr;
    SetupHooks().loadXtension = nullptr;
    SetupHooks().xtensionFolder = nullptr;
    Services().chooseFileToOpenIn = nullptr;
  }
  // What a plug-in recorded since the last look; the commands it got only when asked for.
  static QStringList Calls(QuirvelXtension *plugin, bool withCommands = false) {
    plugin->Execute(QStringLiteral("log?"));
    QStringList lines = plugin->GetResultText().value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    plugin->Execute(QStringLiteral("clear"));
    lines.removeIf([withCommands](const QString &line) {
      return line.startsWith(QStringLiteral("execute ")) &&
             (!withCommands || line == QStringLiteral("execute log?") || line == QStringLiteral("execute clear"));
    });
    return lines;
  }
  static QString Result(QuirvelXtension *plugin, const QString &command) {
    plugin->Execute(command);
    return plugin->GetResultText().value_or(QString());
  }

  FakeStereoBackEnd fake;
  ScopedStereoBackEnd scope{fake};
  StereoDisplayService service;
  testing_support::MessageRecorder messages;
  QuirvelXtension *probe = nullptr;
  QuirvelXtension *stereoPlugin = nullptr;
};

TEST_F(PluginProgram, StartUpLoadsThePluginFolderAndTheSetupSheetListsWhatDidNotLoad) {
  QStringList loaded;
  for (QuirvelXtension *x : theApp.m_plugins) loaded << QFileInfo(x->m_strPath).fileName() + QLatin1Char('=') + x->m_strName;
  EXPECT_EQ(loaded, (QStringList{"QPX_Minimal.so=QPX_Minimal", "QPX_Probe.so=QPX_Probe", "QPX_Stereo.so=QPX_Duospec"}));
  QStringList failed;
  for (const XtensionFailure &f : theApp.m_pluginFailures) failed << QFileInfo(f.path).fileName();
  EXPECT_EQ(failed, (QStringList{"QPX_NewerHost.so", "QPX_NoStrings.so", "QPX_NotAPlugin.so", "QPX_OldProtocol.so",
                                 "QPX_WrongSignature.so"}));
  EXPECT_EQ(ReadXtensionList().size(), 3) << "the profile's list names what loaded";
  EXPECT_TRUE(messages.shown.isEmpty()) << "start-up asks nothing about plug-ins";
  EXPECT_EQ(Calls(probe), QStringList{"init"});

  CSetupPropSheet sheet(QStringLiteral("Quirvel setup"), nullptr);
  sheet.show();
  CSetupQPXPage *page = sheet.QPXPage();
  ASSERT_TRUE(sheet.SetActivePage(page));
  QStringList titles;
  for (int i = 0; i < page->List()->count(); ++i) titles << page->List()->item(i)->text();
  EXPECT_EQ(titles, (QStringList{"Stereo double", "Test plug-in", "Test plug-in"}));
  ASSERT_EQ(page->FailedList()->count(), 5);
  EXPECT_TRUE(page->FailedList()->item(0)->text().startsWith(QStringLiteral("QPX_NewerHost.so: It needs Quirvel 99.0 or later")))
      << page->FailedList()->item(0)->text().toStdString();

  // The probe's set-up runs over the page; the minimal plug-in has none.
  for (int i = 0; i < page->List()->count(); ++i) {
    page->List()->setCurrentRow(i);
    const auto *x = static_cast<QuirvelXtension *>(page->List()->currentItem()->data(Qt::UserRole).value<void *>());
    auto *setup = page->findChild<QPushButton *>(QStringLiteral("setup"));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->isEnabled(), x->m_strName != QStringLiteral("QPX_Minimal")) << x->m_strName.toStdString();
    if (x == probe) setup->click();
  }
  EXPECT_EQ(Calls(probe), QStringList{"setup 1 1"});

  // A library from another folder is refused, with the reason.
  testing_support::TempDir elsewhere;
  const QString outside = elsewhere.file(QStringLiteral("QPX_Probe.so"));
  ASSERT_TRUE(QFile::copy(BuiltFolder() + QStringLiteral("/QPX_Probe.so"), outside));
  QString shownFolder;
  Services().chooseFileToOpenIn = [&](QWidget *, const QString &, const QStringList &, const QString &folder) {
    shownFolder = folder;
    return outside;
  };
  page->findChild<QPushButton *>(QStringLiteral("add"))->click();
  EXPECT_EQ(shownFolder, BuiltFolder());
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.endsWith(
      QStringLiteral("It is not in the plug-in folder %1: extensions load from there only.").arg(BuiltFolder())))
      << messages.shown[0].text.toStdString();
  EXPECT_EQ(theApp.m_plugins.size(), 3);
}

TEST_F(PluginProgram, PluginsAreCalledAroundAddingReadingAndShowingPictures) {
  CQuirvelView *view = NewAlbumView();
  CQuirvelDoc *album = view->GetAlbum();
  const QString a = WriteJpeg(QStringLiteral("a.jpg")), b = WriteJpeg(QStringLiteral("b.jpg"));
  Calls(probe);
  AddFilesByDialog(view, {a});
  ASSERT_EQ(album->nbPicture, 1);
  MyPicture *first = album->pFirstPicture;
  EXPECT_EQ(Calls(probe), QStringList{"postload " + a});
  // It wrote back through the program's function.
  EXPECT_EQ(first->sComment, QStringLiteral("seen by QPX_Probe"));
  // A reload of the picture's file calls it again, with the path read.
  view->UpdateThumbnail(first, 0, true);
  EXPECT_EQ(Calls(probe), QStringList{"postload " + first->getResolvedPath()});

  // Reading the bits with plug-in processing: the probe's bitmap replaces the picture's.
  first->freeBits();
  ASSERT_TRUE(first->loadBits(false, false, false));
  EXPECT_TRUE(Calls(probe).isEmpty()) << "no processing asked";
  EXPECT_EQ(first->w, 64);
  first->freeBits();
  Result(probe, QStringLiteral("process=replace"));
  ASSERT_TRUE(first->loadBits(false, false, true));
  EXPECT_EQ(Calls(probe), QStringList{"process " + a});
  EXPECT_EQ(QSize(first->w, first->h), QSize(2, 3));
  first->freeBits();
  Result(probe, QStringLiteral("process=keep"));

  // The plug-in adds a picture to the current album and has it redrawn.
  EXPECT_EQ(Result(probe, QStringLiteral("add=") + b), QStringLiteral("added"));
  EXPECT_EQ(Result(probe, QStringLiteral("add=") + b), QStringLiteral("added")) << "the same picture, not a second one";
  EXPECT_EQ(Result(probe, QStringLiteral("add=") + pictures.file(QStringLiteral("missing.jpg"))), QStringLiteral("none"));
  Result(probe, QStringLiteral("redraw"));
  EXPECT_EQ(album->nbPicture, 2);
  EXPECT_EQ(Calls(probe), QStringList{"postload " + b});

  // A show: each picture laid out is announced, with the show's order and the transition bit.
  album->llAlbumFlags = AlbumFlag::Default;
  album->pFirstPicture->pNext->lStatus |= PictureStatus::PlayTransition;
  Calls(stereoPlugin);
  CFullScreenWnd *w = Start(view, ids::ID_SLIDESHOW);
  ASSERT_NE(w, nullptr);
  const QString shownA = QStringLiteral("beforeshow 2 ") + album->pFirstPicture->getResolvedPath();
  EXPECT_TRUE(Calls(probe).contains(shownA));
  EXPECT_TRUE(Calls(stereoPlugin).contains(shownA)) << "every plug-in that asks is called";
  w->nDisplayMode |= 0x80000000u;  // transitions on
  Press(w, Qt::Key_Space);
  WaitFor([&] { return w->ShownPicture() == album->pFirstPicture->pNext; });
  EXPECT_TRUE(Calls(probe).contains(QStringLiteral("beforeshow 80000002 ") + album->pFirstPicture->pNext->getResolvedPath()));
}

TEST_F(PluginProgram, TheLoopsMessagesAndIdleTimePassThePlugins) {
  Receiver receiver;
  Result(probe, QStringLiteral("consume=8400"));
  Calls(probe);
  Calls(stereoPlugin);
  PostAppMessage(&receiver, 0x8400);
  PostAppMessage(&receiver, 0x8401);
  // A plug-in's thread reaches the loop with an event of its own posted to the application.
  const auto own = QEvent::Type(QEvent::registerEventType());
  QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(own));
  ASSERT_TRUE(WaitFor([&] { return !receiver.received.isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(receiver.received, QList<std::uint32_t>{0x8401}) << "the message the plug-in consumed was not delivered";
  EXPECT_EQ(Calls(probe), (QStringList{"filter 8400 1", "filter 8401 1", "filter 0 0"}));
  // The stereo double comes after the probe: it saw only what the probe let through.
  EXPECT_EQ(Calls(stereoPlugin), (QStringList{"filter 8401 1", "filter 0 0"}));

  // Input from the system, as the window gets it: buttons and keys with their modifiers, and
  // where the mouse is on the screen. The probe consumes the key presses, which never reach the
  // window nor the plug-in after it.
  QWindow *window = Frame()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPoint at = window->mapToGlobal(QPoint(300, 200));
  Result(probe, QStringLiteral("input=on"));
  Result(stereoPlugin, QStringLiteral("input=on"));
  Result(probe, QStringLiteral("consume=100"));
  Calls(probe);
  Calls(stereoPlugin);
  QTest::mouseClick(window, Qt::MiddleButton, Qt::ControlModifier, QPoint(300, 200));
  QTest::keyClick(window, Qt::Key_Z, Qt::ShiftModifier);
  const QString point = QStringLiteral(" %1,%2").arg(at.x()).arg(at.y());
  EXPECT_EQ(Calls(probe).join(QLatin1Char('|')).toStdString(),
            QStringList({"input 207 4 4000000" + point, "input 208 0 4000000" + point,
                         "input 100 1000020 2000000" + point, "input 100 5a 2000000" + point,
                         "input 101 5a 2000000" + point, "input 101 1000020 0" + point})
                .join(QLatin1Char('|'))
                .toStdString());
  EXPECT_EQ(Calls(stereoPlugin).filter(QStringLiteral("input 10")).join(QLatin1Char('|')).toStdString(),
            QStringList({"input 101 5a 2000000" + point, "input 101 1000020 0" + point}).join(QLatin1Char('|')).toStdString())
      << "the key presses were consumed by the probe before it";
  Result(probe, QStringLiteral("consume=0"));

  const int idles = Result(probe, QStringLiteral("idle?")).toInt();
  EXPECT_TRUE(WaitFor([&] { return Result(probe, QStringLiteral("idle?")).toInt() > idles; }));
}

TEST_F(PluginProgram, AStereoShowSwitchesTheDisplayAsTheStereoPluginsModeSays) {
  // Start-up opened the client and read the driver's repaint message.
  EXPECT_TRUE(theApp.stereo().bStereoDisplay);
  EXPECT_EQ(theApp.stereo().nStereoDisplayValue, fake.value);
  EXPECT_EQ(fake.calls, (QStringList{"create driver", "detach 0", "query"}));
  CQuirvelView *view = ThreePictures();

  const struct {
    const char *mode;
    QStringList opening, closing;
  } cases[] = {
      {"14", {"attach 1 1000100", "object class", "create object 1", "on"}, {"off", "object released", "detach"}},
      {"7", {"attach 1 1000100", "object class", "create object 1"}, {"object released", "detach"}},
  };
  for (const auto &c : cases) {
    Result(stereoPlugin, QStringLiteral("mode=") + QLatin1String(c.mode));
    Calls(stereoPlugin);
    fake.calls.clear();
    CFullScreenWnd *w = Start(view, ids::ID_VIEW_PICTURE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fake.calls, c.opening) << c.mode;
    EXPECT_TRUE(Calls(stereoPlugin, true).contains(QStringLiteral("execute mode=?"))) << "the show asked the plug-in";
    EXPECT_EQ(w->StereoSwitchedOn(), QLatin1String(c.mode) == QLatin1String("14"));
    EXPECT_EQ(fake.attached, w);

    // The driver's repaint message repaints the window when its parameters say so.
    testing_support::PaintCounter counter;
    w->installEventFilter(&counter);
    const struct {
      std::uintptr_t wParam;
      std::intptr_t lParam;
      bool repaints;
    } messagesSent[] = {{0, 0, true}, {0, 0xFFFF, true}, {1, 0, false}, {0, 0x10000, false}};
    for (const auto &m : messagesSent) {
      counter.count = 0;
      ASSERT_TRUE(fake.PostRepaint(m.wParam, m.lParam));
      QCoreApplication::sendPostedEvents(w);
      EXPECT_EQ(counter.count > 0, m.repaints) << m.wParam << " " << m.lParam;
    }
    w->removeEventFilter(&counter);

    fake.calls.clear();
    w->OnQuitSlideshow();
    Flush();
    EXPECT_EQ(fake.calls, c.closing) << c.mode;
    EXPECT_EQ(fake.liveObjects, 0);
    EXPECT_EQ(theApp.stereo().hStereoAttach, nullptr);
  }
}

TEST_F(PluginProgram, AStereoDisplayThatFailsLeavesTheShowAlone) {
  CQuirvelView *view = ThreePictures();
  // Attaching refused: nothing more is asked of the driver, nor of the plug-in.
  fake.attach = std::int32_t(0x80004005u);
  fake.calls.clear();
  Calls(stereoPlugin);
  CFullScreenWnd *w = Start(view, ids::ID_VIEW_PICTURE);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(fake.calls, QStringList{"attach 1 1000100"});
  EXPECT_FALSE(Calls(stereoPlugin, true).contains(QStringLiteral("execute mode=?")));
  w->OnQuitSlideshow();
  Flush();
  EXPECT_EQ(fake.calls, QStringList{"attach 1 1000100"}) << "nothing to switch off or detach";

  // A driver that throws: the error text, and no stereo display for the rest of the run.
  fake.attach = 0;
  fake.duringAttach = [] { throw std::runtime_error("driver failure"); };
  messages.shown.clear();
  w = Start(view, ids::ID_VIEW_PICTURE);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Sharp3D Error!!!"));
  EXPECT_EQ(messages.shown[0].caption, QString());
  EXPECT_FALSE(theApp.stereo().bStereoDisplay);
  EXPECT_EQ(w->ShownPicture(), view->GetAlbum()->pFirstPicture) << "the show goes on";
  w->OnQuitSlideshow();
  Flush();
  fake.calls.clear();
  fake.duringAttach = nullptr;
  w = Start(view, ids::ID_VIEW_PICTURE);
  EXPECT_TRUE(fake.calls.isEmpty());
}

}  // namespace
