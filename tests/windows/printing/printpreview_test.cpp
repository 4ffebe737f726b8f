// The print preview window: paging one page and two side by side, the zoom's bounds, pages drawn
// once and not as for paper, Print running the caller's command after the window has closed,
// Close running nothing, and a document without pages.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtCore/QCoreApplication>

#include "platform/messageservice.h"
#include "tests/support/testsupport.h"
#include "windows/printing/printjob.h"
#include "windows/printing/printpreviewdlg.h"

namespace {

// Each page: a block of its own colour in the printable area's top left inch.
class ColouredPages : public PrintPages {
 public:
  explicit ColouredPages(int pages) : m_pages(pages) {}
  static QColor Colour(int page) { return QColor::fromHsv((page * 67) % 360, 255, 200); }
  int PageCount(QPrinter &) override { return m_pages; }
  void PaintPage(QPainter &painter, QPrinter &printer, int page) override {
    const int inch = printer.resolution();
    painter.fillRect(QRect(0, 0, inch, inch), Colour(page));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    painter.drawText(QRect(0, inch, 4 * inch, inch), Qt::AlignLeft, QStringLiteral("Page %1").arg(page + 1));
    ++painted;
    onPaper = onPaper || IsPaperDevice(painter);
  }
  int painted = 0;
  bool onPaper = false;

 private:
  int m_pages;
};

void A4At(QPrinter &printer, int dpi, double marginMm) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(dpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

class PrintPreviewWindow : public testing::Test {
 protected:
  QPrinter printer{QPrinter::HighResolution};
  void SetUp() override { A4At(printer, 150, 10); }
};

TEST_F(PrintPreviewWindow, PagesOneAndTwoAtATimeAndZoomsWithinItsSteps) {
  ColouredPages pages(5);
  bool ran = false;
  ScopedDialogHandler handler([&](QDialog &d) {
    auto &dialog = dynamic_cast<CPrintPreviewDlg &>(d);
    dialog.show();
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("pageText"));
    auto *next = dialog.findChild<QPushButton *>(QStringLiteral("next"));
    auto *prev = dialog.findChild<QPushButton *>(QStringLiteral("previous"));
    auto *zoomIn = dialog.findChild<QPushButton *>(QStringLiteral("zoomIn"));
    auto *zoomOut = dialog.findChild<QPushButton *>(QStringLiteral("zoomOut"));
    QPrintPreviewWidget *preview = dialog.PreviewWidget();
    EXPECT_EQ(dialog.PageCount(), 5);
    EXPECT_EQ(preview->pageCount(), 5);
    EXPECT_EQ(text->text(), QStringLiteral("Page 1 of 5"));
    EXPECT_FALSE(prev->isEnabled());
    for (int i = 0; i < 6; ++i) next->click();  // stops on the last page
    EXPECT_EQ(dialog.CurrentPage(), 4);
    EXPECT_EQ(preview->currentPage(), 5);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(text->text(), QStringLiteral("Page 5 of 5"));
    // Two pages side by side, as a book opens: 1 alone, then 2-3 and 4-5.
    dialog.findChild<QPushButton *>(QStringLiteral("twoPages"))->click();
    EXPECT_EQ(preview->viewMode(), QPrintPreviewWidget::FacingPagesView);
    EXPECT_EQ(text->text(), QStringLiteral("Pages 4-5 of 5"));
    EXPECT_FALSE(next->isEnabled());
    prev->click();
    EXPECT_EQ(text->text(), QStringLiteral("Pages 2-3 of 5"));
    prev->click();
    EXPECT_EQ(text->text(), QStringLiteral("Page 1 of 5"));
    EXPECT_FALSE(prev->isEnabled());
    next->click();
    EXPECT_EQ(text->text(), QStringLiteral("Pages 2-3 of 5"));
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_FALSE(zoomOut->isEnabled());
    const double fit = preview->zoomFactor();
    zoomIn->click();
    EXPECT_GT(preview->zoomFactor(), fit * 1.2);
    for (int i = 0; i < 10; ++i) zoomIn->click();
    EXPECT_FALSE(zoomIn->isEnabled());
    EXPECT_TRUE(zoomOut->isEnabled());
    for (int i = 0; i < 10; ++i) zoomOut->click();
    EXPECT_EQ(dialog.ZoomLevel(), 0);
    EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::FitInView);
    dialog.grab().save(testing_support::testOutputDir() + QStringLiteral("/print-preview.png"));
    // Every sheet drawn once, as for the screen: paging, zooming and repainting draw nothing again.
    EXPECT_EQ(pages.painted, 5);
    EXPECT_FALSE(pages.onPaper);
    dialog.findChild<QPushButton *>(QStringLiteral("close"))->click();
    return dialog.result();
  });
  EXPECT_FALSE(ShowPrintPreview(nullptr, QStringLiteral("Album"), pages, printer, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(PrintPreviewWindow, ScrollingAndResizingFollowTheViewWithoutChasingIt) {
  // The view scrolls when it is fitted, zoomed or resized; the page shown follows it, and the
  // dialog never moves the view again in answer (which once recursed until the stack ran out).
  ColouredPages pages(3);
  printer.setPageOrientation(QPageLayout::Landscape);
  ScopedDialogHandler handler([&](QDialog &d) {
    auto &dialog = dynamic_cast<CPrintPreviewDlg &>(d);
    dialog.show();
    const QSize sizes[] = {{400, 300}, {1200, 500}, {500, 1000}, {900, 700}};
    for (const QSize &size : sizes) {
      dialog.resize(size);
      QCoreApplication::processEvents();
      dialog.ZoomIn();
      dialog.NextPage();
      QCoreApplication::processEvents();
    }
    QScrollBar *bar = dialog.PreviewWidget()->findChild<QScrollBar *>();
    if (bar) bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_GE(dialog.CurrentPage(), 0);
    EXPECT_LT(dialog.CurrentPage(), 3);
    dialog.reject();
    return dialog.result();
  });
  ShowPrintPreview(nullptr, QStringLiteral("Album"), pages, printer, [] {});
}

TEST_F(PrintPreviewWindow, PrintClosesThePreviewThenRunsTheCommand) {
  ColouredPages pages(2);
  bool dialogOpen = false, ranWhileOpen = true, ran = false;
  ScopedDialogHandler handler([&](QDialog &dialog) {
    dialogOpen = true;
    dialog.findChild<QPushButton *>(QStringLiteral("print"))->click();
    EXPECT_FALSE(ran);  // not yet: the window closes first
    dialogOpen = false;
    return dialog.result();
  });
  EXPECT_TRUE(ShowPrintPreview(nullptr, QStringLiteral("Album"), pages, printer, [&] {
    ran = true;
    ranWhileOpen = dialogOpen;
  }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ranWhileOpen);
}

TEST_F(PrintPreviewWindow, ADocumentWithoutPagesOffersNothingToPrint) {
  ColouredPages pages(0);
  bool ran = false;
  ScopedDialogHandler handler([&](QDialog &d) {
    d.show();
    auto &dialog = dynamic_cast<CPrintPreviewDlg &>(d);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("print"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("next"))->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("pageText"))->text(), QStringLiteral("Nothing to print"));
    dialog.Print();  // refused: nothing closes, nothing runs
    EXPECT_FALSE(dialog.PrintChosen());
    dialog.grab();
    EXPECT_EQ(pages.painted, 0);
    dialog.reject();
    return dialog.result();
  });
  EXPECT_FALSE(ShowPrintPreview(nullptr, QStringLiteral("Empty"), pages, printer, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
