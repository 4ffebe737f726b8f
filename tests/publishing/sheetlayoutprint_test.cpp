// Printing through a sheet layout: the flow of the selected pictures across pages and areas
// (the same-picture option, the last page's empty areas, static pictures of any kind the program
// reads), how a picture is prepared for its area (auto rotation both ways, mirror, flip, the
// cropping rectangle scaled to a thumbnail), the job printed into a PDF read back with pdftotext
// (pages, page codes, linked texts) and pdftoppm (each picture inside its area), the paper check,
// the preview, and nothing to print said as such.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "publishing/sheetlayoutdraw.h"
#include "publishing/sheetlayoutpages.h"
#include "publishing/sheetlayoutview.h"
#include "resources/ids.h"
#include "tests/publishing/sheettest.h"
#include "tests/windows/printing/pdftext.h"
#include "windows/commands/commandrouter.h"
#include "windows/printing/printjob.h"
#include "windows/printing/printpreviewdlg.h"

namespace {

using namespace sheet_test;
using testing_support::MessageRecorder;
using view_test::DialogAnswer;

class SheetPrint : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    pdf = pictures.file(QStringLiteral("sheet.pdf"));
    pdf_text::PrintInto(pdf, 150);
  }

  // Three picture areas side by side (the third shows the second's picture), a linked
  // information line under the first and the footer with the page codes.
  static void ThreeAreas(SheetLayout &layout) {
    layout.ClearAreas();
    layout.AppendArea(PictureArea(RECT{100, 200, 700, 600}));                             // 1
    layout.AppendArea(PictureArea(RECT{800, 200, 1400, 600}));                            // 2
    layout.AppendArea(PictureArea(RECT{1500, 200, 2000, 600}, SheetPicture::SamePicture));  // 3
    layout.AppendArea(TextArea(RECT{100, 650, 2000, 800}, QStringLiteral("Under 1: %FN"), 1));
    layout.AppendArea(TextArea(RECT{100, 2800, 2000, 2950}, QStringLiteral("Page %PC/%PN"), 0, SheetAlign::Center));
  }

  // The picture names the areas hold on a page ("" for none).
  static QStringList Flow(CSheetLayoutPrintPages &pages, int page) {
    pages.AssignPagePictures(page);
    QStringList names;
    for (const auto &area : pages.Layout().Areas())
      if (area->IsPicture()) names << (area->pagePictureRecord ? area->pagePictureRecord.get()->getFileName() : QString());
    return names;
  }

  QString pdf;
};

TEST_F(SheetPrint, SevenPicturesFlowAcrossFourPagesOfThreeAreas) {
  CSheetLayoutView *view = LayoutOfAlbum(7);
  ASSERT_NE(view, nullptr);
  ThreeAreas(view->Layout());
  Select(view);
  SheetJobOptions preview;
  CSheetLayoutPrintPages pages(view->Layout(), view->GetAlbum(), preview);
  EXPECT_EQ(pages.PicturesPerPage(), 2);
  EXPECT_EQ(pages.Pages(), 4);
  EXPECT_EQ(Flow(pages, 1), (QStringList{"p00.jpg", "p01.jpg", "p01.jpg"}));
  EXPECT_EQ(Flow(pages, 2), (QStringList{"p02.jpg", "p03.jpg", "p03.jpg"}));
  EXPECT_EQ(Flow(pages, 4), (QStringList{"p06.jpg", "", ""}));
  EXPECT_FALSE(pages.AssignPagePictures(5));
  // Only the selected pictures, in album order.
  Select(view, {1, 4, 5});
  CSheetLayoutPrintPages some(view->Layout(), view->GetAlbum(), preview);
  EXPECT_EQ(some.Pages(), 2);
  EXPECT_EQ(Flow(some, 2), (QStringList{"p05.jpg", "", ""}));
  // A preview without quality shows thumbnails; quality previews and printing show the pictures.
  EXPECT_TRUE(some.Layout().AreaAt(0)->bPagePictureIsThumbnail);
  SheetJobOptions quality;
  quality.qualityPreview = true;
  CSheetLayoutPrintPages whole(view->Layout(), view->GetAlbum(), quality);
  whole.AssignPagePictures(1);
  EXPECT_FALSE(whole.Layout().AreaAt(0)->bPagePictureIsThumbnail);
  EXPECT_EQ(whole.Layout().AreaAt(0)->pagePicture.size(), QSize(64, 48));
  // No picture selected: no page.
  Select(view, {99});
  EXPECT_EQ(CSheetLayoutPrintPages(view->Layout(), view->GetAlbum(), preview).Pages(), 0);
}

