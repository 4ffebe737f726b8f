// Adding a folder figure: a folder of 1,000 distinct camera JPEGs (1600 x 1200 unless asked
// otherwise, with an Exif block) added to an album in the thumbnail view, against the floor of the work: the same
// files decoded in this process by libjpeg at the reduction the thumbnails use, on as many threads
// as the add uses, each thread into a row buffer it reuses. Both are timed side by side with 1, 4
// and 8 cores (each count in a child process pinned to that many cores before it starts a thread),
// the median of a few runs each, with the processor time of the add and of its window thread (on a
// busy machine the wall times say little; the window thread's share says how far the add scales).
// The add must stay within 1.3 times the floor on 8 cores and run at least 3.5 times faster on 4
// cores than on 1.
// The add also shows progress throughout and can be stopped with Esc at any point, leaving the
// pictures added so far, each with its thumbnail. Printed besides: the progress steps against the
// files, the longest stretch without a progress step and without the window painting, the number
// of paints, then Esc pressed after 1, 250, 500 and 999 files and what stayed in the album each
// time.
// Usage: addfolder_bench [files] [WIDTHxHEIGHT] [--cores 1,4,8] [--runs 3] [--folder DIR]
// (default 1000 1600x1200; 4000x3000 is a 12-megapixel camera's; the files are made in a
// temporary folder unless one is given). Measure on a quiet machine. Exit status 1 when a figure
// is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <vector>

#include "bench/barejpeg.h"
#include "bench/camerajpegs.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnail.h"
#include "platform/progress.h"
#include "windows/quirvelview.h"

namespace {

// Longest stretch the window may go without painting or the progress bar without moving.
constexpr qint64 kMaxGapMs = 250;

// Watches the add: progress steps and paints with their times, and presses Esc after n files.
class Watch : public QObject, public StatusProgressSink {
 public:
  Watch(CQuirvelView *view, int escAfter) : m_view(view), m_escAfter(escAfter) {
    m_previous = InstallStatusProgressSink(this);
    view->viewport()->installEventFilter(this);
    clock.start();
  }
  ~Watch() override {
    InstallStatusProgressSink(m_previous);
    m_view->viewport()->removeEventFilter(this);
  }
  void beginProgress(int range) override {
    if (range > 1) ranges.push_back(range);
  }
  void stepProgress(int delta) override {
    steps += delta;
    note(lastStep, stepGap);
    if (m_escAfter > 0 && !escSent && m_view->GetAlbum()->RecountPictures() >= m_escAfter) {
      escSent = true;
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(m_view, &esc);
    }
  }
  void endProgress() override {}
  void setMessageText(const QString &) override {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      note(lastPaint, paintGap);
    }
    return false;
  }

  QElapsedTimer clock;
  std::vector<int> ranges;
  int steps = 0, paints = 0;
  qint64 lastStep = 0, lastPaint = 0, stepGap = 0, paintGap = 0;
  bool escSent = false;

 private:
  void note(qint64 &last, qint64 &gap) {
    const qint64 now = clock.elapsed();
    gap = std::max(gap, now - last);
    last = now;
  }
  CQuirvelView *m_view;
  int m_escAfter;
  StatusProgressSink *m_previous = nullptr;
};

// Processor time of the calling thread so far, milliseconds.
qint64 ThreadCpuMs() {
  timespec t {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Run {
  int added = 0;
  int withoutThumbnail = 0;
  qint64 ms = 0;
  qint64 uiCpuMs = 0;  // processor time of the thread that runs the window
  int steps = 0, range = 0, paints = 0;
  qint64 stepGap = 0, paintGap = 0;
};

Run AddFolder(const QString &folder, int escAfter) {
  CQuirvelDoc album;
  album.SetDefaults();
  auto view = std::make_unique<CQuirvelView>(album);
  view->resize(1000, 700);
  view->show();
  view->OnInitialUpdate();
  Run run;
  {
    Watch watch(view.get(), escAfter);
    const qint64 uiCpu = ThreadCpuMs();
    view->AddFolder(folder, false, 0);
    run.ms = watch.clock.elapsed();
    run.uiCpuMs = ThreadCpuMs() - uiCpu;
    run.steps = watch.steps;
    run.range = watch.ranges.empty() ? 0 : watch.ranges.front();
    run.paints = watch.paints;
    run.stepGap = std::max(watch.stepGap, run.ms - watch.lastStep);
    run.paintGap = std::max(watch.paintGap, run.ms - watch.lastPaint);
  }
  run.added = album.RecountPictures();
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext)
    if (!p->hasThumbnail()) ++run.withoutThumbnail;
  view.reset();
  return run;
}

// The floor: every file decoded by the bare library at the reduction the thumbnails use (the
// smallest DCT scale that still covers the thumbnail box, as the album's reader picks it), on
// `threads` threads taking the files in turn, each into a row buffer it reuses. Milliseconds.
qint64 DecodeFloorMs(const QStringList &paths, int threads, int box) {
  std::vector<QByteArray> names;
  for (const QString &p : paths) names.push_back(QFile::encodeName(p));
  std::atomic<std::size_t> next{0};
  std::atomic<int> failed{0};
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::vector<unsigned char> row;
      const auto scale = [box](int width, int height) {
        int drawnW = 0, drawnH = 0;
        FitPictureInBox(width, height, box, box, &drawnW, &drawnH);
        return JpegScaleNumerator(width, height, drawnW, drawnH);
      };
      for (std::size_t i; (i = next.fetch_add(1)) < names.size();)
        if (!bench::BareJpegDecode(names[i].constData(), scale, row)) ++failed;
    });
  for (std::thread &w : workers) w.join();
  const qint64 ms = clock.elapsed();
  if (failed) std::printf("  the floor could not decode %d files\n", failed.load());
  return ms;
}

