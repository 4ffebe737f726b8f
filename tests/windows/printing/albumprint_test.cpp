// Printing of the thumbnail view: the layout arithmetic of album pages and posters with degenerate
// sizes, album pages printed to PDF and read back with pdftotext (page count, title, footer page
// codes, which pictures land on which page), posters drawn sheet by sheet with mirror and flip,
// the print mode kept between the poster set-up, its preview and Print album, the poster set-up
// dialog, and nothing printed while a show runs.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "resources/ids.h"
#include "tests/support/testsupport.h"
#include "platform/scopedhook.h"
#include "tests/windows/printing/fakeprinter.h"
#include "tests/windows/printing/pdftext.h"
#include "tests/windows/printing/renderpage.h"
#include "tests/windows/viewtest.h"
#include "windows/printing/albumpages.h"
#include "windows/printing/posterpages.h"
#include "windows/printing/printerpageinfo.h"
#include "windows/printing/postersetupdlg.h"
#include "windows/printing/printjob.h"
#include "windows/printing/printpreviewdlg.h"
#include "windows/quirvelview.h"

namespace {

// --- the arithmetic ---

TEST(AlbumPageLayout, CountsColumnsRowsAndPagesAndSurvivesDegenerateSizes) {
  struct Case {
    const char *what;
    AlbumPageInput in;
    int slide, columns, rows, pages;
  } cases[] = {
      // A4 at 600 dpi, 10 mm margins, 20 mm slides, no gap: 472 pixels a slide, 4488 / 472 = 9
      // columns, 6543 / 472 = 13 rows; 250 pictures need 28 rows, 3 pages.
      {"A4 at 600 dpi", {210, 297, 600, 600, 20, {10, 10, 10, 10}, 96, 80, 0, 250}, 472, 9, 13, 3},
      {"gap rescaled with the slide", {210, 297, 600, 600, 20, {10, 10, 10, 10}, 96, 80, 24, 250}, 472, 9, 11, 3},
      {"an empty album prints one page", {210, 297, 600, 600, 20, {10, 10, 10, 10}, 96, 80, 0, 0}, 472, 9, 13, 1},
      {"zero slide size", {210, 297, 300, 300, 0, {10, 10, 10, 10}, 96, 80, 4, 10}, 1, 2244, 3271 / 1, 1},
      {"margins wider than the page", {210, 297, 300, 300, 20, {150, 200, 150, 200}, 96, 80, 0, 5}, 236, 1, 1, 5},
      {"a slide wider than the page", {210, 297, 300, 300, 500, {0, 0, 0, 0}, 96, 80, 0, 3}, 5905, 1, 1, 3},
      {"no resolution", {210, 297, 0, 0, 20, {10, 10, 10, 10}, 96, 80, 0, 40}, 56, 9, 14, 1},
      {"the view has no slide yet", {210, 297, 300, 300, 20, {10, 10, 10, 10}, 0, 80, 4, 1}, 236, 9, 13, 1},
      {"absurd settings", {210, 297, 600, 600, 2000000000, {-2000000000, 0, 0, 0}, 96, 80, 0, 7}, 2362204, 1, 1, 7},
  };
  for (const Case &c : cases) {
    const AlbumPageLayout l = LayoutAlbumPages(c.in);
    EXPECT_EQ(l.slide, c.slide) << c.what;
    EXPECT_EQ(l.columns, c.columns) << c.what;
    EXPECT_EQ(l.rowsPerPage, c.rows) << c.what;
    EXPECT_EQ(l.pages, c.pages) << c.what;
  }
}

TEST(AlbumPageLayout, MarginLinesAndThumbnailFollowThePrinter) {
  const AlbumPageLayout l = LayoutAlbumPages({210, 297, 600, 600, 20, {10, 15, 20, 25}, 100, 80, 10, 1});
  EXPECT_EQ(l.leftX, 236);              // 10 mm
  EXPECT_EQ(l.topY, 354);               // 15 mm
  EXPECT_EQ(l.rightX, 4488);            // 190 mm
  EXPECT_EQ(l.bottomY, 6425);           // 272 mm
  EXPECT_EQ(l.pageBottom, 7016);        // 297 mm
  EXPECT_EQ(l.thumb, 80 * 472 / 100);   // the thumbnail keeps its share of the slide
  EXPECT_EQ(l.margin, 10 * 472 / 100);
}

PosterDevice Sheet(int dpi, int widthMm = 210, int heightMm = 297) {
  PosterDevice d;
  d.dpiX = d.dpiY = dpi;
  d.physicalWidth = d.horzRes = widthMm * dpi * 10 / 254;
  d.physicalHeight = d.vertRes = heightMm * dpi * 10 / 254;
  return d;
}

TEST(PosterLayout, SheetsAcrossAndDownAndNothingForWhatCannotBePrinted) {
  struct Case {
    const char *what;
    PosterDevice device;
    PosterSettings settings;
    int width, height;
    int pages, across, down;
  } cases[] = {
      {"3 across of a 3:2 picture", Sheet(600), {3, {0, 0, 0, 0, 0, 0}}, 3000, 2000, 6, 3, 2},
      {"2 across of a tall picture", Sheet(72), {2, {0, 0, 0, 0, 0, 0}}, 100, 400, 12, 2, 6},
      {"margins and spacing take room", Sheet(72), {2, {10, 10, 10, 10, 5, 5}}, 100, 100, 4, 2, 2},
      {"zero-width picture", Sheet(600), {2, {0, 0, 0, 0, 0, 0}}, 0, 2000, 0, 0, 0},
      {"zero-height picture", Sheet(600), {2, {0, 0, 0, 0, 0, 0}}, 3000, 0, 0, 0, 0},
      {"margins wider than the page", Sheet(72), {2, {300, 0, 300, 0, 0, 0}}, 300, 200, 0, 0, 0},
      // Outer margins of 200 mm each: the inner row between them carries the picture.
      {"top and bottom margins taller than half the page", Sheet(72), {2, {0, 200, 0, 200, 0, 0}}, 300, 200, 6, 2, 3},
      {"a top margin taller than the page", Sheet(72), {2, {0, 400, 0, 0, 0, 0}}, 300, 200, 0, 2, 0},
      {"spacing wider than the sheets", Sheet(72), {2, {0, 0, 0, 0, 300, 0}}, 300, 200, 0, 0, 0},
      {"no sheets across: one sheet", Sheet(72), {0, {10, 10, 0, 0, 0, 0}}, 300, 200, 1, 1, 1},
      {"no printable area", PosterDevice{}, {2, {0, 0, 0, 0, 0, 0}}, 300, 200, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const PosterLayout l = LayoutPoster(c.device, c.settings, c.width, c.height);
    EXPECT_EQ(l.Pages(), c.pages) << c.what;
    EXPECT_EQ(l.across, c.across) << c.what;
    EXPECT_EQ(l.down, c.down) << c.what;
    for (int page = 0; page < l.Pages(); ++page) {
      const PosterSheet s = PosterSheetAt(l, c.width, c.height, page);
      // Every part stays on its sheet and inside the picture.
      EXPECT_TRUE(QRect(0, 0, c.device.horzRes, c.device.vertRes).contains(s.destination) || s.destination.isEmpty())
          << c.what << " page " << page;
      EXPECT_TRUE(QRect(0, 0, c.width, c.height).contains(s.source) || s.source.isEmpty()) << c.what;
    }
  }
}

TEST(PosterLayout, SheetsShareThePictureWithoutGapsAndLeaveTheSpacingBlank) {
  PosterDevice device = Sheet(600);
  device.offsetX = device.offsetY = 50;  // an unprintable strip the margins already contain
  device.horzRes -= 100;
  device.vertRes -= 100;
  const PosterSettings settings{3, {10, 10, 10, 10, 6, 6}};
  const PosterLayout l = LayoutPoster(device, settings, 3000, 2000);
  ASSERT_EQ(l.across, 3);
  ASSERT_GE(l.down, 2);
  const int space = (6 * 10 * 600 + 127) / 254 - 50;  // rounded, inside the printable area
  for (int row = 0; row < l.down; ++row) {
    int nextLeft = 0;
    for (int column = 0; column < l.across; ++column) {
      const PosterSheet s = PosterSheetAt(l, 3000, 2000, row * l.across + column);
      EXPECT_EQ(s.source.left(), nextLeft) << "column " << column;  // continues where the last ended
      nextLeft = s.source.right() + 1;
      if (column > 0) {
        EXPECT_EQ(s.destination.left(), space);
      }
      if (column < l.across - 1) {
        EXPECT_EQ(s.destination.right(), l.horzRes - space - 1);
      }
    }
    EXPECT_EQ(nextLeft, 3000);
  }
  int nextTop = 0;
  for (int row = 0; row < l.down; ++row) {
    const PosterSheet s = PosterSheetAt(l, 3000, 2000, row * l.across);
    EXPECT_EQ(s.source.top(), nextTop) << "row " << row;
    nextTop = s.source.bottom() + 1;
  }
  EXPECT_EQ(nextTop, 2000);
}

TEST(PosterSetup, UnprintableTenthsBecomeWholeMillimetresHalfUp) {
  const std::pair<int, int> cases[] = {{42, 4}, {45, 5}, {44, 4}, {0, 0}, {5, 1}, {4, 0}, {123, 12}};
  for (auto [tenths, mm] : cases) EXPECT_EQ(TenthsToMillimetres(tenths), mm) << tenths;
}

// --- printing from the view ---

class PrintFixture : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    pdf = pictures.file(QStringLiteral("printed.pdf"));
    pdf_text::PrintInto(pdf, 300);
    AppSettings &s = theApp.settings();
    s.rcMargins = RECT{10, 10, 10, 10};
    s.strPrintTitleDS = QStringLiteral("Holidays %PC");
    s.strPrintPageNumDS = QStringLiteral("Page %PC/%PN");
    s.strPrintThDS = QStringLiteral("%FN");
    theApp.printing() = PrintState{};
  }