// A layout whose only picture area has a static picture takes no album picture: one page with the
// picture, read through the program's loader whatever its kind.
TEST_F(SheetPrint, StaticPicturesOfEveryKindOnTheOnePage) {
  CSheetLayoutView *view = LayoutOfAlbum(1);
  ASSERT_NE(view, nullptr);
  const QString png = WritePng(QStringLiteral("logo.png"), 40, 30);
  const QString jpeg = WriteJpeg(QStringLiteral("logo.jpg"), 30, 20);
  SheetLayout &layout = view->Layout();
  layout.AppendArea(PictureArea(RECT{0, 0, 500, 500}, 0, png));
  layout.AppendArea(PictureArea(RECT{0, 500, 500, 1000}, 0, jpeg));
  layout.AppendArea(PictureArea(RECT{0, 1000, 500, 1500}, 0, pictures.file(QStringLiteral("gone.png"))));
  Select(view, {99});
  CSheetLayoutPrintPages pages(layout, view->GetAlbum(), SheetJobOptions{});
  EXPECT_EQ(pages.PicturesPerPage(), 0);
  ASSERT_EQ(pages.Pages(), 1);
  pages.AssignPagePictures(1);
  EXPECT_EQ(pages.Layout().AreaAt(0)->pagePicture.size(), QSize(40, 30));
  EXPECT_EQ(pages.Layout().AreaAt(1)->pagePicture.size(), QSize(30, 20));
  EXPECT_TRUE(pages.Layout().AreaAt(2)->pagePicture.isNull());
}

// How a picture is prepared for its area. The test pictures have a white corner at their top
// left: where it ends up shows the turn. A 48 x 64 (portrait) picture in landscape areas.
TEST_F(SheetPrint, PicturesAreTurnedMirroredFlippedAndCroppedForTheirAreas) {
  CSheetLayoutView *view = LayoutOfAlbum(1, 48, 64);
  ASSERT_NE(view, nullptr);
  const RECT landscape{0, 0, 600, 400}, portrait{0, 0, 400, 600};
  struct Case {
    const char *what;
    RECT area;
    std::uint32_t status;
    QSize size;
    QPoint whiteCorner;  // 0 left/top, 1 right/bottom
  } cases[] = {
      {"as it is", landscape, 0, {48, 64}, {0, 0}},
      {"auto rotation turns it anticlockwise", landscape, SheetPicture::AutoRotate, {64, 48}, {0, 1}},
      {"rotate right turns it clockwise", landscape, SheetPicture::AutoRotate | SheetPicture::RotateRight, {64, 48}, {1, 0}},
      {"no turn into a portrait area", portrait, SheetPicture::AutoRotate, {48, 64}, {0, 0}},
      {"mirrored", landscape, SheetPicture::Mirror, {48, 64}, {1, 0}},
      {"flipped", landscape, SheetPicture::Flip, {48, 64}, {0, 1}},
  };
  Select(view);
  SheetJobOptions printing;
  printing.printing = true;
  for (const Case &c : cases) {
    view->Layout().ClearAreas();
    view->Layout().AppendArea(PictureArea(c.area, c.status));
    CSheetLayoutPrintPages pages(view->Layout(), view->GetAlbum(), printing);
    pages.AssignPagePictures(1);
    const QImage image = pages.Layout().AreaAt(0)->pagePicture;
    ASSERT_EQ(image.size(), c.size) << c.what;
    const QPoint corner(c.whiteCorner.x() ? image.width() - 3 : 2, c.whiteCorner.y() ? image.height() - 3 : 2);
    EXPECT_GT(qGray(image.pixel(corner)), 200) << c.what;
    EXPECT_LT(qGray(image.pixel(image.width() - 1 - corner.x(), image.height() - 1 - corner.y())), 200) << c.what;
  }
  // The cropping rectangle is in the picture's pixels: a thumbnail of the preview gets it scaled.
  MyPicture *picture = view->GetAlbum()->Order().pictures[0];
  picture->setCropRect(0, 0, 24, 32);
  view->Layout().ClearAreas();
  view->Layout().AppendArea(PictureArea(portrait, SheetPicture::UseCrop));
  CSheetLayoutPrintPages printed(view->Layout(), view->GetAlbum(), printing);
  printed.AssignPagePictures(1);
  EXPECT_EQ(printed.Layout().AreaAt(0)->pagePicture.size(), QSize(24, 32));
  CSheetLayoutPrintPages previewed(view->Layout(), view->GetAlbum(), SheetJobOptions{});
  previewed.AssignPagePictures(1);
  const SheetArea &thumbnailArea = *previewed.Layout().AreaAt(0);
  ASSERT_TRUE(thumbnailArea.bPagePictureIsThumbnail);
  BITMAPINFOHEADER thumb;
  ASSERT_TRUE(picture->thumbnailHeader(&thumb));
  EXPECT_EQ(thumbnailArea.pagePicture.size(), QSize(thumb.biWidth / 2, std::abs(thumb.biHeight) / 2));
}

