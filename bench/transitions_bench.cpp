// Transition frame figures: every built-in transition draws a 1920x1080 frame in at most twice the
// time of the floor, a plain loop that blends two 1920x1080 32-bit frames. Each effect is measured
// through the engine at progress values spread over its run, taking turns frame by frame with the
// floor in the same run, so that each effect is held against the floor as the machine was while it
// ran; the summary prints each effect's ratio to its floor and its frames per second (processor
// time of the drawing thread, so that a busy machine does not decide the figures). Exit status 1
// when an effect misses the figure.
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

// The last measurement of each effect and of the floor taken in turn with it (the library calls
// each benchmark several times while it finds the number of iterations; the last call is the one
// it reports).
struct Figure {
  QString name;
  double nsPerFrame = 0;
  double floorNs = 0;
};
std::vector<Figure> g_figures;

void Record(const QString &name, double ns, double floorNs) {
  for (Figure &f : g_figures)
    if (f.name == name) {
      f.nsPerFrame = ns;
      f.floorNs = floorNs;
      return;
    }
  g_figures.push_back({name, ns, floorNs});
}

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

// The floor: a plain blend of two frames at weight w (of 256) into out.
void Blend(const QImage &a, const QImage &b, std::vector<std::uint8_t> &out, unsigned w) {
  const std::size_t bytes = out.size();
  const std::uint8_t *pa = a.constBits(), *pb = b.constBits();
  std::uint8_t *po = out.data();
  for (std::size_t k = 0; k < bytes; ++k) po[k] = std::uint8_t((pa[k] * (256 - w) + pb[k] * w) >> 8);
  benchmark::DoNotOptimize(po);
}

void Effect(benchmark::State &state, const TransitionEffect *effect) {
  CTransitionEngine engine;
  engine.CreateTransform(effect->classId);
  const QImage a = MakePicture(1), b = MakePicture(2);
  engine.SetInputPicture(true, a);
  engine.SetInputPicture(false, b);
  if (!engine.CreateOutputSurface(kWidth, kHeight)) {
    state.SkipWithError("the engine could not be set up");
    return;
  }
  std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
  double effectNs = 0, floorNs = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    // One frame of the floor, then one of the effect, at the same point of the run.
    const double t0 = ThreadCpuNs();
    Blend(a, b, out, unsigned(26 + (n % 9) * 25));
    const double t1 = ThreadCpuNs();
    engine.SetProgress(0.1 * double(1 + n % 9));
    engine.ExecuteStep();
    benchmark::DoNotOptimize(engine.Output().constBits());
    benchmark::ClobberMemory();
    const double t2 = ThreadCpuNs();
    floorNs += t1 - t0;
    effectNs += t2 - t1;
    ++n;
  }
  if (n == 0) return;
  effectNs /= double(n);
  floorNs /= double(n);
  Record(QString::fromLatin1(effect->registryName), effectNs, floorNs);
  state.counters["fps"] = effectNs > 0 ? 1e9 / effectNs : 0;
  state.counters["ratio"] = floorNs > 0 ? effectNs / floorNs : 0;
}

}  // namespace

int main(int argc, char **argv) {
  for (const TransitionEffect &effect : BuiltInTransitions())
    benchmark::RegisterBenchmark((std::string("Transition/") + effect.registryName).c_str(), Effect, &effect)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (g_figures.empty()) return 0;  // a filter left out every effect
  bool met = true;
  std::printf("\nlimit %.1fx the floor (a plain blend of the same two frames, timed in turn with each effect)\n", kLimit);
  std::printf("%-18s %9s %8s %11s %7s\n", "transition", "ms/frame", "fps", "floor ms", "ratio");
  for (const Figure &f : g_figures) {
    const double ratio = f.nsPerFrame / f.floorNs;
    met = met && ratio <= kLimit;
    std::printf("%-18s %9.3f %8.0f %11.3f %6.2fx%s\n", qPrintable(f.name), f.nsPerFrame / 1e6, 1e9 / f.nsPerFrame,
                f.floorNs / 1e6, ratio, ratio <= kLimit ? "" : "  MISSED");
  }
  return met ? 0 : 1;
}