  QStringList PrintedPages() {
    if (!QFileInfo::exists(pdf)) return {};
    return pdf_text::Pages(pdf);
  }

  // An album of pictures with a picture whose quarters are red, green (top) and blue, yellow
  // (bottom) first, current.
  CQuirvelView *PosterAlbum(int width = 200, int height = 100) {
    const QImage image = testing_support::QuartersPicture(width, height);
    const QString path = pictures.file(QStringLiteral("quarters.png"));
    EXPECT_TRUE(image.save(path, "PNG"));
    CQuirvelView *view = NewAlbumView();
    AddFilesByDialog(view, {path, WriteJpeg(QStringLiteral("second.jpg"))});
    return view;
  }

  QString pdf;
};

// Answers the print dialog with OK (the session printer prints into the test's file), the poster
// set-up with a button, and the preview with Close; records what was shown.
struct PrintAnswers {
  int posterButton = ids::kPosterResultCancel;
  int printDialogs = 0, posterDialogs = 0, previews = 0;
  int previewPages = -1;
  std::function<void(CPosterPrintSetupDlg &)> editPoster;
  view_test::DialogAnswer answer{[this](QDialog &d) {
    if (qobject_cast<QPrintDialog *>(&d)) {
      ++printDialogs;
      return int(QDialog::Accepted);
    }
    if (auto *poster = dynamic_cast<CPosterPrintSetupDlg *>(&d)) {
      ++posterDialogs;
      if (editPoster) editPoster(*poster);
      const char *button = posterButton == ids::kPosterResultPrint     ? "print"
                           : posterButton == ids::kPosterResultPreview ? "preview"
                                                                       : "cancel";
      poster->findChild<QPushButton *>(QLatin1String(button))->click();
      return poster->result();
    }
    if (auto *preview = dynamic_cast<CPrintPreviewDlg *>(&d)) {
      ++previews;
      previewPages = preview->PageCount();
      preview->reject();
      return preview->result();
    }
    ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className();
    return int(QDialog::Rejected);
  }};
};

