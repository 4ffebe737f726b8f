// Operations on packed bitmaps: grey tables, reduction to a palette and to 16 bits, filled
// pictures, rotation, mirroring and flipping at every depth (checked against QImage's own
// transformations), anaglyphs, brightness and contrast, placement in a frame, the QImage bridge
// and drawing.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>
#include <cstring>

#include "imaging/dibconvert.h"
#include "imaging/dibeffects.h"
#include "imaging/dibgeometry.h"
#include "imaging/dibrender.h"
#include "imaging/orientation.h"
#include "imaging/qimagebridge.h"
#include "imaging/rle.h"
#include "tests/imaging/imagingtestkit.h"
#include "tests/support/exiffixture.h"

using namespace imaging_test;

namespace {

// Up to 8 bits the values are palette indices below 1 << bits; above that they are 0xRRGGBB
// colours. At (1, 1) the colour is red 23, green 41, blue 7, so swapped channels or axes show up.
// The caller owns the handle.
HDIB Picture(int bits, int w = 11, int h = 7) {
  if (bits <= 8) return MakeDIB(w, h, bits, [bits](int x, int y) { return Pattern(x, y, 1 << bits); });
  return MakeDIB(w, h, bits, [](int x, int y) { return std::uint32_t(((x * 23) & 255) << 16 | ((y * 41) & 255) << 8 | (x * y * 7 & 255)); });
}

std::vector<std::uint8_t> Grey(int entries, bool inverted) {
  // An 8-bit picture is used whatever the number of entries, because its 256-entry table has room
  // for the largest ramp asked for.
  DibHolder d(AllocateDIB(1, 1, 8));
  GlobalLocker<unsigned char> lock(d.dib);
  SetGreyColorTable(lock.get(), entries, inverted);
  std::vector<std::uint8_t> out;
  // Entries are four bytes wide and begin behind the 40-byte header. Only the first byte, blue, is
  // sampled.
  for (int i = 0; i < entries; ++i) out.push_back(lock.get()[40 + 4 * i]);
  return out;
}

}  // namespace

TEST(DibConvert, GreyRampsEndExactlyAtWhite) {
  EXPECT_EQ(Grey(2, false), (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(Grey(2, true), (std::vector<std::uint8_t>{255, 0}));
  // The middle of three entries is 127.5 and must round up to 128. Sixteen entries divide evenly,
  // 255 / 15 = 17, which is why entry i is 0x11 * i.
  EXPECT_EQ(Grey(3, false), (std::vector<std::uint8_t>{0, 128, 255}));
  const auto sixteen = Grey(16, false);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sixteen[std::size_t(i)], 0x11 * i);
  const auto all = Grey(256, false);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(all[std::size_t(i)], i);
}

TEST(DibConvert, PaletteReductionKeepsFirstAppearanceOrderAndStopsAt255) {
  struct Case {
    int colors, bits;
  } cases[] = {{2, 1}, {3, 4}, {16, 4}, {17, 8}, {255, 8}, {256, 0}};
  for (const int depth : {16, 24, 32}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 colours at %2 bits").arg(c.colors).arg(depth).toStdString());
      // Colour k is made of k in every component's top bits, so 16 bits keep them apart.
      DibHolder src(MakeDIB(32, 9, depth, [&](int x, int y) {
        // Numbering starts at the left of the bottom row (y = 8), the order in which the rows are
        // stored. The 288 pixels are enough for all 256 colours of the largest case to occur.
        const std::uint32_t k = std::uint32_t((x + 32 * (8 - y)) % c.colors);
        // Three bits of k go to the top of each component. For k = 9 that is 1 in red and 1 in
        // green, giving 0x202000. Bits placed lower would be lost at 16 bits and merge colours.
        return (k & 7) << 21 | ((k >> 3) & 7) << 13 | ((k >> 6) & 7) << 5;
      }));
      DibHolder reduced(ReduceDIBToPalette(src.dib));
      if (c.bits == 0) {
        EXPECT_FALSE(reduced);
        continue;
      }
      ASSERT_TRUE(reduced);
      LockedDIB d(reduced.dib);
      EXPECT_EQ(d.bitCount(), c.bits);
      // A 16-bit colour becomes its 5-bit components shifted up (31 gives 248).
      EXPECT_TRUE(SameColors(DIBToQImage(reduced.dib), DIBToQImage(src.dib), nullptr, depth == 16 ? 7 : 0));
      // The bottom row's first pixel was met first: it is entry 0.
      EXPECT_EQ(d.color(0), 0u);
      // The shift isolates the first pixel's index, which sits in the high bits of the byte: at 4
      // bits it is the upper nibble, at 1 bit the top bit.
      EXPECT_EQ(d.row(0)[0] >> (8 - c.bits), 0);
      // Table entries beyond the colours found must be black, for example entries 3 to 15 when
      // three colours are stored at 4 bits.
      for (int i = c.colors; i < d.colorCount(); ++i) EXPECT_EQ(d.color(i), 0u);
    }
  }
  // Three pixels of two colours pack into the high bits of each row's first byte.
  DibHolder three(MakeDIB(3, 2, 24, [](int x, int) { return x == 1 ? 0xFFFFFFu : 0x102030u; }));
  DibHolder one(ReduceDIBToPalette(three.dib));
  ASSERT_TRUE(one);
  LockedDIB d(one.dib);
  EXPECT_EQ(d.bitCount(), 1);
  // The indices 0, 1, 0 fill the byte from the top bit down: 010 followed by unused zeros is 0x40.
  EXPECT_EQ(d.row(0)[0], 0x40);
  EXPECT_EQ(d.row(1)[0], 0x40);
  EXPECT_EQ(d.color(0), 0x102030u);
  // An indexed picture is refused. The temporary holder lives until the call has returned, so the
  // handle stays valid during it.
  EXPECT_FALSE(ReduceDIBToPalette(DibHolder(Picture(8)).dib));
}

