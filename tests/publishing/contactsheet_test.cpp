// Contact sheets: the layout's arithmetic, the sheets' names and count, the pictures, shadows and
// title as pixels of the saved sheets, the image-map areas landing on the pictures they name, the
// map page's escaping and tidiness, crops, and the refusals.
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "core/app.h"
#include "core/render.h"
#include "publishing/contactsheet.h"
#include "resources/ids.h"
#include "tests/publishing/exporttest.h"

using namespace export_test;

namespace {

// Builds sheets from the album with whatever settings the test has changed so far, and keeps the
// builder's results in members for the checks. A sheet holds 3 x 2 = 6 pictures unless a test sets
// another grid. Settings count only if they are changed before Build(), which hands them to the
// builder.
class ContactSheetTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    tidyPages = true;
    settings.saveType = SaveType::Png;  // sheets checked pixel for pixel
    // No texts by default, so nothing is drawn over the pixels the tests sample; the title test
    // sets the bits it needs.
    settings.showFlags = 0;
    settings.sheetWidth = 400;
    settings.sheetHeight = 300;
    settings.columns = 3;
    settings.rows = 2;
    settings.spacing = 4;
  }
  // Each call uses a new builder, so no result carries over from an earlier run in the same test.
  // The results are copied even when the build fails, because the stop test reads the sheets after
  // a false result.
  bool Build() {
    ContactSheetBuilder builder(settings, *album, nullptr, reporter);
    const bool done = builder.Build();
    sheets = builder.Sheets();
    maps = builder.MapPages();
    thumbnail = builder.ThumbnailSize();
    return done;
  }
  QStringList sheets, maps;
  int thumbnail = 0;
};

struct Area {
  QRect rect;
  QString href, status;
};

// Reads the areas back from the page's markup. An area written differently from the pattern is
// left out without a failure, so the caller has to check how many it gets. The last group runs up
// to the closing "'; return true", which lets escaped quotes inside the status text through.
QList<Area> AreasOf(const QString &mapPage) {
  QList<Area> areas;
  static const QRegularExpression area(QStringLiteral(
      "<area shape=\"rect\" coords=\"(\\d+),(\\d+),(\\d+),(\\d+)\" href=\"([^\"]*)\"[^>]*window.status='(.*)'; return true\">"));
  for (auto it = area.globalMatch(ReadText(mapPage, "ISO-8859-1")); it.hasNext();) {
    const auto m = it.next();
    // The coords give the right and bottom edges as one past the area, while QRect counts its
    // second corner as inside. So 10,20,110,95 becomes columns 10 to 109 and rows 20 to 94, a size
    // of 100 x 75.
    areas << Area{QRect(QPoint(m.captured(1).toInt(), m.captured(2).toInt()),
                        QPoint(m.captured(3).toInt() - 1, m.captured(4).toInt() - 1)),
                  m.captured(5), m.captured(6)};
  }
  return areas;
}

}  // namespace

TEST(ContactSheetLayoutTest, CellsFitTheSheetOrAreRefused) {
  struct Case {
    const char *name;
    int width, height, title, line, lines, spacing, columns, rows, shadow;
    int thumbnail;
    bool fits;
  };
  // The first two rows differ by their captions and shadow: 283 less two lines of 12 and 5 of
  // shadow leaves 254. In the refused rows no pixel is left for a picture, or there is no column
  // to divide the width by.
  const Case cases[] = {
      {"the defaults", 1152, 864, 3, 12, 0, 3, 4, 3, 0, 283, true},
      {"captions and shadow", 1152, 864, 3, 12, 2, 3, 4, 3, 5, 254, true},
      {"a title block", 400, 300, 60, 10, 1, 4, 3, 2, 0, 104, true},
      {"too many columns", 100, 100, 3, 10, 0, 3, 200, 1, 0, -3, false},
      {"cells of no size", 100, 100, 3, 10, 0, 1, 99, 1, 0, 0, false},
      {"no column", 400, 300, 3, 10, 0, 3, 0, 2, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ContactSheetLayout l = ComputeContactSheetLayout(c.width, c.height, c.title, c.line, c.lines, c.spacing,
                                                           c.columns, c.rows, c.shadow);
    EXPECT_EQ(l.thumbnail, c.thumbnail);
    EXPECT_EQ(l.fits, c.fits);
    // Only a layout that fits is held to the sheet's bounds.
    if (!c.fits) continue;
    EXPECT_LE(l.left + l.usedWidth, c.width);
    EXPECT_LE(l.top + l.usedHeight, c.height);
  }
}

TEST_F(ContactSheetTest, SheetsAreNamedNumberedAndCounted) {
  AddPictures(6);
  ASSERT_TRUE(Build());
  EXPECT_EQ(sheets, QStringList{out.file(QStringLiteral("CS_Rome_alb01.png"))});
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_SHEETS_DONE).arg(1).arg(QString()));
  // Six pictures filled the 3 x 2 grid, so the seventh needs a second sheet. The message then
  // takes an "s" for the plural, where one sheet passed an empty string.
  AddPicture(QStringLiteral("seventh.jpg"), Qt::gray);
  ASSERT_TRUE(Build());
  EXPECT_EQ(sheets, (QStringList{out.file(QStringLiteral("CS_Rome_alb01.png")), out.file(QStringLiteral("CS_Rome_alb02.png"))}));
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_SHEETS_DONE).arg(2).arg(QStringLiteral("s")));
  // JPEG/PNG sheets are JPEG; a folder with a dot keeps it, only the title's becomes "_".
  settings.saveType = SaveType::JpegLarge;
  settings.outputFolder = out.file(QStringLiteral("v1.2"));
  ASSERT_TRUE(Build());
  EXPECT_EQ(sheets.value(0), out.file(QStringLiteral("v1.2/CS_Rome_alb01.jpg")));
}