TEST_F(PrintFixture, AlbumPagesCarryTitleFooterAndTheirPictures) {
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  // 60 mm slides at 300 dpi: 708 pixels, 3 columns in 190 mm; the album's 4-pixel gap of a 96-pixel
  // slide grows to 29, so 4 rows of 737 pixels fit in 277 mm: 12 pictures a page, 25 need 3 pages.
  theApp.settings().nSlideSizePrt = 60;
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("p"), 25));
  ASSERT_EQ(view->GetPictureCount(), 25);
  Album(view)->nSlideSize = 96;
  Album(view)->nMarginSize = 4;
  PrintAnswers answers;
  EXPECT_TRUE(view->OnCommand(ids::ID_PRINT_ALBUM));
  EXPECT_EQ(answers.printDialogs, 1);
  const QStringList pages = PrintedPages();
  ASSERT_EQ(pages.size(), 3);
  for (int page = 0; page < 3; ++page) {
    EXPECT_TRUE(pages[page].contains(QStringLiteral("Holidays 0"))) << page;  // the title has no page
    EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1/3").arg(page + 1))) << pages[page].toStdString();
    for (int picture = 0; picture < 25; ++picture) {
      const QString name = QStringLiteral("p%1").arg(picture, 2, 10, QLatin1Char('0'));
      EXPECT_EQ(pages[page].contains(name), picture / 12 == page) << name.toStdString() << " on page " << page;
    }
  }
  EXPECT_TRUE(theApp.printing().bPrintAlbum);
  EXPECT_FALSE(view->PrintJobRunning());
}

