// Display-string figure, printed side by side with what it is held against: expanding the default
// list-window columns ("%p#", "%FN", "%FS", "%FD", "%PS", "%FC", "%Pd") for every picture of an
// album of 50,000 pictures, beside formatting the same fields with plain QString::arg and the same
// local-time conversion (limit: 3x). Both produce the same texts, which the program checks.
// Usage: displaystring_bench [pictures]   (default 50000). Exit status 1 when the figure is missed.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring.h"

namespace {

constexpr int kColumns = 7;
const QString kTemplates[kColumns] = {QStringLiteral("%p#"), QStringLiteral("%FN"), QStringLiteral("%FS"),
                                      QStringLiteral("%FD"), QStringLiteral("%PS"), QStringLiteral("%FC"),
                                      QStringLiteral("%Pd")};

// The list window as the display strings see it: its rows and an index of their positions.
class ListView : public CView, public AlbumViewAccess, public DisplayStringViewInfo {
 public:
  void OnUpdate(CView *, std::intptr_t, void *) override {}
  int GetVisiblePictureCount() const override { return int(rows.size()); }
  MyPicture *GetVisiblePicture(int i) const override { return i >= 0 && i < rows.size() ? rows[i] : nullptr; }
  int GetActiveTab() const override { return 0; }
  void SetActiveTab(int) override {}
  int FindVisiblePicture(const MyPicture *p) const override { return index.value(p, -1); }
  QList<MyPicture *> rows;
  QHash<const MyPicture *, int> index;
};

// The same fields with QString::arg: position, name, size, date, picture size, comment, delay.
void formatPlain(int row, MyPicture &p, QString *cells) {
  cells[0] = QString::number(row + 1);
  cells[1] = p.getShortFileName();
  cells[2] = QString::number(p.dwFileSize);
  const std::time_t t = p.lFileTime;
  std::tm tm{};
  localtime_r(&t, &tm);
  const QChar zero(QLatin1Char('0'));
  cells[3] = QStringLiteral("%1/%2/%3 - %4:%5:%6")
                 .arg(tm.tm_year + 1900, 4, 10, zero)
                 .arg(tm.tm_mon + 1, 2, 10, zero)
                 .arg(tm.tm_mday, 2, 10, zero)
                 .arg(tm.tm_hour, 2, 10, zero)
                 .arg(tm.tm_min, 2, 10, zero)
                 .arg(tm.tm_sec, 2, 10, zero);
  cells[4] = p.frames.isEmpty() ? QStringLiteral("%1x%2 %3").arg(p.w).arg(p.h).arg(p.bpp)
                                : QStringLiteral("%1x%2 %3 [%4]").arg(p.w).arg(p.h).arg(p.bpp).arg(p.frames.size());
  cells[5] = p.sComment;
  cells[6] = QString::number(std::int16_t(p.lTransition & 0xFFFF));
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

template <typename F>
double timed(F run) {
  QElapsedTimer t;
  t.start();
  run();
  return seconds(t);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int n = args.size() > 1 ? std::max(1, args[1].toInt()) : 50000;
  theApp.settings().strDateTimeFormat = QStringLiteral("%Y/%m/%d - %H:%M:%S");

  CQuirvelDoc album;
  ListView view;
  album.AddView(&view);
  for (int i = 0; i < n; ++i) {
    auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
    p->setFilePath(QStringLiteral("/photos/2009/summer/img_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    p->dwFileSize = std::uint32_t(1000000 + i * 37);
    p->lFileTime = 1245000000 + i * 61;
    p->w = 3264;
    p->h = 2448;
    p->bpp = 24;
    if (i % 10 == 0) p->frames = {PictureFrame{}, PictureFrame{}};
    p->sComment = QStringLiteral("Picture %1 of the summer").arg(i);
    p->lTransition = std::uint32_t(0xFFFF0000u | std::uint32_t(i % 100));
    album.AppendPicture(p);
    view.index.insert(p, int(view.rows.size()));
    view.rows.append(p);
  }
  std::vector<QString> plain(std::size_t(n) * kColumns), expanded(std::size_t(n) * kColumns);

  // The pair runs five times, interleaved so that a disturbance hits both; the medians are compared.
  std::vector<double> plainRuns, expandRuns;
  for (int run = 0; run < 5; ++run) {
    plainRuns.push_back(timed([&] {
      for (int row = 0; row < n; ++row) formatPlain(row, *view.rows[row], &plain[std::size_t(row) * kColumns]);
      benchmark::DoNotOptimize(plain.data());
    }));
    expandRuns.push_back(timed([&] {
      for (int row = 0; row < n; ++row) {
        MyPicture *p = view.rows[row];
        QString *cells = &expanded[std::size_t(row) * kColumns];
        for (int c = 0; c < kColumns; ++c) ExpandDisplayString(&view, &album, p, kTemplates[c], cells[c]);
      }
      benchmark::DoNotOptimize(expanded.data());
    }));
  }
  const double plainTime = median(plainRuns);
  const double expandTime = median(expandRuns);

  if (plain != expanded) {
    for (std::size_t i = 0; i < plain.size(); ++i)
      if (plain[i] != expanded[i]) {
        std::fprintf(stderr, "texts differ at cell %zu: \"%s\" and \"%s\"\n", i, qPrintable(plain[i]), qPrintable(expanded[i]));
        break;
      }
    return 2;
  }
  album.RemoveView(&view);

  std::printf("Default list-window columns for %d pictures (%d cells), medians of 5 runs\n", n, n * kColumns);
  std::printf("  %-44s %12.3f s\n", "QString::arg formatting", plainTime);
  std::printf("  %-44s %12.3f s  (%.2f x)\n", "ExpandDisplayString", expandTime, expandTime / plainTime);
  const bool ok = expandTime <= 3 * plainTime;
  std::printf("  %-44s %12.3f s  %s\n", "limit: 3 x QString::arg", 3 * plainTime, ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