TEST(DibConvert, SixteenBitsAndFilledPictures) {
  DibHolder src(Picture(24));
  DibHolder reduced(ReduceDIBTo16Bit(src.dib, 16));
  ASSERT_TRUE(reduced);
  EXPECT_EQ(LockedDIB(reduced.dib).bitCount(), 16);
  // Five bits per component cannot hold the original value, so up to 8 steps of difference are
  // accepted.
  EXPECT_TRUE(SameColors(DIBToQImage(reduced.dib), DIBToQImage(src.dib), nullptr, 8));
  // The only target asked for that succeeds here is 16 bits, and a source that already has 16 bits
  // is refused as well.
  EXPECT_FALSE(ReduceDIBTo16Bit(src.dib, 8));
  EXPECT_FALSE(ReduceDIBTo16Bit(reduced.dib, 16));
  // Rows of three 16-bit pixels end in two bytes of padding, 0 whatever the memory held before.
  DibHolder narrow(MakeDIB(3, 2, 24, [](int x, int y) { return std::uint32_t(0x10E030 * (x + 1) + y); }));
  // The size equals that of the bitmap about to be made: a 40-byte header and two rows of 8 bytes.
  // Leaving a freed block of that size dirty gives the allocator the chance to hand it back, so
  // padding that is never written would show.
  codectest::DirtyFreedMemory(40 + 2 * 8);
  DibHolder narrow16(ReduceDIBTo16Bit(narrow.dib, 16));
  ASSERT_TRUE(narrow16);
  const QByteArray rows = codectest::DibRowBytes(narrow16.dib);
  ASSERT_EQ(rows.size(), 16);
  // Each row holds 6 bytes of pixels, so its padding is bytes 6 and 7, and 14 and 15 for the
  // second row.
  for (const int at : {6, 7, 14, 15}) EXPECT_EQ(rows[at], 0) << at;

  for (const int bits : {16, 24, 32}) {
    DibHolder filled(CreateFilledDIB(5, 3, bits, RGB(255, 128, 8)));
    ASSERT_TRUE(filled);
    const QImage img = DIBToQImage(filled.dib);
    // RGB() keeps red in the low byte while the image has it in the high one, so the fill must
    // reorder. At 16 bits 128 becomes 16 of 31, which reads back as 0x84; 255 and 8 come back
    // unchanged.
    EXPECT_EQ(img.pixel(4, 2) & 0xFFFFFF, bits == 16 ? 0xFF8408u : 0xFF8008u) << bits;
  }
  DibHolder indexed(CreateFilledDIB(5, 3, 8, RGB(1, 2, 3)));
  // At 8 bits the requested colour is not used: the table's first entry is black and the pixels
  // have index 0.
  EXPECT_EQ(LockedDIB(indexed.dib).color(0), 0u);
  EXPECT_EQ(LockedDIB(indexed.dib).row(2)[4], 0);
  EXPECT_FALSE(CreateFilledDIB(0, 3, 24, CLR_NONE));
}

