// Album figures, each printed beside the floor it is held against (the floors pay nothing the
// program does not: one reused compressor or decompressor per thread, no process per item):
//  - opening an album of 50,000 pictures with compressed 100 x 75 thumbnails in a fresh process
//    until its first page is painted, against reading the file's bytes plus inflating one page of
//    thumbnails with plain libdeflate calls (limit 2x);
//  - the peak memory of that album scrolled from end to end, against 1.2 times the pictures'
//    records (a read with the thumbnails skipped) plus the thumbnails the cache held at the most;
//  - saving it after one comment changed, against writing and syncing the same bytes and against
//    cp of the album file with a sync (limit 2x each);
//  - saving it after every thumbnail changed, against deflating the thumbnails on all cores at the
//    same level (limit 1.5x; 1.2x is the aim);
//  - adding files to an album: the time per file must not grow with the album.
// Usage: album_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
//        album_bench --write <path> <pictures> | --open-paint <path> | --records-memory <path> |
//                    --scroll-peak <path> | --save-comment <path> | --save-changed <path>
//                    (one step alone, for a profiler)
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnailcache.h"
#include "imaging/dib.h"
#include "windows/quirvelview.h"

namespace {

constexpr int kThumbWidth = 100;
constexpr int kThumbHeight = 75;
constexpr int kDeflateLevel = 6;  // zlib's default, the level the album writer uses
constexpr int kRuns = 3;          // each timed figure: the best of these

// A thumbnail that compresses like a photograph: colour ramps that change every few pixels, with
// an occasional step of sensor noise.
HDIB makePhotoThumbnail(int seed) {
  HDIB dib = AllocateDIB(kThumbWidth, kThumbHeight, 24);
  GlobalLocker<unsigned char> lock(dib);
  unsigned char *bits = DIBBitsPointer(lock.get());
  const std::uint64_t row = DibRowBytes(kThumbWidth, 24);
  std::uint32_t state = std::uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = (state >> 28) == 0 ? 1 : 0;
      unsigned char *px = bits + y * row + x * 3;
      px[0] = static_cast<unsigned char>((x / 4 * 3 + y + seed) % 256 + noise);
      px[1] = static_cast<unsigned char>((y * 2 + x / 6 + seed * 7) % 256);
      px[2] = static_cast<unsigned char>((x / 5 + y / 2 + seed * 13) % 256 + noise);
    }
  return dib;
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

double loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

long procStatusKiB(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
  return -1;
}

bool report(const char *what, double ours, const char *floorName, double floor, double limit) {
  const bool ok = ours <= limit * floor;
  std::printf("  %-40s %9.3f s   %-34s %9.3f s   %5.2fx (limit %.1fx)  %s\n", what, ours, floorName, floor,
              floor > 0 ? ours / floor : 0.0, limit, ok ? "ok" : "MISSED");
  return ok;
}

// The view of a child process: the window as the program shows it, offscreen.
struct Window {
  explicit Window(CQuirvelDoc &album) : view(album) {
    view.resize(1000, 700);
    view.show();
    view.OnInitialUpdate();
    view.RecalcLayout(true);
    target = QImage(view.viewport()->size(), QImage::Format_RGB32);
  }
  void paint() { view.viewport()->render(&target); }
  int page() const { return view.Columns() * (view.RowsVisible() + 1); }
  CQuirvelView view;
  QImage target;
};

// Child: opens the album and paints its first page; prints the seconds and the cells of a page.
int childOpenPaint(const QString &path) {
  {
    // The program's window stands before the album opens: its fonts and its painting are warm.
    CQuirvelDoc small;
    auto *p = new MyPicture(&small, QString(), PictureKind::Jpeg);
    p->setFilePath(QStringLiteral("/photos/warm.jpg"));
    p->setThumbnail(makePhotoThumbnail(0));
    small.AppendPicture(p);
    Window warm(small);
    warm.paint();
  }
  QElapsedTimer t;
  t.start();
  CQuirvelDoc album;
  if (album.ReadAlbumFile(path).isError()) return 2;
  Window window(album);
  window.paint();
  const double s = seconds(t);
  std::printf("%.6f %d\n", s, window.page());
  return 0;
}

// Child: reads the album with its thumbnails skipped (its records alone); prints the growth of
// its peak resident memory.
int childRecordsMemory(const QString &path) {
  theApp.busy().bSkipThumbnails = true;
  const long before = procStatusKiB("VmRSS:");
  CQuirvelDoc album;
  if (album.ReadAlbumFile(path).isError()) return 2;
  std::printf("%ld\n", (procStatusKiB("VmHWM:") - before) * 1024);
  return 0;
}

// Child: opens the album and scrolls it from end to end; prints the growth of its peak resident
// memory, the compressed thumbnails' bytes, the pictures, the cache's limit and the most the cache
// held at once.
int childScrollPeak(const QString &path) {
  const long before = procStatusKiB("VmRSS:");
  CQuirvelDoc album;
  if (album.ReadAlbumFile(path).isError()) return 2;
  std::uint64_t stored = 0;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) stored += p->storedThumbnail().length;
  std::size_t held = 0;
  {
    Window window(album);
    QScrollBar *bar = window.view.verticalScrollBar();
    for (int value = 0;; value = std::min(bar->maximum(), value + bar->pageStep())) {
      bar->setValue(value);
      window.paint();
      held = std::max(held, ThumbnailCache::instance().bytes());
      if (value == bar->maximum()) break;
    }
    ThumbnailCache::instance().waitForWorkers();
    held = std::max(held, ThumbnailCache::instance().bytes());
  }
  const long peak = procStatusKiB("VmHWM:");
  std::printf("%ld %llu %d %zu %zu\n", (peak - before) * 1024, static_cast<unsigned long long>(stored), album.nbPicture,
              ThumbnailCache::instance().limit(), held);
  return 0;
}

