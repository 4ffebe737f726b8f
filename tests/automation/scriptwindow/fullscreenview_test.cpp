// The full-screen view's members against a running show, called from JScript and VBScript through
// the script host and over the session bus with gdbus: the window's place and size, the stored
// values, the shown picture, the show's mode word, jumping to a picture, reloading and redrawing,
// waiting for a click, and the object refusing once the show has ended. The album's ICM text
// written by a script while the show runs redraws the picture in the new display gamma.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>

#include "automation/dbus/dbusnames.h"
#include "automation/dbus/dbusserver.h"
#include "automation/objects/autoobjects.h"
#include "core/albumdoc.h"
#include "core/picture.h"
#include "core/services.h"
#include "imaging/icminfo.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/mediabackend.h"
#include "tests/slideshow/showreads.h"
#include "slideshow/transitionservices.h"
#include "slideshow/x11keygrab.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"
#include "tests/support/testsupport.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace scriptwindow_test {
namespace {

class TestClock : public FullScreenClock {
 public:
  qint64 NowMs() const override { return now; }
  qint64 now = 1000;
};

class FullScreenView : public ScriptWindowFixture {
 protected:
  // Events processed and the window's reads waited for.
  static void Flush() { fs_test::FlushWithReads([] { ScriptWindowFixture::Flush(); }); }

  void SetUp() override {
    InstallTransitionServices();
    ScriptWindowFixture::SetUp();
    InstallFullScreenWindow();
    CFullScreenWnd::SetDefaultClock(&clock);
    AppSettings &s = theApp.settings();
    s.rcFullScreen = RECT{0, 0, 320, 240};
    s.nAutoHideMouse = 0;
    theApp.slideshow().nSlideshowMode = 0;
    view = NewAlbumView();
    AddFilesByDialog(view, {WriteJpeg(QStringLiteral("a.jpg"), 80, 60, Qt::red),
                            WriteJpeg(QStringLiteral("b.jpg"), 90, 70, Qt::green),
                            WriteJpeg(QStringLiteral("c.jpg"), 100, 50, Qt::blue)});
    view->setFocus();
    CommandRouter::Instance().ExecuteFrom(view, ids::ID_SLIDESHOW);
    Flush();
    window = CFullScreenWnd::Instance();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (CFullScreenWnd *w = CFullScreenWnd::Instance()) w->OnQuitSlideshow();
    Flush();
    CFullScreenWnd::SetDefaultClock(nullptr);
    CQuirvelView::SetFullScreenStarter({});
    theApp.slideshow().nSlideshowMode = 0;
    ScriptWindowFixture::TearDown();
  }
  // Main's result through the script host, as the album's scripts run.
  QString Call(int language, const QString &script) {
    const ScriptHost::CallResult r =
        Services().scriptHost->CallScriptFunction(script, QStringLiteral("Main"), view->GetAlbum(), nullptr, 0, language);
    Flush();
    return r.ok ? r.text : QStringLiteral("failed: ") + r.text;
  }
  QString Js(const QString &body) {
    return Call(3, QStringLiteral("function Main(a, p, n) {\nvar v = App.GetFullScreenView();\n%1\n}\n").arg(body));
  }
  QString Vbs(const QString &body) {
    return Call(2, QStringLiteral("Function Main(a, p, n)\nSet v = App.GetFullScreenView()\n%1\nEnd Function\n").arg(body));
  }
  QString ShownName() const {
    MyPicture *p = window ? window->ShownPicture() : nullptr;
    return p ? QFileInfo(p->sFileName).fileName() : QString();
  }