TEST_F(PrintFixture, APageRangeGoesStraightToThePrinter) {
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  theApp.settings().nSlideSizePrt = 150;  // one picture a page
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("r"), 4));
  struct Case {
    int first, last;
    bool printed;
    QStringList footers;
  } cases[] = {
      {2, 3, true, {QStringLiteral("Page 2/4"), QStringLiteral("Page 3/4")}},
      {3, 99, true, {QStringLiteral("Page 3/4"), QStringLiteral("Page 4/4")}},
      {4, 0, true, {QStringLiteral("Page 4/4")}},
      {5, 6, false, {}},
      {3, 2, false, {}},
  };
  for (const Case &c : cases) {
    QFile::remove(pdf);
    PrintAnswers answers;
    EXPECT_EQ(view->PrintAlbumPages(c.first, c.last), c.printed) << c.first << "-" << c.last;
    EXPECT_EQ(answers.printDialogs, 0);
    const QStringList pages = PrintedPages();
    ASSERT_EQ(pages.size(), c.footers.size()) << c.first << "-" << c.last;
    for (qsizetype i = 0; i < pages.size(); ++i) EXPECT_TRUE(pages[i].contains(c.footers[i])) << pages[i].toStdString();
  }
}

TEST_F(PrintFixture, ATitleOfTwoLinesEndsOnTheTopMarginLine) {
  theApp.settings().strPrintTitleDS = QStringLiteral("First line\nSecond gyp");
  theApp.settings().rcMargins = RECT{10, 50, 10, 10};
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("t"), 1));
  CAlbumPrintPages pages(*view);
  QPrinter &printer = ApplicationPrinter();
  const AlbumPageLayout layout = pages.Layout(printer);
  const QImage image = print_test::RenderPage(pages, printer, 0);
  auto inkRows = [&](int from, int to) {
    QList<int> rows;
    for (int y = from; y < to; ++y)
      for (int x = layout.leftX; x < layout.rightX; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          rows << y;
          break;
        }
    return rows;
  };
  const QList<int> title = inkRows(0, layout.topY);
  ASSERT_FALSE(title.isEmpty());
  // The second line's descenders end at the line, and nothing of it crosses it.
  EXPECT_LT(title.last(), layout.topY);
  EXPECT_GE(title.last(), layout.topY - 8);
  // Two lines: a blank band between them.
  int gaps = 0;
  for (qsizetype i = 1; i < title.size(); ++i) gaps += title[i] != title[i - 1] + 1;
  EXPECT_GE(gaps, 1);
}

