// The BMP reader and writer against Qt's own BMP decoder, on files made here in every form the
// reader knows: each depth, header size, compression and row order; damaged, cut and absurd
// files; pictures back to back; and saving with failures injected.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <cstring>

#include "imaging/bmp.h"
#include "imaging/bytereader.h"
#include "imaging/picturefile.h"
#include "imaging/qimagebridge.h"
#include "platform/scopedhook.h"
#include "tests/imaging/imagingtestkit.h"
#include "tests/support/testsupport.h"

using namespace imaging_test;

namespace {

// One row of a test's list of forms. BuildBmp turns headerSize, bits, compression and topDown into
// bytes; qtReads is looked at only where a picture is compared with Qt's result.
struct BmpForm {
  const char *name;
  int headerSize;
  int bits;
  DWORD compression;
  bool topDown;
  bool qtReads;  // Qt's decoder understands this form, so it serves as the reference
};

// Encodes the indices of an uncompressed 4- or 8-bit picture as an RLE4/RLE8 stream: runs of
// three or more equal pixels as encoded runs, others in absolute mode, an end of line per row.
QByteArray EncodeRle(const LockedDIB &d) {
  const int bits = d.bitCount();
  QByteArray out;
  // Reads one index from a packed row. At 4 bits two pixels share a byte, the left one in the high
  // half: x = 4 is the high half of byte 2, x = 5 its low half.
  auto px = [&](const unsigned char *row, int x) -> unsigned {
    return bits == 8 ? row[x] : ((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
  };
  // Row 0 is the bottom row, which is also the order in which an RLE stream stores its rows.
  for (int y = 0; y < d.height(); ++y) {
    const unsigned char *row = d.row(y);
    int x = 0;
    while (x < d.width()) {
      // A run stops at 255 because its length must fit in one byte.
      int run = 1;
      while (x + run < d.width() && run < 255 && px(row, x + run) == px(row, x)) ++run;
      // Fewer than three pixels cannot be written in absolute mode, since 0, 1 and 2 after a zero
      // byte mean end of line, end of bitmap and delta. A row ending in 5, 6 therefore closes with
      // the runs 01 05 and 01 06.
      if (run >= 3 || d.width() - x < 3) {
        run = std::max(1, std::min(run, d.width() - x));
        out.append(char(run));
        const unsigned v = px(row, x);
        // A 4-bit run repeats the two halves of its byte in turn, so an even run of index 5 needs
        // 55 in both halves.
        out.append(char(bits == 8 ? v : (v << 4 | v)));
        x += run;
        continue;
      }
      // Counts the pixels to store literally, up to the next three equal ones. The 8-bit row 1 2 3
      // 4 4 4 gives n = 3, written 00 03 01 02 03 00, and then the run 03 04.
      int n = 0;
      while (x + n < d.width() && n < 255) {
        int r = 1;
        while (x + n + r < d.width() && r < 3 && px(row, x + n + r) == px(row, x + n)) ++r;
        // Stops for a coming run only once three literals are collected, the least absolute mode
        // can express.
        if (r >= 3 && n >= 3) break;
        ++n;
      }
      n = std::max(n, 3);
      n = std::min(n, d.width() - x);
      out.append(char(0));
      out.append(char(n));
      QByteArray data;
      for (int k = 0; k < n; ++k) {
        if (bits == 8) data.append(char(px(row, x + k)));
        else if (k & 1) data[data.size() - 1] = char(data.back() | px(row, x + k));
        else data.append(char(px(row, x + k) << 4));
      }
      // Absolute data must end on a 16-bit boundary, and the padding byte is not counted in n.
      if (data.size() & 1) data.append(char(0));
      out.append(data);
      x += n;
    }
    out.append(char(0));
    out.append(char(0));
  }
  // The end-of-bitmap code is the last two bytes of the stream.
  // EveryPrefixIsAPartialPictureOrARefusal counts on that when it treats a file cut by two bytes
  // as whole.
  out.append(char(0));
  out.append(char(1));
  return out;
}

// A BMP file of the picture in the given form; masks are used for BI_BITFIELDS.
QByteArray BuildBmp(HDIB source, const BmpForm &form, const DWORD masks[3] = nullptr, bool fileHeader = true) {
  LockedDIB d(source);
  QByteArray header;
  const int w = d.width(), h = d.height();
  // The 12-byte core header has 16-bit sizes and no field for compression or row order, so only
  // uncompressed bottom-up forms make sense with it.
  if (form.headerSize == 12) {
    PutU32(header, 12);
    PutU16(header, unsigned(w));
    PutU16(header, unsigned(h));
    PutU16(header, 1);
    PutU16(header, unsigned(form.bits));
  } else {
    // Zeros fill whatever lies beyond the 40 bytes of BITMAPINFOHEADER, as in the 108- and
    // 124-byte headers.
    header.fill(0, form.headerSize);
    BITMAPINFOHEADER bi{};
    bi.biSize = DWORD(form.headerSize);
    bi.biWidth = w;
    // A negative height is how a BMP says that its top row comes first; the pixel loop below has
    // to reverse the rows to match.
    bi.biHeight = form.topDown ? -h : h;
    bi.biPlanes = 1;
    bi.biBitCount = WORD(form.bits);
    bi.biCompression = form.compression;
    std::memcpy(header.data(), &bi, sizeof bi);
    // Headers of 52 bytes and more have the three masks inside, at offset 40. The caller must pass
    // masks whenever the form is BI_BITFIELDS.
    if (form.compression == BI_BITFIELDS && form.headerSize >= 52) std::memcpy(header.data() + 40, masks, 12);
  }
  QByteArray table;
  // A 40-byte header has no room for masks, so they stand between it and the colour table and
  // count towards the pixel offset.
  if (form.compression == BI_BITFIELDS && form.headerSize == 40) table.append(reinterpret_cast<const char *>(masks), 12);
  for (int i = 0; i < d.colorCount(); ++i) {
    const std::uint32_t c = d.color(i);
    // The low byte goes first, which gives the blue, green, red order of a BMP colour table.
    table.append(char(c));
    table.append(char(c >> 8));
    table.append(char(c >> 16));
    // Core headers use three-byte entries; the other headers have a fourth byte, here 0.
    if (form.headerSize != 12) table.append(char(0));
  }
  QByteArray pixels;
  if (form.compression == BI_RLE8 || form.compression == BI_RLE4) {
    pixels = EncodeRle(d);
    // The length of an RLE stream does not follow from width and height, so it is patched into
    // biSizeImage at offset 20 once the stream exists.
    DWORD size = DWORD(pixels.size());
    std::memcpy(header.data() + 20, &size, 4);
  } else {
    for (int i = 0; i < h; ++i) {
      // Top-down files start with the highest row of the DIB: with h = 7 the order is 6, 5, ... 0.
      const int y = form.topDown ? h - 1 - i : i;
      pixels.append(reinterpret_cast<const char *>(d.row(y)), qsizetype(d.rowBytes()));
    }
  }
  QByteArray file;
  if (fileHeader) {
    file.append("BM");
    PutU32(file, DWORD(14 + header.size() + table.size() + pixels.size()));
    PutU32(file, 0);
    // The pixel offset counts from the "BM". For 8 bits and a 40-byte header it is 14 + 40 + 1024
    // = 1078.
    PutU32(file, DWORD(14 + header.size() + table.size()));
  }
  return file + header + table + pixels;
}

// The returned picture belongs to the caller; the tests hand it to a DibHolder, except where they
// expect null.
HDIB ReadBytes(const QByteArray &bytes) {
  return ReadBmpMemory(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
}

// The source pixels for a depth: indices for up to 8 bits, colours otherwise.
HDIB SourceFor(int bits, int w = 13, int h = 7) {
  // Pattern is given the number of indices the depth allows, for example 16 at 4 bits.
  if (bits <= 8) return MakeDIB(w, h, bits, [bits](int x, int y) { return Pattern(x, y, 1 << bits); });
  return MakeDIB(w, h, bits, [](int x, int y) { return std::uint32_t((x * 40) << 16 | (y * 30) << 8 | ((x + y) * 9)); });
}

}  // namespace

TEST(BmpReader, EveryFormMatchesQtsDecoder) {
  const BmpForm forms[] = {
      {"1 bit", 40, 1, BI_RGB, false, true},          {"4 bits", 40, 4, BI_RGB, false, true},
      {"8 bits", 40, 8, BI_RGB, false, true},         {"16 bits 5-5-5", 40, 16, BI_RGB, false, true},
      {"24 bits", 40, 24, BI_RGB, false, true},       {"32 bits", 40, 32, BI_RGB, false, true},
      {"8 bits top-down", 40, 8, BI_RGB, true, true}, {"24 bits top-down", 40, 24, BI_RGB, true, true},
      {"1 bit top-down", 40, 1, BI_RGB, true, true},  {"core 8 bits", 12, 8, BI_RGB, false, true},
      {"core 1 bit", 12, 1, BI_RGB, false, true},     {"core 24 bits", 12, 24, BI_RGB, false, true},
      {"RLE8", 40, 8, BI_RLE8, false, true},          {"RLE4", 40, 4, BI_RLE4, false, true},
      {"V4 header 24 bits", 108, 24, BI_RGB, false, true}, {"V5 header 8 bits", 124, 8, BI_RGB, false, true},
      {"V5 header top-down 32 bits", 124, 32, BI_RGB, true, true},
      {"52-byte header", 52, 24, BI_RGB, false, false}, {"56-byte header", 56, 8, BI_RGB, false, false},
      {"64-byte OS/2 header", 64, 4, BI_RGB, false, false},
  };
  for (const BmpForm &form : forms) {
    SCOPED_TRACE(form.name);
    DibHolder source(SourceFor(form.bits));
    const QByteArray file = BuildBmp(source.dib, form);
    // The recorder has to exist before the read, or the reports of that read would be missed.
    ReportRecorder reports;
    DibHolder read(ReadBytes(file));
    ASSERT_TRUE(read) << reports.errors.join('\n').toStdString();
    EXPECT_TRUE(reports.errors.isEmpty());
    LockedDIB d(read.dib);
    ASSERT_TRUE(d.valid());
    // Whatever header the file had, 12 to 124 bytes, the picture in memory gets the plain 40-byte
    // one, and RLE is unpacked.
    EXPECT_EQ(d.header()->biSize, 40u);
    EXPECT_GT(d.header()->biHeight, 0) << "rows are stored bottom-up";
    EXPECT_EQ(d.compression(), BI_RGB);
    EXPECT_EQ(d.header()->biSizeImage, d.rowBytes() * std::size_t(d.height()));
    const QImage ours = DIBToQImage(read.dib);
    QString why;
    // Comparing with the source covers the 52-, 56- and 64-byte headers too, for which Qt gives no
    // reference.
    EXPECT_TRUE(SameColors(ours, DIBToQImage(source.dib), &why)) << why.toStdString();
    if (form.qtReads) {
      const QImage qt = QImage::fromData(file, "BMP");
      ASSERT_FALSE(qt.isNull());
      // Qt widens 5-bit channels by shifting, we by scaling (31 is white): allow the difference.
      EXPECT_TRUE(SameColors(ours, qt, &why, form.bits == 16 ? 7 : 0)) << why.toStdString();
    }
  }
}

TEST(BmpReader, BitFieldPicturesKeepTheirMasks) {
  struct Case {
    const char *name;
    int headerSize, bits;
    DWORD masks[3];
  } cases[] = {
      {"16 bits 5-6-5", 40, 16, {0xF800, 0x07E0, 0x001F}},
      {"16 bits 5-6-5 in a V5 header", 124, 16, {0xF800, 0x07E0, 0x001F}},
      {"32 bits swapped channels", 40, 32, {0x000000FF, 0x0000FF00, 0x00FF0000}},
      {"32 bits 10-10-10", 108, 32, {0x3FF00000, 0x000FFC00, 0x000003FF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // These are raw pixel values, not colours; the masks alone decide what they look like. The
    // largest, at (8, 4), is 8000 + 308 + 992 = 9300 and so fits in 16 bits.
    DibHolder source(MakeDIB(9, 5, c.bits, [](int x, int y) { return std::uint32_t(x * 1000 + y * 77 + x * y * 31); }));
    const BmpForm form{c.name, c.headerSize, c.bits, BI_BITFIELDS, false, true};
    const QByteArray file = BuildBmp(source.dib, form, c.masks);
    DibHolder read(ReadBytes(file));
    ASSERT_TRUE(read);
    LockedDIB d(read.dib);
    // Unlike the other forms, these pictures are not turned into BI_RGB: pixels and masks stay as
    // stored.
    ASSERT_EQ(d.compression(), BI_BITFIELDS);
    DWORD r, g, b;
    d.masks(&r, &g, &b);
    EXPECT_EQ(r, c.masks[0]);
    EXPECT_EQ(g, c.masks[1]);
    EXPECT_EQ(b, c.masks[2]);
    QString why;
    if (c.masks[0] == 0x3FF00000) {
      // Qt does not read channels wider than 8 bits; the top 8 bits of each are the colour.
      const QImage ours = DIBToQImage(read.dib);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
          const std::uint32_t v = std::uint32_t(x * 1000 + y * 77 + x * y * 31);
          // Each shift drops the mask's offset plus the two lowest of its 10 bits. For v = 9300
          // this gives red 0, green 2 and blue 21.
          const QRgb expect = qRgb(int(v >> 22) & 255, int(v >> 12) & 255, int(v >> 2) & 255);
          const QRgb got = ours.pixel(x, y);
          // Scaling 0..1023 to 0..255 can round differently from dropping two bits, so a
          // difference of 1 is accepted.
          EXPECT_LE(std::abs(qRed(got) - qRed(expect)), 1);
          EXPECT_LE(std::abs(qGreen(got) - qGreen(expect)), 1);
          EXPECT_LE(std::abs(qBlue(got) - qBlue(expect)), 1);
        }
      continue;
    }
    // The tolerance of 7 is the widest gap between the two ways of widening 5 bits: 31 is 248 when
    // shifted and 255 when scaled.
    EXPECT_TRUE(SameColors(DIBToQImage(read.dib), QImage::fromData(file, "BMP"), &why, 7)) << why.toStdString();
  }
}

TEST(BmpReader, CoreHeaderTriplesBecomeQuads) {
  DibHolder source(SourceFor(8));
  const QByteArray file = BuildBmp(source.dib, {"core", 12, 8, BI_RGB, false, true});
  DibHolder read(ReadBytes(file));
  ASSERT_TRUE(read);
  LockedDIB s(source.dib), d(read.dib);
  EXPECT_EQ(d.colorCount(), 256);
  // A core header has no colour count of its own, so the reader has to fill in 256.
  EXPECT_EQ(d.header()->biClrUsed, 256u);
  // Compares 256 entries of four bytes, so the fourth byte the file does not have must match the
  // source as well.
  EXPECT_EQ(0, std::memcmp(s.colorTable(), d.colorTable(), 1024));
  EXPECT_EQ(0, std::memcmp(s.bits(), d.bits(), s.rowBytes() * 7));
}

TEST(BmpReader, HeaderlessBitmapAtAnOffsetReadsLikeAFile) {
  DibHolder source(SourceFor(4));
  const BmpForm form{"4", 40, 4, BI_RGB, false, true};
  // Without a file header there is no pixel offset, and the reader has to work out that the pixels
  // follow the colour table.
  const QByteArray bare = BuildBmp(source.dib, form, nullptr, false);
  testing_support::TempDir dir;
  // The bytes before and after show that the reader starts exactly at the given offset and takes
  // nothing from what follows.
  ASSERT_TRUE(dir.write("inside.bin", QByteArray(37, 'x') + bare + QByteArray(5, 'y')));
  DibHolder read(ReadBmpFile(dir.file("inside.bin"), 37));
  ASSERT_TRUE(read);
  EXPECT_TRUE(SamePicture(read.dib, source.dib));
}

TEST(BmpReader, ShortColourTableStillGivesFullTableAndPixelsFromOffset) {
  // biClrUsed 16: the file holds 16 entries, and the pixels follow them at the file header's offset.
  DibHolder source(MakeDIB(10, 4, 8, [](int x, int y) { return std::uint32_t((x + y) % 16); }));
  LockedDIB s(source.dib);
  QByteArray file("BM");
  // The file size is left at 0, which must not stop the reader.
  PutU32(file, 0);
  PutU32(file, 0);
  // 16 entries of four bytes make 64, so the pixels start at 118. A reader that assumed a full
  // table would look for them at 1078.
  PutU32(file, 14 + 40 + 64);
  BITMAPINFOHEADER bi = *s.header();
  bi.biClrUsed = 16;
  file.append(reinterpret_cast<const char *>(&bi), 40);
  file.append(reinterpret_cast<const char *>(s.colorTable()), 64);
  file.append(reinterpret_cast<const char *>(s.bits()), qsizetype(s.rowBytes() * 4));
  DibHolder read(ReadBytes(file));
  ASSERT_TRUE(read);
  LockedDIB d(read.dib);
  // The header keeps the file's count while the block still has room for 256 entries, so an index
  // past 15 stays inside the table.
  EXPECT_EQ(d.header()->biClrUsed, 16u);
  EXPECT_EQ(d.colorCount(), 256);
  EXPECT_EQ(0, std::memcmp(d.colorTable(), s.colorTable(), 64));
  QString why;
  EXPECT_TRUE(SameColors(DIBToQImage(read.dib), QImage::fromData(file, "BMP"), &why)) << why.toStdString();
}

TEST(BmpReader, RleDeltaAndEarlyEndLeaveSkippedPixelsZero) {
  // 6 x 3 RLE8: row 0 "2 x 5", a delta of 2 right and 1 up, then "1 x 7" and the end.
  DibHolder source(MakeDIB(6, 3, 8, [](int, int) { return 0u; }));
  LockedDIB s(source.dib);
  QByteArray file("BM");
  PutU32(file, 0);
  PutU32(file, 0);
  PutU32(file, 14 + 40 + 1024);
  BITMAPINFOHEADER bi = *s.header();
  bi.biCompression = BI_RLE8;
  // With no image size given, the reader has to find its way by the codes of the stream.
  bi.biSizeImage = 0;
  file.append(reinterpret_cast<const char *>(&bi), 40);
  file.append(QByteArray(1024, 0));
  // The run 02 05 leaves x at 2, the delta 00 02 02 01 moves to x = 4 in row 1, 01 07 writes one
  // pixel there, and 00 01 ends the picture. Row 2 is never reached.
  file.append(QByteArray::fromHex("0205" "00020201" "0107" "0001"));
  DibHolder read(ReadBytes(file));
  ASSERT_TRUE(read);
  LockedDIB d(read.dib);
  const unsigned char *bottom = d.row(0), *middle = d.row(1);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bottom), 6), QByteArray::fromHex("050500000000"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(middle), 6), QByteArray::fromHex("000000000700"));
}

TEST(BmpReader, DamagedHeadersAreRefusedWithASentence) {
  DibHolder source(SourceFor(8, 4, 4));
  const QByteArray good = BuildBmp(source.dib, {"8", 40, 8, BI_RGB, false, true});
  // Offsets count from the start of the file: header size at 14, width 18, height 22, planes 26,
  // bit count 28, compression 30. Neighbouring fields are overwritten in one go, such as bit count
  // and compression.
  struct Case {
    const char *name;
    int offset;
    QByteArray bytes;
  } cases[] = {
      {"unknown header size", 14, QByteArray::fromHex("20000000")},
      {"70000 x 70000", 18, QByteArray::fromHex("70110100" "70110100")},
      {"zero width", 18, QByteArray::fromHex("00000000")},
      {"negative width", 18, QByteArray::fromHex("ffffffff")},
      {"bit count 7", 28, QByteArray::fromHex("0700")},
      {"JPEG inside", 30, QByteArray::fromHex("04000000")},
      {"RLE8 with 24 bits", 28, QByteArray::fromHex("1800" "01000000")},
      {"bit fields with 24 bits", 28, QByteArray::fromHex("1800" "03000000")},
      {"top-down RLE", 22, QByteArray::fromHex("fcffffff" "0100" "0800" "01000000")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bad = good;
    // The replacement has the same length as what it covers, so every other field stays in place.
    bad.replace(c.offset, c.bytes.size(), c.bytes);
    ReportRecorder reports;
    DibHolder read(ReadBytes(bad));
    EXPECT_FALSE(read);
    // Exactly one report is expected. This is an ASSERT because the next line reads errors[0].
    ASSERT_EQ(reports.errors.size(), 1);
    EXPECT_TRUE(reports.errors[0].endsWith('.')) << reports.errors[0].toStdString();
  }
}

TEST(BmpReader, AbsurdCountsAreBoundedNotTrusted) {
  DibHolder source(SourceFor(8, 4, 4));
  QByteArray file = BuildBmp(source.dib, {"8", 40, 8, BI_RGB, false, true});
  // A huge colour count, image size and pixel offset.
  file.replace(46, 4, QByteArray::fromHex("ffffffff"));
  // Bytes are little-endian, so this is 0x7FFFFFFF, the largest positive 32-bit signed number.
  // Offset 34 is biSizeImage and offset 10 the pixel offset.
  file.replace(34, 4, QByteArray::fromHex("ffffff7f"));
  file.replace(10, 4, QByteArray::fromHex("ffffff7f"));
  ReportRecorder reports;
  DibHolder read(ReadBytes(file));
  ASSERT_TRUE(read);
  LockedDIB d(read.dib);
  // The count is cut to what 8 bits can index, and the image size is worked out again as 4 rows of
  // 4 bytes.
  EXPECT_EQ(d.header()->biClrUsed, 256u);
  EXPECT_EQ(d.header()->biSizeImage, 16u);
  // The exact block size, 1080 bytes, shows that none of the absurd values reached the allocation.
  EXPECT_EQ(GlobalSize(read.dib), 40u + 1024u + 16u);
  EXPECT_FALSE(reports.warnings.isEmpty()) << "the pixels lie past the end: the rows are left black";

  // A picture of 60000 x 30000 pixels with nothing behind its header is refused before allocation.
  QByteArray huge = file;
  // The bytes stand for 60000 and 30000, which at 8 bits would ask for 1,800,000,000 bytes of
  // pixels.
  huge.replace(18, 8, QByteArray::fromHex("60ea0000" "30750000"));
  huge.truncate(14 + 40 + 1024);
  ReportRecorder second;
  EXPECT_FALSE(ReadBytes(huge));
  EXPECT_EQ(second.errors.size(), 1);
}

TEST(BmpReader, EveryPrefixIsAPartialPictureOrARefusal) {
  for (const int bits : {1, 8, 24}) {
    for (const DWORD compression : {BI_RGB, BI_RLE8}) {
      // RLE8 exists only at 8 bits, so four files are tried: uncompressed at 1, 8 and 24 bits, and
      // RLE8.
      if (compression == BI_RLE8 && bits != 8) continue;
      DibHolder source(SourceFor(bits, 9, 6));
      const QByteArray file = BuildBmp(source.dib, {"", 40, bits, compression, false, true});
      // The colour table takes 4 << bits bytes, so the pixels start at 62 for 1 bit, 1078 for 8
      // and 54 for 24.
      const int headers = 14 + 40 + (bits <= 8 ? 4 << bits : 0);
      for (int n = 0; n < file.size(); ++n) {
        ReportRecorder reports;
        DibHolder read(ReadBytes(file.left(n)));
        // Below 54 bytes the file header or the bitmap header is incomplete, and without them
        // there is no size to allocate.
        if (n < 14 + 40) {
          EXPECT_FALSE(read) << n;
          EXPECT_EQ(reports.errors.size(), 1) << n;
        } else {
          // From the header on, what was read is kept and the rest stays black.
          ASSERT_TRUE(read) << n;
          // A run-length stream that filled every row is whole without its end code.
          const int whole = compression == BI_RGB ? file.size() : file.size() - 2;
          // Cuts inside the colour table must still give a picture, but the number of warnings is
          // checked only from the first pixel byte on.
          if (n >= headers && n < whole) {
            EXPECT_EQ(reports.warnings.size(), 1) << n;
          }
          LockedDIB d(read.dib);
          ASSERT_TRUE(d.valid());
          if (compression == BI_RGB && n >= headers) {
            // A bottom-up file has its rows in the same order as memory, so the bytes that were
            // read can be compared in one piece.
            const QByteArray bytes = file.left(n).mid(headers);
            EXPECT_EQ(0, std::memcmp(d.bits(), bytes.constData(), std::size_t(bytes.size())));
          }
        }
      }
    }
  }
}

TEST(BmpReader, CutTopDownFileKeepsItsTopRows) {
  DibHolder source(SourceFor(8, 8, 6));
  const QByteArray file = BuildBmp(source.dib, {"", 40, 8, BI_RGB, true, true});
  // The file holds the top row first: cut it after two and a half rows.
  const int headers = 14 + 40 + 1024;
  ReportRecorder reports;
  // Rows are 8 bytes with no padding: two whole rows and four bytes of the third.
  DibHolder read(ReadBytes(file.left(headers + 8 * 2 + 4)));
  ASSERT_TRUE(read);
  EXPECT_EQ(reports.warnings.size(), 1);
  LockedDIB d(read.dib), s(source.dib);
  // The first row in the file is the top one, row 5 in memory. Row 3 therefore gets only its first
  // half, and row 0, last in the file, stays zero.
  EXPECT_EQ(0, std::memcmp(d.row(5), s.row(5), 8));
  EXPECT_EQ(0, std::memcmp(d.row(4), s.row(4), 8));
  EXPECT_EQ(0, std::memcmp(d.row(3), s.row(3), 4));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(d.row(0)), 8), QByteArray(8, 0));
}

