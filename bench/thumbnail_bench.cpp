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
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>

#include "bench/photobench.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnailbatch.h"
#include "imaging/dibrender.h"

using namespace bench;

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