TEST_F(PrintFixture, PosterSheetsShowTheirPartMirroredAndFlippedAsAsked) {
  CQuirvelView *view = PosterAlbum();
  MyPicture *picture = view->GetPictureAt(0);
  ASSERT_TRUE(picture->loadBits(false, true, false));
  QPrinter &printer = ApplicationPrinter();
  printer.setResolution(72);
  theApp.settings().nZoomFactor = 2;
  theApp.settings().nPosterMargins = {0, 0, 0, 0, 0, 0};
  struct Case {
    bool mirror, flip;
    int page;
    QColor top, bottom;
  } cases[] = {
      {false, false, 0, Qt::red, Qt::blue},     {false, false, 1, Qt::green, Qt::yellow},
      {true, false, 0, Qt::green, Qt::yellow},  {true, false, 1, Qt::red, Qt::blue},
      {false, true, 0, Qt::blue, Qt::red},      {false, true, 1, Qt::yellow, Qt::green},
      {true, true, 0, Qt::yellow, Qt::green},
  };
  for (const Case &c : cases) {
    theApp.printing().bPosterMirror = c.mirror;
    theApp.printing().bPosterFlip = c.flip;
    CPosterPrintPages pages(picture);
    ASSERT_EQ(pages.PageCount(printer), 2);  // a 2:1 picture on two portrait sheets across
    const QImage sheet = print_test::RenderPage(pages, printer, c.page);
    // The half picture fills the sheet's width and half of it its height: 595 x 297 of 595 x 842.
    const int w = sheet.width();
    EXPECT_EQ(sheet.pixelColor(w / 2, w / 4), c.top) << c.mirror << c.flip << " page " << c.page;
    EXPECT_EQ(sheet.pixelColor(w / 2, w * 3 / 4), c.bottom) << c.mirror << c.flip << " page " << c.page;
    EXPECT_EQ(sheet.pixelColor(w / 2, sheet.height() - 20), QColor(Qt::white));
  }
}

TEST_F(PrintFixture, PosterPrintsItsSheetsAndTheModeFollowsTheSetUp) {
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  CQuirvelView *view = PosterAlbum();
  theApp.settings().nSlideSizePrt = 150;  // album pages: one picture a page, 2 pages
  {
    // Print from the set-up: 3 across of a 2:1 picture, every sheet printed, then album mode.
    PrintAnswers answers;
    answers.posterButton = ids::kPosterResultPrint;
    answers.editPoster = [](CPosterPrintSetupDlg &d) { d.findChild<QSlider *>(QStringLiteral("zoom"))->setValue(3); };
    EXPECT_TRUE(view->OnCommand(ids::ID_PRINT_POSTER));
    EXPECT_EQ(answers.posterDialogs, 1);
    EXPECT_EQ(answers.printDialogs, 1);
    const PosterLayout l = CPosterPrintPages(view->GetPictureAt(0)).Layout(ApplicationPrinter());
    EXPECT_EQ(PrintedPages().size(), l.Pages());
    EXPECT_EQ(l.across, 3);
    EXPECT_EQ(l.down, 2);
    EXPECT_TRUE(theApp.printing().bPrintAlbum);
    EXPECT_EQ(theApp.settings().nZoomFactor, 3);
  }
  {
    // Cancel: album mode, so Print album prints album pages.
    PrintAnswers answers;
    view->OnCommand(ids::ID_PRINT_POSTER);
    EXPECT_TRUE(theApp.printing().bPrintAlbum);
  }
  {
    // A poster preview closed without printing keeps the poster: the preview command shows it
    // again, while Print album prints album pages.
    PrintAnswers answers;
    answers.posterButton = ids::kPosterResultPreview;
    view->OnCommand(ids::ID_PRINT_POSTER);
    EXPECT_EQ(answers.previews, 1);
    const int posterPages = answers.previewPages;
    EXPECT_EQ(posterPages, 6);
    EXPECT_FALSE(theApp.printing().bPrintAlbum);
    view->OnCommand(ids::ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(answers.previews, 2);
    EXPECT_EQ(answers.previewPages, posterPages);
    QFile::remove(pdf);
    view->OnCommand(ids::ID_PRINT_ALBUM);
    const QStringList pages = PrintedPages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1/2")));
    view->OnCommand(ids::ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(answers.previewPages, 2);
  }
}

TEST_F(PrintFixture, ThePreviewsPrintButtonPrintsThePosterThenAlbumPagesAgain) {
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  CQuirvelView *view = PosterAlbum(200, 100);
  theApp.settings().nZoomFactor = 2;
  int printDialogs = 0;
  view_test::DialogAnswer answer([&](QDialog &d) {
    if (auto *poster = dynamic_cast<CPosterPrintSetupDlg *>(&d)) {
      poster->OnPreview();
      return poster->result();
    }
    if (auto *preview = dynamic_cast<CPrintPreviewDlg *>(&d)) {
      preview->Print();
      return preview->result();
    }
    ++printDialogs;
    return int(QDialog::Accepted);
  });
  view->OnCommand(ids::ID_PRINT_POSTER);
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(PrintedPages().size(), 2);  // the poster's two sheets
  EXPECT_TRUE(theApp.printing().bPrintAlbum);
}

// Without a printer and without a file to print into, printing says so and leaves the printer
// free: a failed start used to keep it busy, and every later job failed as well.
TEST_F(PrintFixture, APrintWithNowhereToGoSaysSoAndTheNextPrintWorks) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  theApp.settings().nSlideSizePrt = 150;  // one picture a page
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("n"), 2));
  ApplicationPrinter().setOutputFileName(QString());
  {
    testing_support::MessageRecorder messages;
    PrintAnswers answers;
    EXPECT_FALSE(view->PrintAlbumPages(1, 0));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("No printer is installed.")))
        << messages.shown[0].text.toStdString();
  }
  EXPECT_NE(ApplicationPrinter().printerState(), QPrinter::Active);
  pdf_text::PrintInto(pdf, 150);
  PrintAnswers answers;
  EXPECT_TRUE(view->PrintAlbumPages(1, 0));
  EXPECT_EQ(PrintedPages().size(), 2);
}