  TestClock clock;
  CQuirvelView *view = nullptr;
  QPointer<CFullScreenWnd> window;
};

TEST_F(FullScreenView, PropertiesFromBothLanguages) {
  ASSERT_EQ(ShownName(), QStringLiteral("a.jpg"));
  struct Case {
    int language;
    const char *body;
    const char *expected;
  };
  const Case cases[] = {
      {3, "return typeof(v) + ',' + v.xPos + ',' + v.yPos + ',' + v.w + ',' + v.h;", "object,0,0,320,240"},
      // The size changes, the corner stays.
      {3, "v.w = 640; v.h = 480; return v.xPos + ',' + v.yPos + ',' + v.w + ',' + v.h;", "0,0,640,480"},
      {2, "v.xPos = 30 : v.yPos = 40 : Main = v.xPos & \",\" & v.yPos & \",\" & v.w & \",\" & v.h", "30,40,640,480"},
      // Stored as they are.
      {2, "v.xOrg = 5 : v.yOrg = 6 : v.zoomMultiplier = 3 : v.zoomDivisor = 2 : v.nDisplayMode = 7\n"
          "Main = v.xOrg & v.yOrg & v.zoomMultiplier & v.zoomDivisor & v.nDisplayMode",
       "56327"},
      {3, "return v.pic.sShortFileName + ',' + (v.hWnd != 0);", "a.jpg,true"},
      {2, "Main = TypeName(v.pic) & \",\" & v.pic.sShortFileName", "Picture,a.jpg"},
  };
  for (const Case &c : cases) {
    const QString body = QString::fromUtf8(c.body);
    EXPECT_EQ((c.language == 3 ? Js(body) : Vbs(body)).toStdString(), c.expected) << c.body;
  }
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  EXPECT_EQ(window->size(), QSize(640, 480));
  EXPECT_EQ(window->Origin(), QPoint(5, 6));

  // Writing pic makes another picture the shown one without loading it.
  EXPECT_EQ(Vbs(QStringLiteral("Set v.pic = a.GetPicture(2)\nMain = v.pic.sShortFileName")), QStringLiteral("c.jpg"));
  EXPECT_EQ(ShownName(), QStringLiteral("c.jpg"));

  // Any value that is not a picture object is ignored, not refused.
  const std::pair<int, const char *> ignored[] = {
      {2, "v.pic = 5"},
      {2, "v.pic = \"b.jpg\""},
      {2, "v.pic = Null"},
      {2, "v.pic = Empty"},
      {2, "Set v.pic = Nothing"},
      {2, "Set v.pic = App"},
      {3, "v.pic = 5;"},
      {3, "v.pic = 'b.jpg';"},
      {3, "v.pic = null;"},
      {3, "v.pic = App;"},
  };
  for (const auto &[language, assignment] : ignored) {
    const QString body = QString::fromUtf8(assignment);
    const QString shown = language == 2 ? Vbs(body + QStringLiteral("\nMain = v.pic.sShortFileName"))
                                        : Js(body + QStringLiteral("\nreturn v.pic.sShortFileName;"));
    EXPECT_EQ(shown.toStdString(), "c.jpg") << assignment;
  }
  EXPECT_EQ(ShownName(), QStringLiteral("c.jpg"));
}

TEST_F(FullScreenView, MethodsDriveTheShow) {
  // Only orders 1 to 4 are taken; automatic advance and the multiple show go on and off.
  const QString before = Js(QStringLiteral("return v.ModifySlideShowMode(0, true);"));
  EXPECT_EQ(Js(QStringLiteral("return v.ModifySlideShowMode(5, true);")), before);
  EXPECT_EQ(Js(QStringLiteral("return v.ModifySlideShowMode(3, true);")).toInt() & 0xFFFF, 3);
  EXPECT_EQ(Vbs(QStringLiteral("Main = Hex(v.ModifySlideShowMode(&H10000, True))")).toInt(nullptr, 16) & 0x10000, 0x10000);
  EXPECT_TRUE(window->IsTimerActive(CFullScreenWnd::kDelayTimer));
  EXPECT_EQ(Vbs(QStringLiteral("Main = Hex(v.ModifySlideShowMode(&H10000, False))")).toInt(nullptr, 16) & 0x10000, 0);
  EXPECT_FALSE(window->IsTimerActive(CFullScreenWnd::kDelayTimer));
  EXPECT_EQ(Js(QStringLiteral("return v.ModifySlideShowMode(0x20000, true) & 0x20000;")), QStringLiteral("131072"));
  EXPECT_EQ(Js(QStringLiteral("return v.ModifySlideShowMode(0x20000, false) & 0x20000;")), QStringLiteral("0"));
  theApp.slideshow().nSlideshowMode = 1;

  // Jumping: an index beyond the pictures changes nothing; a good one shows that picture.
  EXPECT_EQ(Vbs(QStringLiteral("Main = v.GotoPicture(9)")), QStringLiteral("0"));
  EXPECT_EQ(ShownName(), QStringLiteral("a.jpg"));
  EXPECT_EQ(Js(QStringLiteral("return v.GotoPicture(2);")), QStringLiteral("1"));
  EXPECT_EQ(ShownName(), QStringLiteral("c.jpg"));

  // The others run and answer as their tables say.
  EXPECT_EQ(Js(QStringLiteral("v.ReDraw(); v.MoveImage(0x27, false); v.StopAllSounds(true); return v.ReloadPicture(false);")),
            QStringLiteral("1"));
  EXPECT_EQ(ShownName(), QStringLiteral("c.jpg"));
  EXPECT_EQ(Vbs(QStringLiteral("Main = v.PlayTransition(Nothing, \"\", 0, False, \"\")")), QStringLiteral("0"));
  Vbs(QStringLiteral("Main = v.PlayTransition(a.GetPicture(0), \"x\", 1, True, \"y\")"));
  EXPECT_EQ(ShownName(), QStringLiteral("c.jpg"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+,-?\\d+,0$")).match(Js(QStringLiteral("return v.GetMousePos(0, 0, 0);"))).hasMatch());
  EXPECT_EQ(Js(QStringLiteral("return '[' + v.GetMousePos(2, 0, 0) + ']';")), QStringLiteral("[]"));

  // Ending the show: there is no view any more.
  EXPECT_TRUE(Vbs(QStringLiteral("Main = v.ModifySlideShowMode(0, False)")).size() > 0);
  Flush();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Vbs(QStringLiteral("Main = TypeName(v)")), QStringLiteral("Nothing"));
}

TEST_F(FullScreenView, TheAlbumsGammaWrittenByAScriptRedrawsTheShow) {
  const MyICMInfo saved = theApp.m_icm;
  theApp.m_icm.m_dwFlags = 0;  // no colour matching: only the album's gamma moves the pixels
  theApp.m_icm.m_strMonitorProfile.clear();
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(QColor(32, 32, 32));
  const QString path = QDir(Folder()).filePath(QStringLiteral("dark.png"));
  ASSERT_TRUE(image.save(path, "PNG"));
  // The show again, with the new picture in it.
  window->OnQuitSlideshow();
  Flush();
  AddFilesByDialog(view, {path});
  CQuirvelDoc *album = view->GetAlbum();
  ASSERT_EQ(album->GetVisiblePictureCount(), 4);
  album->sICMInfo = QStringLiteral("ICM");
  album->dGamma = 0;
  view->setFocus();
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_SLIDESHOW);
  Flush();
  window = CFullScreenWnd::Instance();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Js(QStringLiteral("return v.GotoPicture(3);")), QStringLiteral("1"));
  ASSERT_EQ(ShownName(), QStringLiteral("dark.png"));
  auto centre = [this] { return window->BackBuffer().pixelColor(160, 120).green(); };
  EXPECT_EQ(centre(), 32);

