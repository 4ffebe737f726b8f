// Metafile reading: recognising the kinds, header bounds and picture sizes, the render-size limit,
// the packed bitmap a render gives, and damaged input (cut files, impossible record sizes, absurd
// counts) ending cleanly.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include <cmath>

#include "imaging/codecreport.h"
#include "imaging/metafile.h"
#include "imaging/metafiledc.h"
#include "platform/scopedhook.h"
#include "tests/imaging/metafilewriter.h"
#include "tests/support/testsupport.h"

using namespace metafile_test;

namespace {

// Metafiles are built in memory with WmfWriter and EmfWriter, then go in directly through Load or
// by way of a temporary file and ReadMetafile, which also fills the picture fields and reports
// through the codec sink. The handle that comes back is asked for its header, sizes, rendered
// bitmap or played pixels. Damage is made by patching bytes of a good file at known offsets or by
// writing a record with impossible parameters. The test that gets a handle deletes it, and a
// bitmap is unlocked before it is freed.
constexpr COLORREF kRed = RGB(255, 0, 0);

// Both message pointers may be left null when a test looks only at the handle. The caller owns
// that handle and passes it to DeleteMetafile.
HENHMETAFILE Load(const QByteArray &bytes, QString *error = nullptr, QString *warning = nullptr) {
  return LoadMetafileFromBytes(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()),
                               error, warning);
}

// Collects what the codecs report for the length of a test.
class ReportRecorder {
 public:
  QStringList errors;

 private:
  // Declared after errors, so it is destroyed before the list its callback appends to. The
  // callback holds this, so a recorder has to stay where it was built.
  ScopedHook<CodecReportSink> m_sink{SetCodecErrorSink, [this](void *, const QString &text) { errors.append(text); }};
};

// The create record carries no index: the brush takes slot 0 because it is the first object made,
// and selectObject(0) relies on that. The box is 100 units a side, so the square covers its middle
// half.
QByteArray RedSquareWmf() {
  return WmfWriter().createBrush(0, kRed).selectObject(0).rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100));
}

// Enhanced records name their object index, and index 0 stands for the metafile itself, so the
// brush is 1. The writer stores the inclusive right edge of the bounds, so a width of 99 goes out
// as 98.
QByteArray RedSquareEmf() {
  return EmfWriter(QRect(0, 0, 99, 99), QRect(0, 0, 1000, 1000))
      .createBrush(1, 0, kRed)
      .selectObject(1)
      .rectangle(25, 25, 75, 75)
      .bytes();
}

}  // namespace

TEST(MetafileRecognise, KindsByTheirFirstBytes) {
  const QByteArray placeable = RedSquareWmf();
  const QByteArray plain = WmfWriter().rectangle(0, 0, 10, 10).plain();
  const QByteArray enhanced = RedSquareEmf();
  QByteArray disk = plain;
  disk[0] = 2;  // a disk metafile
  QByteArray version1 = plain;
  version1[5] = 1;  // version 0x100
  QByteArray badVersion = plain;
  // Byte 5 is the high half of the version word at offset 4, so 0x300 becomes 0x700, which must be
  // refused.
  badVersion[5] = 7;
  // The length is kept apart from the bytes so that a row can show only the start of a good file.
  // Five bytes of a plain file stop inside the version word, and 43 bytes of an enhanced one stop
  // one short of the end of the signature, which fills bytes 40 to 43.
  const struct {
    const char *name;
    QByteArray bytes;
    qsizetype length;
    MetafileKind kind;
  } cases[] = {
      {"placeable", placeable, placeable.size(), MetafileKind::Placeable},
      {"placeable key alone", placeable, 4, MetafileKind::Placeable},
      {"plain memory", plain, plain.size(), MetafileKind::Windows},
      {"plain disk", disk, disk.size(), MetafileKind::Windows},
      {"plain version 1", version1, version1.size(), MetafileKind::Windows},
      {"plain header cut", plain, 5, MetafileKind::None},
      {"plain bad version", badVersion, badVersion.size(), MetafileKind::None},
      {"enhanced", enhanced, enhanced.size(), MetafileKind::Enhanced},
      {"enhanced cut before signature", enhanced, 43, MetafileKind::None},
      {"bitmap", QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14), 14, MetafileKind::None},
      {"empty", QByteArray(), 0, MetafileKind::None},
  };
  for (const auto &c : cases) {
    // Starts as a kind that the failing rows do not expect, so a call that returned false without
    // writing None would be caught.
    MetafileKind kind = MetafileKind::Enhanced;
    const bool found =
        LooksLikeMetafile(reinterpret_cast<const unsigned char *>(c.bytes.constData()), std::size_t(c.length), &kind);
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(found, c.kind != MetafileKind::None) << c.name;
  }
}

