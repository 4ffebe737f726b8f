// The GIF reader and writer: files from netpbm's encoder read against Qt's decoder, our files
// read back by us, by Qt and by netpbm, animated files made here byte by byte, and cut,
// damaged, absurd and back-to-back files.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <cstring>

#include "imaging/bytereader.h"
#include "imaging/gif.h"
#include "imaging/picturefile.h"
#include "imaging/qimagebridge.h"
#include "platform/scopedhook.h"
#include "tests/imaging/imagingtestkit.h"
#include "tests/support/testsupport.h"

using namespace imaging_test;

namespace {

// One image for BuildGif to write. The tests fill it with positional braces, so the order of the
// members is part of its use: a new member placed anywhere but at the end shifts the values in
// every initializer.
struct GifFrameFixture {
  int left = 0, top = 0, w = 0, h = 0;
  // One byte per pixel, w * h of them. PlainLzw sends them unchecked, so each must be below the
  // clear code: below 4 for tables of up to 4 colours, below 1 << bits for larger ones.
  std::vector<unsigned char> indices;  // in file order (pass order when interlaced)
  bool interlaced = false;
  // The local table gets 1 << localBits entries and also sets the code size of this image, in
  // place of the global bits.
  int localBits = 0;  // 0 = no local table
  // In hundredths of a second, as the file stores it. With -1 the disposal and the transparent
  // index are not written either, because they live in the same extension.
  int delay = -1;     // -1 = no graphic control extension
  int disposal = 0;
  int transparent = -1;
};

// An LZW stream that sends every pixel as a root code, clearing often enough that the code
// width never grows: a plain encoder that owes nothing to ours.
QByteArray PlainLzw(int minCodeSize, const std::vector<unsigned char> &indices) {
  // Codes below this value are the pixels themselves, this one is the clear code and the next one
  // ends the stream. With a minimum code size of 2 these are 0 to 3, 4 and 5, all sent 3 bits
  // wide.
  const unsigned clear = 1u << minCodeSize;
  const int width = minCodeSize + 1;
  QByteArray bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  // Codes are packed from the lowest bit up. Fewer than 8 bits stay behind after each call and a
  // code has at most 9, so acc never needs more than 16.
  auto put = [&](unsigned code) {
    acc |= code << bits;
    bits += width;
    while (bits >= 8) {
      bytes.append(char(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  // A decoder adds an entry for each code after the first one behind a clear. For size 2 that is
  // two pixels and one new entry, number 6; at most clear - 2 pixels keep the next free number
  // below 2 * clear, where codes would become a bit wider.
  const int perClear = int(clear) - 2;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // True for pixel 0 as well, so the stream opens with a clear code.
    if (i % std::size_t(perClear) == 0) put(clear);
    put(indices[i]);
  }
  put(clear + 1);
  // The last code seldom ends on a byte boundary; the bits left over go out in a final byte padded
  // with zeros.
  if (bits > 0) bytes.append(char(acc & 0xFF));
  QByteArray blocks;
  blocks.append(char(minCodeSize));
  // The length of a data block is a single byte, so the stream is split into pieces of at most
  // 255. A block of length 0, added after the loop, ends the image data.
  for (qsizetype i = 0; i < bytes.size(); i += 255) {
    const qsizetype n = std::min<qsizetype>(255, bytes.size() - i);
    blocks.append(char(n));
    blocks.append(bytes.mid(i, n));
  }
  blocks.append(char(0));
  return blocks;
}

// Gives 1 << bits entries of red, green and blue. Blue falls by 7 per entry, which repeats only
// after 256, so no two entries are equal. The seed shifts red and green, which makes a local table
// (77) differ from the global one (0): entry 0 is 77, 231, 255 there and 0, 0, 255 here.
QByteArray ColourTable(int bits, int seed) {
  QByteArray t;
  for (int i = 0; i < (1 << bits); ++i) {
    t.append(char((i * 40 + seed) & 0xFF));
    t.append(char((i * 90 + seed * 3) & 0xFF));
    t.append(char((255 - i * 7) & 0xFF));
  }
  return t;
}

// Writes a whole file in the order header, global table, comment, application extension, images,
// trailer. Frames are not checked against the screen or the tables, so a test can describe
// whatever it needs.
QByteArray BuildGif(int screenW, int screenH, int globalBits, const std::vector<GifFrameFixture> &frames,
                    const QByteArray &comment = {}) {
  QByteArray g("GIF89a");
  PutU16(g, unsigned(screenW));
  PutU16(g, unsigned(screenH));
  // The top bit announces a global table and the low three bits give its size as bits - 1. Two
  // bits, four colours, give 0x80 | 0x10 | 0x01 = 0x91; without a table the byte is 0.
  g.append(char(globalBits ? 0x80 | (globalBits - 1) << 4 | (globalBits - 1) : 0));
  g.append(char(0));
  g.append(char(0));
  if (globalBits) g.append(ColourTable(globalBits, 0));
  if (!comment.isEmpty()) {
    g.append("\x21\xFE");
    for (qsizetype i = 0; i < comment.size(); i += 255) {
      const qsizetype n = std::min<qsizetype>(255, comment.size() - i);
      g.append(char(n));
      g.append(comment.mid(i, n));
    }
    g.append(char(0));
  }
  // An application extension that the reader passes over.
  g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const GifFrameFixture &f : frames) {
    if (f.delay >= 0) {
      g.append("\x21\xF9\x04", 3);
      // Disposal sits above the two lowest bits and the lowest bit says that the transparent index
      // counts. Disposal 2 with a transparent index gives 2 << 2 | 1 = 9.
      g.append(char(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0)));
      PutU16(g, unsigned(f.delay));
      g.append(char(f.transparent >= 0 ? f.transparent : 0));
      g.append(char(0));
    }
    g.append(',');
    PutU16(g, unsigned(f.left));
    PutU16(g, unsigned(f.top));
    PutU16(g, unsigned(f.w));
    PutU16(g, unsigned(f.h));
    g.append(char((f.localBits ? 0x80 | (f.localBits - 1) : 0) | (f.interlaced ? 0x40 : 0)));
    if (f.localBits) g.append(ColourTable(f.localBits, 77));
    const int bits = f.localBits ? f.localBits : globalBits;
    // GIF allows no minimum code size below 2, so pictures of two colours, and those without a
    // table, are sent with 2.
    g.append(PlainLzw(std::max(2, bits), f.indices));
  }
  g.append(';');
  return g;
}

// Rows run from the top, the order BuildGif needs for an image that is not interlaced and the
// order in which IndexesOf returns them.
std::vector<unsigned char> Indices(int w, int h, int colors) {
  std::vector<unsigned char> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.push_back(std::uint8_t(Pattern(x, y, colors)));
  return v;
}

// By default only the first image is asked for and no frame data is collected. The caller owns the
// returned bitmap, and the tests put it in a DibHolder.
HDIB ReadBytes(const QByteArray &bytes, FramedPicture *picture = nullptr, bool all = false) {
  return ReadGifMemory(picture, reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), all);
}

// The pixel indexes of a 1-, 4- or 8-bit picture, top row first.
std::vector<unsigned char> IndexesOf(HDIB dib) {
  LockedDIB d(dib);
  std::vector<unsigned char> v;
  for (int y = 0; y < d.height(); ++y) {
    // The rows of the bitmap are stored bottom first, so the top row is the last one.
    const unsigned char *row = d.row(d.height() - 1 - y);
    for (int x = 0; x < d.width(); ++x) {
      switch (d.bitCount()) {
        // The leftmost pixel is the highest bit of its byte: x = 9 is in byte 1, shifted down by
        // 6. With 4 bits, even x is the high half of the byte.
        case 1: v.push_back((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: v.push_back((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
        default: v.push_back(row[x]); break;
      }
    }
  }
  return v;
}

// The rows of an interlaced image in the order its data gives them: four passes.
std::vector<int> PassOrder(int h) {
  std::vector<int> rows;
  // Five rows come out as 0, then 4, then 2, then 1 and 3. Passes whose start lies beyond a low
  // picture add nothing.
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < h; y += step[pass]) rows.push_back(y);
  return rows;
}

// Indexes given top row first, put in pass order.
std::vector<unsigned char> Interlaced(const std::vector<unsigned char> &indexes, int w, int h) {
  std::vector<unsigned char> out;
  for (int y : PassOrder(h)) out.insert(out.end(), indexes.begin() + y * w, indexes.begin() + (y + 1) * w);
  return out;
}

// The writer takes a path, so the bytes go through a file in a directory of their own. They are
// read back before that directory goes out of scope.
QByteArray WriteGif(HDIB dib, bool interlaced) {
  testing_support::TempDir dir;
  CGifWriter(dib).finish_output_gif(dir.file("w.gif"), interlaced);
  return dir.read("w.gif");
}

// The same arguments give the same picture on every run, so a failure can be repeated.
QImage Noise(int w, int h, int colors, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      // The low bits of this kind of generator repeat after a short period, so the index comes
      // from the bits above the lowest 16.
      const int i = int((s >> 16) % unsigned(colors));
      // Red alone tells the colours apart as long as there are at most 256: four colours give 0,
      // 85, 170 and 255. The max keeps a picture of one colour from dividing by zero.
      img.setPixel(x, y, qRgb(i * 255 / std::max(colors - 1, 1), (i * 53) & 255, (i * 131) & 255));
    }
  return img;
}

}  // namespace

TEST(GifReader, FilesFromNetpbmMatchTheSourceAndOtherDecoders) {
  QUIRVEL_REQUIRE_TOOL(ToolAvailable("pamtogif"), "netpbm");
  struct Case {
    const char *name;
    int w, h, colors;
    bool interlace;
    int bits;
  } cases[] = {
      {"2 colours", 19, 7, 2, false, 1},     {"4 colours", 8, 8, 4, false, 4},
      {"16 colours interlaced", 21, 17, 16, true, 4}, {"32 colours", 12, 11, 32, false, 8},
      {"8 rows interlaced", 10, 8, 8, true, 4}, {"9 rows interlaced", 10, 9, 8, true, 4},
      {"3 rows interlaced", 5, 3, 4, true, 4},  {"256 colours noise", 300, 200, 256, false, 8},
      {"256 colours interlaced", 97, 61, 256, true, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList args;
    if (c.interlace) args << "-interlace";
    const QImage source = Noise(c.w, c.h, c.colors, unsigned(c.w * 31 + c.h));
    const QByteArray gif = RunTool("pamtogif", args, ToPpm(source));
    ASSERT_FALSE(gif.isEmpty());
    ReportRecorder reports;
    DibHolder read(ReadBytes(gif));
    ASSERT_TRUE(read) << reports.errors.join(' ').toStdString();
    EXPECT_TRUE(reports.errors.isEmpty() && reports.warnings.isEmpty());
    LockedDIB d(read.dib);
    // Bitmaps exist with 1, 4 or 8 bits, so 4 and 8 colours are expected in 4 bits and 32 colours
    // in 8.
    EXPECT_EQ(d.bitCount(), c.bits);
    QString why;
    const QImage ours = DIBToQImage(read.dib);
    EXPECT_TRUE(SameColors(ours, source, &why)) << why.toStdString();
    EXPECT_TRUE(SameColors(ours, FromPnm(RunTool("giftopnm", {}, gif)), &why)) << why.toStdString();
    // Qt's decoder puts the rows of interlaced images under 4 rows in the wrong places.
    if (c.h >= 4) {
      EXPECT_TRUE(SameColors(ours, QImage::fromData(gif, "GIF"), &why)) << why.toStdString();
    }
    if (c.colors == 32) {
      // The bitmap has room for 256 colours but the file names only 32; the others must be zero,
      // not leftovers.
      for (int i = 32; i < 256; ++i) EXPECT_EQ(d.color(i), 0u) << i;
    }
  }
}

TEST(GifReader, AnimatedFramesCarryPositionDelayDisposalAndTransparency) {
  std::vector<GifFrameFixture> frames(3);
  frames[0] = {0, 0, 6, 4, Indices(6, 4, 4), false, 0, 300, 1, -1};
  // Differs from its neighbours in all that is set per image: a local table of 16 colours, a delay
  // of 0, and a transparent index.
  frames[1] = {2, 1, 3, 2, Indices(3, 2, 4), false, 4, 0, 2, 3};
  frames[2] = {1, 0, 4, 3, Indices(4, 3, 4), false, 0, 5, 3, -1};
  const QByteArray gif = BuildGif(6, 4, 2, frames, "taken at noon");

  FramedPicture picture;
  DibHolder first(ReadBytes(gif, &picture, true));
  ASSERT_TRUE(first);
  ASSERT_EQ(picture.frames.size(), 3u);
  EXPECT_EQ(picture.frameMode, 1);
  EXPECT_EQ(picture.comment, "taken at noon");
  EXPECT_EQ(picture.frames[0].hDIB, first.dib) << "the first frame shares the returned bitmap";
  // Delays come back in milliseconds: 300 hundredths give 3000 and 5 give 50. The 0 of the second
  // frame is read as 100.
  const int delays[3] = {3000, 100, 50}, disposals[3] = {1, 2, 3}, transparent[3] = {-1, 3, -1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PictureFrame &f = picture.frames[std::size_t(i)];
    EXPECT_EQ(f.left, frames[std::size_t(i)].left);
    EXPECT_EQ(f.top, frames[std::size_t(i)].top);
    EXPECT_EQ(f.width, frames[std::size_t(i)].w);
    EXPECT_EQ(f.height, frames[std::size_t(i)].h);
    EXPECT_EQ(f.delay, delays[i]);
    EXPECT_EQ(f.disposal, disposals[i]);
    EXPECT_EQ(f.transparent, transparent[i]);
    LockedDIB d(f.hDIB);
    EXPECT_EQ(d.bitCount(), 4);
    if (i == 1) {
      // Entry 0 of the table with seed 77: red 77, green 77 * 3 = 231 and blue 255 are 4D, E7 and
      // FF.
      EXPECT_EQ(d.color(0), 0x4DE7FFu) << "the local colour table";
    }
  }
  const QImage qtFirst = QImage::fromData(gif, "GIF");
  EXPECT_TRUE(SameColors(DIBToQImage(first.dib), qtFirst));
  // The first frame is the bitmap that first holds and that is compared again below, so it is
  // named here to be spared while the other frames are freed.
  picture.freeFrames(first.dib);

  FramedPicture single;
  DibHolder only(ReadBytes(gif, &single, false));
  ASSERT_TRUE(only);
  // The same animated file without the request for all images: the picture stays free of frames,
  // and the bitmap equals the first frame.
  EXPECT_TRUE(single.frames.empty());
  EXPECT_EQ(single.frameMode, 0);
  EXPECT_TRUE(SamePicture(only.dib, first.dib));
}

TEST(GifReader, OneImageWithTransparencyLeavesNoFrames) {
  const QByteArray gif = BuildGif(5, 5, 1, {{0, 0, 5, 5, Indices(5, 5, 2), false, 0, 10, 0, 1}});
  FramedPicture picture;
  // The file has no comment of its own, so this text must survive the read.
  picture.comment = "kept";
  DibHolder read(ReadBytes(gif, &picture, true));
  ASSERT_TRUE(read);
  EXPECT_TRUE(picture.frames.empty());
  EXPECT_EQ(picture.transparentIndex, 1);
  EXPECT_EQ(picture.comment, "kept");
  LockedDIB d(read.dib);
  EXPECT_EQ(d.bitCount(), 1);
}

TEST(GifReader, NoColourTableGivesGreyRamp) {
  // Neither a global nor a local table is written, though the pixels still go out as 3-bit codes.
  // The bitmap is expected with 1 bit, and so with just black and white.
  const QByteArray gif = BuildGif(4, 2, 0, {{0, 0, 4, 2, Indices(4, 2, 4), false, 0, -1, 0, -1}});
  DibHolder read(ReadBytes(gif));
  ASSERT_TRUE(read);
  LockedDIB d(read.dib);
  EXPECT_EQ(d.bitCount(), 1);
  EXPECT_EQ(d.color(0), 0x000000u);
  EXPECT_EQ(d.color(1), 0xFFFFFFu);
}

TEST(GifReader, EveryPrefixKeepsWhatWasDecodedOrRefuses) {
  std::vector<GifFrameFixture> frames(2);
  frames[0] = {0, 0, 7, 5, Indices(7, 5, 8), false, 0, 20, 0, -1};
  frames[1] = {0, 0, 7, 5, Indices(7, 5, 8), true, 0, 20, 0, -1};
  const QByteArray gif = BuildGif(7, 5, 3, frames);
  // Finding the separator by its value works because no byte of the header, the colour table or
  // the extensions in front of it is a comma.
  const int firstImage = int(gif.indexOf(','));
  for (int n = 0; n < gif.size(); ++n) {
    ReportRecorder reports;
    FramedPicture picture;
    DibHolder read(ReadBytes(gif.left(n), &picture, true));
    // The separator and descriptor take 10 bytes, so up to here not even the minimum code size is
    // present and the file is refused with one error. One byte more and a bitmap is returned, even
    // with no pixel data behind it.
    if (n <= firstImage + 10) {
      EXPECT_FALSE(read) << n;
      EXPECT_EQ(reports.errors.size(), 1) << n;
    } else {
      ASSERT_TRUE(read) << n;
      // Only the prefix that lacks just the trailer is sure to hold both images. For shorter ones
      // the number of frames is left open.
      EXPECT_GE(picture.frames.size(), n < gif.size() - 1 ? 0u : 2u);
    }
    picture.freeFrames(read.dib);
  }
}

TEST(GifReader, DamagedDataAndAbsurdSizes) {
  const QByteArray good = BuildGif(6, 6, 2, {{0, 0, 6, 6, Indices(6, 6, 4), false, 0, -1, 0, -1}});
  const int image = int(good.indexOf(','));
  {
    // A code that names no entry ends the image: what came before stays.
    QByteArray bad = good;
    const int data = image + 10 + 1;  // behind the minimum code size and the first length byte
    // The first code is the low three bits of this byte. They become 7, while only 0 to 5 have a
    // meaning at the start of a stream with code size 2.
    bad[data + 1] = char(0xFF);
    ReportRecorder reports;
    DibHolder read(ReadBytes(bad));
    ASSERT_TRUE(read);
    EXPECT_EQ(reports.warnings.size(), 1);
  }
  {
    // 65535 x 65535 pixels in a few bytes of data is refused before anything is allocated.
    QByteArray huge = good;
    // Width and height lie 5 bytes behind the separator, two bytes each. The claimed picture would
    // have more than four thousand million pixels.
    huge.replace(image + 5, 4, QByteArray::fromHex("ffffffff"));
    ReportRecorder reports;
    EXPECT_FALSE(ReadBytes(huge));
    EXPECT_EQ(reports.errors.size(), 1);
  }
  {
    // An image without pixels is passed over.
    QByteArray empty = good;
    // Only the width becomes 0 and the height stays 6. With no other image in the file there is
    // nothing to return, so an error is due.
    empty.replace(image + 5, 2, QByteArray::fromHex("0000"));
    ReportRecorder reports;
    EXPECT_FALSE(ReadBytes(empty));
    EXPECT_FALSE(reports.errors.isEmpty());
  }
  // Each byte is damaged in turn. Whether a picture still comes out depends on the byte, so the
  // only demand is that a refusal is reported.
  for (int i = 0; i < good.size(); ++i) {
    QByteArray bad = good;
    bad[i] = char(bad[i] ^ 0x5A);
    ReportRecorder reports;
    DibHolder read(ReadBytes(bad));
    if (!read) {
      EXPECT_FALSE(reports.errors.isEmpty()) << i;
    }
  }
  ReportRecorder reports;
  EXPECT_FALSE(ReadBytes(QByteArray("GIF88a")));
  EXPECT_EQ(reports.errors.size(), 1);
}

// The decoder writes straight into the rows of the picture: strings that run across the ends of
// rows (flat pictures, one pixel wide and wider), the string being made named at a row's end,
// long strings inside wide rows, in both row orders and at every depth; the bytes that pad each
// row are 0 whatever the memory held before. Qt's decoder reads the same files.
TEST(GifReader, RowsAreWrittenWholeWhateverTheMemoryHeld) {
  struct Case {
    int bits, w, h;
    bool interlaced;
    int colors;  // 1: one flat colour
  } cases[] = {{8, 1, 40, false, 1}, {8, 3, 37, true, 1},   {8, 5, 30, false, 3},  {8, 7, 19, true, 256},
               {8, 13, 11, false, 2}, {8, 301, 9, false, 1}, {8, 97, 33, true, 5}, {4, 1, 30, false, 1},
               {4, 5, 21, true, 16},  {4, 9, 14, false, 2},  {1, 3, 33, true, 2},  {1, 31, 9, false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 bits %2x%3 %4 colours%5")
                     .arg(c.bits).arg(c.w).arg(c.h).arg(c.colors).arg(c.interlaced ? " interlaced" : "")
                     .toStdString());
    DibHolder source(MakeDIB(c.w, c.h, c.bits, [&](int x, int y) {
      // A flat picture uses index 1, not 0, so that pixels the decoder failed to write cannot pass
      // for the right ones if they are zero.
      return c.colors == 1 ? std::uint32_t(1) : std::uint32_t((x * 7 + y * 13 + (x * y) % 5) % c.colors);
    }));
    const QByteArray gif = WriteGif(source.dib, c.interlaced);
    ASSERT_FALSE(gif.isEmpty());
    // Sized like the source, because the picture read back should need a block of the same size.
    codectest::DirtyFreedMemory(GlobalSize(source.dib));
    ReportRecorder reports;
    DibHolder read(ReadBytes(gif));
    ASSERT_TRUE(read);
    EXPECT_TRUE(reports.warnings.isEmpty() && reports.errors.isEmpty());
    EXPECT_TRUE(SamePicture(read.dib, source.dib));
    // SamePicture is followed by a comparison of whole rows. A row of 301 pixels at 8 bits takes
    // 304 bytes, and its last 3 belong to no pixel.
    EXPECT_EQ(codectest::DibRowBytes(read.dib), codectest::DibRowBytes(source.dib)) << "padding included";
    QString why;
    EXPECT_TRUE(SameColors(DIBToQImage(read.dib), QImage::fromData(gif, "GIF"), &why)) << why.toStdString();
  }
}

// An image whose data ends early: the rows the data reached are the source's, the row it ended in
// is the source's up to there, and every pixel after is 0, whatever the memory held before.
TEST(GifReader, ImageCutShortIsZeroWhereTheDataDidNotReach) {
  for (const int bits : {8, 4})
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1 bits%2").arg(bits).arg(interlaced ? " interlaced" : "").toStdString());
      const int w = 37, h = 23;
      // The remainder is taken first and then its lowest bit is set, so every index is odd and 4
      // becomes 5. A 0 in the result can then only be a pixel the data did not reach.
      DibHolder source(MakeDIB(w, h, bits, [&](int x, int y) { return std::uint32_t((x * 31 + y * 17 + x * y) % (1 << bits) | 1); }));
      const QByteArray gif = WriteGif(source.dib, interlaced);
      // At 8 bits the header and the table alone take 13 + 768 = 781 bytes, so the cut has to be
      // deep enough to lose pixels yet stay well behind the table.
      const QByteArray cut = gif.left(gif.size() * 6 / 10);
      codectest::DirtyFreedMemory(GlobalSize(source.dib));
      ReportRecorder reports;
      DibHolder read(ReadBytes(cut));
      ASSERT_TRUE(read);
      EXPECT_EQ(reports.warnings.size(), 1);
      // Pixels in the order of the data: the source's up to a point, then 0 (the source has no 0).
      const std::vector<unsigned char> want = IndexesOf(source.dib), got = IndexesOf(read.dib);
      // PassOrder also serves to size the list; for a picture that is not interlaced, its entries
      // are replaced by the plain row numbers.
      std::vector<int> order = PassOrder(h);
      if (!interlaced)
        for (int y = 0; y < h; ++y) order[std::size_t(y)] = y;
      std::size_t reached = 0;
      bool zeroSince = false, right = true;
      for (int y : order)
        for (int x = 0; x < w; ++x) {
          const std::size_t i = std::size_t(y * w + x);
          // Matches count until the first 0. From then on only zeros are right, so a source pixel
          // turning up after a gap fails as surely as a wrong index does.
          if (!zeroSince && got[i] == want[i]) ++reached;
          else if (got[i] == 0) zeroSince = true;
          else right = false;
        }
      EXPECT_TRUE(right);
      // Guards the test itself: the cut must fall behind the first row and in front of the last
      // pixel, or the check above would prove little.
      EXPECT_GT(reached, std::size_t(w));
      EXPECT_LT(reached, std::size_t(w * h));
      EXPECT_TRUE(SamePicture(read.dib, DibHolder(ReadBytes(cut)).dib)) << "the same bytes on every read";
    }
}

// Each image of an animation becomes its own bitmap, the size of the image, with its position and
// disposal: a first image, an interlaced one placed inside the canvas, one with a local table of
// 256 colours.
TEST(GifReader, EachFrameIsDecodedIntoItsOwnBitmap) {
  std::vector<GifFrameFixture> frames(3);
  frames[0] = {0, 0, 9, 7, Indices(9, 7, 8), false, 0, 10, 1, -1};
  // The second image is stored in pass order, so the reader has to put its rows back; that is why
  // the plain Indices(5, 5, 8) is expected below.
  frames[1] = {3, 2, 5, 5, Interlaced(Indices(5, 5, 8), 5, 5), true, 0, 10, 2, 4};
  frames[2] = {1, 1, 6, 4, Indices(6, 4, 200), false, 8, 10, 3, -1};
  const QByteArray gif = BuildGif(9, 7, 3, frames);
  codectest::DirtyFreedMemory(40 + 1024 + 64);
  FramedPicture picture;
  DibHolder first(ReadBytes(gif, &picture, true));
  ASSERT_TRUE(first);
  ASSERT_EQ(picture.frames.size(), 3u);
  const std::vector<unsigned char> expected[3] = {Indices(9, 7, 8), Indices(5, 5, 8), Indices(6, 4, 200)};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PictureFrame &f = picture.frames[i];
    EXPECT_EQ(QRect(f.left, f.top, f.width, f.height), QRect(frames[i].left, frames[i].top, frames[i].w, frames[i].h));
    EXPECT_EQ(f.disposal, frames[i].disposal);
    EXPECT_EQ(IndexesOf(f.hDIB), expected[i]);
    // The global table has 8 colours, which need 4 bits in a bitmap. The third image has 256 of
    // its own and gets 8.
    EXPECT_EQ(LockedDIB(f.hDIB).bitCount(), i == 2 ? 8 : 4);
  }
  picture.freeFrames(first.dib);
}

TEST(GifReader, PicturesBackToBackEachStopAtTheirTrailer) {
  const QByteArray a = BuildGif(3, 3, 2, {{0, 0, 3, 3, Indices(3, 3, 4), false, 0, -1, 0, -1}});
  const QByteArray b = BuildGif(4, 2, 1, {{0, 0, 4, 2, Indices(4, 2, 2), false, 0, -1, 0, -1}});
  const QByteArray both = a + b;
  ByteReader in(reinterpret_cast<const unsigned char *>(both.constData()), std::size_t(both.size()));
  FramedPicture picture;
  DibHolder one(ReadGif(in, &picture, true, QString()));
  ASSERT_TRUE(one);
  // The reader takes the trailer and not one byte more, so the next read can start at the second
  // signature.
  EXPECT_EQ(in.pos(), std::uint64_t(a.size()));
  // The same picture is used again without freeing anything: a file with one image leaves no
  // frames behind.
  DibHolder two(ReadGif(in, &picture, true, QString()));
  ASSERT_TRUE(two);
  EXPECT_EQ(in.pos(), std::uint64_t(both.size()));
  EXPECT_EQ(LockedDIB(two.dib).width(), 4);

  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write("both.bin", both));
  // The last argument is where in the file to start, here the first byte of the second picture.
  DibHolder fromFile(ReadGifFile(nullptr, dir.file("both.bin"), false, a.size()));
  ASSERT_TRUE(fromFile);
  EXPECT_TRUE(SamePicture(fromFile.dib, two.dib));
  EXPECT_TRUE(LooksLikeGif(reinterpret_cast<const unsigned char *>(b.constData()), 6));
  EXPECT_FALSE(LooksLikeGif(reinterpret_cast<const unsigned char *>("GIF87"), 5));
}