TEST_F(ContactSheetTest, ThePicturesTheirShadowsAndTheMapAreasLandInTheirCells) {
  const QList<MyPicture *> pics = AddPictures(5);
  // Holds the characters that would end the JavaScript string, the attribute or the tag; the
  // status text expected below is this comment escaped.
  pics[2]->sComment = QStringLiteral("it's \"here\" & <there>");
  settings.texts[PageText::Info] = QStringLiteral("%1C");
  settings.texts[PageText::FileName] = QStringLiteral("%FN");
  // Wide enough for the sample at right() + 2, the second pixel beyond the area, to fall inside
  // the shadow.
  settings.shadowSize = 3;
  settings.shadowColor = RGB(0, 0, 0);
  settings.backColor = RGB(255, 255, 255);
  settings.sheetBuildMap = true;
  for (bool useThumbnails : {true, false}) {
    SCOPED_TRACE(useThumbnails);
    settings.sheetUseThumbnails = useThumbnails;
    ASSERT_TRUE(Build());
    ASSERT_EQ(sheets.size(), 1);
    ASSERT_EQ(maps, QStringList{out.file(QStringLiteral("CS_Rome_alb01_map.html"))});
    const QImage sheet(sheets[0]);
    ASSERT_EQ(sheet.size(), QSize(400, 300));
    const QList<Area> areas = AreasOf(maps[0]);
    // Has to hold before the loop indexes the areas, and shows that the pattern missed none.
    ASSERT_EQ(areas.size(), 5);
    for (int i = 0; i < 5; ++i) {
      const Area &a = areas[i];
      EXPECT_EQ(a.href, QDir(out.path()).relativeFilePath(pics[i]->getFilePath()));
      // The area lies on its picture: its middle and its corners (the top left one white).
      EXPECT_TRUE(Near(sheet.pixelColor(a.rect.center()), ColourOf(i), 30)) << i;
      EXPECT_TRUE(Near(sheet.pixelColor(a.rect.bottomRight() - QPoint(1, 1)), ColourOf(i), 30)) << i;
      EXPECT_TRUE(Near(sheet.pixelColor(a.rect.topLeft() + QPoint(1, 1)), Qt::white, 30)) << i;
      // The shadow lies under its right and bottom edges.
      EXPECT_TRUE(Near(sheet.pixelColor(a.rect.right() + 2, a.rect.center().y()), Qt::black, 30)) << i;
      // The size is the one reported by the build just run, not a fixed number.
      EXPECT_LE(a.rect.width(), thumbnail);
    }
    // The status text of the map is a JavaScript string inside an attribute.
    EXPECT_EQ(areas[2].status, QStringLiteral("it\\'s \\x22here\\x22 \\x26 \\x3cthere\\x3e"));
  }
}

