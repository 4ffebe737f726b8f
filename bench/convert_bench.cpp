// Convert and resize of many 12-megapixel JPEG photos to JPEGs at most 1600 pixels on a side,
// side by side in one run at 1 and at N threads: the program's conversion (the Convert and resize
// dialog's, 1600 x 1600 box, quality 75) against `vipsthumbnail --size 1600` with the same quality
// and the same number of threads (one process with that many threads, and as many one-thread
// processes: the faster counts). Goal: the program at least as fast, at each thread count, with a
// picture as close or closer to a reference downscale, by PSNR. The reference is made apart from
// both: the photo decoded by Qt's reader at full size and averaged over exact pixel areas (a box
// filter with fractional edges) in double precision down to the output size.
//
//   convert_bench [--count 200] [--threads 8] [--runs 3] [--sample 8] [--dir folder]
//
// Every contender reads the files once before it is timed; each figure is the median of its runs.
#include <QtCore/QCommandLineParser>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <cmath>

#include "bench/photobench.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "publishing/convert.h"

namespace {

// The photo averaged over exact areas down to width x height, one channel after the other.
QImage referenceDownscale(const QImage &source, int width, int height) {
  const QImage in = source.convertToFormat(QImage::Format_RGB888);
  const int sw = in.width(), sh = in.height();
  // Weights of the source pixels over one destination pixel along an axis.
  auto spans = [](int from, int to) {
    std::vector<std::vector<std::pair<int, double>>> out(static_cast<std::size_t>(to));
    const double scale = double(from) / to;
    for (int d = 0; d < to; ++d) {
      const double a = d * scale, b = (d + 1) * scale;
      for (int s = int(std::floor(a)); s < int(std::ceil(b)) && s < from; ++s) {
        const double w = std::min(b, double(s + 1)) - std::max(a, double(s));
        if (w > 0) out[std::size_t(d)].push_back({s, w / scale});
      }
    }
    return out;
  };
  const auto xs = spans(sw, width), ys = spans(sh, height);
  std::vector<double> rows(std::size_t(width) * std::size_t(sh) * 3);
  for (int y = 0; y < sh; ++y) {
    const uchar *line = in.constScanLine(y);
    for (int x = 0; x < width; ++x)
      for (const auto &[s, w] : xs[std::size_t(x)])
        for (int c = 0; c < 3; ++c) rows[(std::size_t(y) * width + x) * 3 + c] += w * line[s * 3 + c];
  }
  QImage out(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar *line = out.scanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (const auto &[s, w] : ys[std::size_t(y)]) v += w * rows[(std::size_t(s) * width + x) * 3 + c];
        line[x * 3 + c] = uchar(std::clamp(std::lround(v), 0L, 255L));
      }
  }
  return out;
}

