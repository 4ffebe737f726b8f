// Search figures, each printed beside what it is held against (limit: 2x):
//   - Find by file name and by comment over 50,000 pictures (the album window's per-picture test),
//     beside a plain loop doing QString::contains over the same texts as the pictures hold them
//     (and, for information, over a packed copy of them, which spares the walk over the records);
//   - Find similar over 10,000 pictures with 20 x 15 grey copies, beside a plain loop comparing
//     the same copies pixel by pixel.
// Both sides must agree on the matches, which the program checks.
// Usage: find_bench [pictures] [similar pictures]   (default 50000 10000). Exit status 1 when a
// figure is missed.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/picture.h"
#include "imaging/dibgray.h"
#include "imaging/qimagebridge.h"
#include "windows/findsettings.h"

namespace {

constexpr int kRuns = 5;

double Median(const std::function<int()> &work, int *result) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    *result = work();
    times.push_back(double(timer.nsecsElapsed()) / 1e9);
  }
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
}

bool Line(const char *what, double plain, double ours, int plainCount, int ourCount) {
  const bool same = plainCount == ourCount;
  const bool ok = same && ours <= 2 * plain;
  std::printf("  %-40s plain %9.4f s   ours %9.4f s  (%.2f x)  %d matches  %s\n", what, plain, ours, ours / plain,
              ourCount, !same ? "MATCHES DIFFER" : ok ? "met" : "MISSED");
  return ok;
}

// A 20 x 15 grey copy whose levels depend on the seed: a few seeds give near copies of seed 0.
HDIB GreyCopy(int seed) {
  QImage image(20, 15, QImage::Format_RGB32);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) {
      int v = (x * 12 + y * 5) % 256;
      if (seed % 50 != 0) v = (v + seed * 37 + x * y * (seed % 7)) % 256;
      else if (seed != 0 && x == seed % 20) v = 255 - v;  // a near copy: one column differs
      image.setPixel(x, y, qRgb(v, v, v));
    }
  HDIB dib = QImageToDIB(image, 24);
  ConvertDIBToGray(dib);
  return dib;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
  const int similar = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10000;
  bool ok = true;

  // --- find by text ---
  std::vector<std::unique_ptr<MyPicture>> pictures;
  std::vector<QString> names, comments;
  pictures.reserve(n);
  for (int i = 0; i < n; ++i) {
    auto p = std::make_unique<MyPicture>();
    p->setFilePath(QStringLiteral("/home/user/Pictures/%1/IMG_%2.jpg").arg(2000 + i % 25).arg(i, 5, 10, QLatin1Char('0')));
    p->sComment = QStringLiteral("Picture %1 of the summer, taken %2 at the harbour").arg(i).arg(i % 3 ? "early" : "LATE");
    names.push_back(p->getShortFileName());
    comments.push_back(p->sComment);
    pictures.push_back(std::move(p));
  }
  std::printf("Find over %d pictures, medians of %d runs\n", n, kRuns);
  struct TextCase {
    const char *what;
    int field;
    const char *text;
    bool matchCase;
  };
  const TextCase cases[] = {
      {"file name, without case (\"img_0012\")", FindField::FileName, "img_0012", false},
      {"file name, with case (\"IMG_4\")", FindField::FileName, "IMG_4", true},
      {"comment, without case (\"late at\")", FindField::Comment, "late at", false},
      {"comment, with case (\"harbor\")", FindField::Comment, "harbor", true},
  };
  for (const TextCase &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const Qt::CaseSensitivity cs = c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const std::vector<QString> &texts = c.field == FindField::FileName ? names : comments;
    int plainCount = 0, ourCount = 0, packedCount = 0;
    // The plain loop reads the texts where the album keeps them, in its pictures.
    const bool byName = c.field == FindField::FileName;
    const double plain = Median(
        [&] {
          int count = 0;
          for (const auto &p : pictures) {
            const QStringView t = byName ? QStringView(p->sFileName).mid(p->nNameOffset) : QStringView(p->sComment);
            count += t.contains(text, cs) ? 1 : 0;
          }
          benchmark::DoNotOptimize(count);
          return count;
        },
        &plainCount);
    // For information: the same loop over a packed copy of the texts, away from the pictures.
    const double packed = Median(
        [&] {
          int count = 0;
          for (const QString &t : texts) count += t.contains(text, cs) ? 1 : 0;
          benchmark::DoNotOptimize(count);
          return count;
        },
        &packedCount);
    FindSettings settings;
    settings.nField = c.field;
    (c.field == FindField::FileName ? settings.strFileName : settings.strComment) = text;
    settings.bMatchCase = c.matchCase;
    const double ours = Median(
        [&] {
          const FindMatcher matcher(settings, nullptr);
          int count = 0;
          for (const auto &p : pictures) count += matcher.Matches(p.get()) ? 1 : 0;
          benchmark::DoNotOptimize(count);
          return count;
        },
        &ourCount);
    ok = Line(c.what, plain, ours, plainCount, ourCount) && ok;
    std::printf("  %-40s packed copy of the texts %9.4f s (%.2f x of it, no limit)\n", "", packed, ours / packed);
    if (packedCount != ourCount) ok = false;
  }

  // --- find similar ---
  std::vector<std::unique_ptr<MyPicture>> copies;
  for (int i = 0; i < similar; ++i) {
    auto p = std::make_unique<MyPicture>();
    p->hCompare = GreyCopy(i);
    copies.push_back(std::move(p));
  }
  const MyPicture &reference = *copies[0];
  constexpr int threshold = 35, maxDiff = 80;
  int plainCount = 0, ourCount = 0;
  const double plain = Median(
      [&] {
        int count = 0;
        const auto *ref = static_cast<const unsigned char *>(GlobalLock(reference.hCompare));
        const auto *refHeader = reinterpret_cast<const BITMAPINFOHEADER *>(ref);
        const int w = refHeader->biWidth, h = refHeader->biHeight;
        const int stride = (w * 3 + 3) & ~3;
        const unsigned char *refBits = ref + refHeader->biSize;
        for (const auto &p : copies) {
          if (p.get() == &reference) continue;
          const auto *other = static_cast<const unsigned char *>(GlobalLock(p->hCompare));
          const auto *header = reinterpret_cast<const BITMAPINFOHEADER *>(other);
          if (header->biWidth == w && header->biHeight == h) {
            const unsigned char *bits = other + header->biSize;
            int differ = 0;
            for (int y = 0; y < h && differ <= maxDiff; ++y)
              for (int x = 0; x < w; ++x)
                differ += std::abs(int(refBits[y * stride + 3 * x + 1]) - int(bits[y * stride + 3 * x + 1])) > threshold;
            count += differ <= maxDiff ? 1 : 0;
          }
          GlobalUnlock(p->hCompare);
        }
        GlobalUnlock(reference.hCompare);
        benchmark::DoNotOptimize(count);
        return count;
      },
      &plainCount);
  const double ours = Median(
      [&] {
        // As the Find similar window does: the reference's copy locked once for the whole search.
        const GreyCopyComparer comparer(reference.hCompare);
        int count = 0;
        for (const auto &p : copies)
          if (p.get() != &reference && comparer.Alike(p->hCompare, threshold, maxDiff)) ++count;
        benchmark::DoNotOptimize(count);
        return count;
      },
      &ourCount);
  std::printf("Find similar over %d pictures (20 x 15 grey copies, threshold %d, maximum %d)\n", similar, threshold,
              maxDiff);
  ok = Line("grey copies compared", plain, ours, plainCount, ourCount) && ok;
  return ok ? 0 : 1;
}
