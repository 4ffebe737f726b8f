// Transition frame figures: every built-in transition draws a 1920x1080 frame in at most twice the
// time of the floor, a plain loop that blends two 1920x1080 32-bit frames. Each effect is measured
// through the engine at progress values spread over its run; the summary prints each effect's
// ratio to the floor and its frames per second (processor time of the drawing thread, so that a
// busy machine does not decide the figures). Exit status 1 when an effect misses the figure.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <ctime>
#include <cstdio>
#include <vector>

#include "slideshow/transitionengine.h"
#include "slideshow/transitiontable.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kLimit = 2.0;

// The last measurement of each effect (the library calls each benchmark several times while it
// finds the number of iterations; the last call is the one it reports).
// The last measurement of each effect (the library calls each benchmark several times while it
// finds the number of iterations; the last call is the one it reports).
struct Figure {
  QString name;
  double nsPerFrame = 0;
};
std::vector<Figure> g_figures;

void Record(const QString &name, double ns) {
  for (Figure &f : g_figures)
    if (f.name == name) {
      f.nsPerFrame = ns;
      return;
    }
  g_figures.push_back({name, ns});
}
double g_floorNs = 0;

// A picture with detail everywhere, so that no effect meets uniform memory.
QImage MakePicture(std::uint32_t seed) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  std::uint32_t state = seed;
  for (int y = 0; y < kHeight; ++y) {
    auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | ((x * 255 / kWidth) << 16) | ((y * 255 / kHeight) << 8) | (state >> 24);
    }
  }
  return image;
}

// The processor time of this thread: on a shared machine, time spent waiting for a processor
// would otherwise count against whichever loop was unlucky.
double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Times the loop body itself, to set the ratio against the floor.
template <typename Body>
double NsPerIteration(benchmark::State &state, Body body) {
  const double start = ThreadCpuNs();
  std::int64_t n = 0;
  for (auto _ : state) {
    body(n++);
    benchmark::ClobberMemory();
  }
  return n ? (ThreadCpuNs() - start) / double(n) : 0.0;
}

void BlendFloor(benchmark::State &state) {
  const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
  const QImage a = MakePicture(1), b = MakePicture(2);
  std::vector<std::uint8_t> out(bytes);
  const std::uint8_t *pa = a.constBits(), *pb = b.constBits();
  const double ns = NsPerIteration(state, [&](std::int64_t i) {
    const unsigned w = unsigned(26 + (i % 9) * 25);
    std::uint8_t *po = out.data();
    for (std::size_t k = 0; k < bytes; ++k) po[k] = std::uint8_t((pa[k] * (256 - w) + pb[k] * w) >> 8);
    benchmark::DoNotOptimize(po);
  });
  g_floorNs = ns;
  state.counters["fps"] = ns > 0 ? 1e9 / ns : 0;
}

void Effect(benchmark::State &state, const TransitionEffect *effect) {
  CTransitionEngine engine;
  engine.CreateTransform(effect->classId);
  engine.SetInputPicture(true, MakePicture(1));
  engine.SetInputPicture(false, MakePicture(2));
  if (!engine.CreateOutputSurface(kWidth, kHeight)) {
    state.SkipWithError("the engine could not be set up");
    return;
  }
  const double ns = NsPerIteration(state, [&](std::int64_t i) {
    engine.SetProgress(0.1 * double(1 + i % 9));
    engine.ExecuteStep();
    benchmark::DoNotOptimize(engine.Output().constBits());
  });
  Record(QString::fromLatin1(effect->registryName), ns);
  state.counters["fps"] = ns > 0 ? 1e9 / ns : 0;
  state.counters["ratio"] = g_floorNs > 0 ? ns / g_floorNs : 0;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::RegisterBenchmark("BlendFloor/1920x1080", BlendFloor)->Unit(benchmark::kMillisecond);
  for (const TransitionEffect &effect : BuiltInTransitions())
    benchmark::RegisterBenchmark((std::string("Transition/") + effect.registryName).c_str(), Effect, &effect)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (g_floorNs <= 0 || g_figures.empty()) return 0;  // a filter left out the floor or every effect
  bool met = true;
  std::printf("\nfloor: %.3f ms per frame (%.0f fps); limit %.1fx\n", g_floorNs / 1e6, 1e9 / g_floorNs, kLimit);
  std::printf("%-18s %9s %8s %7s\n", "transition", "ms/frame", "fps", "ratio");
  for (const Figure &f : g_figures) {
    const double ratio = f.nsPerFrame / g_floorNs;
    met = met && ratio <= kLimit;
    std::printf("%-18s %9.3f %8.0f %6.2fx%s\n", qPrintable(f.name), f.nsPerFrame / 1e6, 1e9 / f.nsPerFrame, ratio,
                ratio <= kLimit ? "" : "  MISSED");
  }
  return met ? 0 : 1;
}