TEST(DibGeometry, RotationMirrorAndFlipMatchQImageAtEveryDepth) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // Thirteen pixels end in a part byte at 1 and 4 bits, and five rows become a width of five
    // after a quarter turn, so both sides test the packing of unfinished bytes.
    DibHolder src(Picture(bits, 13, 5));
    const QImage image = DIBToQImage(src.dib);
    for (const int angle : {90, 180, 270}) {
      DibHolder rotated(RotateDIB(src.dib, angle));
      ASSERT_TRUE(rotated);
      EXPECT_EQ(LockedDIB(rotated.dib).bitCount(), bits);
      QString why;
      // QTransform turns clockwise in image coordinates, so this fixes the meaning of RotateDIB's
      // angle. Quarter turns only move pixels, which allows an exact comparison.
      EXPECT_TRUE(SameColors(DIBToQImage(rotated.dib), image.transformed(QTransform().rotate(angle)), &why))
          << angle << " " << why.toStdString();
    }
    DibHolder mirrored(MirrorDIB(src.dib)), flipped(FlipDIB(src.dib));
    EXPECT_TRUE(SameColors(DIBToQImage(mirrored.dib), image.mirrored(true, false)));
    EXPECT_TRUE(SameColors(DIBToQImage(flipped.dib), image.mirrored(false, true)));
    // A quarter turn and back, or two flips, give the same picture, the bytes that pad its rows
    // included, whatever the memory held before.
    codectest::DirtyFreedMemory(GlobalSize(src.dib));
    // Memory is dirtied before each step because each result is a new allocation whose padding
    // could otherwise happen to be zero. The two turns of 90 and 270 degrees add up to a full one.
    DibHolder there(RotateDIB(src.dib, 90));
    codectest::DirtyFreedMemory(GlobalSize(src.dib));
    DibHolder back(RotateDIB(there.dib, 270));
    EXPECT_TRUE(SamePicture(back.dib, src.dib));
    codectest::DirtyFreedMemory(GlobalSize(src.dib));
    DibHolder twice(FlipDIB(flipped.dib));
    EXPECT_TRUE(SamePicture(twice.dib, src.dib));
  }
  DibHolder small(Picture(24, 3, 2));
  // An angle that is not a quarter turn and a null handle both give null.
  EXPECT_FALSE(RotateDIB(small.dib, 45));
  EXPECT_FALSE(RotateDIB(nullptr, 90));
}

TEST(DibGeometry, EveryOrientationShowsThePictureAsExifDefinesIt) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    // Odd sizes, and a width whose rows end in a part byte at 1 and 4 bits.
    DibHolder src(Picture(bits, 13, 5));
    const QImage image = DIBToQImage(src.dib);
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(testing::Message() << bits << " bits, orientation " << o);
      // Orientation 1 also returns a bitmap of its own, so the caller can own the result in the
      // same way for all eight values.
      DibHolder shown(OrientDIB(src.dib, o));
      ASSERT_TRUE(shown);
      EXPECT_EQ(LockedDIB(shown.dib).bitCount(), bits);
      QString why;
      EXPECT_TRUE(SameColors(DIBToQImage(shown.dib), testing_support::ShownPicture(image, o), &why)) << why.toStdString();
      // Every orientation composed with every other is the orientation of both turns.
      for (int then = 1; then <= 8; ++then) {
        DibHolder both(OrientDIB(shown.dib, then));
        // The first argument is the turn applied first. Order matters once a mirroring is
        // involved, so swapping the arguments would fail for some of the 64 pairs.
        DibHolder once(OrientDIB(src.dib, ComposeOrientations(o, then)));
        EXPECT_TRUE(SamePicture(both.dib, once.dib)) << "then " << then;
      }
    }
  }
  DibHolder small(Picture(24, 3, 2));
  // Orientations outside 1 to 8 are refused, while OrientationOfRotation maps an angle it does not
  // know, such as 45, to the normal orientation.
  EXPECT_FALSE(OrientDIB(small.dib, 0));
  EXPECT_FALSE(OrientDIB(small.dib, 9));
  EXPECT_FALSE(OrientDIB(nullptr, 6));
  EXPECT_EQ(OrientationOfRotation(90), kOrientRotate90);
  EXPECT_EQ(OrientationOfRotation(270), kOrientRotate270);
  EXPECT_EQ(OrientationOfRotation(45), kOrientNormal);
}

