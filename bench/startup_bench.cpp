// Start-up figure: from exec of `Quirvel null` (nothing opened, a profile of its own) to the first moment its
// main window has been painted and the event loop has nothing left to do, against a bare Qt
// program with an empty main window measured the same way (startup_floor). Pairs are run side by
// side, taking turns, so that a busy spell of the machine falls on both alike; the figure is the
// ratio of the medians (limit 1.1x). Then where the program's time goes: the median moment of each
// step of its start, from exec (the program marks them when QUIRVEL_TIMING_FILE is set).
// Usage: startup_bench [pairs]   (default 20). Exit status 1 when the figure is missed.
#include <QtCore/QCoreApplication>
#include <cstdio>

#include "bench/launch.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
  constexpr double kLimit = 1.1;
  const QString dir = QCoreApplication::applicationDirPath();
  const QString program = dir + QStringLiteral("/Quirvel"), floor = dir + QStringLiteral("/startup_floor");
  launch::Home home;
  // The first start writes the desktop entry and the profile, as a user's first start does.
  const QStringList nothing{QStringLiteral("null")};
  launch::Run(home, program, nothing, "main-window-idle");
  launch::Run(home, floor, {}, "main-window-idle");
  std::vector<double> ours, bare;
  std::map<std::string, std::vector<double>> steps, floorSteps;
  std::vector<std::string> order;
  const double loadBefore = launch::LoadAverage();
  for (int i = 0; i < pairs; ++i) {
    const launch::Marks a = launch::Run(home, program, nothing, "main-window-idle");
    const launch::Marks b = launch::Run(home, floor, {}, "main-window-idle");
    if (a.at("main-window-idle") < 0 || b.at("main-window-idle") < 0) {
      std::printf("a start did not reach an idle main window\n");
      return 2;
    }
    ours.push_back(a.at("main-window-idle"));
    bare.push_back(b.at("main-window-idle"));
    for (const auto &[name, ms] : a.list) {
      if (!steps.count(name)) order.push_back(name);
      steps[name].push_back(ms);
    }
    for (const auto &[name, ms] : b.list) floorSteps[name].push_back(ms);
  }
  const double loadAfter = launch::LoadAverage();
  const double figure = launch::Median(ours), floorMs = launch::Median(bare), ratio = figure / floorMs;
  std::printf("Start-up to an idle main window, median of %d pairs (load %.2f before, %.2f after)\n", pairs, loadBefore,
              loadAfter);
  std::printf("  Quirvel                 %8.1f ms   (fastest %.1f, slowest %.1f)\n", figure,
              *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()));
  std::printf("  bare QMainWindow        %8.1f ms   (fastest %.1f, slowest %.1f)\n", floorMs,
              *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()));
  std::printf("  ratio                   %8.2fx  (limit %.1fx)  %s\n", ratio, kLimit, ratio <= kLimit ? "met" : "MISSED");
  std::printf("Where Quirvel's start goes (median moment of each step, ms from exec):\n");
  double previous = 0;
  for (const std::string &name : order) {
    const double at = launch::Median(steps[name]);
    std::printf("  %-22s %8.1f ms  (+%.1f)\n", name.c_str(), at, at - previous);
    previous = at;
  }
  std::printf("The bare program reaches main at %.1f ms.\n", launch::Median(floorSteps["main"]));
  return ratio <= kLimit ? 0 : 1;
}