TEST(BmpReader, FlippedBytesNeverCrash) {
  DibHolder source(SourceFor(4, 11, 5));
  const QByteArray file = BuildBmp(source.dib, {"RLE4", 40, 4, BI_RLE4, false, true});
  for (int i = 0; i < file.size(); ++i) {
    // Each pass changes one byte: all of its bits, its top bit or its lowest bit.
    for (const char x : {char(0xFF), char(0x80), char(0x01)}) {
      QByteArray bad = file;
      bad[i] = char(bad[i] ^ x);
      ReportRecorder reports;
      DibHolder read(ReadBytes(bad));
      // Many changes still leave a readable picture, so only a refusal has something to prove: it
      // must have been reported.
      if (!read) {
        EXPECT_FALSE(reports.errors.isEmpty()) << i;
      }
    }
  }
}

TEST(BmpReader, PicturesBackToBackEachStopAtTheirEnd) {
  DibHolder a(SourceFor(8, 5, 3)), b(SourceFor(24, 4, 6));
  const QByteArray first = BuildBmp(a.dib, {"", 40, 8, BI_RLE8, false, true});
  const QByteArray second = BuildBmp(b.dib, {"", 40, 24, BI_RGB, false, true});
  const QByteArray both = first + second;
  ByteReader in(reinterpret_cast<const unsigned char *>(both.constData()), std::size_t(both.size()));
  DibHolder one(ReadBmp(in, QString()));
  ASSERT_TRUE(one);
  // ReadBmp must leave the reader just past the first picture, because the second read starts
  // wherever the first one stopped.
  EXPECT_EQ(in.pos(), std::uint64_t(first.size()));
  ReportRecorder reports;
  // The pixel offset in the second file counts from its own "BM", not from the start of the joined
  // bytes.
  DibHolder two(ReadBmp(in, QString()));
  ASSERT_TRUE(two) << reports.errors.join(' ').toStdString();
  EXPECT_EQ(in.pos(), std::uint64_t(both.size()));
  EXPECT_TRUE(SamePicture(two.dib, b.dib));
  EXPECT_TRUE(SamePicture(one.dib, a.dib));

  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write("both.bin", both));
  DibHolder fromFile(ReadBmpFile(dir.file("both.bin"), first.size()));
  ASSERT_TRUE(fromFile);
  EXPECT_TRUE(SamePicture(fromFile.dib, b.dib));
}