TEST(DibGeometry, PlacementInAFrame) {
  // The first four numbers and the mode go in, the last four come out. In mode 1, 400 x 300 in a
  // 200 square becomes 200 x 150, centred at y = (200 - 150) / 2 = 25. In mode 8 it becomes 267 x
  // 200, so x = -67 / 2 = -33, cut towards zero. The 0 x 0 picture still gets a height of 1.
  struct Case {
    int w, h, fw, fh, mode, x, y, ow, oh;
  } cases[] = {
      {400, 300, 200, 200, 1, 0, 25, 200, 150}, {300, 400, 200, 200, 1, 25, 0, 150, 200},
      {400, 300, 200, 200, 8, -33, 0, 267, 200}, {300, 400, 200, 200, 9, 0, -33, 200, 267},
      {0, 0, 100, 50, 9, 0, 24, 100, 1},         {10, 10, 100, 50, 3, 25, 0, 50, 50},
  };
  for (const Case &c : cases) {
    int x, y, ow, oh;
    FitSizeInFrame(c.w, c.h, c.fw, c.fh, &x, &y, &ow, &oh, c.mode);
    EXPECT_EQ((std::vector<int>{x, y, ow, oh}), (std::vector<int>{c.x, c.y, c.ow, c.oh})) << c.w << "x" << c.h << " mode " << c.mode;
  }
  RECT source{0, 0, 400, 300}, frame{10, 20, 210, 220};
  FitRectInRect(&source, &frame, 1);
  // The frame's own corner is added: 20 + 25 = 45 is the top, and 45 + 150 = 195 the bottom. The
  // frame rectangle receives the result.
  EXPECT_EQ(frame, (RECT{10, 45, 210, 195}));
  RECT crop{0, 0, 400, 300}, wide{0, 0, 200, 100};
  FitRectInRect(&crop, &wide, 11);
  // Mode 11 cuts the source and leaves the frame alone. A 2:1 frame takes 400 x 200 out of 400 x
  // 300, with 50 rows dropped above and below.
  EXPECT_EQ(crop, (RECT{0, 50, 400, 250}));
  EXPECT_EQ(wide, (RECT{0, 0, 200, 100}));
  RECT crop2{0, 0, 400, 300}, tall{0, 0, 100, 200};
  FitRectInRect(&crop2, &tall, 11);
  // A 1:2 frame keeps the full height of 300 and a width of 150, so x runs from (400 - 150) / 2 =
  // 125 to 275.
  EXPECT_EQ(crop2, (RECT{125, 0, 275, 300}));
}

