// Thumbnails of many 12-megapixel JPEG photos, side by side in one run: the album's thumbnail
// builder (BuildThumbnails on worker threads), vipsthumbnail making thumbnails of the same size
// with the same number of threads (one process with that many threads, and as many one-thread
// processes), and djpeg -scale 1/8 on the same files (the decode floor), as many at once.
//
//   thumbnail_bench [--count 200] [--threads N] [--size 128] [--runs 3] [--dir folder]
//
// The photos are made by the benchmark (smooth gradients, shapes and sensor-like noise, quality
// 90) and kept in the folder for later runs. Every contender reads the files once before it is
// timed, so that all of them find them in the page cache; each figure is the median of the runs.
#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnailbatch.h"
#include "imaging/codecsettings.h"
#include "imaging/dibrender.h"
#include "imaging/jpeg.h"

extern char **environ;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A photo-like picture, different for every seed.
HDIB photo(int seed) {
  HDIB dib = AllocateDIB(kWidth, kHeight, 24);
  auto *base = static_cast<unsigned char *>(GlobalLock(dib));
  unsigned char *bits = DIBBitsPointer(base);
  const std::size_t row = DibRowBytes(kWidth, 24);
  std::uint32_t state = 2463534242u + std::uint32_t(seed) * 7919u;
  const int cx = (seed * 397) % kWidth, cy = (seed * 211) % kHeight;
  for (int y = 0; y < kHeight; ++y) {
    unsigned char *q = bits + row * std::size_t(y);
    for (int x = 0; x < kWidth; ++x, q += 3) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int noise = int(state % 17) - 8;
      const int dx = x - cx, dy = y - cy;
      const bool disc = dx * dx + dy * dy < 600 * 600;
      const int r = disc ? 220 : (x * 255 / kWidth + seed * 13) & 0xFF;
      const int g = disc ? 60 : (y * 255 / kHeight + seed * 29) & 0xFF;
      const int b = ((x + y) * 255 / (kWidth + kHeight) + ((x / 40 + y / 40) % 2) * 30) & 0xFF;
      q[0] = static_cast<unsigned char>(std::clamp(b + noise, 0, 255));
      q[1] = static_cast<unsigned char>(std::clamp(g + noise, 0, 255));
      q[2] = static_cast<unsigned char>(std::clamp(r + noise, 0, 255));
    }
  }
  GlobalUnlock(dib);
  return dib;
}

QStringList makePhotos(const QString &folder, int count) {
  QDir().mkpath(folder);
  QStringList paths;
  for (int i = 0; i < count; ++i)
    paths << QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
  QList<int> missing;
  for (int i = 0; i < count; ++i)
    if (!QFileInfo::exists(paths[i])) missing << i;
  if (!missing.isEmpty()) {
    std::printf("Making %lld photos of %dx%d in %s ...\n", qlonglong(missing.size()), kWidth, kHeight,
                qPrintable(folder));
    std::fflush(stdout);
    codecSettings().jpegQuality = 90;
    QtConcurrent::blockingMap(missing, [&paths](int i) {
      HDIB dib = photo(i);
      WriteJpegFile(dib, paths[i]);
      GlobalFree(dib);
    });
  }
  return paths;
}