TEST_F(ContactSheetTest, TheTitleAndCaptionsAreDrawnAboveAndBelow) {
  AddPictures(3);
  // The flags are bits numbered by PageText.
  settings.showFlags = (1 << PageText::Title) | (1 << PageText::FileName);
  settings.texts[PageText::Title] = QStringLiteral("TITLE");
  settings.texts[PageText::FileName] = QStringLiteral("%FN");
  settings.titleFont = LOGFONT{};
  // A negative LOGFONT height is the height of the characters themselves, not of the whole line
  // cell.
  settings.titleFont.lfHeight = -40;
  settings.titleFont.lfFaceName = QStringLiteral("DejaVu Sans");
  settings.captionFont = settings.titleFont;
  settings.captionFont.lfHeight = -12;
  settings.textColor = RGB(255, 0, 255);
  ASSERT_TRUE(Build());
  // Loaded into memory now, before the second build writes to the same output folder.
  const QImage sheet(sheets[0]);
  // The sheet as a user sees one, for the test output: sub-title, info under the names, shadows.
  settings.showFlags |= (1 << PageText::SubTitle) | (1 << PageText::Info);
  settings.texts[PageText::SubTitle] = QStringLiteral("%AC");
  settings.texts[PageText::Info] = QStringLiteral("%PW x %PH pixels, taken on a long summer day");
  settings.shadowSize = 4;
  settings.sheetWidth = 640;
  settings.sheetHeight = 480;
  settings.textColor = RGB(20, 20, 60);
  settings.backColor = RGB(235, 235, 225);
  // A separate builder instead of Build(), so that the thumbnail size checked at the end is still
  // that of the first sheet.
  ContactSheetBuilder shown(settings, *album, nullptr, reporter);
  ASSERT_TRUE(shown.Build());
  QImage(shown.Sheets().value(0)).save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("contact-sheet.png")));
  // The title above every cell, centred; a caption under each picture.
  EXPECT_TRUE(Shows(sheet.copy(100, 0, 200, 50), QColor(255, 0, 255), 20, 60));
  // Not one pixel of the text colour may lie in the leftmost 60 columns, which a title starting at
  // the left edge would reach.
  EXPECT_FALSE(Shows(sheet.copy(0, 0, 60, 50), QColor(255, 0, 255), 1, 60));
  EXPECT_LT(thumbnail, 300 / 2);
}

TEST_F(ContactSheetTest, ACropShowsOnlyItsPart) {
  QImage halves(100, 50, QImage::Format_RGB32);
  halves.fill(Qt::red);
  // The painter is a temporary, gone at the end of the statement, so the image is no longer being
  // painted on when it is saved.
  QPainter(&halves).fillRect(50, 0, 50, 50, Qt::blue);
  ASSERT_TRUE(halves.save(pictures.file(QStringLiteral("halves.png"))));
  MyPicture *p = album->AddPictureFile(pictures.file(QStringLiteral("halves.png")), true);
  ASSERT_NE(p, nullptr);
  // Left, top, right and bottom: columns 50 to 99, the blue half.
  p->setCropRect(50, 0, 100, 50);
  settings.columns = settings.rows = 1;
  for (bool useThumbnails : {true, false}) {
    SCOPED_TRACE(useThumbnails);
    settings.sheetUseThumbnails = useThumbnails;
    ASSERT_TRUE(Build());
    const QImage sheet(sheets.value(0));
    // The crop itself has only 50 x 50 = 2500 pixels, so it has to be enlarged in the single cell
    // to show 5000 blue ones.
    EXPECT_TRUE(Shows(sheet, Qt::blue, 5000));
    EXPECT_FALSE(Shows(sheet, Qt::red, 50));
  }
}

// The return value tells the refusals apart: wrong parameters are reported but still return true,
// while an empty album and a stop return false.
TEST_F(ContactSheetTest, WrongParametersAnEmptyScopeAndAStop) {
  ASSERT_FALSE(Build());  // no picture
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_OPEN_ERROR));
  AddPictures(8);
  // 400 / 200 gives a column 2 pixels, less than the spacing of 4.
  settings.columns = 200;
  EXPECT_TRUE(Build());
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_WRONG_PARAMETERS));
  settings.columns = 0;
  EXPECT_TRUE(Build());
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_NO_GRID));
  settings.columns = 3;
  // Ten thousand million pixels, more than a 32-bit int can count; the cells would fit, but the
  // sheet is refused.
  settings.sheetWidth = 100000;
  settings.sheetHeight = 100000;
  EXPECT_TRUE(Build());
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_WRONG_PARAMETERS));
  // Checked before the first build that may write, so any file here would come from a refused one.
  EXPECT_TRUE(FilesBelow(out.path()).isEmpty());
  settings.sheetWidth = 400;
  settings.sheetHeight = 300;
  // Stopping at the eighth picture leaves seven done: six on the first sheet and one on the
  // second.
  reporter.stopAt = 8;
  EXPECT_FALSE(Build());
  // The second sheet is saved with what it holds.
  EXPECT_EQ(sheets.size(), 2);
  EXPECT_EQ(reporter.Last(), theApp.LoadString(ids::IDS_EXP_STOPPED).arg(7).arg(8));
}
