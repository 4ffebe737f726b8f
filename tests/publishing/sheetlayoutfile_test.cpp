// The sheet layout's file and model: the exact text of a ".slt" file, byte-for-byte round trips
// through text and files, the reader's rules (IDs, missing and unknown elements, numbers), files
// that are refused and leave the layout as it was, the clipboard's one-area form, the standard
// layout's grid and the pictures a page takes.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <sys/stat.h>

#include "core/app.h"
#include "core/valueforms.h"
#include "core/xmldocument.h"
#include "publishing/sheetlayout.h"
#include "tests/fuzz/sheetlayout_fuzz_driver.h"
#include "tests/publishing/sheettest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace sheet_test;

// A layout with one area of each kind: a picture area (no Text, Font or Color is written), a text
// area with awkward characters, a shape (Color, no Font).
SheetLayout Sample() {
  SheetLayout layout;
  layout.strName = QStringLiteral("Two & more <pictures>");
  layout.nWidth = 2100;
  layout.nHeight = 2970;
  layout.rcMargins = RECT{100, 150, 100, -5};
  layout.AppendArea(PictureArea(RECT{100, 150, 2000, 1400}, SheetPicture::AutoRotate | SheetPicture::Fill));
  auto text = TextArea(RECT{100, 1400, 2000, 1435}, QStringLiteral("%FN \"quoted\" 'single' <b>&amp;\r\nnext"), 1, 9);
  text->color = RGB(32, 64, 128);
  layout.AppendArea(std::move(text));
  layout.AppendArea(ShapeArea(RECT{0, 0, 2100, 2970}, 0x30102, RGB(255, 0, 16)));
  return layout;
}

const char kSampleText[] =
    "<SheetLayout>\r\n"
    "<Name>Two &amp; more &lt;pictures&gt;</Name>\r\n"
    "<Width>2100</Width>\r\n"
    "<Height>2970</Height>\r\n"
    "<Margins>\r\n"
    "<Left>100</Left>\r\n"
    "<Top>150</Top>\r\n"
    "<Right>100</Right>\r\n"
    "<Bottom>-5</Bottom>\r\n"
    "</Margins>\r\n"
    "<TitleDS>%AN</TitleDS>\r\n"
    "<FooterDS>Page %PC/%PN</FooterDS>\r\n"
    "<PictInfoDS>%FP</PictInfoDS>\r\n"
    "<TitleFont>Arial,24,0,400,0,0,0</TitleFont>\r\n"
    "<FooterFont>Times New Roman,12,0,400,0,0,0</FooterFont>\r\n"
    "<PictInfoFont>Times New Roman,10,0,400,0,0,0</PictInfoFont>\r\n"
    "<Items>\r\n"
    "<Item type=\"1\" ID=\"1\">\r\n"
    "<Size>100,150,2000,1400</Size>\r\n"
    "<Alignment>0</Alignment>\r\n"
    "<Status>3</Status>\r\n"
    "<RefID>0</RefID>\r\n"
    "</Item>\r\n"
    "<Item type=\"2\" ID=\"2\">\r\n"
    "<Size>100,1400,2000,1435</Size>\r\n"
    "<Alignment>9</Alignment>\r\n"
    "<Status>0</Status>\r\n"
    "<RefID>1</RefID>\r\n"
    "<Text>%FN \"quoted\" 'single' &lt;b&gt;&amp;amp;\r\nnext</Text>\r\n"
    "<Font>DejaVu Sans,14,0,400,0,0,0</Font>\r\n"
    "<Color>32,64,128</Color>\r\n"
    "</Item>\r\n"
    "<Item type=\"3\" ID=\"3\">\r\n"
    "<Size>0,0,2100,2970</Size>\r\n"
    "<Alignment>196866</Alignment>\r\n"
    "<Status>0</Status>\r\n"
    "<RefID>0</RefID>\r\n"
    "<Color>255,0,16</Color>\r\n"
    "</Item>\r\n"
    "</Items>\r\n"
    "</SheetLayout>\r\n";

QString LayoutText(const char *items) {
  return QStringLiteral("<SheetLayout>\r\n<Width>1000</Width>\r\n<Items>\r\n%1</Items>\r\n</SheetLayout>\r\n")
      .arg(QString::fromUtf8(items));
}

TEST(SheetLayoutFile, WritesEveryElementInItsPlaceAndOrder) {
  EXPECT_EQ(Sample().WriteText().toStdString(), std::string(kSampleText));
}