// The CPUs this process may run on, in order.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// Pins the calling thread, and every thread started after, to the first n allowed CPUs.
bool PinToCpus(int n) {
  const std::vector<int> cpus = AllowedCpus();
  if (n <= 0 || std::size_t(n) > cpus.size()) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < n; ++i) CPU_SET(cpus[std::size_t(i)], &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}



// Processor time of the whole process so far (every thread), milliseconds.
qint64 CpuMs() {
  rusage use {};
  getrusage(RUSAGE_SELF, &use);
  return qint64(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
}

// One core count, in a child process pinned before it starts any thread: the floor and the add,
// one after the other, `runs` times; prints "RESULT cores threads floor-ms add-ms floor-cpu-ms
// add-cpu-ms window-thread-cpu-ms" with the medians (processor time tells how much work each did,
// whatever else runs on the machine).
int RunPinned(int cores, const QString &folder, int runs) {
  const QStringList paths = bench::FolderFiles(folder);
  const int threads = QThread::idealThreadCount();
  std::vector<qint64> floors, adds, floorCpu, addCpu, uiCpu;
  int added = 0;
  for (int r = 0; r < runs; ++r) {
    qint64 cpu = CpuMs();
    floors.push_back(DecodeFloorMs(paths, threads, theApp.settings().nThumbSize));
    floorCpu.push_back(CpuMs() - cpu);
    cpu = CpuMs();
    const Run run = AddFolder(folder, 0);
    addCpu.push_back(CpuMs() - cpu);
    adds.push_back(run.ms);
    uiCpu.push_back(run.uiCpuMs);
    added = run.added;
  }
  if (added != paths.size()) std::printf("  only %d of %lld files were added\n", added, qlonglong(paths.size()));
  std::printf("RESULT %d %d %lld %lld %lld %lld %lld\n", cores, threads, static_cast<long long>(bench::Median(floors)),
              static_cast<long long>(bench::Median(adds)), static_cast<long long>(bench::Median(floorCpu)),
              static_cast<long long>(bench::Median(addCpu)), static_cast<long long>(bench::Median(uiCpu)));
  std::fflush(stdout);
  return added == paths.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  // A child pins itself before Qt starts any thread, so that every thread of the add inherits it.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const qsizetype child = args.indexOf(QStringLiteral("--child"));
  if (child >= 0 && !PinToCpus(args.value(child + 1).toInt())) {
    std::printf("cannot run on %s cores\n", qPrintable(args.value(child + 1)));
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  auto option = [&](const char *name, const QString &fallback) { return bench::TakeOption(args, name, fallback); };
  const int runs = std::clamp(option("--runs", QStringLiteral("3")).toInt(), 1, 20);
  if (child >= 0) return RunPinned(option("--child", {}).toInt(), option("--folder", {}), runs);
  const QString coreList = option("--cores", QStringLiteral("1,4,8"));
  QTemporaryDir dir;
  const QString folder = option("--folder", dir.path() + QStringLiteral("/camera"));
  const int files = !args.isEmpty() ? std::max(1000, args[0].toInt()) : 1000;
  const QSize size = bench::PictureSizeArgument(args.value(1), QSize(1600, 1200));
  // The files go to a temporary folder, or to the one given (made again there each time).
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const qint64 bytes = bench::WriteCameraJpegs(folder, files, size);
  std::printf("Adding a folder of %d distinct camera JPEGs of %dx%d (%lld bytes on average); %d cores here\n", files,
              size.width(), size.height(), static_cast<long long>(bytes / std::max(1, files)),
              QThread::idealThreadCount());

  // The floor and the add side by side for each number of cores.
  bool ok = true;
  std::map<int, std::pair<qint64, qint64>> timed;  // cores: floor, add
  std::printf("  %-6s %-8s %10s %10s %9s %14s %14s %14s\n", "cores", "threads", "floor ms", "add ms", "add/floor",
              "floor cpu ms", "add cpu ms", "window cpu ms");
  std::map<int, std::pair<qint64, qint64>> work;  // cores: add cpu, window thread cpu
  for (const QString &item : coreList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const int cores = item.toInt();
    if (cores <= 0 || std::size_t(cores) > AllowedCpus().size()) continue;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::number(cores), QStringLiteral("--folder"), folder,
                   QStringLiteral("--runs"), QString::number(runs)});
    process.waitForFinished(-1);
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    bool reported = false;
    for (const QByteArray &line : lines) {
      const QList<QByteArray> words = line.split(' ');
      if (words.size() != 8 || words[0] != "RESULT") {
        if (!line.isEmpty()) std::printf("%s\n", line.constData());
        continue;
      }
      const qint64 floorMs = words[3].toLongLong(), addMs = words[4].toLongLong();
      timed[cores] = {floorMs, addMs};
      work[cores] = {words[6].toLongLong(), words[7].toLongLong()};
      std::printf("  %-6d %-8d %10lld %10lld %8.2fx %14lld %14lld %14lld\n", cores, words[2].toInt(),
                  static_cast<long long>(floorMs), static_cast<long long>(addMs),
                  floorMs > 0 ? double(addMs) / double(floorMs) : 0.0, words[5].toLongLong(), words[6].toLongLong(),
                  words[7].toLongLong());
      reported = true;
    }
    if (process.exitCode() != 0 || !reported) ok = false;
  }
  if (timed.count(8)) {
    const double ratio = double(timed[8].second) / double(std::max<qint64>(1, timed[8].first));
    std::printf("  8 cores: the add takes %.2f times the floor (at most 1.30): %s\n", ratio, ratio <= 1.3 ? "met" : "MISSED");
    ok = ok && ratio <= 1.3;
  }
  if (timed.count(1) && timed.count(4)) {
    const double speedup = double(timed[1].second) / double(std::max<qint64>(1, timed[4].second));
    const double floorSpeedup = double(timed[1].first) / double(std::max<qint64>(1, timed[4].first));
    std::printf("  4 cores against 1: the add %.2f times faster (at least 3.50): %s; the floor %.2f times\n", speedup,
                speedup >= 3.5 ? "met" : "MISSED", floorSpeedup);
    ok = ok && speedup >= 3.5;
  }
  if (work.count(1)) {
    // What the work itself allows, whatever else runs on the machine: the window thread stores and
    // shows the results while the workers read the next files, so on 4 cores the add takes at least
    // a quarter of its work on 1 core, and at least the window thread's part of it.
    const double all = double(std::max<qint64>(1, work[1].first)), window = std::min(all, double(work[1].second));
    std::printf("  on 1 core the window thread does %.0f%% of the add's work: 4 cores could make it at most %.2f times "
                "faster\n",
                100.0 * window / all, all / std::max(window, all / 4));
  }

  const Run whole = AddFolder(folder, 0);
  std::printf("  whole folder here: %d added in %lld ms; progress range %d, %d steps; longest stretch without a step "
              "%lld ms, without painting %lld ms (%d paints)\n",
              whole.added, static_cast<long long>(whole.ms), whole.range, whole.steps,
              static_cast<long long>(whole.stepGap), static_cast<long long>(whole.paintGap), whole.paints);
  if (whole.withoutThumbnail) std::printf("  %d pictures without a thumbnail\n", whole.withoutThumbnail);
  if (whole.added != files || whole.withoutThumbnail != 0 || whole.range != files || whole.steps < files ||
      whole.stepGap > kMaxGapMs || whole.paintGap > kMaxGapMs)
    ok = false;
  std::printf("  %-12s %8s %s\n", "Esc after", "added", "stayed in the album");
  for (int escAfter : {1, files / 4, files / 2, files - 1}) {
    const Run stopped = AddFolder(folder, escAfter);
    // Esc takes effect before the next file: exactly the files added before it stay, each with its
    // thumbnail (thumbnails being built for the files after it are dropped).
    const bool right = stopped.added == escAfter && stopped.withoutThumbnail == 0;
    std::printf("  %-12d %8d %s\n", escAfter, stopped.added, right ? "yes" : "NO");
    ok = ok && right;
  }
  std::printf("Figures (the add against the floor, progress throughout, Esc at any point keeps what was added): %s\n",
              ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
