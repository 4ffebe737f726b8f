// Start-up figure: from exec of `Quirvel null` (nothing opened, a profile of its own) to the first moment its
// main window has been painted and the event loop has nothing left to do, against a bare Qt program
// showing the same bars, menus and panes measured the same way (bench/programs/bare_mainframe.cpp),
// and beside it a bare Qt program with an empty main window (bench/programs/bare_mainwindow.cpp). The
// three run side by side, taking turns, so that a busy spell of the machine falls on all alike; the
// figure is the ratio of the medians to the same window (limit 1.1x). Then where the program's time
// goes: the median moment of each step of its start, from exec (the program marks them when
// QUIRVEL_TIMING_FILE is set). Usage: startup_bench [pairs]   (default 20). Exit status 1 when the
// figure is missed.
#include <QtCore/QCoreApplication>
#include <cstdio>

#include "bench/launch.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
  constexpr double kLimit = 1.1;
  const double ratio = launch::CompareStartWithBareWindow(
      "Start-up", QCoreApplication::applicationDirPath() + QStringLiteral("/Quirvel"), {QStringLiteral("null")}, pairs, kLimit,
      QStringLiteral("main"));
  if (ratio < 0) return 2;
  return ratio <= kLimit ? 0 : 1;
}