TEST(MetafileRead, PlaceableSetsPictureSizeAndMetafileBit) {
  testing_support::TempDir dir;
  // The box is given as position and size, so its stored corners are -20, 10 and 180, 110. The
  // unusual 576 units per inch shows that the value is read from the file.
  ASSERT_TRUE(dir.write("a.wmf", WmfWriter().rectangle(0, 0, 10, 10).placeable(QRect(-20, 10, 200, 100), 576)));
  MetafilePictureFields picture;
  // A bit set beforehand shows that the read adds its own bit to the status instead of replacing
  // it.
  picture.status = 8;
  HENHMETAFILE mf = ReadMetafile(picture, dir.file("a.wmf"));
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(picture.status, 8u | kPictureBitsAreMetafile);
  // The size is the box in its own units: 180 - (-20) = 200, not divided by the 576 units per
  // inch.
  EXPECT_EQ(picture.width, 200);
  EXPECT_EQ(picture.height, 100);
  const MetafileHeader h = GetMetafileHeader(mf);
  EXPECT_EQ(h.kind, MetafileKind::Placeable);
  EXPECT_EQ(h.bounds, (RECT{-20, 10, 180, 110}));
  EXPECT_EQ(h.unitsPerInch, 576);
  // The rectangle is counted, the closing end record is not.
  EXPECT_EQ(h.records, 1);
  DeleteMetafile(mf);
}

TEST(MetafileRead, PlainWindowWithTheYAxisUpGivesUprightBounds) {
  // The window starts at y = 100 and runs by -80 to 20, so the top and bottom have to be swapped
  // to give 20 to 100. Across, it runs from 10 to 310.
  HENHMETAFILE mf = Load(WmfWriter().setMapMode(8).setWindowOrg(10, 100).setWindowExt(300, -80).rectangle(10, 10, 50, 50).plain());
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetMetafileHeader(mf).bounds, (RECT{10, 20, 310, 100}));
  DeleteMetafile(mf);
}

TEST(MetafileRead, PictureSizeOfEachKind) {
  // The sizes come from different places: the placeable box, the window extents without their sign
  // (-150 gives 150), the area drawn when no window is set, and the enhanced bounds. In the drawn
  // case pen style 5 draws no outline, so the rectangle from 10, 20 to 110, 70 measures 100 by 50.
  const struct {
    const char *name;
    QByteArray bytes;
    MetafileKind kind;
    LONG width, height;
  } cases[] = {
      {"placeable bounding box", RedSquareWmf(), MetafileKind::Placeable, 100, 100},
      {"plain with a window", WmfWriter().setMapMode(8).setWindowOrg(5, 5).setWindowExt(300, -150).rectangle(5, 5, 50, 50).plain(),
       MetafileKind::Windows, 300, 150},
      {"plain sized by its drawing", WmfWriter().createPen(5, 0, 0).selectObject(0).rectangle(10, 20, 110, 70).plain(),
       MetafileKind::Windows, 100, 50},
      {"enhanced bounds", EmfWriter(QRect(QPoint(10, 20), QPoint(210, 120)), QRect(0, 0, 2000, 1000)).rectangle(0, 0, 5, 5).bytes(),
       MetafileKind::Enhanced, 200, 100},
  };
  for (const auto &c : cases) {
    HENHMETAFILE mf = Load(c.bytes);
    ASSERT_NE(mf, nullptr) << c.name;
    EXPECT_EQ(GetMetafileHeader(mf).kind, c.kind) << c.name;
    const SIZE size = MetafilePictureSize(mf);
    // One unit either way is accepted, so enhanced bounds from 10 to 210 may count as 200 or 201
    // wide.
    EXPECT_NEAR(size.cx, c.width, 1) << c.name;
    EXPECT_NEAR(size.cy, c.height, 1) << c.name;
    DeleteMetafile(mf);
  }
}