// Reads every file once so that each contender finds them in the page cache.
void warm(const QStringList &paths) {
  for (const QString &p : paths) {
    QFile f(p);
    if (f.open(QIODevice::ReadOnly)) f.readAll();
  }
}

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {}) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = extraEnv;
  for (char **e = environ; *e; ++e) envStrings.emplace_back(*e);
  std::vector<char *> envp;
  for (std::string &e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs the commands with at most `parallel` at once; false when one failed.
bool runAll(const std::vector<std::vector<std::string>> &commands, int parallel,
            const std::vector<std::string> &env = {}) {
  std::size_t next = 0;
  int running = 0;
  bool ok = true;
  while (next < commands.size() || running > 0) {
    while (running < parallel && next < commands.size()) {
      if (spawn(commands[next++], env) < 0) return false;
      ++running;
    }
    int status = 0;
    if (waitpid(-1, &status, 0) < 0) return false;
    --running;
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs a contender `runs` times after one untimed run; the median in seconds, -1 when it failed.
double measure(int runs, const std::function<bool()> &once) {
  if (!once()) return -1;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    if (!once()) return -1;
    times.push_back(double(timer.nsecsElapsed()) / 1e9);
  }
  return median(times);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption(
      {QStringLiteral("count"), QStringLiteral("Number of photos."), QStringLiteral("n"), QStringLiteral("200")});
  parser.addOption({QStringLiteral("threads"), QStringLiteral("Threads of every contender."), QStringLiteral("n"),
                    QString::number(QThread::idealThreadCount())});
  parser.addOption(
      {QStringLiteral("size"), QStringLiteral("Thumbnail box (pixels)."), QStringLiteral("n"), QStringLiteral("128")});
  parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs of each contender."), QStringLiteral("n"),
                    QStringLiteral("3")});
  parser.addOption({QStringLiteral("dir"), QStringLiteral("Folder of the photos."), QStringLiteral("folder"),
                    QDir::temp().filePath(QStringLiteral("quirvel-thumbnail-bench"))});
  parser.process(app);
  const int count = std::max(1, parser.value(QStringLiteral("count")).toInt());
  const int threads = std::max(1, parser.value(QStringLiteral("threads")).toInt());
  const int size = std::max(8, parser.value(QStringLiteral("size")).toInt());
  const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
  const QString folder = parser.value(QStringLiteral("dir"));

  const QStringList paths = makePhotos(folder, count);
  qint64 bytes = 0;
  for (const QString &p : paths) bytes += QFileInfo(p).size();
  const QString out = QDir(folder).filePath(QStringLiteral("vips-out"));
  QDir().mkpath(out);

  // The album's builder: the thumbnail size as the album's, smooth scaling, palette reduction on.
  theApp.settings().nStretchMode = HALFTONE;
  theApp.settings().nAutoOptimizeTh = 1;
  theApp.m_bICMAvailable = false;
  CQuirvelDoc album;
  album.nThumbSize = size;
  QList<MyPicture *> pictures;
  for (const QString &p : paths) {
    auto *picture = new MyPicture(&album, QString(), PictureKind::Jpeg);
    picture->setFilePath(p);
    album.AppendPicture(picture);
    pictures << picture;
  }
  warm(paths);
  const double ours = measure(runs, [&] {
    for (MyPicture *p : pictures) p->freeThumbnail();
    ThumbnailBatchOptions options;
    options.threads = threads;
    return BuildThumbnails(&album, pictures, options) == count;
  });

  const std::string vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail")).toStdString();
  const std::string djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg")).toStdString();
  const std::string sizeArg = std::to_string(size) + "x" + std::to_string(size);
  const std::string outPattern = out.toStdString() + "/%s.jpg";
  double vipsThreads = -1, vipsProcesses = -1, floor = -1;
  if (!vips.empty()) {
    // One process, its pipeline on `threads` threads.
    std::vector<std::string> one{vips, "--size", sizeArg, "-o", outPattern};
    for (const QString &p : paths) one.push_back(p.toStdString());
    warm(paths);
    vipsThreads = measure(runs, [&] { return runAll({one}, 1, {"VIPS_CONCURRENCY=" + std::to_string(threads)}); });
    // `threads` processes of one thread each, the files shared out between them.
    std::vector<std::vector<std::string>> slices(std::size_t(threads),
                                                 std::vector<std::string>{vips, "--size", sizeArg, "-o", outPattern});
    for (int i = 0; i < paths.size(); ++i) slices[std::size_t(i % threads)].push_back(paths[i].toStdString());
    warm(paths);
    vipsProcesses = measure(runs, [&] { return runAll(slices, threads, {"VIPS_CONCURRENCY=1"}); });
  }
  if (!djpeg.empty()) {
    std::vector<std::vector<std::string>> decodes;
    for (const QString &p : paths)
      decodes.push_back({djpeg, "-scale", "1/8", "-outfile", "/dev/null", p.toStdString()});
    warm(paths);
    floor = measure(runs, [&] { return runAll(decodes, threads); });
  }

  auto line = [&](const char *name, double seconds) {
    if (seconds < 0)
      std::printf("  %-46s   not available\n", name);
    else
      std::printf("  %-46s %7.3f s  %6.2f ms/photo\n", name, seconds, 1000 * seconds / count);
  };
  std::printf(
      "\nThumbnails of %d JPEG photos %dx%d (%.1f MB each on average), box %dx%d, %d threads, median of %d runs\n",
      count, kWidth, kHeight, double(bytes) / count / 1e6, size, size, threads, runs);
  line("Quirvel BuildThumbnails", ours);
  line("vipsthumbnail, 1 process x threads", vipsThreads);
  line("vipsthumbnail, threads processes x 1 thread", vipsProcesses);
  line("djpeg -scale 1/8, threads processes (floor)", floor);
  const double bestVips = vipsThreads < 0     ? vipsProcesses
                          : vipsProcesses < 0 ? vipsThreads
                                              : std::min(vipsThreads, vipsProcesses);
  if (ours > 0 && bestVips > 0)
    std::printf("  Quirvel / fastest vipsthumbnail: %.2f  (goal: at most 1.00)\n", ours / bestVips);
  if (ours > 0 && floor > 0)
    std::printf("  Quirvel / djpeg -scale 1/8:      %.2f  (goal: at most 1.20)\n", ours / floor);
  return ours > 0 ? 0 : 1;
}
