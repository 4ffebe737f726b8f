// Entry point of Quirvel Screen Saver: the toolkit, the mode the command line asks for, the
// message loop while a window or the watch runs.
#include <QtWidgets/QApplication>
#include <cstdio>

#include "platform/closesignals.h"
#include "screensaver/saverapp.h"
#include "windows/toolbaricons.h"

int main(int argc, char **argv) {
  // Every position the mouse reports counts: while the saver waits on the main program, the
  // toolkit would otherwise merge the moves it holds into one, and a move away from where the
  // mouse first stood could be taken for that first position and end nothing.
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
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
