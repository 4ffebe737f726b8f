// The floor of the start-up figures of both programs (startup_bench, viewerstart_bench): a bare Qt
// program with an empty QMainWindow, nothing of ours, marking its steps as the programs mark theirs
// (barewindow.h) up to the first moment its window has been painted and its event loop has nothing
// left to do.
#include <QtWidgets/QApplication>

#include "barewindow.h"

int main(int argc, char **argv) {
  bare::mark("main");
  QApplication app(argc, argv);
  bare::mark("toolkit");
  bare::MarkedWindow window;
  window.resize(1000, 700);
  window.show();
  bare::mark("shown");
  return app.exec();
}