TEST_F(PrintFixture, APosterOfAPictureThatCannotBeLoadedSaysSoAndPrintsNothing) {
  const QString path = WriteJpeg(QStringLiteral("gone.jpg"));
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {path});
  view->GetPictureAt(0)->freeBits();
  QFile::remove(path);
  testing_support::MessageRecorder messages;
  PrintAnswers answers;
  view->OnCommand(ids::ID_PRINT_POSTER);
  EXPECT_EQ(answers.posterDialogs, 0);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Cannot load '%1' file:").arg(path)))
      << messages.shown[0].text.toStdString();
  EXPECT_TRUE(theApp.printing().bPrintAlbum);
}

TEST_F(PrintFixture, NothingPrintsWhileAShowRuns) {
  CQuirvelView *view = AlbumWith(Numbered(QStringLiteral("s"), 2));
  theApp.slideshow().nSlideshowMode = 2;
  PrintAnswers answers;
  answers.posterButton = ids::kPosterResultPrint;
  for (int command : {ids::ID_FILE_PRINT, ids::ID_PRINT_ALBUM, ids::ID_FILE_PRINT_PREVIEW, ids::ID_PRINT_POSTER})
    view->OnCommand(command);
  EXPECT_FALSE(view->PrintAlbumPages(1, 0));
  theApp.slideshow().nSlideshowMode = 0;
  EXPECT_EQ(answers.printDialogs + answers.posterDialogs + answers.previews, 0);
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(PrintFixture, PosterSetUpKeepsValuesOnlyWhenPrintingOrPreviewing) {
  CQuirvelView *view = PosterAlbum();
  AppSettings &s = theApp.settings();
  s.nZoomFactor = 4;
  s.nPosterMargins = {1, 2, 3, 4, 5, 6};
  theApp.SaveSetting(QStringLiteral("PosterMargins"));
  auto fill = [](CPosterPrintSetupDlg &d, const QStringList &values) {
    const char *names[] = {"left", "top", "right", "bottom", "spaceX", "spaceY"};
    for (int i = 0; i < 6; ++i) d.findChild<QLineEdit *>(QLatin1String(names[i]))->setText(values[i]);
    d.findChild<QCheckBox *>(QStringLiteral("mirror"))->setChecked(true);
    d.findChild<QSlider *>(QStringLiteral("zoom"))->setValue(7);
  };
  {
    CPosterPrintSetupDlg dialog(view, view->GetPictureAt(0));
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("bottom"))->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.findChild<QSlider *>(QStringLiteral("zoom"))->value(), 4);
    fill(dialog, {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"),
                  QStringLiteral("9"), QStringLiteral("9")});
    dialog.reject();
    EXPECT_EQ(dialog.Result(), ids::kPosterResultCancel);
  }
  EXPECT_EQ(s.nZoomFactor, 4);
  EXPECT_EQ(s.nPosterMargins[0], 1);
  EXPECT_FALSE(theApp.printing().bPosterMirror);
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("PosterMargins")),
            QStringLiteral("1,2,3,4,5,6"));
  {
    // A value that is no positive integer keeps the dialog open and changes nothing.
    testing_support::MessageRecorder messages;
    CPosterPrintSetupDlg dialog(view, view->GetPictureAt(0));
    dialog.EnsureInitialized();
    for (const QString &bad : {QStringLiteral("-3"), QStringLiteral("abc"), QString()}) {
      fill(dialog, {QStringLiteral("10"), bad, QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("0"),
                    QStringLiteral("0")});
      dialog.OnPrint();
      EXPECT_EQ(dialog.result(), 0) << bad.toStdString();
    }
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Please enter a positive integer."));
    EXPECT_EQ(s.nPosterMargins[1], 2);
    fill(dialog, {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"),
                  QStringLiteral("15"), QStringLiteral("16")});
    dialog.OnPreview();
    EXPECT_EQ(dialog.Result(), ids::kPosterResultPreview);
  }
  EXPECT_EQ(s.nZoomFactor, 7);
  EXPECT_TRUE(theApp.printing().bPosterMirror);
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("PosterMargins")),
            QStringLiteral("11,12,13,14,15,16"));
  EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("ZoomFactor"), 0), 7);
}