TEST(DibEffects, AnaglyphKindsAndOverlap) {
  // Each channel has a different range in the two pictures, and some vary with x or y, so a result
  // pixel tells which picture and position it came from.
  DibHolder left(MakeDIB(6, 4, 24, [](int x, int y) { return std::uint32_t(0x406080 + x * 0x010000 + y); }));
  DibHolder right(MakeDIB(6, 4, 24, [](int x, int y) { return std::uint32_t(0x20A010 + x + y * 0x000100); }));
  DibHolder plain(MakeAnaglyphDIB(left.dib, right.dib, 2, POINT{0, 0}));
  ASSERT_TRUE(plain);
  const QImage l = DIBToQImage(left.dib), r = DIBToQImage(right.dib), a = DIBToQImage(plain.dib);
  // In kind 2 red comes from the left picture, and green and blue from the right.
  EXPECT_EQ(qRed(a.pixel(3, 1)), qRed(l.pixel(3, 1)));
  EXPECT_EQ(qGreen(a.pixel(3, 1)), qGreen(r.pixel(3, 1)));
  EXPECT_EQ(qBlue(a.pixel(3, 1)), qBlue(r.pixel(3, 1)));
  DibHolder grey(MakeAnaglyphDIB(left.dib, right.dib, 0, POINT{0, 0}));
  const QImage g = DIBToQImage(grey.dib);
  const QRgb lp = l.pixel(2, 2), rp = r.pixel(2, 2);
  // Kind 0 uses weighted greys with whole-number division. At (2, 2) the left pixel is (66, 96,
  // 130), giving 9074 / 100 = 90 in red; the right one is (32, 162, 18), giving 107 in green.
  EXPECT_EQ(qRed(g.pixel(2, 2)), (59 * qGreen(lp) + 11 * qBlue(lp) + 30 * qRed(lp)) / 100);
  EXPECT_EQ(qGreen(g.pixel(2, 2)), (59 * qGreen(rp) + 11 * qBlue(rp) + 30 * qRed(rp)) / 100);
  EXPECT_EQ(qBlue(g.pixel(2, 2)), 0);
  // Rows interlaced from the bottom: the bottom row is the left picture's.
  DibHolder rows(MakeAnaglyphDIB(left.dib, right.dib, 3, POINT{0, 0}));
  const QImage ri = DIBToQImage(rows.dib);
  EXPECT_EQ(ri.pixel(0, 3), l.pixel(0, 3));
  EXPECT_EQ(ri.pixel(0, 2), r.pixel(0, 2));
  // Shifting the right picture 2 right and 1 down leaves the overlap.
  DibHolder shifted(MakeAnaglyphDIB(left.dib, right.dib, 8, POINT{2, 1}));
  ASSERT_TRUE(shifted);
  LockedDIB s(shifted.dib);
  // The shift takes 2 of 6 columns and 1 of 4 rows away, leaving 4 x 3.
  EXPECT_EQ(s.width(), 4);
  EXPECT_EQ(s.height(), 3);
  const QImage si = DIBToQImage(shifted.dib);
  // The overlap's top row is the left picture's second row; column 1 comes from the right one,
  // whose top row meets it.
  EXPECT_EQ(si.pixel(0, 0), l.pixel(2, 1));
  EXPECT_EQ(si.pixel(1, 0), r.pixel(1, 0));
  EXPECT_FALSE(MakeAnaglyphDIB(left.dib, DibHolder(Picture(8)).dib, 0, POINT{}));
  // A shift by the full width of 6 leaves no overlap, so there is no picture to return.
  EXPECT_FALSE(MakeAnaglyphDIB(left.dib, right.dib, 0, POINT{6, 0}));
}

TEST(DibEffects, BrightnessAndContrast) {
  for (const int bits : {24, 32}) {
    DibHolder src(Picture(bits));
    DibHolder same(AdjustDIBBrightnessContrast(src.dib, 0, 0));
    ASSERT_TRUE(same);
    EXPECT_TRUE(SamePicture(same.dib, src.dib));
    DibHolder brighter(AdjustDIBBrightnessContrast(src.dib, 50, 0));
    const QImage a = DIBToQImage(src.dib), b = DIBToQImage(brighter.dib);
    // Brightness 50 adds 63 to a channel and stops at 255. Red at (1, 1) is 23 and becomes 86.
    EXPECT_EQ(qRed(b.pixel(1, 1)), std::min(255, qRed(a.pixel(1, 1)) + 63));
    DibHolder flat(AdjustDIBBrightnessContrast(src.dib, 0, -100));
    // At contrast -100 the colours collapse to the middle value 127, whatever they were.
    EXPECT_EQ(DIBToQImage(flat.dib).pixel(3, 3) & 0xFFFFFF, 0x7F7F7Fu);
  }
  EXPECT_FALSE(AdjustDIBBrightnessContrast(DibHolder(Picture(16)).dib, 0, 0));
}

