// Building a self-running album, side by side with its floor: 2,000 pictures of 512 KiB (1 GiB in
// all) packed with the viewer program into one package by the builder (the files added, the
// package written beside its target, synced and put in place: what the user waits for after
// choosing the target), against cat of the viewer and the same files into one output followed by
// sync of that output (limit: 1.3x). Rounds alternate between the two after one warm-up round of
// each, so that both read the files from the page cache; the median of each counts.
// Usage: package_bench [viewer [pictures [KiB]]]   (default: the QuirvelViewer beside the
// benchmark, 2000 pictures of 512 KiB). Exit status 1 when the figure is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchhelpers.h"
#include "publishing/package.h"

namespace {

constexpr int kRounds = 3;
constexpr double kLimit = 1.3;


// The program: the builder from its first file added to the package in place.
double Build(const QString &viewer, const QStringList &pictures, const QString &target) {
  QElapsedTimer timer;
  timer.start();
  CAlbumPackage package;
  for (const QString &p : pictures) package.AddFile(p, 0);
  const int result = package.Build(viewer, target);
  const double seconds = timer.nsecsElapsed() / 1e9;
  if (result != PackageResult::Success) {
    std::fprintf(stderr, "the build failed: %d\n", result);
    std::exit(2);
  }
  return seconds;
}

// The floor: cat of the viewer and the pictures into one output, then sync of that output.
double Cat(const QString &viewer, const QStringList &pictures, const QString &target) {
  QElapsedTimer timer;
  timer.start();
  QProcess cat;
  cat.setStandardOutputFile(target);
  cat.start(QStringLiteral("cat"), QStringList{viewer} + pictures);
  QProcess sync;
  if (!cat.waitForFinished(-1) || cat.exitCode() != 0) std::exit(2);
  sync.start(QStringLiteral("sync"), {target});
  if (!sync.waitForFinished(-1) || sync.exitCode() != 0) std::exit(2);
  return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString viewer = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + QStringLiteral("/QuirvelViewer");
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  const qint64 size = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 512) * qint64(1024);
  if (!QFileInfo(viewer).isFile()) {
    std::fprintf(stderr, "no viewer program at %s\n", qPrintable(viewer));
    return 2;
  }
  QTemporaryDir dir;
  QStringList pictures;
  std::mt19937_64 random{42};
  std::vector<std::uint64_t> block(std::size_t(size / 8));
  for (int i = 0; i < count; ++i) {
    for (std::uint64_t &word : block) word = random();
    const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char *>(block.data()), size) != size) return 2;
    pictures << path;
  }
  const QString package = dir.filePath(QStringLiteral("Album")), floor = dir.filePath(QStringLiteral("floor.out"));
  auto round = [&](std::vector<double> *program, std::vector<double> *plain) {
    const double tp = Build(viewer, pictures, package);
    QFile::remove(package);
    const double tf = Cat(viewer, pictures, floor);
    QFile::remove(floor);
    if (program) program->push_back(tp);
    if (plain) plain->push_back(tf);
  };
  round(nullptr, nullptr);
  std::vector<double> program, plain;
  for (int r = 0; r < kRounds; ++r) round(&program, &plain);
  const double tp = bench::Median(program), tf = bench::Median(plain), ratio = tp / tf;
  const double megabytes = (QFileInfo(viewer).size() + double(size) * count) / 1e6;
  std::printf("Building a package of %d pictures of %lld KiB (%.0f MB with the viewer), median of %d\n", count,
              size / 1024, megabytes, kRounds);
  std::printf("  the builder                %8.2f s   %7.0f MB/s\n", tp, megabytes / tp);
  std::printf("  cat into one file + sync   %8.2f s   %7.0f MB/s\n", tf, megabytes / tf);
  std::printf("  ratio %.2fx; figure (at most %.1fx): %s\n", ratio, kLimit, ratio <= kLimit ? "met" : "MISSED");
  return ratio <= kLimit ? 0 : 1;
}
