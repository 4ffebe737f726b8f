// The album viewer's start, side by side with its floors, from the start of the program:
//  1. A self-running album of 200 pictures (its album starts its slideshow by itself) to its first
//     picture on the screen, against the viewer opening the same album as plain files with "-play"
//     (limit: 1.3x).
//  2. The viewer to an idle main window (painted, its event loop with nothing left to do), against
//     a bare Qt program showing the viewer's bars, menus and panes, 20 rounds side by side (limit:
//     1.1x), beside the bare program with an empty main window, with where the viewer's start goes
//     (bench/launch.h).
// For the first, the viewer tells the moment in its log (switched on in the private profile the
// runs use), which is polled; rounds alternate after one warm-up round of each, and the median
// counts. Usage: viewerstart_bench [pictures [rounds [pairs]]] (default 200 pictures, 9 rounds,
// 20 pairs). Exit status 1 when a figure is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "bench/benchhelpers.h"
#include "bench/launch.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "publishing/package.h"

namespace {

constexpr double kAlbumLimit = 1.3;
constexpr double kIdleLimit = 1.1;



// Starts the program in the folder with the profile of the root, and returns the seconds until
// the file holds the text (the program then ends); -1 when it never did.
double TimeUntil(const QString &root, const QString &program, const QStringList &arguments, const QString &file,
                 const QByteArray &text) {
  QFile::remove(file);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
  env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(root + QStringLiteral("/work"));
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  process.start(program, arguments);
  double seconds = -1;
  QFile f(file);
  while (timer.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
      const bool seen = f.readAll().contains(text);
      f.close();
      if (seen) {
        seconds = timer.nsecsElapsed() / 1e9;
        break;
      }
    }
    QThread::usleep(500);
    process.waitForReadyRead(0);
  }
  process.terminate();
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
  }
  return seconds;
}

// Alternating rounds of the two, after a warm-up round of each; the medians.
std::pair<double, double> SideBySide(int rounds, const std::function<double()> &program, const std::function<double()> &floor) {
  program();
  floor();
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    a.push_back(program());
    b.push_back(floor());
    if (a.back() < 0 || b.back() < 0) {
      std::fprintf(stderr, "a run did not reach its mark\n");
      std::exit(2);
    }
  }
  return {bench::Median(a), bench::Median(b)};
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const QString bin = QCoreApplication::applicationDirPath();
  const int pairs = argc > 3 ? std::max(3, std::atoi(argv[3])) : 20;
  const QString viewer = bin + QStringLiteral("/QuirvelViewer");
  QTemporaryDir root;
  for (const char *folder : {"config/Corvantis", "data", "tmp", "work", "album"}) QDir(root.path()).mkpath(QLatin1String(folder));
  QFile profile(root.filePath(QStringLiteral("config/Corvantis/Quirvel.ini")));
  if (!profile.open(QIODevice::WriteOnly) || profile.write("[Settings]\nDebug=1\n") < 0) return 2;
  profile.close();

  // The album of photo-like pictures, its slideshow starting by itself, and its package.
  const QString folder = root.filePath(QStringLiteral("album"));
  CQuirvelDoc album;
  album.SetDefaults();
  album.sAlbumTitle = QStringLiteral("Bench");
  album.llAlbumFlags |= AlbumFlag::ViewerAutoStart;
  QStringList files;
  for (int i = 0; i < count; ++i) {
    const QString path = folder + QStringLiteral("/p%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    HDIB dib = QImageToDIB(bench::PhotoLike(1600, 1200, i), 24);
    if (!WriteJpegFile(dib, path)) return 2;
    GlobalFree(dib);
    album.AppendPicture(new MyPicture(&album, path, PictureKind::Jpeg));
    files << path;
  }
  const QString albumPath = folder + QStringLiteral("/Bench.alb");
  if (album.WriteAlbumFile(albumPath).isError()) return 2;
  CAlbumPackage package;
  package.AddFile(albumPath, 0);
  for (const QString &f : files) package.AddFile(f, 0);
  const QString selfRunning = root.filePath(QStringLiteral("work/Bench"));
  if (package.Build(viewer, selfRunning) != PackageResult::Success) return 2;

  const QString log = root.filePath(QStringLiteral("work/QuirvelViewer.log"));
  const QByteArray shown = "[FSW]\tFirst picture on the screen";
  const auto [packaged, plain] = SideBySide(
      rounds, [&] { return TimeUntil(root.path(), selfRunning, {}, log, shown); },
      [&] { return TimeUntil(root.path(), viewer, {albumPath, QStringLiteral("-play")}, log, shown); });

  const double albumRatio = packaged / plain;
  std::printf("The album viewer's start (%s), median of %d rounds\n", qPrintable(QGuiApplication::platformName()), rounds);
  std::printf("  self-running album of %d pictures to its first picture   %7.0f ms\n", count, packaged * 1000);
  std::printf("  the viewer on the same album as files (-play)           %7.0f ms\n", plain * 1000);
  std::printf("  ratio %.2fx; figure (at most %.1fx): %s\n", albumRatio, kAlbumLimit, albumRatio <= kAlbumLimit ? "met" : "MISSED");
  const double idleRatio =
      launch::CompareStartWithBareWindow("The album viewer's start", viewer, {QStringLiteral("null")}, pairs, kIdleLimit,
                                         QStringLiteral("viewer"));
  if (idleRatio < 0) return 2;
  return albumRatio <= kAlbumLimit && idleRatio <= kIdleLimit ? 0 : 1;
}
