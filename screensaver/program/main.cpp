// Entry point of Quirvel Screen Saver: the toolkit, the mode the command line asks for, the
// message loop while a window or the watch runs.
#include <QtWidgets/QApplication>
#include <cstdio>

#include "platform/closesignals.h"
#include "screensaver/saverapp.h"
#include "windows/toolbaricons.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("quirvel-screensaver"));
  QApplication::setWindowIcon(ApplicationIcon());
  // The saver's window ends the program through its own end, once the main program is put back.
  app.setQuitOnLastWindowClosed(false);

  CSaverApp saver;
  if (!saver.InitInstance(QCoreApplication::arguments().mid(1))) return 0;
  if (!InstallCloseSignalHandlers([&saver] { saver.Close(); }))
    std::fprintf(stderr, "Quirvel Screen Saver: cannot watch for close requests; SIGTERM ends it at once\n");
  return app.exec();
}
