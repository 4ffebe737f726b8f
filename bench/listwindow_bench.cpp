// List-window figures, printed side by side with what each is held against:
//  - opening a list window over 50,000 pictures and scrolling to its end (each page painted) costs
//    no more than 1.2x the same over 1,000 pictures (limit: 1.2x), since only the rows on the
//    screen are expanded;
//  - sorting the 50,000 rows by a text column (the file names), as the user's sort command does
//    it to the end (the grid laid out and painted again), costs no more than 2x a plain
//    std::stable_sort of the same expanded texts with the same comparison (limit: 2x).
// Rounds are interleaved so that a disturbance hits both sides; medians are compared.
// Usage: listwindow_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/listviewcolumn.h"
#include "windows/listpicmodel.h"
#include "windows/listpicview.h"

namespace {

constexpr int kRounds = 7;

std::unique_ptr<CQuirvelDoc> MakeAlbum(int n) {
  auto album = std::make_unique<CQuirvelDoc>();
  album->SetDefaults();
  album->SetTitle(QStringLiteral("Bench"));
  // The columns a list window shows by default.
  const struct {
    const char *header, *templ;
    int format;
  } columns[] = {{"#", "%p#", 514}, {"Name", "%FN", 1}, {"Size", "%FS", 2},  {"Date", "%FD", 0},
                 {"Picture", "%PS", 0}, {"Comment", "%FC", 0x11}, {"Delay", "%Pd", 2}};
  album->listColumns.clear();
  for (const auto &c : columns) {
    ListViewColumn column;
    column.sHeader = QString::fromLatin1(c.header);
    column.sDisplayString = QString::fromLatin1(c.templ);
    column.nFormat = c.format;
    if (column.nFormat & 0x10) column.sEditDisplayString = column.sDisplayString;
    album->listColumns << column;
  }
  for (int i = 0; i < n; ++i) {
    auto *p = new MyPicture;
    // Names out of order, so that the sort has work to do.
    p->setFilePath(QStringLiteral("/bench/pictures/picture%1.jpg").arg((i * 7919) % n, 6, 10, QLatin1Char('0')));
    p->SetKind(PictureKind::Jpeg);
    p->dwFileSize = std::uint32_t(100000 + (i * 37) % 90000);
    p->lFileTime = 1245000000 + i * 61;
    p->w = 3264;
    p->h = 2448;
    p->bpp = 24;
    p->sComment = QStringLiteral("Picture %1 of the summer").arg(i);
    album->AppendPicture(p);
  }
  album->SetModifiedFlag(false);
  return album;
}

struct Subject {
  std::unique_ptr<CQuirvelDoc> album;
  std::unique_ptr<CListPicView> view;
};

double Seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Opens a list window, paints its first page, scrolls to the end and paints the last page.
double OpenAndScroll(Subject &s, QImage &target) {
  QElapsedTimer timer;
  timer.start();
  s.view = std::make_unique<CListPicView>(*s.album);
  s.view->resize(1000, 700);
  s.view->show();
  s.view->OnInitialUpdate();
  QApplication::processEvents();
  s.view->Grid()->viewport()->render(&target);
  s.view->Grid()->scrollToBottom();
  s.view->Grid()->viewport()->render(&target);
  const double took = Seconds(timer);
  s.view.reset();
  QApplication::processEvents();
  return took;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int big = args.size() > 1 ? std::max(1000, args[1].toInt()) : 50000;
  const int small = 1000;

  Subject smallAlbum{MakeAlbum(small), nullptr};
  Subject bigAlbum{MakeAlbum(big), nullptr};
  QImage target(1000, 700, QImage::Format_RGB32);
  // One unmeasured round each: fonts, styles and caches of the first window.
  OpenAndScroll(smallAlbum, target);
  OpenAndScroll(bigAlbum, target);
  std::vector<double> smallRuns, bigRuns;
  for (int round = 0; round < kRounds; ++round) {
    smallRuns.push_back(OpenAndScroll(smallAlbum, target));
    bigRuns.push_back(OpenAndScroll(bigAlbum, target));
  }
  const double smallTime = Median(smallRuns), bigTime = Median(bigRuns);

  // Sorting by the file-name column, the texts expanded once beforehand on both sides.
  bigAlbum.view = std::make_unique<CListPicView>(*bigAlbum.album);
  bigAlbum.view->resize(1000, 700);
  bigAlbum.view->show();
  QApplication::processEvents();
  CListPicModel *model = bigAlbum.view->Model();
  int nameColumn = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->Column(c) && model->Column(c)->sDisplayString == QStringLiteral("%FN")) nameColumn = c;
  if (nameColumn < 0) {
    std::fprintf(stderr, "the default columns have no file-name column\n");
    return 2;
  }
  std::vector<QString> keys(std::size_t(model->rowCount()));
  for (int row = 0; row < model->rowCount(); ++row) keys[std::size_t(row)] = model->CellText(row, nameColumn);
  std::vector<double> plainRuns, gridRuns;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<QString> copy = keys;
    QElapsedTimer timer;
    timer.start();
    std::stable_sort(copy.begin(), copy.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    plainRuns.push_back(Seconds(timer));
    benchmark::DoNotOptimize(copy.data());

    bigAlbum.view->SortByColumn(-1, Qt::AscendingOrder);
    QApplication::processEvents();
    // The user's sort end to end: the rows put in order, the selection and the current row
    // carried over, the grid laid out and painted again.
    timer.restart();
    bigAlbum.view->SortByColumn(nameColumn, Qt::AscendingOrder);
    QApplication::processEvents();
    gridRuns.push_back(Seconds(timer));
  }
  // Both sides agree on the order.
  std::vector<QString> sorted = keys;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  for (int row = 0; row < int(sorted.size()); ++row) {
    const int source = bigAlbum.view->Proxy()->mapToSource(bigAlbum.view->Proxy()->index(row, 0)).row();
    if (model->CellText(source, nameColumn) != sorted[std::size_t(row)]) {
      std::fprintf(stderr, "the grid's order differs at row %d\n", row);
      return 2;
    }
  }
  const double plainTime = Median(plainRuns), gridTime = Median(gridRuns);

  std::printf("List window, medians of %d interleaved rounds\n", kRounds);
  std::printf("  %-48s %10.2f ms\n", "open and scroll to the end, 1,000 pictures", smallTime * 1e3);
  std::printf("  %-48s %10.2f ms  (%.2f x)\n", QStringLiteral("open and scroll to the end, %1 pictures").arg(big).toUtf8().constData(),
              bigTime * 1e3, bigTime / smallTime);
  const bool openOk = bigTime <= 1.2 * smallTime;
  std::printf("  %-48s %10.2f ms  %s\n", "limit: 1.2 x 1,000 pictures", 1.2 * smallTime * 1e3, openOk ? "met" : "MISSED");
  std::printf("  %-48s %10.2f ms\n", "std::stable_sort of the expanded names", plainTime * 1e3);
  std::printf("  %-48s %10.2f ms  (%.2f x)\n", "grid sorted by the name column", gridTime * 1e3, gridTime / plainTime);
  const bool sortOk = gridTime <= 2 * plainTime;
  std::printf("  %-48s %10.2f ms  %s\n", "limit: 2 x std::stable_sort", 2 * plainTime * 1e3, sortOk ? "met" : "MISSED");
  bigAlbum.view.reset();
  return openOk && sortOk ? 0 : 1;
}
