// Entry point of the main program: the toolkit, the services the program installs, the start-up,
// the message loop and the exit.
#include <QtWidgets/QApplication>
#include <cstdio>

#include "app/automationhooks.h"
#include "app/commonhooks.h"
#include "platform/closesignals.h"
#include "app/programhooks.h"
#include "automation/pluginhost/hostexports.h"
#include "core/app.h"
#include "platform/timingmarks.h"
#include "windows/toolbaricons.h"

int main(int argc, char **argv) {
  MarkTiming("main");
  QApplication app(argc, argv);  // takes the toolkit's own switches off the command line
  MarkTiming("toolkit");
  PrepareStartInBackground();
  QGuiApplication::setDesktopFileName(QStringLiteral("quirvel"));
  QApplication::setWindowIcon(ApplicationIcon());
  // The window is closed through the program's exit path, which ends the loop itself.
  app.setQuitOnLastWindowClosed(false);

  // Every exported function stays in the program for the plug-ins.
  std::size_t exportCount = 0;
  if (!HostExports(&exportCount) || exportCount == 0) return 1;

  InstallProgramHooks();
  MarkTiming("hooks");
  if (!InstallCloseSignalHandlers([] { theApp.OnCloseRequest(); }))
    std::fprintf(stderr, "Quirvel: cannot watch for close requests; SIGTERM ends the program at once\n");

  if (!theApp.InitInstance(QCoreApplication::arguments())) {
    theApp.ExitInstance();
    RemoveAutomationServer();
    return 1;
  }
  MarkTiming("started");
  if (g_pMainFrame) MarkTimingWhenIdleAfterPaint(g_pMainFrame->GetWindow(), "main-window-idle");
  app.exec();
  const int code = theApp.ExitInstance();
  RemoveAutomationServer();
  return code;
}
