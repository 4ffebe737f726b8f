// Printing through a sheet layout, side by side with its floor: 500 JPEG pictures of an album
// printed into a PDF through a 6-area layout (title, footer and four picture areas, so 125 pages)
// from the window's Print album command (the print dialog answered at once), against the same
// pictures read with Qt's own reader and drawn four to a page into a PDF by a plain QPainter loop
// with no layout (limit: 2x). Rounds alternate between the two; the median of each counts.
// Usage: sheetprint_bench [pictures [width height]]   (default 500 pictures of 1024 x 768).
// Exit status 1 when the figure is missed.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchhelpers.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/messageservice.h"
#include "publishing/sheetlayoutview.h"
#include "resources/ids.h"
#include "windows/printing/printjob.h"

namespace {

constexpr int kRounds = 3;
constexpr double kLimit = 2.0;
constexpr int kDpi = 300;


void SetUpPrinter(QPrinter &printer, const QString &pdf) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setResolution(kDpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(false);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The program: Print album in the sheet-layout window, from the command to the closed file.
double PrintThroughLayout(CSheetLayoutView &view, const QString &pdf) {
  SetUpPrinter(ApplicationPrinter(), pdf);
  QElapsedTimer timer;
  timer.start();
  view.OnCommand(ids::ID_PRINT_ALBUM);
  return timer.nsecsElapsed() / 1e9;
}

// The floor: the same pictures read and drawn, four to a page, in the same cells.
double PlainLoop(const QStringList &paths, const std::vector<QRect> &cells, const QString &pdf) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer, pdf);
  QElapsedTimer timer;
  timer.start();
  QPainter painter(&printer);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < paths.size(); ++i) {
    if (i > 0 && i % int(cells.size()) == 0) printer.newPage();
    const QImage image = QImageReader(paths[i]).read();
    const QRect cell = cells[size_t(i % int(cells.size()))];
    const QSize fitted = image.size().scaled(cell.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(cell.x() + (cell.width() - fitted.width()) / 2,
                                   cell.y() + (cell.height() - fitted.height()) / 2),
                            fitted),
                      image);
  }
  painter.end();
  return timer.nsecsElapsed() / 1e9;
}


}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::max(8, std::atoi(argv[1])) : 500;
  const int width = argc > 3 ? std::atoi(argv[2]) : 1024, height = argc > 3 ? std::atoi(argv[3]) : 768;
  QTemporaryDir dir;

  // The pictures, and an album of them, all selected.
  CQuirvelDoc album;
  album.SetDefaults();
  album.SetTitle(QStringLiteral("Bench"));
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    HDIB dib = QImageToDIB(bench::PhotoLike(width, height, i), 24);
    if (!WriteJpegFile(dib, path)) return 2;
    GlobalFree(dib);
    paths << path;
    auto *picture = new MyPicture;
    picture->setFilePath(path);
    picture->SetKind(PictureKind::Jpeg);
    picture->nViewFlags |= 1;
    album.AppendPicture(picture);
  }

  // The window with its layout: a title, a footer and a grid of 2 x 2 pictures.
  CSheetLayoutView view(album);
  SheetLayout &layout = view.Layout();
  layout.nWidth = 2100;
  layout.nHeight = 2970;
  layout.rcMargins = RECT{100, 150, 100, 100};
  layout.BuildStandardLayout(2, 2, 50, 50, true, true, false, 0);
  if (layout.AreaCount() != 6) return 2;
  std::vector<QRect> cells;
  for (const auto &area : layout.Areas())
    if (area->IsPicture())
      cells.push_back(QRect(QPoint(area->rect.left * kDpi / 254, area->rect.top * kDpi / 254),
                            QPoint(area->rect.right * kDpi / 254 - 1, area->rect.bottom * kDpi / 254 - 1)));
  // The print dialog is answered with OK at once.
  MessageService::setDialogHandler([](QDialog &) { return int(QDialog::Accepted); });

  const QString layoutPdf = dir.filePath(QStringLiteral("layout.pdf")), plainPdf = dir.filePath(QStringLiteral("plain.pdf"));
  // One round of each first: the files come into the page cache for both alike.
  PrintThroughLayout(view, layoutPdf);
  PlainLoop(paths, cells, plainPdf);
  std::vector<double> program, floor;
  for (int r = 0; r < kRounds; ++r) {
    program.push_back(PrintThroughLayout(view, layoutPdf));
    floor.push_back(PlainLoop(paths, cells, plainPdf));
  }
  const double tp = bench::Median(program), tf = bench::Median(floor), ratio = tp / tf;
  std::printf("Printing %d pictures of %d x %d through a 6-area layout to PDF at %d dpi (%d pages), median of %d\n",
              count, width, height, kDpi, (count + 3) / 4, kRounds);
  std::printf("  through the layout (Print album) %8.2f s   %6.1f MB\n", tp, QFileInfo(layoutPdf).size() / 1e6);
  std::printf("  plain QPainter loop              %8.2f s   %6.1f MB\n", tf, QFileInfo(plainPdf).size() / 1e6);
  std::printf("  ratio %.2fx; figure (at most %.1fx): %s\n", ratio, kLimit, ratio <= kLimit ? "met" : "MISSED");
  return ratio <= kLimit ? 0 : 1;
}