// Writes the album of n pictures; returns its thumbnails' bytes (0 when it cannot be written).
std::uint64_t writeAlbum(const QString &path, int n) {
  std::uint64_t rawBytes = 0;
  CQuirvelDoc album;
  album.llAlbumFlags |= AlbumFlag::CompressedThumbnails;
  for (int i = 0; i < n; ++i) {
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(QStringLiteral("/photos/2009/summer/img_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    p->w = 3264;
    p->h = 2448;
    p->bpp = 24;
    p->sComment = QStringLiteral("Picture %1").arg(i);
    p->setThumbnail(makePhotoThumbnail(i));
    rawBytes += GlobalSize(p->thumbnail().get());
    album.AppendPicture(p);
  }
  return album.WriteAlbumFile(path).isError() ? 0 : rawBytes;
}

QList<QByteArray> runChild(const QStringList &arguments) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), arguments);
  child.waitForFinished(-1);
  if (child.exitCode() != 0) {
    std::fprintf(stderr, "child %s failed: %s\n", qPrintable(arguments.join(' ')), child.readAllStandardError().constData());
    std::exit(2);
  }
  return child.readAllStandardOutput().trimmed().split(' ');
}

bool writeAndSync(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (qsizetype done = 0; done < bytes.size();) {
    const qint64 n = f.write(bytes.constData() + done, std::min<qsizetype>(bytes.size() - done, 1 << 20));
    if (n <= 0) return false;
    done += n;
  }
  f.flush();
  return ::fsync(f.handle()) == 0;
}

bool syncFile(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The best of each of several runs taken in turn, so that a busy spell of the machine falls on
// both sides alike.
std::vector<double> bestInTurn(const std::vector<std::function<double()>> &runs) {
  std::vector<double> b(runs.size(), 0);
  for (int i = 0; i < kRuns; ++i)
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const double s = runs[k]();
      b[k] = i == 0 ? s : std::min(b[k], s);
    }
  return b;
}