  // 32 of 255 encoded with gamma 2.2, then 1.0, on sRGB: 26 and 99 (worked out by hand); no text
  // and "ICM" leave the pixels alone again, though the album keeps its gamma.
  struct Case {
    int language;
    const char *body;
    double gamma;
    int grey;
  } cases[] = {
      {2, "a.sICMInfo = \"G:2.2\" : Main = a.sICMInfo", 2.2, 26},
      {3, "a.sICMInfo = ''; return a.sICMInfo;", 0, 32},
      {2, "a.sICMInfo = \"G:2.2\" : Main = a.sICMInfo", 2.2, 26},
      {3, "a.sICMInfo = 'G:1'; return a.sICMInfo;", 1.0, 99},
      {2, "a.sICMInfo = \"ICM\" : Main = a.sICMInfo", 0, 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    const QString body = QString::fromUtf8(c.body);
    EXPECT_TRUE((c.language == 3 ? Js(body) : Vbs(body)).startsWith(album->sICMInfo));
    EXPECT_EQ(window->ColorSpaceGamma(), c.gamma);
    EXPECT_NEAR(centre(), c.grey, 1);
  }
  EXPECT_EQ(album->dGamma, 1.0);
  theApp.m_icm = saved;
}

TEST_F(FullScreenView, WaitsForAClickOrItsCancellation) {
  const auto post = [this](QEvent *event) { QTimer::singleShot(0, window, [w = window, event] { QCoreApplication::postEvent(w, event); }); };
  const QPointF at(12, 34);
  post(new QMouseEvent(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  post(new QMouseEvent(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  EXPECT_EQ(Js(QStringLiteral("return v.GetMousePos(1, 0, 0);")), QStringLiteral("12,34,0"));
  EXPECT_FALSE(window->bWaitClick);
  // Esc ends the wait with nothing, and leaves the show running.
  post(new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_EQ(Vbs(QStringLiteral("Main = \"[\" & v.GetMousePos(1, 0, 0) & \"]\"")), QStringLiteral("[]"));
  EXPECT_FALSE(window.isNull());
}

// A video player that plays until the test stops it.
class FakeVideo : public FullScreenVideoPlayer {
 public:
  explicit FakeVideo(bool *playing) : m_playing(playing) {}
  bool Open(const QString &) override { return true; }
  void SetRect(const QRect &) override {}
  void Play() override { *m_playing = true; }
  void Stop() override { *m_playing = false; }
  void TogglePause() override { *m_playing = !*m_playing; }
  bool IsPlaying() const override { return *m_playing; }
  void Seek(qint64) override {}
  QSize FrameSize() const override { return {64, 48}; }
  bool DrawFrame(QPainter &painter, const QRect &rect) override {
    painter.fillRect(rect, Qt::magenta);
    return true;
  }

 private:
  bool *m_playing;
};

// A media back end whose sounds play until they are stopped.
class EndlessMedia : public MediaBackend {
 public:
  class Stream : public MediaStream {
   public:
    bool openFile(const QString &) override { return true; }
    bool openData(const QByteArray &, const QString &) override { return true; }
    bool openCdTrack(int) override { return false; }
    void play() override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void seek(std::int64_t) override {}
    void setEndPosition(std::int64_t) override {}
    void setVolume(int) override {}
    int volume() const override { return 0; }
    std::int64_t duration() const override { return 60000; }
    std::int64_t position() const override { return 0; }
  };
  std::unique_ptr<MediaStream> createStream() override { return std::make_unique<Stream>(); }
  std::int64_t probeDuration(const QString &) override { return 60000; }
};

// The application's and the album's members while a show runs: the busy bits of nState, the
// display mode, the next picture or the view's current one, the comment strip, and Copy of a video.
TEST_F(FullScreenView, AlbumAndApplicationMembersDriveTheRunningShow) {
  CQuirvelDoc *album = view->GetAlbum();
  ASSERT_EQ(ShownName(), QStringLiteral("a.jpg"));
  EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState")), QStringLiteral("2"));

  // SetFSDisplayMode lays the shown picture out in that mode; without a show it does nothing.
  EXPECT_EQ(Vbs(QStringLiteral("Main = a.SetFSDisplayMode(1, True)")), QStringLiteral("1"));
  EXPECT_EQ(window->DisplayMode(), 1);
  EXPECT_EQ(window->ShownSize(), QSize(320, 240));
  EXPECT_EQ(Vbs(QStringLiteral("Main = a.SetFSDisplayMode(0, True)")), QStringLiteral("1"));
  EXPECT_EQ(window->ShownSize(), QSize(80, 60));

  // DisplayPicture steps the running show on (mode 2 also switches automatic advance on), and mode
  // 0 shows the view's current picture.
  EXPECT_EQ(Vbs(QStringLiteral("Main = a.DisplayPicture(2)")), QStringLiteral("1"));
  EXPECT_EQ(ShownName(), QStringLiteral("b.jpg"));
  EXPECT_TRUE(theApp.slideshow().nSlideshowMode & 0x10000);
  window->ModifySlideShowMode(0x10000, false);
  view->SetCurrentPicture(album->GetPictureByIndex(2));
  EXPECT_EQ(Vbs(QStringLiteral("Main = a.DisplayPicture(0)")), QStringLiteral("1"));
  EXPECT_EQ(ShownName(), QStringLiteral("c.jpg"));

  // The album's bDisplayComment shows or hides the comment strip of the running show.
  EXPECT_EQ(Vbs(QStringLiteral("a.bDisplayComment = False\nMain = 1")), QStringLiteral("1"));
  EXPECT_FALSE(window->CommentShown());
  EXPECT_EQ(Vbs(QStringLiteral("a.bDisplayComment = True\nMain = 1")), QStringLiteral("1"));
  EXPECT_TRUE(window->CommentShown());

  // A pan under way makes the show busy (8) until it ends.
  const QString wide = WriteJpeg(QStringLiteral("wide.jpg"), 1000, 100, Qt::yellow);
  MyPicture *panned = album->AddPictureFile(wide, true);
  ASSERT_NE(panned, nullptr);
  window->ShowNextPicture(false, panned);
  ASSERT_TRUE(window->WaitForReads());
  EXPECT_EQ(Vbs(QStringLiteral("Main = a.SetFSDisplayMode(13, True)")), QStringLiteral("1"));
  ASSERT_TRUE(window->OnFullScreenCommand(ids::ID_START_PANNING) || window->Panning());
  ASSERT_TRUE(window->Panning());
  EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState")), QStringLiteral("10"));
  window->StopPanning();
  EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState")), QStringLiteral("2"));

  // A play command that asks to be waited for (W) makes it busy while it plays; one without W not.
  EndlessMedia media;
  MediaBackend *previousMedia = SetMediaBackend(&media);
  const QString tone = WriteJpeg(QStringLiteral("tone.wav"));  // any bytes: the back end decides
  MyPicture *sounding = album->GetPictureByIndex(0);
  for (const bool wait : {true, false}) {
    sounding->sPlayCmd = (wait ? QStringLiteral("*W\nwav|") : QStringLiteral("wav|")) + tone;
    window->ShowNextPicture(false, sounding);
    ASSERT_TRUE(window->WaitForReads());
    Flush();
    EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState")), wait ? QStringLiteral("10") : QStringLiteral("2")) << wait;
  }
  sounding->sPlayCmd.clear();
  window->StopAllSounds(true);
  SetMediaBackend(previousMedia);

  // A video that plays makes it busy (4); Copy of a video copies what the show shows.
  bool playing = false;
  TheFullScreenMediaFactories().createVideoPlayer = [&](QWidget *, bool) -> std::unique_ptr<FullScreenVideoPlayer> {
    return std::make_unique<FakeVideo>(&playing);
  };
  auto *video = new MyPicture(album, WriteJpeg(QStringLiteral("clip.jpg"), 64, 48, Qt::magenta), PictureKind::Video);
  video->w = 64;
  video->h = 48;
  album->AppendPicture(video);
  window->ShowNextPicture(false, video);
  ASSERT_TRUE(playing);
  EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState")), QStringLiteral("6"));
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(Vbs(QStringLiteral("Main = a.GetPicture(a.nbPicture - 1).Copy(0)")), QStringLiteral("1"));
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
  playing = false;
  EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState")), QStringLiteral("2"));
  TheFullScreenMediaFactories().createVideoPlayer = nullptr;

  // Once the show has ended: no window to drive.
  window->OnQuitSlideshow();
  Flush();
  EXPECT_EQ(Vbs(QStringLiteral("Main = App.nState & a.SetFSDisplayMode(1, True) & a.GetPicture(a.nbPicture - 1).Copy(0)")),
            QStringLiteral("1FalseFalse"));
}

// A window id written to hwndExternalFullView is kept, and the next full-screen window is owned by
// that window where the window system allows it; here (no X11 display) it says so in the log and
// the show runs on its own.
TEST_F(FullScreenView, ExternalOwnerOfTheNextShow) {
  const QString logFolder = Folder(QStringLiteral("log"));
  QDir().mkpath(logFolder);
  const QString before = QDir::currentPath();
  QDir::setCurrent(logFolder);
  const int debug = theApp.settings().nDebug;
  theApp.settings().nDebug = 1;
  EXPECT_EQ(Vbs(QStringLiteral("App.hwndExternalFullView = 4242\nMain = App.hwndExternalFullView")), QStringLiteral("4242"));
  window->OnQuitSlideshow();
  Flush();
  view->setFocus();
  CommandRouter::Instance().ExecuteFrom(view, ids::ID_SLIDESHOW);
  Flush();
  window = CFullScreenWnd::Instance();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(X11OwnerOf(std::uint32_t(window->winId())), 0u);
  QFile log(QDir(logFolder).filePath(QStringLiteral("Quirvel.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("without the owner window 4242")));
  theApp.slideshow().nExternalFullView = 0;
  theApp.settings().nDebug = debug;
  QDir::setCurrent(before);
}

TEST_F(FullScreenView, MembersOverTheSessionBus) {
  QUIRVEL_REQUIRE_TOOL(QDBusConnection::sessionBus().isConnected(), "A D-Bus session bus (dbus-run-session)");
  QUIRVEL_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty(), "gdbus (libglib2.0-bin)");
  const QString name = QStringLiteral("com.corvantis.Quirvel.FullScreenTest%1").arg(QCoreApplication::applicationPid());
  DBusAutomationServer server(name);
  AutoDispatch *application = GetAppDispatch();
  server.setApplication(AutoObject(application));
  application->release();
  ASSERT_TRUE(server.Connect());

  const auto gdbus = [&](const QString &path, const QString &method, const QStringList &args = {}) {
    QProcess p;
    p.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                                 name, QStringLiteral("--object-path"), path, QStringLiteral("--method"),
                                                 method} + args);
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
  };
  const QString iface = QStringLiteral("com.corvantis.Quirvel.FullScreenView");
  const QString get = QStringLiteral("org.freedesktop.DBus.Properties.Get");
  const QString set = QStringLiteral("org.freedesktop.DBus.Properties.Set");
  const QString appPath = QString::fromLatin1(dbusauto::kApplicationPath);
  const QString reply = gdbus(appPath, QStringLiteral("com.corvantis.Quirvel.Application.GetFullScreenView"));
  EXPECT_TRUE(reply.contains(QStringLiteral("/com/corvantis/Quirvel/FullScreenView/"))) << reply.toStdString();
  // What gdbus was handed goes when it leaves the bus: a client of the test's own holds the view.
  QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fullscreen-client"));
  QDBusPendingCall pending = client.asyncCall(
      QDBusMessage::createMethodCall(name, appPath, QStringLiteral("com.corvantis.Quirvel.Application"),
                                     QStringLiteral("GetFullScreenView")),
      20000);
  ASSERT_TRUE(WaitFor([&] { return pending.isFinished(); }));
  const QString path = pending.reply().arguments().value(0).value<QDBusObjectPath>().path();
  ASSERT_TRUE(path.startsWith(QStringLiteral("/com/corvantis/Quirvel/FullScreenView/"))) << path.toStdString();

  EXPECT_EQ(gdbus(path, get, {iface, QStringLiteral("w")}), QStringLiteral("(<320>,)"));
  EXPECT_EQ(gdbus(path, set, {iface, QStringLiteral("xOrg"), QStringLiteral("<12>")}), QStringLiteral("()"));
  EXPECT_EQ(window->Origin().x(), 12);
  EXPECT_EQ(gdbus(path, iface + QStringLiteral(".GotoPicture"), {QStringLiteral("1")}), QStringLiteral("(true,)"));
  Flush();
  EXPECT_EQ(ShownName(), QStringLiteral("b.jpg"));
  EXPECT_EQ(gdbus(path, iface + QStringLiteral(".GotoPicture"), {QStringLiteral("7")}), QStringLiteral("(false,)"));
  EXPECT_EQ(gdbus(path, iface + QStringLiteral(".GetMousePos"), {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0")}),
            QStringLiteral("('',)"));
  EXPECT_TRUE(gdbus(path, get, {iface, QStringLiteral("pic")}).contains(QStringLiteral("/Picture/")));
  QDBusConnection::disconnectFromBus(QStringLiteral("fullscreen-client"));
  server.Disconnect();
}

}  // namespace
}  // namespace scriptwindow_test