TEST(SheetLayoutFile, RoundTripsByteForByteThroughTextAndFiles) {
  testing_support::TempDir dir;
  const SheetLayout sample = Sample();
  SheetLayout empty;
  // The same bytes again after a read, through text and through a file, for a layout without
  // areas too (an empty Items element).
  for (const SheetLayout *original : std::initializer_list<const SheetLayout *>{&sample, &empty}) {
    const QString text = original->WriteText();
    SheetLayout fromText;
    ASSERT_TRUE(fromText.ReadText(text, nullptr));
    EXPECT_EQ(fromText.WriteText(), text);
    EXPECT_EQ(fromText.AreaCount(), original->AreaCount());

    const QString path = dir.file(QStringLiteral("layout.slt"));
    QString error;
    ASSERT_TRUE(original->WriteFile(path, &error)) << error.toStdString();
    const QByteArray bytes = dir.read(QStringLiteral("layout.slt"));
    EXPECT_EQ(bytes, text.toUtf8());  // UTF-8, no byte-order mark, no declaration
    SheetLayout fromFile;
    ASSERT_TRUE(fromFile.ReadFile(path, &error)) << error.toStdString();
    ASSERT_TRUE(fromFile.WriteFile(path, &error));
    EXPECT_EQ(dir.read(QStringLiteral("layout.slt")), bytes);
  }
  EXPECT_TRUE(empty.WriteText().contains(QStringLiteral("<Items/>\r\n")));
  // Everything of an area survives.
  SheetLayout read;
  ASSERT_TRUE(read.ReadText(sample.WriteText(), nullptr));
  for (int i = 0; i < sample.AreaCount(); ++i) {
    const SheetArea &a = *sample.AreaAt(i), &b = *read.AreaAt(i);
    EXPECT_EQ(std::tie(a.nID, a.nType, a.rect, a.dwAlignment, a.dwStatus, a.sText, a.nRefID, a.color),
              std::tie(b.nID, b.nType, b.rect, b.dwAlignment, b.dwStatus, b.sText, b.nRefID, b.color))
        << i;
  }
  EXPECT_EQ(read.AreaAt(1)->font, StringToLogFont(QStringLiteral("DejaVu Sans,14,0,400,0,0,0")));
  EXPECT_EQ(read.strName, sample.strName);
  EXPECT_EQ(read.rcMargins, sample.rcMargins);
}

TEST(SheetLayoutFile, ReaderRulesForIdsElementsAndNumbers) {
  SheetLayout layout;
  layout.lfTitle = StringToLogFont(QStringLiteral("Current,7,0,400,0,0,0"));
  layout.clrTitle = RGB(1, 2, 3);
  const QString text = LayoutText(
      "<Item type=\"1\" ID=\"7\"><Size>1,2</Size><Unknown>x</Unknown><Alignment>  -12abc</Alignment>"
      "<Status>abc</Status><RefID>0</RefID></Item>\r\n"
      "<Item type=\"2\"><Size> 5 , 6 ,7,8</Size><Alignment>0</Alignment><Status>0</Status><RefID>7</RefID>"
      "<Text>no font</Text></Item>\r\n"
      "<Item type=\"3\" ID=\"0\"/>\r\n"
      "<Item type=\"1\" ID=\"7\"><Size>9,9,9,9</Size></Item>\r\n"
      "<Item type=\"2\" ID=\"99999999999\"><Color>10 20 30</Color></Item>\r\n");
  ASSERT_TRUE(layout.ReadText(text, nullptr));
  ASSERT_EQ(layout.AreaCount(), 5);
  // IDs given are kept, repeats too (the first is found); a missing or 0 ID is the highest so far + 1.
  const QList<int> ids{layout.AreaAt(0)->nID, layout.AreaAt(1)->nID, layout.AreaAt(2)->nID, layout.AreaAt(3)->nID};
  EXPECT_EQ(ids, (QList<int>{7, 8, 9, 7}));
  EXPECT_EQ(layout.FindArea(7), layout.AreaAt(0));
  EXPECT_EQ(layout.AreaAt(4)->nID, INT32_MAX);
  // Numbers read up to the first other character; rectangles give 0 for missing parts.
  EXPECT_EQ(layout.AreaAt(0)->rect, (RECT{1, 2, 0, 0}));
  EXPECT_EQ(std::int32_t(layout.AreaAt(0)->dwAlignment), -12);
  EXPECT_EQ(layout.AreaAt(0)->dwStatus, 0u);
  EXPECT_EQ(layout.AreaAt(1)->rect, (RECT{5, 6, 7, 8}));
  // A text area without a Font has a font of height 0; colours read with blanks too.
  EXPECT_EQ(layout.AreaAt(1)->font.lfHeight, 0);
  EXPECT_TRUE(layout.AreaAt(1)->font.lfFaceName.isEmpty());
  EXPECT_EQ(layout.AreaAt(4)->color, RGB(10, 20, 30));
  // What the file lacks keeps the layout's value: its fonts, height and name; colours are never in it.
  EXPECT_EQ(layout.nWidth, 1000);
  EXPECT_EQ(layout.nHeight, 2970);
  EXPECT_EQ(layout.lfTitle.lfFaceName, QStringLiteral("Current"));
  EXPECT_EQ(layout.clrTitle, RGB(1, 2, 3));
  EXPECT_EQ(layout.strName, QStringLiteral("Quirvel Sheet Layout"));
}