// Deflates every block on all cores, each thread with one compressor and one output buffer.
double deflateAll(const std::vector<HDIB> &blocks, std::uint64_t *packed) {
  const int threads = std::max(1, QThread::idealThreadCount());
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> total{0};
  QElapsedTimer t;
  t.start();
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&] {
      libdeflate_compressor *c = libdeflate_alloc_compressor(kDeflateLevel);
      std::vector<unsigned char> out;
      std::uint64_t mine = 0;
      for (std::size_t k; (k = next.fetch_add(1)) < blocks.size();) {
        GlobalLocker<const unsigned char> src(blocks[k]);
        const std::size_t bound = libdeflate_zlib_compress_bound(c, src.size());
        if (out.size() < bound) out.resize(bound);
        mine += libdeflate_zlib_compress(c, src.get(), src.size(), out.data(), out.size());
      }
      libdeflate_free_compressor(c);
      total += mine;
    });
  for (std::thread &th : pool) th.join();
  *packed = total;
  return seconds(t);
}

// Saving after every thumbnail changed, side by side with its floor: prints the floor's seconds
// and the save's, best of each. Alone, for a profiler, and inside the whole run.
std::pair<double, double> saveChangedFigure(CQuirvelDoc &album, const QString &changed, std::uint64_t *packed) {
  std::vector<HDIB> fresh;
  fresh.reserve(std::size_t(album.nbPicture));
  for (int i = 0; i < album.nbPicture; ++i) fresh.push_back(makePhotoThumbnail(album.nbPicture + i));
  const std::vector<double> times = bestInTurn({[&] { return deflateAll(fresh, packed); },
                                                [&] {
                                                  int i = 0;
                                                  for (MyPicture *p = album.pFirstPicture; p; p = p->pNext)
                                                    p->setThumbnail(DuplicateGlobal(fresh[std::size_t(i++)]));
                                                  QElapsedTimer t;
                                                  t.start();
                                                  if (album.WriteAlbumFile(changed).isError()) std::exit(2);
                                                  return seconds(t);
                                                }});
  for (HDIB b : fresh) GlobalFree(b);
  return {times[0], times[1]};
}