// "Min" takes the printer's unprintable margins, whole millimetres rounded half up, and leaves the
// spacings; without a printer it only beeps.
TEST_F(PrintFixture, MinimumMarginsComeFromThePrinterOrStayWithoutOne) {
  CQuirvelView *view = PosterAlbum();
  theApp.settings().nPosterMargins = {7, 8, 9, 10, 3, 4};
  auto fields = [](CPosterPrintSetupDlg &d) {
    QStringList texts;
    for (const char *name : {"left", "top", "right", "bottom", "spaceX", "spaceY"})
      texts << d.findChild<QLineEdit *>(QLatin1String(name))->text();
    return texts;
  };
  {
    ScopedHook printer(SetPrinterMetricsSource, print_test::NoPrinter());
    CPosterPrintSetupDlg dialog(view, view->GetPictureAt(0));
    dialog.EnsureInitialized();
    dialog.findChild<QPushButton *>(QStringLiteral("minimum"))->click();
    EXPECT_EQ(fields(dialog), (QStringList{"7", "8", "9", "10", "3", "4"}));
  }
  {
    ScopedHook printer(SetPrinterMetricsSource, print_test::PrinterWithMargins(42, 45, 44, 49));
    CPosterPrintSetupDlg dialog(view, view->GetPictureAt(0));
    dialog.EnsureInitialized();
    dialog.findChild<QPushButton *>(QStringLiteral("minimum"))->click();
    EXPECT_EQ(fields(dialog), (QStringList{"4", "5", "4", "5", "3", "4"}));
    // Cancel after Min keeps what the program had.
    dialog.reject();
  }
  EXPECT_EQ(theApp.settings().nPosterMargins[0], 7);
}

// The printer's paper in tenths of a millimetre from its dots: a size ending in 9 is a millimetre
// lost to the integer division and comes back; the margins are what lies outside the printable area.
TEST(PrinterPageInfo, PaperAndMarginsFromThePrintersDots) {
  PrinterDeviceMetrics a4;
  a4.dpiX = a4.dpiY = 600;
  a4.physicalWidth = 4960;   // 2099 tenths: A4's 2100
  a4.physicalHeight = 7015;  // 2969.68: 2969, which ends in 9 too
  a4.offsetX = 100;
  a4.offsetY = 106;
  a4.printableWidth = 4960 - 100 - 118;
  a4.printableHeight = 7015 - 106 - 130;
  const PrinterPageInfo info = PageInfoFromMetrics(a4);
  EXPECT_EQ(info.paper, (SIZE{2100, 2970}));
  EXPECT_EQ(info.margins, (RECT{42, 44, 49, 55}));

  PrinterDeviceMetrics other = a4;
  other.physicalWidth = 4958;  // 2098 stays
  EXPECT_EQ(PageInfoFromMetrics(other).paper.cx, 2098);

  ScopedHook none(SetPrinterMetricsSource, print_test::NoPrinter());
  SIZE paper{1, 2};
  RECT margins;
  EXPECT_FALSE(GetPrinterPageInfo(paper, margins));
  EXPECT_EQ(paper, (SIZE{1, 2}));
  EXPECT_EQ(margins, (RECT{100, 150, 100, 100}));
}

}  // namespace