TEST(BmpReader, RecognisesByItsFirstBytes) {
  DibHolder source(SourceFor(8, 2, 2));
  const QByteArray file = BuildBmp(source.dib, {"", 40, 8, BI_RGB, false, true});
  const auto *p = reinterpret_cast<const unsigned char *>(file.constData());
  // 18 bytes are the 14 of the file header and the 4 of the header size that follows; with 10 the
  // answer must be no.
  EXPECT_TRUE(LooksLikeBmp(p, 18));
  EXPECT_FALSE(LooksLikeBmp(p, 10));
  EXPECT_FALSE(LooksLikeBmp(reinterpret_cast<const unsigned char *>("GIF89a............"), 18));
}

TEST(BmpWriter, WrittenFilesReadBackIdenticallyAndQtAgrees) {
  testing_support::TempDir dir;
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    DibHolder source(SourceFor(bits, 17, 9));
    const QString path = dir.file(QStringLiteral("w%1.bmp").arg(bits));
    ASSERT_TRUE(WriteBmpFile(path, source.dib));
    DibHolder read(ReadBmpFile(path));
    ASSERT_TRUE(read);
    EXPECT_TRUE(SamePicture(read.dib, source.dib));
    const QByteArray bytes = dir.read(QFileInfo(path).fileName());
    // The exact size rules out stray bytes: at 8 bits, 17 pixels pad to 20, so 14 + 40 + 1024 + 20
    // * 9 = 1258.
    EXPECT_EQ(bytes.size(), 14 + 40 + (bits <= 8 ? 4 << bits : 0) + int(DibRowBytes(17, bits)) * 9);
    QString why;
    EXPECT_TRUE(SameColors(QImage(path), DIBToQImage(source.dib), &why, bits == 16 ? 7 : 0)) << why.toStdString();
  }
}