TEST(MetafileRead, EnhancedHeaderFields) {
  // QRect built from two points keeps the second point as its right and bottom, so the bounds are
  // stored exactly as written here. The frame is built from a size and is stored as left plus
  // width.
  HENHMETAFILE mf = Load(EmfWriter(QRect(QPoint(1, 2), QPoint(30, 40)), QRect(0, 0, 500, 600), {800, 600}, {320, 240})
                             .rectangle(0, 0, 5, 5)
                             .rectangle(0, 0, 6, 6)
                             .bytes());
  ASSERT_NE(mf, nullptr);
  const MetafileHeader h = GetMetafileHeader(mf);
  EXPECT_EQ(h.bounds, (RECT{1, 2, 30, 40}));
  EXPECT_EQ(h.frame, (RECT{0, 0, 500, 600}));
  EXPECT_EQ(h.deviceSize, (SIZE{800, 600}));
  EXPECT_EQ(h.deviceMillimeters, (SIZE{320, 240}));
  // The file's own header says 4, counting itself and the end record; only the two rectangles are
  // counted here.
  EXPECT_EQ(h.records, 2);
  DeleteMetafile(mf);
}

TEST(MetafileRender, HugeHeaderIsScaledToTheRenderLimitNotAllocated) {
  // The frame is empty, so the bounds alone can give the size, and they are twice as wide as high.
  const QByteArray huge = EmfWriter(QRect(QPoint(0, 0), QPoint(100000, 50000)), QRect(0, 0, 0, 0))
                              .createBrush(1, 0, kRed)
                              .selectObject(1)
                              .rectangle(0, 0, 100000, 50000)
                              .bytes();
  HENHMETAFILE mf = Load(huge);
  ASSERT_NE(mf, nullptr);
  // The wider side is brought down to the bitmap limit and the height follows, keeping the 2 to 1
  // shape.
  EXPECT_EQ(MetafilePictureSize(mf), (SIZE{kMaxDibDimension, 32768}));
  // A size of 0 by 0 asks for the picture's own size, which is then scaled as a whole to the
  // render limit.
  EXPECT_EQ(MetafileRenderSize(mf, 0, 0), (SIZE{kMaxMetafileRenderDimension, kMaxMetafileRenderDimension / 2}));
  // A size asked for outright is limited side by side, so a square request stays square and does
  // not take the picture's shape.
  EXPECT_EQ(MetafileRenderSize(mf, 100000, 100000), (SIZE{kMaxMetafileRenderDimension, kMaxMetafileRenderDimension}));
  EXPECT_EQ(MetafileRenderSize(mf, 300, 200), (SIZE{300, 200}));
  // At its stated size this picture would need 100000 x 50000 x 3 bytes, about 15 GB, so the limit
  // has to act before the bitmap is allocated.
  HDIB dib = RenderMetafileToDIB(mf, 0, 0);
  ASSERT_NE(dib, nullptr);
  {
    GlobalLocker<BITMAPINFOHEADER> bi(dib);
    EXPECT_EQ(bi->biWidth, kMaxMetafileRenderDimension);
    EXPECT_EQ(bi->biHeight, kMaxMetafileRenderDimension / 2);
  }
  GlobalFree(dib);
  DeleteMetafile(mf);
}