// PSNR in dB over the three channels; -1 when the sizes differ.
double psnr(const QImage &a, const QImage &b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 3; ++i) sum += double(p[i] - q[i]) * (p[i] - q[i]);
  }
  const double mse = sum / (double(x.width()) * x.height() * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({QStringLiteral("count"), QStringLiteral("Photos."), QStringLiteral("n"), QStringLiteral("200")});
  parser.addOption({QStringLiteral("threads"), QStringLiteral("The thread count beside 1."), QStringLiteral("n"),
                    QStringLiteral("8")});
  parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs of each."), QStringLiteral("n"), QStringLiteral("3")});
  parser.addOption({QStringLiteral("sample"), QStringLiteral("Photos whose quality is measured."), QStringLiteral("n"),
                    QStringLiteral("8")});
  parser.addOption({QStringLiteral("dir"), QStringLiteral("Folder of the photos."), QStringLiteral("folder"),
                    QDir::temp().filePath(QStringLiteral("quirvel-thumbnail-bench"))});
  parser.process(app);
  const int count = std::max(1, parser.value(QStringLiteral("count")).toInt());
  const int many = std::max(1, parser.value(QStringLiteral("threads")).toInt());
  const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
  const int sample = std::clamp(parser.value(QStringLiteral("sample")).toInt(), 1, count);
  const QString folder = parser.value(QStringLiteral("dir"));
  const QStringList paths = bench::makePhotos(folder, count);
  const QString oursFolder = QDir(folder).filePath(QStringLiteral("convert-ours"));
  const QString vipsFolder = QDir(folder).filePath(QStringLiteral("convert-vips"));
  constexpr int kQuality = 75;
  codecSettings().jpegQuality = kQuality;

  // The album of the photos, as adding them leaves it (their thumbnails aside).
  theApp.m_bICMAvailable = false;
  CQuirvelDoc album;
  for (const QString &p : paths) {
    auto *picture = new MyPicture(&album, QString(), PictureKind::Jpeg);
    picture->setFilePath(p);
    album.AppendPicture(picture);
  }
  ConvertSettings settings;
  settings.targetType = PictureKind::Jpeg;
  settings.sizeChoice = 7;
  settings.customWidth = settings.customHeight = 1600;
  settings.skipExisting = false;
  settings.targetFolder = oursFolder;
  auto clear = [](const QString &path) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
  };

  const std::string vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail")).toStdString();
  const std::string outPattern = vipsFolder.toStdString() + "/%s.jpg[Q=" + std::to_string(kQuality) + "]";
  struct Row {
    int threads;
    double ours, vipsOne, vipsMany;
  };
  std::vector<Row> rows;
  for (int threads : many == 1 ? std::vector<int>{1} : std::vector<int>{1, many}) {
    ExportReporter quiet;
    bench::warm(paths);
    Row row{threads, -1, -1, -1};
    row.ours = bench::measure(runs, [&] { clear(oursFolder); }, [&] {
      PictureConverter converter(settings, album, nullptr, quiet);
      converter.SetThreads(threads);
      return converter.Run() && converter.Converted() == count;
    });
    if (!vips.empty()) {
      std::vector<std::string> one{vips, "--size", "1600", "-o", outPattern};
      for (const QString &p : paths) one.push_back(p.toStdString());
      bench::warm(paths);
      row.vipsOne = bench::measure(runs, [&] { clear(vipsFolder); }, [&] {
        return bench::runAll({one}, 1, {"VIPS_CONCURRENCY=" + std::to_string(threads)});
      });
      if (threads > 1) {
        std::vector<std::vector<std::string>> slices(std::size_t(threads),
                                                     std::vector<std::string>{vips, "--size", "1600", "-o", outPattern});
        for (int i = 0; i < paths.size(); ++i) slices[std::size_t(i % threads)].push_back(paths[i].toStdString());
        bench::warm(paths);
        row.vipsMany = bench::measure(runs, [&] { clear(vipsFolder); }, [&] {
          return bench::runAll(slices, threads, {"VIPS_CONCURRENCY=1"});
        });
      }
    }
    rows.push_back(row);
  }

  // Quality: both outputs of the last runs against the reference.
  double oursPsnr = 0, vipsPsnr = 0;
  int measured = 0;
  for (int i = 0; i < sample && !vips.empty(); ++i) {
    const QString name = QFileInfo(paths[i]).completeBaseName() + QStringLiteral(".jpg");
    const QImage ours(QDir(oursFolder).filePath(name)), theirs(QDir(vipsFolder).filePath(name));
    if (ours.isNull() || theirs.isNull() || ours.size() != theirs.size()) continue;
    const QImage reference = referenceDownscale(QImage(paths[i]), ours.width(), ours.height());
    oursPsnr += psnr(ours, reference);
    vipsPsnr += psnr(theirs, reference);
    ++measured;
  }

  std::printf("\nConvert and resize: %d JPEG photos 4000x3000 to at most 1600 pixels, quality %d, median of %d runs\n",
              count, kQuality, runs);
  bool met = true;
  for (const Row &r : rows) {
    const double bestVips = r.vipsMany < 0 ? r.vipsOne : (r.vipsOne < 0 ? r.vipsMany : std::min(r.vipsOne, r.vipsMany));
    std::printf("  %d thread%s\n", r.threads, r.threads > 1 ? "s" : "");
    std::printf("    %-48s %7.3f s  %6.1f ms/photo\n", "Quirvel convert and resize", r.ours, 1000 * r.ours / count);
    if (r.vipsOne >= 0)
      std::printf("    %-48s %7.3f s  %6.1f ms/photo\n", "vipsthumbnail, 1 process x threads", r.vipsOne,
                  1000 * r.vipsOne / count);
    if (r.vipsMany >= 0)
      std::printf("    %-48s %7.3f s  %6.1f ms/photo\n", "vipsthumbnail, threads processes x 1 thread", r.vipsMany,
                  1000 * r.vipsMany / count);
    if (r.ours > 0 && bestVips > 0) {
      std::printf("    Quirvel / fastest vipsthumbnail: %.2f  (goal: at most 1.00)\n", r.ours / bestVips);
      met = met && r.ours <= bestVips;
    } else {
      met = false;
    }
  }
  if (measured > 0) {
    std::printf("  PSNR against the area-averaged reference, %d photos: Quirvel %.2f dB, vipsthumbnail %.2f dB "
                "(goal: Quirvel at least as high)\n",
                measured, oursPsnr / measured, vipsPsnr / measured);
    met = met && oursPsnr >= vipsPsnr;
  }
  return met ? 0 : 1;
}
