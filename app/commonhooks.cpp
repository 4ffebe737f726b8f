// The hooks both programs install.
#include "app/commonhooks.h"

#include <QtCore/QThreadPool>
#include <QtDBus/QDBusConnection>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <future>
#include <thread>

#include "app/automationhooks.h"
#include "automation/objects/autoobjects.h"
#include "automation/pluginhost/hostexports.h"
#include "automation/scripthost.h"
#include "automation/scriptwindow/scriptwindow.h"
#include "core/app.h"
#include "core/fileops.h"
#include "core/safesavefile.h"
#include "imaging/picturefile.h"
#include "imaging/surface.h"
#include "platform/closesignals.h"
#include "platform/timingmarks.h"
#include "settings/albuminfosheet.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/slideshowmedia.h"
#include "slideshow/stereodisplay.h"
#include "slideshow/transitionservices.h"
#include "windows/buildstringdlg.h"
#include "windows/colormatchdialog.h"
#include "windows/standarddialogs.h"
#include "windows/toolbaricons.h"

void InstallCommonHooks() {
  InstallStandardDialogs();
  // Colour management: the colour-matching dialog, and repainting the windows whose colours it
  // changed.
  SetColorMatchingDialog(RunColorMatchDialog);
  SetWindowRepainter(RepaintWindows);
  // The writers' fault injectors belong to the tests (each installs one for a scope through
  // ScopedHook): the program runs with none.
  SafeSaveFile::setFaultInjector({});
  SetFileFaultInjector({});
  PictureFileWriter::failNthWriteForTests(0);
  // Every "Display string..." button opens the Build display string dialog.
  InstallDisplayStringBuilder();
  // The album information sheet and the new-album wizard, the picture information.
  InstallSettingsDialogs();
  InstallCodecReportSinks();
  // The drawing surfaces log where the codecs do.
  SetSurfaceLogSink([](const QString &tag, const QString &text) { theApp.WriteLog(text, tag); });
  // The slideshows' transitions, created by the start-up.
  InstallTransitionServices();
  // Album windows open the full-screen window for their shows.
  InstallFullScreenWindow();
  // It shows HTML pages and plays videos; videos added to albums get their size and first frame.
  InstallSlideshowMedia();
  // Plug-ins reach the application's automation object through GetAppDispatch.
  InstallAutomationObjects();
  // No stereo display driver exists here: the client never opens.
  InstallStereoDisplay();
  // Scripts in VBScript and JScript: requests, the album's scripts and the Run script window.
  InstallScriptHost();
  InstallScriptWindow();
}

namespace {

// Connecting to the session bus and reading the system's fonts wait on another process and on
// files, and the toolbar's images and the program's icon take a while to draw and to read: both
// programs start them on workers, once the toolkit is up, beside the building of the main window,
// which finds them ready. The fonts' worker first waits for fontSetup (the system's font set-up,
// read while the toolkit started).
void PrepareStartInBackground(const std::shared_future<void> &fontSetup) {
  PrepareIconsInBackground();
  // The fonts only where the platform reads them on any thread.
  const QString platform = QGuiApplication::platformName();
  const bool threadedFonts = platform == QLatin1String("xcb") || platform == QLatin1String("wayland") ||
                             platform == QLatin1String("offscreen");
  // Each on a worker of its own: the bus is wanted first (the automation server registers on it
  // as soon as the window is made).
  QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
  // Measuring a text once matches the application's font against the system's (fontconfig) and
  // keeps what it found for every thread: the window's first measure finds it done.
  if (threadedFonts)
    QThreadPool::globalInstance()->start([fontSetup] {
      fontSetup.wait();
      QFontDatabase::families();
      QFontMetrics(QGuiApplication::font()).boundingRect(QStringLiteral("Info"));
    });
}

}  // namespace

int ProgramMain(int &argc, char **argv, const char *name, void (*installHooks)(),
                bool (*initInstance)(const QStringList &arguments), int (*exitInstance)()) {
  MarkTiming("main");
  // The toolkit's start mostly waits on the display server. Meanwhile, each on a thread of its
  // own: the program's own texts, which every step after it reads, and the system's font set-up
  // (its configuration files and font folders), which the fonts' worker goes on from.
  std::thread texts([] { BuiltinStringTable(); });
  const std::shared_future<void> fontSetup = std::async(std::launch::async, [] { FcInit(); }).share();
  QApplication app(argc, argv);  // takes the toolkit's own switches off the command line
  texts.join();
  MarkTiming("toolkit");
  PrepareStartInBackground(fontSetup);
  QGuiApplication::setDesktopFileName(QStringLiteral("quirvel"));
  QApplication::setWindowIcon(ApplicationIcon());
  // The window is closed through the program's exit path, which ends the loop itself.
  app.setQuitOnLastWindowClosed(false);

  // Every exported function stays in the program for the plug-ins.
  std::size_t exportCount = 0;
  if (!HostExports(&exportCount) || exportCount == 0) return 1;

  installHooks();
  MarkTiming("hooks");
  if (!InstallCloseSignalHandlers([] { theApp.OnCloseRequest(); }))
    std::fprintf(stderr, "%s: cannot watch for close requests; SIGTERM ends the program at once\n", name);

  if (!initInstance(QCoreApplication::arguments())) {
    exitInstance();
    RemoveAutomationServer();
    return 1;
  }
  MarkTiming("started");
  if (g_pMainFrame) MarkTimingWhenIdleAfterPaint(g_pMainFrame->GetWindow(), "main-window-idle");
  app.exec();
  const int code = exitInstance();
  RemoveAutomationServer();
  return code;
}