TEST(QImageBridge, RoundTripsAtEveryDepth) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // A width of 17 leaves padding bytes at each depth except 32: one byte at 1 bit, since 17 bits
    // need 3 of 4 bytes, and three at 8 bits.
    DibHolder src(Picture(bits, 17, 6));
    const QImage image = DIBToQImage(src.dib);
    // The rows' padding comes out 0 whatever the memory held before.
    codectest::DirtyFreedMemory(GlobalSize(src.dib));
    DibHolder back(QImageToDIB(image, bits));
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePicture(back.dib, src.dib));
  }
  // A colour picture of few colours goes to an indexed picture exactly.
  QImage rgb(5, 5, QImage::Format_RGB32);
  rgb.fill(qRgb(10, 200, 30));
  rgb.setPixel(2, 2, qRgb(250, 0, 5));
  // Two colours just fit a 1-bit picture, so the table must be built from the image's own colours
  // and not be a fixed black and white.
  DibHolder mono(QImageToDIB(rgb, 1));
  EXPECT_TRUE(SameColors(DIBToQImage(mono.dib), rgb));
  // Run-length pictures (as plug-ins may hand over) are decoded for drawing.
  DibHolder rle(GlobalAlloc(GHND, 40 + 1024 + 8));
  {
    GlobalLocker<unsigned char> p(rle.dib);
    // A colour count of 0 in an 8-bit header means a full table of 256 entries, which is why the
    // stream starts at 40 + 1024.
    BITMAPINFOHEADER bi{40, 4, 2, 1, 8, BI_RLE8, 8, 0, 0, 0, 0};
    std::memcpy(p.get(), &bi, 40);
    p.get()[40 + 4 * 3 + 2] = 0xFF;  // entry 3 red
    // The stream reads: four pixels of index 3, end of line, two pixels of index 3, end of bitmap.
    // The first line is the bottom row, so the upper row stops half way.
    std::memcpy(p.get() + 40 + 1024, "\x04\x03\x00\x00\x02\x03\x00\x01", 8);
  }
  const QImage fromRle = DIBToQImage(rle.dib);
  ASSERT_FALSE(fromRle.isNull());
  EXPECT_EQ(fromRle.pixel(0, 1), 0xFFFF0000u);
  // The stream ends before pixel 2 of the top row, so that pixel keeps index 0, which is black in
  // this zeroed table.
  EXPECT_EQ(fromRle.pixel(2, 0), 0xFF000000u);
  DibHolder plain(DecompressDIB(rle.dib));
  EXPECT_EQ(LockedDIB(plain.dib).compression(), BI_RGB);
  // A damaged block gives nothing.
  DibHolder bad(GlobalAlloc(GHND, 20));
  // Twenty bytes cannot even hold a 40-byte header, so the size has to be checked before any field
  // is relied on.
  EXPECT_TRUE(DIBToQImage(bad.dib).isNull());
}

TEST(DibRender, DrawsOneToOneAndScaled) {
  DibHolder src(Picture(24, 8, 6));
  const QImage image = DIBToQImage(src.dib);
  QImage canvas(20, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    EXPECT_EQ(RenderDIB(&p, RECT{2, 3, 10, 9}, src.dib, RECT{0, 0, 8, 6}, {}, COLORONCOLOR), 6);
    // Four source columns are drawn 16 wide and five rows 10 high. The returned 5 counts source
    // rows, not the rows painted. The null bitmap in the next call gives 0.
    EXPECT_EQ(RenderDIB(&p, RECT{0, 10, 16, 20}, src.dib, RECT{4, 0, 8, 5}, {}, COLORONCOLOR), 5);
    EXPECT_EQ(RenderDIB(&p, RECT{}, nullptr, RECT{}, {}, HALFTONE), 0);
  }
  EXPECT_TRUE(SameColors(canvas.copy(2, 3, 8, 6), image));
  EXPECT_EQ(canvas.pixel(0, 10), image.pixel(4, 0));
  // COLORONCOLOR repeats pixels without blending, so exact values can be expected: canvas x = 15
  // maps to 4 + 15 / 4 = 7, and y = 19 to (19 - 10) / 2 = 4.
  EXPECT_EQ(canvas.pixel(15, 19), image.pixel(7, 4));

  // BitmapToDIB: a QImage with masks, and with a given palette.
  DibHolder fields(BitmapToDIB(image, BI_BITFIELDS, 32, {}));
  ASSERT_TRUE(fields);
  EXPECT_EQ(LockedDIB(fields.dib).compression(), BI_BITFIELDS);
  EXPECT_TRUE(SameColors(DIBToQImage(fields.dib), image));
  DibHolder paletted(BitmapToDIB(image, BI_RGB, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)}));
  ASSERT_TRUE(paletted);
  EXPECT_EQ(LockedDIB(paletted.dib).color(1), 0xFFFFFFu);
  EXPECT_FALSE(BitmapToDIB(QImage(), BI_RGB, 0, {}));
  // The temporary lock lasts to the end of this statement, so the pointer is valid while the
  // palette is read and must not be kept after it.
  const QList<QRgb> pal = PaletteFromDIB(GlobalLocker<unsigned char>(paletted.dib).get());
  EXPECT_EQ(pal.size(), 2);
}