TEST(SheetLayoutFile, RefusedFilesLeaveTheLayoutAsItWas) {
  testing_support::TempDir dir;
  dir.write(QStringLiteral("cut.slt"), QByteArray(kSampleText).left(300));
  dir.write(QStringLiteral("other.xml"), "<Picture><File>a.jpg</File></Picture>\r\n");
  dir.write(QStringLiteral("binary.slt"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
  ::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe.slt"))).constData(), 0600);
  struct Case {
    const char *file;
    const char *why;  // the start of the reason given
  } cases[] = {
      {"cut.slt", "End of tag not found"},
      {"other.xml", "The file holds no sheet layout."},
      {"binary.slt", "Element tag not found"},
      {"missing.slt", ""},
      {"pipe.slt", ""},
  };
  for (const Case &c : cases) {
    SheetLayout layout = Sample().Copy();
    const QString before = layout.WriteText();
    QString error;
    bool returned = false;
    const bool read = testing_support::ReturnsAtOnce(
        [&] {
          returned = true;
          EXPECT_FALSE(layout.ReadFile(dir.file(QLatin1String(c.file)), &error)) << c.file;
        },
        dir.file(QStringLiteral("pipe.slt")));
    EXPECT_TRUE(read && returned) << c.file << " waited";
    EXPECT_FALSE(error.isEmpty()) << c.file;
    EXPECT_TRUE(error.startsWith(QLatin1String(c.why))) << c.file << ": " << error.toStdString();
    EXPECT_EQ(layout.WriteText(), before) << c.file;
  }
}

// Hostile files: numbers at the ends of 32 bits, a sheet of no size, a font of a billion points, a
// pen wider than the sheet; and what the fuzz target found: a text area without a Font, whose
// font without a face name came back with its height for a face. They read, write back the same
// and draw without overflow or waiting.
TEST(SheetLayoutFile, HostileAndOddFilesReadWriteAndDraw) {
  const char *inputs[] = {
      "<SheetLayout><Items><Item type=\"2\" ID=\"2\"><Size>1,2,3,4</Size><Text>no font</Text></Item></Items>"
      "</SheetLayout>",
      "<SheetLayout><Width>0</Width><Height>-5</Height><Items><Item type=\"2\" ID=\"-3\"><Size>1,1,5,5</Size>"
      "<Text>x</Text><Font>Huge,1000000000,2147483647,400,0,0,0,900,900</Font></Item></Items></SheetLayout>",
      "<SheetLayout><Width>2147483647</Width><Height>2147483647</Height><Margins><Left>-2147483648</Left>"
      "</Margins><Items><Item type=\"3\" ID=\"2147483647\"><Size>-2147483648,-2147483648,2147483647,2147483647"
      "</Size><Alignment>-1</Alignment></Item><Item type=\"1\"><Size>9999999999999,0,1,1</Size></Item>"
      "<Item type=\"2\"><Size>0,0,2000,2000</Size><Text>big</Text><Font>Huge,2000000000,0,400,0,0,0</Font>"
      "</Item></Items></SheetLayout>",
      "<x><Items><Item type=\"7\"/></Items></x>",
  };
  for (const char *input : inputs) {
    const QByteArray bytes(input);
    const QString failure =
        sheetlayout_fuzz::run(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    EXPECT_TRUE(failure.isEmpty()) << input << ": " << failure.toStdString();
    SheetLayout layout;
    ASSERT_TRUE(layout.ReadText(QString::fromUtf8(input), nullptr)) << input;
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    SheetMapping mapping;
    mapping.page = RECT{0, 0, 300, 400};
    mapping.width = layout.nWidth;
    mapping.height = layout.nHeight;
    SheetDrawContext context;
    DrawSheetMargins(painter, layout, mapping);
    DrawSheetAreas(painter, layout, mapping, context);
    DrawSheetLinks(painter, layout, mapping);
  }
}

TEST(SheetLayoutFile, OneAreaClipboardFormReadsBackAndIsRefusedOtherwise) {
  const SheetLayout sample = Sample();
  CXmlDocument doc;
  sample.AreaAt(1)->WriteXml(doc, true);
  EXPECT_TRUE(doc.GetText().startsWith(QStringLiteral("<SheetItemInfo>\r\n<Item type=\"2\" ID=\"2\">\r\n")));
  CXmlDocument read;
  ASSERT_TRUE(read.SetText(doc.GetText()));
  SheetArea area;
  ASSERT_TRUE(area.ReadXml(read));
  EXPECT_EQ(area.sText, sample.AreaAt(1)->sText);
  EXPECT_EQ(area.nRefID, 1);
  EXPECT_EQ(area.color, RGB(32, 64, 128));
  for (const char *text : {"<SheetItemInfo/>", "<SheetItemInfo><Other/></SheetItemInfo>",
                           "<SheetLayout><Item type=\"1\"/></SheetLayout>"}) {
    CXmlDocument other;
    ASSERT_TRUE(other.SetText(QString::fromUtf8(text)));
    SheetArea refused;
    EXPECT_FALSE(refused.ReadXml(other)) << text;
  }
}

// Two rows, one column, title, footer and picture information on an A4 sheet: the title and footer
// first, then each picture with its information line under it, IDs in that order.
TEST(SheetLayoutModel, StandardLayoutOfTwoRowsWithTitleFooterAndInformation) {
  SheetLayout layout;
  layout.AppendArea(PictureArea(RECT{0, 0, 10, 10}));
  layout.BuildStandardLayout(2, 1, 9, 9, true, true, true, SheetPicture::AutoRotate | SheetPicture::RotateRight);
  ASSERT_EQ(layout.AreaCount(), 6);
  struct Expected {
    int id, type, refId;
    RECT rect;
    std::uint32_t alignment;
  } expected[] = {
      // Cells: (2970 - 100 - 150 - 9) / 2 = 1355 high less the 10-point line (10 x 254 / 72 = 35).
      {1, SheetAreaType::Text, 0, {100, 0, 2000, 150}, 9},
      {2, SheetAreaType::Text, 0, {100, 2870, 2000, 2970}, 1},
      {3, SheetAreaType::Picture, 0, {100, 150, 2000, 1470}, 0},
      {4, SheetAreaType::Text, 3, {100, 1470, 2000, 1505}, 1},
      {5, SheetAreaType::Picture, 0, {100, 1514, 2000, 2834}, 0},
      {6, SheetAreaType::Text, 5, {100, 2834, 2000, 2869}, 1},
  };
  for (int i = 0; i < 6; ++i) {
    const SheetArea &a = *layout.AreaAt(i);
    EXPECT_EQ(a.nID, expected[i].id) << i;
    EXPECT_EQ(a.nType, expected[i].type) << i;
    EXPECT_EQ(a.nRefID, expected[i].refId) << i;
    EXPECT_EQ(a.rect, expected[i].rect) << i;
    EXPECT_EQ(a.dwAlignment, expected[i].alignment) << i;
  }
  EXPECT_EQ(layout.AreaAt(0)->sText, QStringLiteral("%AN"));
  EXPECT_EQ(layout.AreaAt(1)->sText, QStringLiteral("Page %PC/%PN"));
  EXPECT_EQ(layout.AreaAt(3)->sText, QStringLiteral("%FP"));
  EXPECT_EQ(layout.AreaAt(2)->dwStatus, 0x41u);
  EXPECT_EQ(layout.AreaAt(3)->dwStatus, 0x41u);  // carried, without effect
  EXPECT_EQ(layout.PicturesPerPage(), 2);
}

TEST(SheetLayoutModel, PicturesPerPageCountsTheAreasThatTakeAlbumPictures) {
  struct Case {
    const char *what;
    std::vector<std::pair<std::uint32_t, QString>> pictures;  // status, static picture
    int perPage;
  } cases[] = {
      {"no picture area", {}, 0},
      {"one", {{0, {}}}, 1},
      {"the third shows the second's picture", {{0, {}}, {0, {}}, {SheetPicture::SamePicture, {}}}, 2},
      {"the first counts even with same picture", {{SheetPicture::SamePicture, {}}, {0, {}}}, 2},
      {"static pictures take none", {{0, QStringLiteral("/a.png")}, {0, {}}}, 1},
      {"only a static picture", {{0, QStringLiteral("/a.png")}}, 0},
  };
  for (const Case &c : cases) {
    SheetLayout layout;
    layout.AppendArea(TextArea(RECT{0, 0, 5, 5}, QStringLiteral("x")));
    for (const auto &[status, path] : c.pictures) layout.AppendArea(PictureArea(RECT{0, 0, 5, 5}, status, path));
    EXPECT_EQ(layout.PicturesPerPage(), c.perPage) << c.what;
  }
}

TEST(SheetLayoutModel, RemovingAnAreaClearsTheLinksToIt) {
  SheetLayout layout = Sample().Copy();
  ASSERT_TRUE(layout.RemoveArea(1));
  EXPECT_EQ(layout.AreaCount(), 2);
  EXPECT_EQ(layout.AreaAt(0)->nRefID, 0);
  EXPECT_FALSE(layout.RemoveArea(1));
  EXPECT_EQ(layout.NextId(), 4);
}

}  // namespace