TEST(MetafileRender, PackedBitmapLayoutBottomUpOverBackground) {
  // Slots are handed out in order of creation: the pen gets 0 and the brush 1. Pen style 5 draws
  // nothing, so at this small size no outline colour mixes into the pixels checked below.
  HENHMETAFILE mf = Load(
      WmfWriter().createPen(5, 0, 0).selectObject(0).createBrush(0, kRed).selectObject(1).rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100)));
  ASSERT_NE(mf, nullptr);
  // 10 pixels wide: rows of 30 bytes padded to 32.
  HDIB dib = RenderMetafileToDIB(mf, 10, 4, RGB(0, 0, 255));
  ASSERT_NE(dib, nullptr);
  {  // the block is let go of before it is freed
    GlobalLocker<BITMAPINFOHEADER> bi(dib);
    EXPECT_EQ(bi->biSize, 40u);
    EXPECT_EQ(bi->biWidth, 10);
    EXPECT_EQ(bi->biHeight, 4);
    EXPECT_EQ(bi->biPlanes, 1);
    EXPECT_EQ(bi->biBitCount, 24);
    EXPECT_EQ(bi->biCompression, BI_RGB);
    EXPECT_EQ(bi->biSizeImage, 4u * 32u);
    // The block is the header and the rows with nothing between them, since 24-bit pixels need no
    // colour table: 40 + 128 = 168 bytes.
    EXPECT_EQ(GlobalSize(dib), 40u + 4u * 32u);
    const unsigned char *rows = DIBBitsPointer(bi.get());
    // Top-left is background (blue), the centre is the red square; the top row is stored last.
    const unsigned char *topRow = rows + 3 * 32;
    // Pixels are stored blue, green, red, so byte 0 is the blue of the background and byte 2 its
    // red.
    EXPECT_EQ(topRow[0], 255);
    EXPECT_EQ(topRow[2], 0);
    // Stored row 2 is the second row from the top and covers y 25 to 50 of the picture; pixel 5
    // covers x 50 to 60. Both lie inside the square.
    const unsigned char *centre = rows + 2 * 32 + 5 * 3;
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[2], 255);
  }
  GlobalFree(dib);
  DeleteMetafile(mf);
}

TEST(MetafileRender, DuplicateDrawsTheSameAndOutlivesTheOriginal) {
  HENHMETAFILE mf = Load(RedSquareEmf());
  ASSERT_NE(mf, nullptr);
  HENHMETAFILE copy = DuplicateMetafile(mf);
  // The original goes before the copy is played, so a copy that still leaned on its storage would
  // fail here.
  DeleteMetafile(mf);
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter ends with this block, so its drawing is finished before the pixels are read.
    QPainter painter(&image);
    EXPECT_TRUE(PlayMetafile(painter, copy, QRectF(0, 0, 100, 100)));
  }
  EXPECT_TRUE(Near(image.pixel(50, 50), qRgb(255, 0, 0)));
  DeleteMetafile(copy);
  EXPECT_EQ(DuplicateMetafile(nullptr), nullptr);
}

// ---- Failures and damaged input ---------------------------------------------------------------

TEST(MetafileRead, FailuresAreReportedWithTheFileName) {
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write("text.wmf", "just some text, not a picture at all"));
  QByteArray badHeader = RedSquareEmf();
  badHeader[0] = 2;  // signature present, but the first record is not a header
  ASSERT_TRUE(dir.write("bad.emf", badHeader));
  const struct {
    const char *file;
    const char *words;
  } cases[] = {
      {"missing.wmf", "cannot be opened"},
      {"text.wmf", "not a Windows metafile"},
      {"bad.emf", "header is damaged"},
  };
  for (const auto &c : cases) {
    // A new recorder for each row, so the count of one error below belongs to this file alone.
    ReportRecorder reports;
    MetafilePictureFields picture;
    EXPECT_EQ(ReadMetafile(picture, dir.file(c.file)), nullptr) << c.file;
    EXPECT_EQ(picture.status, 0u) << "a failed read leaves the picture's status alone: " << c.file;
    ASSERT_EQ(reports.errors.size(), 1) << c.file;
    EXPECT_TRUE(reports.errors[0].contains(c.file)) << reports.errors[0].toStdString();
    EXPECT_TRUE(reports.errors[0].contains(QLatin1String(c.words))) << reports.errors[0].toStdString();
  }
}