namespace {

// A block of `header` bytes (biSize = header) describing a w x h picture, with `extra` bytes
// (profile or colour table) between the header and the rows, and `rows` bytes of pixels.
QByteArray LayoutBlock(DWORD header, int w, int h, int bits, DWORD compression, std::size_t extra, std::size_t rows) {
  // The block starts out zeroed, so header fields beyond the first 40 bytes, the colour table and
  // the pixels are 0 unless a test writes them.
  QByteArray block(qsizetype(header + extra + rows), 0);
  if (header == 12) {
    // The 12-byte header has 16-bit sizes and no compression field, so the compression argument
    // has no effect here.
    const BITMAPCOREHEADER core{12, WORD(w), WORD(h), 1, WORD(bits)};
    std::memcpy(block.data(), &core, 12);
    return block;
  }
  const BITMAPINFOHEADER bi{header, w, h, 1, WORD(bits), compression, 0, 0, 0, 0, 0};
  std::memcpy(block.data(), &bi, 40);
  if (compression == BI_BITFIELDS) {
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    // Offset 40 serves both forms: behind a 40-byte header it is the start of the extra bytes, so
    // the caller must count 12 for the masks, and in a longer header it is where the mask fields
    // lie.
    std::memcpy(block.data() + 40, masks, 12);
  }
  return block;
}

}  // namespace

// A picture whose writer fills every row is not zeroed, apart from what the writer does not
// write: the header's other fields, the colour table and the bytes that pad each row, which stay
// 0 whatever the memory held before.
TEST(DibLayout, PictureForAWriterHasOnlyItsPixelBytesUnset) {
  for (const int bits : {1, 4, 8, 16, 24, 32})
    for (const int width : {1, 3, 5, 6, 8}) {
      SCOPED_TRACE(QStringLiteral("%1 bits, %2 wide").arg(bits).arg(width).toStdString());
      DibHolder zeroed(AllocateDIB(width, 3, bits));
      ASSERT_TRUE(zeroed);
      // The dirtied size is that of the picture allocated next, so memory that function leaves
      // unset is likely to be non-zero and the comparison means something.
      codectest::DirtyFreedMemory(GlobalSize(zeroed.dib));
      DibHolder written(AllocateDIB(width, 3, bits, DIBRows::Written));
      ASSERT_TRUE(written);
      ASSERT_EQ(GlobalSize(written.dib), GlobalSize(zeroed.dib));
      const QByteArray expected = DibBytes(zeroed.dib), got = DibBytes(written.dib);
      LockedDIB d(written.dib);
      // The table has 4 << bits bytes: 8 at 1 bit, 64 at 4 bits and 1024 at 8 bits. Deeper
      // pictures have none.
      const qsizetype bitsAt = 40 + (bits <= 8 ? 4 << bits : 0);
      EXPECT_EQ(got.left(bitsAt), expected.left(bitsAt)) << "header and colour table";
      // This rounds up to whole bytes. Three pixels at 24 bits use 9 of a 12-byte row, leaving 3
      // bytes to check; at 32 bits nothing is left and two empty arrays are compared. Pixel bytes
      // are not compared, since their content is left to the writer.
      const qsizetype used = (qsizetype(width) * bits + 7) / 8;
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(got.mid(bitsAt + y * qsizetype(d.rowBytes()) + used, qsizetype(d.rowBytes()) - used),
                  QByteArray(qsizetype(d.rowBytes()) - used, '\0'))
            << "padding of row " << y;
    }
}

