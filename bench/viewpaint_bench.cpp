// Thumbnail-view painting figure, printed side by side: painting the visible page of an album of
// 50,000 pictures against painting the same page of an album of 100 pictures, once at the top of
// the album and once scrolled to its end (limit: 1.2x; the cost must not grow with the album). The
// pages painted hold real thumbnails and captions; both albums lie in the same window size.
// Usage: viewpaint_bench [pictures]   (default 50000). Exit status 1 when the figure is missed.
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/qimagebridge.h"
#include "windows/quirvelview.h"

namespace {

constexpr int kRounds = 9;        // measured rounds, interleaved; the median counts
constexpr int kPaintsPerRound = 40;
constexpr double kLimit = 1.2;

// An album of n pictures whose first and last pages carry thumbnails.
std::unique_ptr<CQuirvelDoc> MakeAlbum(int n, int page) {
  auto album = std::make_unique<CQuirvelDoc>();
  album->SetDefaults();
  album->SetTitle(QStringLiteral("Bench"));
  QImage thumbnail(80, 60, QImage::Format_RGB32);
  for (int i = 0; i < n; ++i) {
    auto *p = new MyPicture;
    p->setFilePath(QStringLiteral("/bench/pictures/picture%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
    p->SetKind(PictureKind::Jpeg);
    if (i < page || i >= n - page) {
      thumbnail.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
      p->setThumbnail(QImageToDIB(thumbnail, 24));
    }
    if (i % 7 == 0) p->lStatus |= PictureStatus::Ticked;
    if (i % 5 == 0) p->nViewFlags |= 1;
    album->AppendPicture(p);
  }
  album->SetModifiedFlag(false);
  return album;
}

struct Subject {
  std::unique_ptr<CQuirvelDoc> album;
  std::unique_ptr<CQuirvelView> view;
  QImage target;
};

Subject MakeSubject(int n, int page) {
  Subject s;
  s.album = MakeAlbum(n, page);
  s.view = std::make_unique<CQuirvelView>(*s.album);
  s.view->resize(1000, 700);
  s.view->show();
  s.view->OnInitialUpdate();
  s.view->RecalcLayout(true);
  s.target = QImage(s.view->viewport()->size(), QImage::Format_RGB32);
  return s;
}

// Microseconds per paint of the page at the top (end = false) or at the end of the album.
double PaintMicroseconds(Subject &s, bool end) {
  QScrollBar *bar = s.view->verticalScrollBar();
  bar->setValue(end ? bar->maximum() : 0);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kPaintsPerRound; ++i) s.view->viewport()->render(&s.target);
  return double(timer.nsecsElapsed()) / 1000.0 / kPaintsPerRound;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int large = argc > 1 ? std::max(200, std::atoi(argv[1])) : 50000;
  const int small = 100;

  // Cells of the window: every picture painted in either page has a thumbnail.
  Subject probe = MakeSubject(small, small);
  const int page = (probe.view->Columns() + 1) * (probe.view->RowsVisible() + 2);
  Subject a = MakeSubject(small, page);
  Subject b = MakeSubject(large, page);
  // One paint each first: the visible-picture index is built once per album, then only asked.
  PaintMicroseconds(a, false);
  PaintMicroseconds(b, false);

  bool ok = true;
  std::printf("Thumbnail view paint, %d columns x %d rows visible, %d paints per round, median of %d rounds\n",
              a.view->Columns(), a.view->RowsVisible(), kPaintsPerRound, kRounds);
  std::printf("%-12s %14s %14s %8s\n", "page", "100 pictures", "large album", "ratio");
  for (bool end : {false, true}) {
    std::vector<double> smallTimes, largeTimes;
    for (int r = 0; r < kRounds; ++r) {
      smallTimes.push_back(PaintMicroseconds(a, end));
      largeTimes.push_back(PaintMicroseconds(b, end));
    }
    const double ts = Median(smallTimes), tl = Median(largeTimes), ratio = tl / ts;
    std::printf("%-12s %11.1f us %11.1f us %7.2fx  (%d pictures)\n", end ? "last page" : "first page", ts, tl, ratio,
                large);
    if (ratio > kLimit) ok = false;
  }
  std::printf("Figure (large album at most %.1fx the small one): %s\n", kLimit, ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