// The Part's example printed: seven pictures, four pages, the footer's page codes and the linked
// information line read back from the PDF, and every picture inside its own area on the paper.
TEST_F(SheetPrint, PrintedPagesCarryTheirPicturesTextsAndPageCodes) {
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  QUIRVEL_REQUIRE_TOOL(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils)");
  CSheetLayoutView *view = LayoutOfAlbum(7);
  ASSERT_NE(view, nullptr);
  ThreeAreas(view->Layout());
  Select(view);
  int printDialogs = 0;
  DialogAnswer answer([&](QDialog &d) {
    if (qobject_cast<QPrintDialog *>(&d)) ++printDialogs;
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_PRINT_ALBUM));
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(view->DisplayMode(), SheetDisplay::Editing);
  const QStringList pages = pdf_text::Pages(pdf);
  ASSERT_EQ(pages.size(), 4);
  for (int page = 0; page < 4; ++page) {
    EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1/4").arg(page + 1))) << pages[page].toStdString();
    EXPECT_TRUE(pages[page].contains(QStringLiteral("Under 1: p%1.jpg").arg(page * 2, 2, 10, QLatin1Char('0'))))
        << pages[page].toStdString();
  }
  // Page 1 at 30 dots per inch: each area's middle has its picture's colour, the paper between
  // them is white; on page 4 only the first area has a picture.
  QProcess render;
  render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                          pictures.file(QStringLiteral("page"))});
  ASSERT_TRUE(render.waitForFinished(60000));
  auto pixel = [](const QImage &image, int x, int y) { return image.pixelColor(x * 30 / 254, y * 30 / 254); };
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 50 && std::abs(a.green() - b.green()) < 50 && std::abs(a.blue() - b.blue()) < 50;
  };
  const QImage first(pictures.file(QStringLiteral("page-1.png")));
  const QImage last(pictures.file(QStringLiteral("page-4.png")));
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(last.isNull());
  EXPECT_TRUE(near(pixel(first, 400, 420), Colour(0))) << pixel(first, 400, 420).name().toStdString();
  EXPECT_TRUE(near(pixel(first, 1100, 420), Colour(1))) << pixel(first, 1100, 420).name().toStdString();
  EXPECT_TRUE(near(pixel(first, 1750, 420), Colour(1))) << pixel(first, 1750, 420).name().toStdString();
  EXPECT_TRUE(near(pixel(first, 750, 420), Qt::white));
  EXPECT_TRUE(near(pixel(first, 400, 1500), Qt::white));
  EXPECT_TRUE(near(pixel(last, 400, 420), Colour(6)));
  EXPECT_TRUE(near(pixel(last, 1100, 420), Qt::white));
  // The printed page shows neither the outlines of the areas nor the margins.
  int dark = 0;
  for (int x = 0; x < first.width(); ++x) dark += qGray(first.pixel(x, 1000 * 30 / 254)) < 128;
  EXPECT_EQ(dark, 0);
}

// The paper of the printer against the sheet: more than half a millimetre apart, the user is asked
// first; Cancel prints nothing. The preview never asks.
TEST_F(SheetPrint, APaperThatDiffersFromTheSheetIsAskedAbout) {
  CSheetLayoutView *view = LayoutOfAlbum(2);
  ASSERT_NE(view, nullptr);
  ThreeAreas(view->Layout());
  Select(view);
  ScopedHook letter(SetPrinterMetricsSource, print_test::PrinterWithMargins(42, 45, 44, 49, 2159, 2794));
  MessageRecorder messages;
  messages.answers << mb::IDCANCEL;
  EXPECT_FALSE(view->PrintLayout(true));
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_SHEET_PAPER_MISMATCH));
  EXPECT_FALSE(QFileInfo::exists(pdf));
  int previews = 0;
  DialogAnswer answer([&](QDialog &d) {
    if (auto *preview = dynamic_cast<CPrintPreviewDlg *>(&d)) {
      ++previews;
      EXPECT_EQ(preview->PageCount(), 1);
    }
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(view, ids::ID_FILE_PRINT_PREVIEW));
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(messages.shown.size(), 1);
  messages.answers << mb::IDOK;
  EXPECT_TRUE(view->PrintLayout(true));
  EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST_F(SheetPrint, NothingSelectedForThePictureAreasIsSaid) {
  CSheetLayoutView *view = LayoutOfAlbum(2);
  ASSERT_NE(view, nullptr);
  ThreeAreas(view->Layout());
  Select(view, {99});
  MessageRecorder messages;
  DialogAnswer answer([](QDialog &) { return int(QDialog::Accepted); });
  EXPECT_FALSE(view->PrintLayout(false));
  EXPECT_EQ(answer.count, 0);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, theApp.LoadString(ids::IDS_SHEET_NO_PICTURES));
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

// Text areas show their templates as they stand while the layout is edited, and expanded on pages.
TEST(SheetDrawing, EditingShowsTemplatesAndPagesExpandThem) {
  SheetLayout layout;
  layout.AppendArea(TextArea(RECT{0, 0, 2100, 300}, QStringLiteral("Page %PC/%PN")));
  SheetMapping mapping;
  mapping.page = RECT{0, 0, 420, 594};
  mapping.width = 2100;
  mapping.height = 2970;
  for (int mode : {SheetDisplay::Editing, SheetDisplay::Preview, SheetDisplay::Printing}) {
    QImage image(420, 594, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int asked = 0;
    SheetDrawContext context;
    context.mode = mode;
    context.expand = [&](const SheetArea &) {
      ++asked;
      return QStringLiteral("Page 2/4");
    };
    DrawSheetAreas(painter, layout, mapping, context);
    EXPECT_EQ(asked, mode == SheetDisplay::Editing ? 0 : 1) << mode;
  }
}

}  // namespace
