// Time-scale cursor figures: over a five-minute show of 100 pictures (points at whole tenths of a
// second, as the synchronisation writes them), the running cursor reaches every point within 50 ms
// of its time. Measured once on a clock the program moves, with every wake-up 0 to 30 ms late as on a
// busy machine, and once on the real clock (its length in seconds as the first argument, 300 unless
// given; 0 skips it). Prints the worst and mean lateness of each run; exit status 1 when a run
// misses the figure.
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QRandomGenerator>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "slideshow/timescalewnd.h"

namespace {

constexpr int kPoints = 100;
constexpr int kShowMs = 300000;
constexpr qint64 kLimitMs = 50;

struct Figures {
  qint64 worst = 0;
  double mean = 0;
  int reached = 0;
};

// The show: each picture stays 1 to 5 seconds, in tenths, scaled into the five minutes.
void AddShow(CTimeScaleWnd &wnd, int showMs) {
  QRandomGenerator random(7);
  QList<int> delays;
  qint64 total = 0;
  for (int i = 0; i < kPoints; ++i) total += delays.emplace_back(10 + int(random.bounded(41)));
  qint64 sum = 0;
  for (int i = 0; i < kPoints; ++i) {
    sum += delays[i];
    wnd.AddPoint(QString::number(i + 1), QString(), int(sum * (showMs / 100) / total) * 100, 0, nullptr);
  }
  wnd.SetRange(0, showMs);
}

Figures Measure(CTimeScaleWnd &wnd, TimeScaleClock &clock, const std::function<void()> &run) {
  Figures f;
  qint64 start = 0, sum = 0;
  QObject::connect(&wnd, &CTimeScaleWnd::pointReached, &wnd, [&](int, int time) {
    const qint64 late = clock.Now() - start - time;
    f.worst = std::max(f.worst, std::abs(late));
    sum += late;
    ++f.reached;
  });
  start = clock.Now();
  wnd.Play();
  run();
  f.mean = f.reached ? double(sum) / f.reached : 0;
  return f;
}

bool Report(const char *name, const Figures &f) {
  const bool ok = f.reached == kPoints && f.worst <= kLimitMs;
  std::printf("%-14s points reached %3d/%d  worst %3lld ms  mean %6.1f ms  %s\n", name, f.reached, kPoints,
              static_cast<long long>(f.worst), f.mean, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int realSeconds = argc > 1 ? std::atoi(argv[1]) : kShowMs / 1000;
  bool ok = true;
  {
    CTimeScaleWnd wnd;
    wnd.resize(800, 160);
    auto owned = std::make_unique<SteppedTimeScaleClock>();
    SteppedTimeScaleClock &clock = *owned;
    QRandomGenerator random(11);
    clock.SetLateness([&] { return int(random.bounded(31)); });
    wnd.SetClock(std::move(owned));
    AddShow(wnd, kShowMs);
    const Figures f = Measure(wnd, clock, [&] {
      while (wnd.IsPlaying()) clock.Advance(1);
    });
    ok &= Report("stepped clock", f);
  }
  if (realSeconds > 0) {
    CTimeScaleWnd wnd;
    wnd.resize(800, 160);
    wnd.show();
    AddShow(wnd, realSeconds * 1000);
    const Figures f = Measure(wnd, wnd.Clock(), [&] {
      QEventLoop loop;
      while (wnd.IsPlaying()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    });
    ok &= Report("real clock", f);
  }
  return ok ? 0 : 1;
}