TEST(MetafileDamage, ImpossibleRecordSizeEndsThePictureThere) {
  // A red square, then a record of size 0 (or reaching past the end), then a blue square that
  // must not be drawn.
  for (const std::uint32_t badWords : {0u, 1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    WmfWriter w;
    w.createBrush(0, kRed).selectObject(0).rectangle(0, 0, 50, 100);
    // Written without an end record, because reading would stop there and never reach the records
    // added below.
    QByteArray bytes = w.plain(4, false);
    QByteArray bad;
    // The size goes out low byte first, as the format stores it.
    bad.append(char(badWords & 0xFF)).append(char((badWords >> 8) & 0xFF)).append(char((badWords >> 16) & 0xFF));
    // The last two bytes are the function 0x041B, a rectangle, so only the size of this record is
    // wrong.
    bad.append(char(badWords >> 24)).append(char(0x1B)).append(char(0x04));
    bytes += bad;
    // The first 18 bytes are the second file's header of 9 words and are dropped, leaving its
    // records. They select slot 1 because the red brush already holds slot 0.
    bytes += WmfWriter().createBrush(0, RGB(0, 0, 255)).selectObject(1).rectangle(50, 0, 100, 100).plain(4).mid(18);
    // The header's size in words covers everything written.
    const quint32 words = quint32(bytes.size() / 2);
    // Overwrites the size at bytes 6 to 9, low byte first. Otherwise the header would end the file
    // before the added records and the bad size would go untested.
    for (int i = 0; i < 4; ++i) bytes[6 + i] = char((words >> (8 * i)) & 0xFF);
    ReportRecorder reports;
    testing_support::TempDir dir;
    ASSERT_TRUE(dir.write("cut.wmf", bytes));
    MetafilePictureFields picture;
    HENHMETAFILE mf = ReadMetafile(picture, dir.file("cut.wmf"));
    ASSERT_NE(mf, nullptr) << badWords;
    // The brush, its selection and the red rectangle come before the damage and are kept.
    EXPECT_EQ(GetMetafileHeader(mf).records, 3) << badWords;
    // The damage does not stop the load, yet it still reaches the user as a single report.
    ASSERT_EQ(reports.errors.size(), 1) << badWords;
    EXPECT_TRUE(reports.errors[0].contains(QLatin1String("damaged"))) << reports.errors[0].toStdString();
    DeleteMetafile(mf);
  }
}

TEST(MetafileDamage, EnhancedRecordSizeBelowHeaderOrPastEnd) {
  // The type and size fields alone take 8 bytes, so 0, 4 and 7 are too small, while 4096 is longer
  // than the whole file. Adding 0xFFFFFFF8 to an offset in 32 bits would step back 8 bytes, which
  // could make a reader go round for ever.
  for (const std::uint32_t badSize : {0u, 4u, 7u, 4096u, 0xFFFFFFF8u}) {
    QByteArray bytes = EmfWriter(QRect(0, 0, 99, 99), QRect(0, 0, 1000, 1000))
                           .createBrush(1, 0, kRed)
                           .selectObject(1)
                           .rectangle(0, 0, 50, 100)
                           .ints(43, {50, 0, 100, 100})
                           .bytes();
    // The last rectangle record (before the end record) gets the bad size.
    const qsizetype at = bytes.size() - 20 - 24 + 4;
    // Counting from the end, the end record takes 20 bytes and the rectangle 24, and its size
    // field lies 4 bytes in. These four lines replace it low byte first.
    bytes[at] = char(badSize & 0xFF);
    bytes[at + 1] = char((badSize >> 8) & 0xFF);
    bytes[at + 2] = char((badSize >> 16) & 0xFF);
    bytes[at + 3] = char(badSize >> 24);
    QString error, warning;
    HENHMETAFILE mf = Load(bytes, &error, &warning);
    ASSERT_NE(mf, nullptr) << badSize;
    EXPECT_EQ(GetMetafileHeader(mf).records, 3) << badSize;
    EXPECT_TRUE(warning.contains(QLatin1String("damaged"))) << badSize;
    DeleteMetafile(mf);
    // Render loads the same bytes again and plays them over white, so what was kept can be checked
    // by its pixels.
    const QImage image = Render(bytes, 100, 100);
    EXPECT_TRUE(Near(image.pixel(25, 50), qRgb(255, 0, 0))) << badSize;
    // The second rectangle would have covered this point; it stays white because reading stopped
    // at the bad size.
    EXPECT_TRUE(Near(image.pixel(75, 50), qRgb(255, 255, 255))) << badSize;
  }
}

TEST(MetafileDamage, EveryPrefixLoadsOrFailsCleanly) {
  WmfWriter wmf;
  // The records vary in length and hold counts, text and a bitmap, so cuts fall inside each of
  // these as well as between records.
  wmf.createBrush(2, kRed, 3)
      .selectObject(0)
      .createFont(-12, "Sans", 0)
      .selectObject(1)
      .polygon({{0, 0}, {50, 10}, {20, 40}})
      .textOut(5, 5, "Hi")
      .stretchDIB(0, 0, 10, 10, 0, 0, 2, 2, MakeDIB({{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(9, 9, 9)}}, 24));
  EmfWriter emf(QRect(0, 0, 99, 99), QRect(0, 0, 1000, 1000));
  // The 8-bit bitmap carries a full table of 256 colours, 1024 bytes, so many of the cuts fall
  // inside the table.
  emf.createBrush(1, 0, kRed)
      .selectObject(1)
      .createFont(2, -12, "Sans")
      .selectObject(2)
      .polygon16({{0, 0}, {50, 10}, {20, 40}})
      .extTextOutW(5, 5, "Hi")
      .selectClipRegion({QRect(0, 0, 50, 50)}, 5)
      .stretchDIBits(0, 0, 10, 10, 0, 0, 2, 2, MakeDIB({{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(9, 9, 9)}}, 8, {qRgb(1, 2, 3)}));
  for (const QByteArray &full : {wmf.plain(), wmf.placeable(QRect(0, 0, 60, 60)), emf.bytes()}) {
    // Runs from the empty file up to and including the whole one, so both ends are covered.
    for (qsizetype n = 0; n <= full.size(); ++n) {
      const QByteArray prefix = full.left(n);
      QString error, warning;
      HENHMETAFILE mf = Load(prefix, &error, &warning);
      // A refused prefix must say why, and a loaded one must leave the error empty; a cut that
      // still loads may be mentioned only as a warning.
      if (!mf) {
        EXPECT_FALSE(error.isEmpty()) << n;
        continue;
      }
      EXPECT_TRUE(error.isEmpty()) << n;
      // Rendered at only 16 by 16 pixels because this runs once for each loadable length of three
      // files.
      HDIB dib = RenderMetafileToDIB(mf, 16, 16);
      EXPECT_NE(dib, nullptr) << n;
      GlobalFree(dib);
      DeleteMetafile(mf);
    }
  }
}

TEST(MetafileDamage, AbsurdCountsAndSizesAreBounded) {
  const QByteArray dib = MakeDIB({{qRgb(255, 0, 0)}}, 24);
  // At 24 bits, 60000 by 60000 pixels would need 10.8 GB, while only the 4 bytes of the single
  // real row follow the header.
  QByteArray hugeDib = dib;
  // 60000 is 0xEA60, stored low byte first. The upper two bytes of the field are already 0, since
  // the real width is 1.
  hugeDib[4] = char(0x60);  // width 60000
  hugeDib[5] = char(0xEA);
  hugeDib[8] = char(0x60);  // height 60000
  hugeDib[9] = char(0xEA);
  // The writers give each record its true size, so the record walk finds nothing wrong and the bad
  // values reach the code that draws. The first row, for example, claims 65535 points in a record
  // that holds two.
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"polygon count beyond its points", WmfWriter().record(0x0324, Bytes().u16(65535).s16(0).s16(0).s16(10).s16(10).data()).plain()},
      {"polypolygon counts beyond the record",
       WmfWriter().record(0x0538, Bytes().u16(60000).u16(65535).u16(65535).s16(1).s16(1).data()).plain()},
      {"text length beyond the record", WmfWriter().record(0x0521, Bytes().u16(65535).raw("ab").data()).plain()},
      {"bitmap header claiming 60000 x 60000", WmfWriter().stretchDIB(0, 0, 10, 10, 0, 0, 1, 1, hugeDib).plain()},
      {"extents of 1 with far coordinates",
       WmfWriter().setMapMode(8).setWindowExt(1, 1).setViewportExt(32767, 32767).ellipse(-32768, -32768, 32767, 32767).rectangle(30000, 30000, -30000, 5).plain()},
      {"select and delete far beyond the table", WmfWriter().selectObject(65535).deleteObject(60000).selectClipRegion(40000).plain(2)},
      {"ten thousand nested saves", [] {
         WmfWriter w;
         for (int i = 0; i < 10000; ++i) w.saveDC();
         // A negative number counts back from the newest save, here further than the 10000 made; a
         // positive one names a level, first one that was never reached and then the oldest.
         w.restoreDC(-30000).restoreDC(32767).restoreDC(1);
         return w.plain();
       }()},
      {"enhanced polypolygon with 2^32 - 1 figures",
       EmfWriter(QRect(0, 0, 9, 9), QRect(0, 0, 100, 100)).record(8, Bytes().s32(0).s32(0).s32(0).s32(0).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(3).s32(0).s32(0).data()).bytes()},
      {"enhanced text of 2^31 characters",
       EmfWriter(QRect(0, 0, 9, 9), QRect(0, 0, 100, 100)).record(84, Bytes().s32(0).s32(0).s32(0).s32(0).u32(1).f32(1).f32(1).s32(0).s32(0).u32(0x80000000u).u32(76).u32(0).s32(0).s32(0).s32(0).s32(0).u32(0xFFFFFFF0u).data()).bytes()},
      {"enhanced transform of infinities",
       EmfWriter(QRect(0, 0, 9, 9), QRect(0, 0, 100, 100)).setWorldTransform(INFINITY, 0, 0, NAN, 1e30f, -1e30f).rectangle(0, 0, 5, 5).bytes()},
      {"enhanced object index 2^31", EmfWriter(QRect(0, 0, 9, 9), QRect(0, 0, 100, 100)).createBrush(0x7FFFFFFF, 0, kRed).selectObject(0x7FFFFFFF).deleteObject(0x7FFFFFFF).bytes()},
      {"enhanced stretch with bitmap offsets past the record",
       EmfWriter(QRect(0, 0, 9, 9), QRect(0, 0, 100, 100)).record(81, Bytes().s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).s32(1).s32(1).u32(0xFFFFFFF0u).u32(40).u32(80).u32(0x7FFFFFFF).u32(0).u32(0xCC0020).s32(10).s32(10).data()).bytes()},
  };
  for (const auto &c : cases) {
    QElapsedTimer timer;
    // Covers the load and the render together, so a loop over a claimed count of billions shows up
    // in either.
    timer.start();
    HENHMETAFILE mf = Load(c.bytes);
    // Bad parameters inside a well-formed record must not make the load fail.
    ASSERT_NE(mf, nullptr) << c.name;
    HDIB dib = RenderMetafileToDIB(mf, 64, 64);
    EXPECT_NE(dib, nullptr) << c.name;
    GlobalFree(dib);
    DeleteMetafile(mf);
    EXPECT_LT(timer.elapsed(), 5000) << c.name;
  }
}

