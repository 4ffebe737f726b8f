// Album figures, printed side by side with what they are held against:
//  - opening and saving an album of 50,000 pictures with compressed 100-pixel thumbnails, beside
//    zlib alone inflating and deflating the same thumbnail bytes (limit: 2x);
//  - adding 50,000 files to an album: the time per file must not grow with the album;
//  - the peak memory of opening that album (in a fresh process), beside the thumbnails' bytes
//    plus 1 KiB per picture.
// Usage: album_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <cstdio>
#include <vector>

#include "core/albumdoc.h"
#include "imaging/dib.h"

namespace {

constexpr int kThumbWidth = 100;
constexpr int kThumbHeight = 75;

// A thumbnail that compresses like a photograph: colour ramps that change every few pixels, with
// an occasional step of sensor noise (zlib keeps about two thirds of such bytes).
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

long procStatusKiB(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The child: opens the album and prints the growth of its peak resident memory and the
// thumbnails' bytes.
int measureOpenPeak(const QString &path) {
  const long before = procStatusKiB("VmRSS:");
  CQuirvelDoc album;
  const ArchiveError error = album.ReadAlbumFile(path);
  if (error.isError()) {
    std::fprintf(stderr, "open failed: %s\n", qPrintable(error.text));
    return 2;
  }
  const long peak = procStatusKiB("VmHWM:");
  std::uint64_t thumbnails = 0;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) thumbnails += GlobalSize(p->hThumbnail);
  std::printf("%ld %llu %d\n", (peak - before) * 1024, static_cast<unsigned long long>(thumbnails), album.nbPicture);
  return 0;
}

bool report(const char *what, double ours, double limit, const char *unit) {
  const bool ok = ours <= limit;
  std::printf("  %-44s %12.3f %s   limit %12.3f %s   %s\n", what, ours, unit, limit, unit, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--open-peak")) return measureOpenPeak(args[2]);
  const int n = args.size() > 1 ? args[1].toInt() : 50000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.alb"));
  bool allOk = true;
  std::printf("Album of %d pictures with compressed %dx%d thumbnails\n", n, kThumbWidth, kThumbHeight);

  // Build the album and save it.
  std::uint64_t thumbnailBytes = 0;
  {
    CQuirvelDoc album;
    album.llAlbumFlags |= AlbumFlag::CompressedThumbnails;
    for (int i = 0; i < n; ++i) {
      auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
      p->setFilePath(QStringLiteral("/photos/2009/summer/img_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
      p->w = 3264;
      p->h = 2448;
      p->bpp = 24;
      p->sComment = QStringLiteral("Picture %1").arg(i);
      p->hThumbnail = makePhotoThumbnail(i);
      thumbnailBytes += GlobalSize(p->hThumbnail);
      album.AppendPicture(p);
    }
    // zlib alone: deflate every thumbnail, then inflate every stream, into reused buffers.
    std::vector<unsigned char> packed;
    std::vector<std::uint32_t> lengths;
    packed.reserve(std::size_t(thumbnailBytes));
    std::vector<unsigned char> buffer(compressBound(uLong(thumbnailBytes / std::max(n, 1) + 1)));
    QElapsedTimer t;
    t.start();
    for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) {
      GlobalLocker<const unsigned char> src(p->hThumbnail);
      uLongf z = uLongf(buffer.size());
      compress(buffer.data(), &z, src.get(), uLong(src.size()));
      packed.insert(packed.end(), buffer.data(), buffer.data() + z);
      lengths.push_back(std::uint32_t(z));
    }
    const double deflate = seconds(t);
    std::vector<unsigned char> out(thumbnailBytes / std::max(n, 1) + 1);
    t.restart();
    std::size_t at = 0;
    for (std::uint32_t z : lengths) {
      uLongf produced = uLongf(out.size());
      uncompress(out.data(), &produced, packed.data() + at, z);
      benchmark::DoNotOptimize(out.data());
      at += z;
    }
    const double inflate = seconds(t);
    packed = {};
    t.restart();
    const ArchiveError error = album.WriteAlbumFile(path);
    const double save = seconds(t);
    if (error.isError()) {
      std::fprintf(stderr, "save failed: %s\n", qPrintable(error.text));
      return 2;
    }
    std::printf("  thumbnails: %.1f MB raw, %.1f MB compressed; file %.1f MB\n", thumbnailBytes / 1e6, at / 1e6,
                QFileInfo(path).size() / 1e6);
    std::printf("  %-44s %12.3f s\n", "zlib deflate of the thumbnails", deflate);
    allOk &= report("save (limit 2 x deflate)", save, 2 * deflate, "s");
    album.DeleteContents();  // only one album in memory at a time
    CQuirvelDoc opened;
    t.restart();
    const ArchiveError openError = opened.ReadAlbumFile(path);
    const double open = seconds(t);
    if (openError.isError() || opened.nbPicture != n) {
      std::fprintf(stderr, "open failed: %s\n", qPrintable(openError.text));
      return 2;
    }
    std::printf("  %-44s %12.3f s\n", "zlib inflate of the thumbnails", inflate);
    allOk &= report("open (limit 2 x inflate)", open, 2 * inflate, "s");
  }

  // Peak memory of opening, in a fresh process.
  {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-peak"), path});
    child.waitForFinished(-1);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || parts.size() != 3) {
      std::fprintf(stderr, "peak measurement failed\n");
      return 2;
    }
    const double peak = parts[0].toDouble();
    const double thumbs = parts[1].toDouble();
    const int pictures = parts[2].toInt();
    std::printf("  %-44s %12.1f MB\n", "thumbnails' bytes", thumbs / 1e6);
    allOk &= report("peak memory growth on open (MB)", peak / 1e6, (thumbs + 1024.0 * pictures) / 1e6, "MB");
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
      double best = 0;
      for (int run = 0; run < 3; ++run) {
        CQuirvelDoc album;
        album.SetPathName(dir.filePath(QStringLiteral("files/add.alb")), false);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) album.AddPictureFile(dir.filePath(QStringLiteral("files/p%1.jpg").arg(i)), false);
        const double s = seconds(t);
        best = run == 0 ? s : std::min(best, s);
        // One more add of an existing file must find it, not add it.
        if (album.AddPictureFile(dir.filePath(QStringLiteral("files/p0.jpg")), false) != album.pFirstPicture ||
            album.nbPicture != count)
          allOk = false;
      }
      const double perFile = best / count * 1e6;
      if (perFileSmall == 0) perFileSmall = perFile;
      std::printf("    %6d files  %8.3f s  %8.2f us per file\n", count, best, perFile);
      if (count == n) allOk &= report("time per file at the largest size (us)", perFile, 1.5 * perFileSmall, "us");
    }
  }
  std::printf(allOk ? "all figures met\n" : "SOME FIGURES MISSED\n");
  return allOk ? 0 : 1;
}