TEST(GifWriter, WrittenFilesReadBackIdenticallyEverywhere) {
  testing_support::TempDir dir;
  struct Case {
    int bits, w, h;
    bool interlaced;
  } cases[] = {{1, 13, 5, false}, {1, 9, 12, true}, {4, 17, 8, true}, {4, 3, 3, false},
               {8, 31, 9, false}, {8, 40, 23, true}, {8, 400, 300, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 bits %2x%3 %4").arg(c.bits).arg(c.w).arg(c.h).arg(c.interlaced).toStdString());
    // The large case is noise, so the code table fills and the writer starts over.
    DibHolder source(c.w == 400 ? QImageToDIB(Noise(c.w, c.h, 256, 7), 8)
                                : MakeDIB(c.w, c.h, c.bits, [&](int x, int y) { return Pattern(x, y, 1 << c.bits); }));
    const QString path = dir.file("w.gif");
    CGifWriter writer(source.dib);
    ASSERT_TRUE(writer.ready());
    ASSERT_TRUE(writer.finish_output_gif(path, c.interlaced));
    const QByteArray bytes = dir.read("w.gif");
    EXPECT_EQ(bytes.left(6), "GIF87a");
    EXPECT_EQ(std::uint8_t(bytes[10]), 0x80 | (c.bits - 1) << 4 | (c.bits - 1));
    // The signature and screen descriptor take 13 bytes and each colour 3, so the first image
    // starts at 19 for 1 bit and at 781 for 8. This holds only while the writer puts no extension
    // in front of the image.
    const int descriptor = 13 + 3 * (1 << c.bits);
    EXPECT_EQ(bytes[descriptor], ',');
    EXPECT_EQ(std::uint8_t(bytes[descriptor + 9]), c.interlaced ? 0x40 : 0);
    EXPECT_EQ(bytes[descriptor + 10], char(std::max(2, c.bits))) << "minimum code size";
    DibHolder read(ReadGifFile(nullptr, path, false));
    ASSERT_TRUE(read);
    EXPECT_TRUE(SamePicture(read.dib, source.dib));
    QString why;
    EXPECT_TRUE(SameColors(QImage::fromData(bytes, "GIF"), DIBToQImage(source.dib), &why)) << why.toStdString();
    // On a full run the comparison is made even if the tool was not found.
    if (ToolAvailable("giftopnm") || testing_support::FullRun()) {
      EXPECT_TRUE(SameColors(FromPnm(RunTool("giftopnm", {}, bytes)), DIBToQImage(source.dib), &why)) << why.toStdString();
    }
  }
}

TEST(GifWriter, RefusesDeepPicturesAndReportsWriteFailures) {
  testing_support::TempDir dir;
  DibHolder deep(MakeDIB(4, 4, 24, [](int x, int) { return std::uint32_t(x); }));
  {
    ReportRecorder reports;
    CGifWriter writer(deep.dib);
    EXPECT_FALSE(writer.ready());
    // Finishing a writer that is not ready must fail by itself and create no file, since a caller
    // may not have asked ready() first.
    EXPECT_FALSE(writer.finish_output_gif(dir.file("deep.gif"), false));
    EXPECT_TRUE(reports.errors.value(0).endsWith("Too many colors"));
    EXPECT_FALSE(QFile::exists(dir.file("deep.gif")));
  }
  DibHolder source(MakeDIB(300, 40, 8, [](int x, int y) { return Pattern(x, y, 200); }));
  // Each round makes a later write fail, until n is greater than the number of writes and the file
  // succeeds. That way a failure is tried at every write, without the test knowing how many there
  // are.
  for (int n = 1;; ++n) {
    // Ends the test should the writer never succeed, which would otherwise loop for ever.
    ASSERT_LT(n, 2000);
    ReportRecorder reports;
    CGifWriter writer(source.dib);
    const bool ok = [&] {
      // The hook lasts only as long as the lambda, so it is gone before the checks below run.
      ScopedHook fault(PictureFileWriter::failNthWriteForTests, n);
      return writer.finish_output_gif(dir.file("f.gif"), true);
    }();
    if (ok) break;
    EXPECT_EQ(reports.errors.size(), 1);
    // Neither the target nor a partly written file may remain, whichever write failed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << n;
  }
}