TEST(DibLayout, OneCheckFindsThePartsOfEveryHeaderForm) {
  // Five pixels take rows of 8, 12 and 16 bytes at 8, 16 and 24 bits, so three rows need 24, 36
  // and 48.
  const std::size_t rows8 = DibRowBytes(5, 8) * 3, rows16 = DibRowBytes(5, 16) * 3, rows24 = DibRowBytes(5, 24) * 3;
  QByteArray v5Profile = LayoutBlock(124, 5, 3, 24, BI_RGB, 100, rows24);
  const DWORD embedded[3] = {0x4D424544, 124, 100};  // 'MBED', profile right behind the header, 100 bytes
  std::memcpy(v5Profile.data() + 56, &embedded[0], 4);
  // Eight bytes are copied, filling the profile's offset and its length, which are neighbouring
  // fields.
  std::memcpy(v5Profile.data() + 112, &embedded[1], 8);
  QByteArray topDownRle = LayoutBlock(40, 5, 3, 8, BI_RLE8, 1024, 6);
  // A negative height marks a top-down picture, which is not accepted together with run-length
  // data.
  const LONG up = -3;
  std::memcpy(topDownRle.data() + 8, &up, 4);
  // The pixel offset is the table offset plus the table's size: 40 + 1024 = 1064, or 12 + 768 =
  // 780 for the core header with its 3-byte entries. Masks behind a 40-byte header count as a
  // 12-byte table. An embedded profile moves both offsets to 124 + 100 = 224. Refused blocks have
  // zeros that are not compared.
  struct Case {
    const char *name;
    QByteArray block;
    unsigned options;
    bool sound;
    std::size_t tableOffset, tableBytes, bitsOffset;
  } cases[] = {
      {"40 bytes, 8 bits", LayoutBlock(40, 5, 3, 8, BI_RGB, 1024, rows8), 0, true, 40, 1024, 1064},
      {"core header, 8 bits", LayoutBlock(12, 5, 3, 8, BI_RGB, 768, rows8), 0, true, 12, 768, 780},
      {"40 bytes, masks behind", LayoutBlock(40, 5, 3, 16, BI_BITFIELDS, 12, rows16), 0, true, 40, 12, 52},
      {"124 bytes, masks inside", LayoutBlock(124, 5, 3, 16, BI_BITFIELDS, 0, rows16), kDIBLongHeaders, true, 124, 0, 124},
      {"124 bytes, profile behind", v5Profile, kDIBLongHeaders, true, 224, 0, 224},
      {"124 bytes refused unless asked", LayoutBlock(124, 5, 3, 24, BI_RGB, 0, rows24), 0, false, 0, 0, 0},
      {"run-length refused unless asked", LayoutBlock(40, 5, 3, 8, BI_RLE8, 1024, 6), 0, false, 0, 0, 0},
      {"run-length stream of any length", LayoutBlock(40, 5, 3, 8, BI_RLE8, 1024, 6), kDIBCompressed, true, 40, 1024, 1064},
      {"top-down run-length", topDownRle, kDIBCompressed, false, 0, 0, 0},
      {"a row short", LayoutBlock(40, 5, 3, 8, BI_RGB, 1024, rows8 - 1), 0, false, 0, 0, 0},
      {"colour table cut", LayoutBlock(40, 5, 3, 8, BI_RGB, 1000, 0), 0, false, 0, 0, 0},
      {"masks with 24 bits", LayoutBlock(40, 5, 3, 24, BI_BITFIELDS, 12, rows24), 0, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DIBLayout layout;
    // Null means the block is sound; otherwise the result is a message, which has to be a sentence
    // ending in a full stop.
    const char *why = FindDIBLayout(c.block.constData(), std::size_t(c.block.size()), c.options, &layout);
    ASSERT_EQ(why == nullptr, c.sound) << (why ? why : "");
    if (!c.sound) {
      EXPECT_TRUE(QByteArray(why).endsWith('.'));
      continue;
    }
    EXPECT_EQ(layout.width, 5);
    EXPECT_EQ(layout.height, 3);
    EXPECT_EQ(layout.tableOffset, c.tableOffset);
    EXPECT_EQ(layout.tableBytes, c.tableBytes);
    EXPECT_EQ(layout.bitsOffset, c.bitsOffset);
    if (layout.compression == BI_BITFIELDS) {
      // The green mask is checked for masks inside the header as well as behind it, so both places
      // must be read.
      EXPECT_EQ(layout.masks[1], 0x07E0u);
    }
  }
  // The layout rules agree: masks follow only a 40-byte header.
  const QByteArray v4 = LayoutBlock(108, 5, 3, 16, BI_BITFIELDS, 0, rows16);
  // A 108-byte header contains the masks, so nothing lies between it and the rows. Counting 12
  // bytes here would shift the pixels.
  EXPECT_EQ(DIBColorTableSize(v4.constData()), 0u);
  EXPECT_EQ(DIBColorTableSize(LayoutBlock(40, 5, 3, 16, BI_BITFIELDS, 12, rows16).constData()), 12u);
}
