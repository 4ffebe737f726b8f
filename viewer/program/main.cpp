// Entry point of the album viewer: the toolkit, the services it installs, the start-up, the
// message loop and the exit.
#include <QtWidgets/QApplication>
#include <cstdio>

#include "app/automationhooks.h"
#include "app/commonhooks.h"
#include "platform/closesignals.h"
#include "automation/pluginhost/hostexports.h"
#include "core/app.h"
#include "platform/timingmarks.h"
#include "viewer/viewerapp.h"
#include "viewer/viewerhooks.h"
#include "windows/toolbaricons.h"

int main(int argc, char **argv) {
  MarkTiming("main");
  QApplication app(argc, argv);  // takes the toolkit's own switches off the command line
  MarkTiming("toolkit");
  PrepareStartInBackground();
  QGuiApplication::setDesktopFileName(QStringLiteral("quirvel"));
  QApplication::setWindowIcon(ApplicationIcon());
  app.setQuitOnLastWindowClosed(false);

  // Every exported function stays in the program for the plug-ins.
  std::size_t exportCount = 0;
  if (!HostExports(&exportCount) || exportCount == 0) return 1;

  InstallViewerHooks();
  MarkTiming("hooks");
  if (!InstallCloseSignalHandlers([] { theApp.OnCloseRequest(); }))
    std::fprintf(stderr, "QuirvelViewer: cannot watch for close requests; SIGTERM ends the program at once\n");

  if (!viewer::InitInstance(QCoreApplication::arguments())) {
    viewer::ExitInstance();
    RemoveAutomationServer();
    return 1;
  }
  MarkTiming("started");
  if (g_pMainFrame) MarkTimingWhenIdleAfterPaint(g_pMainFrame->GetWindow(), "main-window-idle");
  app.exec();
  const int code = viewer::ExitInstance();
  RemoveAutomationServer();
  return code;
}