TEST(BmpWriter, FailuresAreReportedAndKeepTheOldFile) {
  testing_support::TempDir dir;
  // The two pictures differ in size and depth, so a partly replaced file could not pass for the
  // old one.
  DibHolder oldPicture(SourceFor(8, 3, 3)), newPicture(SourceFor(24, 40, 30));
  const QString path = dir.file("keep.bmp");
  ASSERT_TRUE(WriteBmpFile(path, oldPicture.dib));
  const QByteArray oldBytes = dir.read("keep.bmp");
  int n = 1;
  // Lets a later write fail on each pass until n exceeds the number of writes a save makes and the
  // save succeeds. The limit of 50 keeps a save that never succeeds from looping forever.
  for (;; ++n) {
    ASSERT_LT(n, 50);
    ReportRecorder reports;
    // The lambda ends the hook's scope, so the fault is gone before the checks below run.
    const bool ok = [&] {
      ScopedHook fault(PictureFileWriter::failNthWriteForTests, n);
      return WriteBmpFile(path, newPicture.dib);
    }();
    if (ok) break;
    EXPECT_EQ(reports.errors.size(), 1);
    EXPECT_EQ(dir.read("keep.bmp"), oldBytes) << "write " << n;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
  }
  // Makes sure the hook took effect: writes 1, 2 and 3 at least must each have made a save fail.
  EXPECT_GT(n, 3);
  DibHolder read(ReadBmpFile(path));
  EXPECT_TRUE(SamePicture(read.dib, newPicture.dib));

  ReportRecorder reports;
  EXPECT_FALSE(WriteBmpFile(dir.file("no/such/folder/x.bmp"), newPicture.dib));
  // Counted before the null picture is tried, so for that one only the false result is required.
  EXPECT_EQ(reports.errors.size(), 1);
  EXPECT_FALSE(WriteBmpFile(path, nullptr));
}