TEST(MetafileDamage, RecordLimitCutsAnEndlessFileShort) {
  WmfWriter w;
  // The loop runs to the limit inclusive and so writes one record more than is allowed.
  for (std::int64_t i = 0; i <= kMaxMetafileRecords; ++i) w.words(0x0201, {0, 0});  // set background colour
  QString error, warning;
  HENHMETAFILE mf = Load(w.plain(), &error, &warning);
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetMetafileHeader(mf).records, kMaxMetafileRecords);
  EXPECT_TRUE(warning.contains(QString::number(kMaxMetafileRecords))) << warning.toStdString();
  DeleteMetafile(mf);
}

TEST(MetafileDamage, AHugeFontStretchedWideDrawsWithinBoundedMemory) {
  // The font's height was bounded, its stretch of up to 4000 % came on top: drawing one letter
  // of the largest font asked for 16 GiB while the thumbnail was made. Each row is drawn in a
  // child held to the memory the fuzz target runs with, 300 MB more than it holds already.
  struct Case {
    const char *name;
    // A negative height asks for that character height, and the width is the average character
    // width. In the last row 8192 * 40 is 327680, forty times the height.
    std::int32_t height, width;
  } cases[] = {
      {"huge height, huge width", -0x7FFFFFF, 0x7FFFFFF},
      {"huge height, width of a hundred heights", -1000000, 100000000},
      {"largest drawn height, widest stretch", -8192, 8192 * 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The font drawn is no larger after its stretch than the largest height.
    LOGFONT lf{};
    lf.lfHeight = c.height;
    lf.lfWidth = c.width;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfFaceName = QStringLiteral("DejaVu Sans");
    const QFont drawn = metafile::TextFont(lf, 1.0);
    // Qt gives 0 when no stretch has been set, which draws the same as 100 percent.
    const int stretch = drawn.stretch() > 0 ? drawn.stretch() : 100;
    // Height times stretch stays within 8192 at 100 percent, so a stretch of 200 leaves at most
    // 4096 pixels of height. With the lower bound on the height below, the stretch cannot pass
    // 200. The product is taken in 64 bits so that it cannot overflow when the bound fails.
    EXPECT_LE(std::int64_t(drawn.pixelSize()) * stretch, std::int64_t(8192) * 100);
    EXPECT_GE(drawn.pixelSize(), 8192 / 2) << "the height alone stays as large as it was";

    Bytes font;
    // Written by hand because EmfWriter::createFont stores a width of 0. The values are the object
    // index, height, width, the two angles and the weight.
    font.u32(1).s32(c.height).s32(c.width).s32(0).s32(0).s32(400);
    font.u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0);
    // The name has 11 letters and its field 32 places; the rest are zeros.
    for (int i = 0; i < 32; ++i) font.u16(i < 11 ? QStringLiteral("DejaVu Sans")[i].unicode() : 0);
    const QByteArray bytes = EmfWriter(QRect(0, 0, 47, 39), QRect(0, 0, 1270, 1058))
                                 .record(82, font.data())
                                 .selectObject(1)
                                 .extTextOutW(0, 0, QStringLiteral("W"))
                                 .bytes();
    // In this style the child starts the test program afresh and runs this test up to the
    // statement below, so it does not depend on threads already running in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends with 0 when a bitmap came back, 2 when the load failed and 3 when the render
    // gave nothing; running out of memory ends it some other way. Each of these but 0 fails the
    // test, and the parent's own memory is not limited.
    EXPECT_EXIT(
        {
          testing_support::HoldAddressSpaceTo(300);  // under a sanitizer, its own bounds hold
          HENHMETAFILE mf = Load(bytes);
          if (!mf) std::_Exit(2);
          HDIB dib = RenderMetafileToDIB(mf, 48, 40);
          std::_Exit(dib ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
  }
}

// Inputs the fuzzer once found faults with, replayed: each must load (or fail) and render cleanly.
TEST(MetafileDamage, FuzzFindsReplayCleanly) {
  // Each row holds a whole file as hex digits in joined strings, and the description of the fault
  // is shown when a check fails.
  const struct {
    const char *fault;
    const char *hex;
  } finds[] = {
      {"a pattern blit under a turned world transform, measured for its bounds, built a polygon region "
       "millions of pixels across, which the region code leaks on and gives up",
       "0100000058000000008e000000000000c600000062c2e18b0020620000000000d0070000e803000020454d4600030000e8030000"
       "6400000064000000110000000c000000250000000c00000003000000210000000800000023000000200000000000803fcdcc4c3e"
       "cdcc4cbe0000803f000020410000000054000000580000000000000000000000ffffffffffffffff010000000000803f0000803f"
       "2c0100002c010000050000004c000000fa0070313030313938640000002800000010000000280000001400000010000014000000"},
      {"text under a world transform that squeezes its frame nearly flat made the glyph rasteriser fail and the "
       "glyph cache copy from nothing",
       "010000005800000000ff720000000000c600000062c2e18b0020620000000000d0070000e803000020454d46000001003c050000"
       "290000001000ffffff7c0000000000000000c2512b002062000000006400000064000000110000000c000000080000000b000000"
       "10000000c800f10064000000520000006800000003000000ecffffff00000000c2010000c2010000bc0200000000000100000000"
       "41007200690061006c0000000000000000000000000000000000000000000044464b616953686f2d534200000000000000000000"
       "000000000000000000000000250000000c0000000300000023000000200000000000803fcdcc4c3ecdcc4cbe0000803f00002041"
       "0000a0402b000000180000000a0000000a0000002c010000c80000002a000000180000006477696e660000009000000002000000"
       "54000000580000000000000000000000ffffffffffffffff010000000000803f0000803f2c0100002c010000050000004c000000"
       "02000000fa00006c006f0000004b00000010000000000000000500000010000014000000"},
  };
  for (const auto &f : finds) {
    SCOPED_TRACE(f.fault);
    const QByteArray bytes = QByteArray::fromHex(f.hex);
    HENHMETAFILE mf = Load(bytes);
    // Refusing the file is a good outcome too; only a file that loads has to give a bitmap.
    if (!mf) continue;
    HDIB dib = RenderMetafileToDIB(mf, 48, 40);
    EXPECT_NE(dib, nullptr) << f.fault;
    GlobalFree(dib);
    DeleteMetafile(mf);
  }
}