int saveChanged(const QString &path) {
  CQuirvelDoc album;
  if (album.ReadAlbumFile(path).isError()) return 2;
  std::uint64_t packed = 0;
  const auto [floor, save] = saveChangedFigure(album, path + QStringLiteral(".changed"), &packed);
  QFile::remove(path + QStringLiteral(".changed"));
  std::printf("%.6f %.6f %.2fx\n", floor, save, save / floor);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--open-paint")) return childOpenPaint(args[2]);
  if (args.size() == 3 && args[1] == QStringLiteral("--scroll-peak")) return childScrollPeak(args[2]);
  if (args.size() == 3 && args[1] == QStringLiteral("--records-memory")) return childRecordsMemory(args[2]);
  // The album alone, for looking at the children's work by hand (a profiler).
  if (args.size() == 4 && args[1] == QStringLiteral("--write")) return writeAlbum(args[2], args[3].toInt()) ? 0 : 2;
  if (args.size() == 3 && args[1] == QStringLiteral("--save-comment")) {
    CQuirvelDoc album;
    if (album.ReadAlbumFile(args[2]).isError()) return 2;
    album.pFirstPicture->sComment = QStringLiteral("changed");
    QElapsedTimer t;
    t.start();
    if (album.WriteAlbumFile(args[2]).isError()) return 2;
    std::printf("%.6f\n", seconds(t));
    return 0;
  }
  if (args.size() == 3 && args[1] == QStringLiteral("--save-changed")) return saveChanged(args[2]);
  const int n = args.size() > 1 ? args[1].toInt() : 50000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.alb"));
  bool allOk = true;
  std::printf("Album of %d pictures with compressed %dx%d thumbnails, %d cores\n", n, kThumbWidth, kThumbHeight,
              QThread::idealThreadCount());

  const std::uint64_t rawBytes = writeAlbum(path, n);
  if (rawBytes == 0) return 2;
  const std::int64_t fileBytes = QFileInfo(path).size();
  std::printf("  thumbnails %.1f MB inflated; album file %.1f MB\n", rawBytes / 1e6, fileBytes / 1e6);

  // Opening in a fresh process until the first page is painted, against reading the file's bytes
  // and inflating the first page's thumbnails with plain libdeflate calls (the thumbnails deflated
  // here, at the album writer's level, from the same pixels).
  {
    int page = 0;
    std::vector<QByteArray> streams;
    std::vector<std::size_t> sizes;
    std::vector<unsigned char> out;
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    auto floor = [&] {
      QElapsedTimer t;
      t.start();
      const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::exit(2);
      std::vector<char> buffer(std::size_t(1) << 20);
      std::uint64_t total = 0;
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += std::uint64_t(n);
      ::close(fd);
      benchmark::DoNotOptimize(total);
      for (std::size_t i = 0; i < streams.size(); ++i) {
        libdeflate_zlib_decompress(d, streams[i].constData(), std::size_t(streams[i].size()), out.data(), sizes[i], nullptr);
        benchmark::DoNotOptimize(out.data());
      }
      return seconds(t);
    };
    page = runChild({QStringLiteral("--open-paint"), path}).value(1).toInt();
    libdeflate_compressor *c = libdeflate_alloc_compressor(kDeflateLevel);
    for (int i = 0; i < page; ++i) {
      HDIB thumb = makePhotoThumbnail(i);
      GlobalLocker<const unsigned char> src(thumb);
      QByteArray packed(qsizetype(libdeflate_zlib_compress_bound(c, src.size())), '\0');
      packed.resize(qsizetype(libdeflate_zlib_compress(c, src.get(), src.size(), packed.data(), std::size_t(packed.size()))));
      streams.push_back(packed);
      sizes.push_back(src.size());
      GlobalFree(thumb);
    }
    libdeflate_free_compressor(c);
    out.resize(sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end()));
    const std::vector<double> times = bestInTurn({[&] {
                                                    const QList<QByteArray> r = runChild({QStringLiteral("--open-paint"), path});
                                                    page = r.value(1).toInt();
                                                    return r.value(0).toDouble();
                                                  },
                                                  floor});
    libdeflate_free_decompressor(d);
    std::printf("  (a page is %d thumbnails; load %.2f)\n", page, loadAverage());
    allOk &= report("open until the first page is painted", times[0], "read the file + inflate 1 page", times[1], 2);
  }

  // Peak memory with the album scrolled from end to end, against the pictures' records (the
  // growth of a read with the thumbnails skipped) plus the most thumbnails the cache held at once.
  {
    const QList<QByteArray> r = runChild({QStringLiteral("--scroll-peak"), path});
    const double peak = r.value(0).toDouble(), held = r.value(4).toDouble();
    const double records = runChild({QStringLiteral("--records-memory"), path}).value(0).toDouble();
    const double limit = 1.2 * (records + held);
    const bool ok = peak <= limit;
    std::printf("  %-40s %9.1f MB   1.2 x (records %.1f + thumbnails held %.1f) = %9.1f MB   %5.2fx  %s\n",
                "peak memory, scrolled end to end", peak / 1e6, records / 1e6, held / 1e6, limit / 1e6,
                peak / (records + held), ok ? "ok" : "MISSED");
    allOk &= ok;
  }

  // Saving after one comment changed.
  {
    CQuirvelDoc album;
    if (album.ReadAlbumFile(path).isError()) return 2;
    int round = 0;
    // The bytes a save writes: the comment changes, its length does not.
    album.pFirstPicture->sComment = QStringLiteral("changed %1").arg(round);
    if (album.WriteAlbumFile(path).isError()) return 2;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    const QString copy = dir.filePath(QStringLiteral("copy.alb"));
    const std::vector<double> times = bestInTurn({[&] {
                                                    album.pFirstPicture->sComment = QStringLiteral("changed %1").arg(++round % 10);
                                                    QElapsedTimer t;
                                                    t.start();
                                                    if (album.WriteAlbumFile(path).isError()) std::exit(2);
                                                    return seconds(t);
                                                  },
                                                  [&] {
                                                    QFile::remove(copy);
                                                    QElapsedTimer t;
                                                    t.start();
                                                    if (!writeAndSync(copy, bytes)) std::exit(2);
                                                    return seconds(t);
                                                  },
                                                  [&] {
                                                    QFile::remove(copy);
                                                    QElapsedTimer t;
                                                    t.start();
                                                    if (QProcess::execute(QStringLiteral("cp"), {path, copy}) != 0 || !syncFile(copy))
                                                      std::exit(2);
                                                    return seconds(t);
                                                  }});
    const double save = times[0], write = times[1], cp = times[2];
    QFile::remove(copy);
    allOk &= report("save after one comment changed", save, "writing and syncing the same bytes", write, 2);
    allOk &= report("", save, "cp of the album file and sync", cp, 2);
  }

  // Saving after every thumbnail changed.
  {
    CQuirvelDoc album;
    if (album.ReadAlbumFile(path).isError()) return 2;
    std::uint64_t packed = 0;
    const auto [floor, save] = saveChangedFigure(album, dir.filePath(QStringLiteral("changed.alb")), &packed);
    std::printf("  (the changed thumbnails deflate to %.1f MB)\n", packed / 1e6);
    allOk &= report("save after every thumbnail changed", save, "deflate on all cores, reused", floor, 1.5);
    std::printf("  %-40s %s\n", "", save <= 1.2 * floor ? "within the 1.2x aim" : "beyond the 1.2x aim");
  }

  // Adding files: the time per file stays flat as the album grows.
  {
    QDir(dir.path()).mkpath(QStringLiteral("files"));
    for (int i = 0; i < n; ++i) {
      QFile f(dir.filePath(QStringLiteral("files/p%1.jpg").arg(i)));
      f.open(QIODevice::WriteOnly);
    }
    std::printf("  adding files to an album saved beside them:\n");
    double perFileSmall = 0;
    for (int count : {n / 5, n * 2 / 5, n}) {
      // The best of three runs, so that one disturbed run does not decide.
      double bestRun = 0;
      for (int run = 0; run < 3; ++run) {
        CQuirvelDoc album;
        album.SetPathName(dir.filePath(QStringLiteral("files/add.alb")), false);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) album.AddPictureFile(dir.filePath(QStringLiteral("files/p%1.jpg").arg(i)), false);
        const double s = seconds(t);
        bestRun = run == 0 ? s : std::min(bestRun, s);
        // One more add of an existing file must find it, not add it.
        if (album.AddPictureFile(dir.filePath(QStringLiteral("files/p0.jpg")), false) != album.pFirstPicture ||
            album.nbPicture != count)
          allOk = false;
      }
      const double perFile = bestRun / count * 1e6;
      if (perFileSmall == 0) perFileSmall = perFile;
      std::printf("    %6d files  %8.3f s  %8.2f us per file\n", count, bestRun, perFile);
      if (count == n) {
        const bool ok = perFile <= 1.5 * perFileSmall;
        std::printf("  %-40s %9.2f us   at %d files %9.2f us   limit 1.5x  %s\n", "time per file at the largest size",
                    perFile, n / 5, perFileSmall, ok ? "ok" : "MISSED");
        allOk &= ok;
      }
    }
  }
  std::printf(allOk ? "all figures met\n" : "SOME FIGURES MISSED\n");
  return allOk ? 0 : 1;
}
