// The PNG reader and writer against Qt's decoding and against values computed from fixtures
// written here with plain libpng calls.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>

#include <cmath>
#include <functional>
#include <csetjmp>
#include <png.h>
#include <zlib.h>

#include "imaging/codecsettings.h"
#include "imaging/png.h"
#include "imaging/picturefile.h"
#include "tests/imaging/codectest.h"
#include "tests/support/testsupport.h"

using namespace codectest;

namespace {

// The same description drives both sides of a comparison: encodePng stores its samples and
// expectedPicture computes what they must decode to. No pixel array is kept, since sampleOf gives
// both of them the same values. The default width of 13 is odd so that packed rows end inside a
// byte: 13 pixels of 1 bit take 2 bytes, with 3 bits over.
struct PngFixture {
  int width = 13, height = 7;
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  // Must not exceed what the depth can index, 16 entries at 4 bits for instance, because sampleOf
  // draws its indices from the whole range.
  int paletteSize = 0;          // palette pictures: entries written
  // May be shorter than the palette; PNG takes the entries past its end as opaque.
  QList<int> transparency;      // palette alphas (tRNS)
  bool background = false;
  // Given at the fixture's own depth, so white is 255 at 8 bits and 0xFFFF at 16. Ignored unless
  // background is set.
  png_color_16 backgroundColor{};
  double gamma = 0;             // gAMA when above 0
};

// A palette pixel counts as one channel because the file stores its index, not its colour.
int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

// The sample value the fixture stores for pixel (x, y), channel c, at depth bits.
int sampleOf(const PngFixture &f, int x, int y, int c) {
  const int max = (1 << f.depth) - 1;
  // The index stays inside the palette: with 13 entries, pixel (12, 6) gives 30 % 13 = 4. The
  // lower bound of 1 prevents a division by zero when no palette size is set.
  if (f.colorType == PNG_COLOR_TYPE_PALETTE) return (x + 3 * y) % std::max(1, f.paletteSize);
  if (c == 3 || (f.colorType == PNG_COLOR_TYPE_GRAY_ALPHA && c == 1)) {
    // At 8 bits these are 0, 255, 128, 85 and 255, so the fully transparent, partly transparent
    // and opaque branches of the blending are all reached within five neighbouring pixels.
    const int alphas[] = {0, max, max / 2 + 1, max / 3, max};
    return alphas[(x + y) % 5];
  }
  // Unsigned arithmetic wraps by definition, so the pattern is the same on every run. Pixel (0, 0)
  // at 8 bits gives 0, 7 and 15 for channels 0 to 2 (0, 977 and 1954, shifted right by 7), which
  // would expose swapped channels.
  return int((unsigned(x) * 2654435761u + unsigned(y) * 40503u + unsigned(c) * 977u) >> 7) & max;
}

// The multipliers are odd, so 256 successive indices give 256 different colours and a wrong index
// shows up as a wrong colour. Entry 7 is (3, 178, 125): 259 % 256, 255 - 77 and 637 % 256.
png_color paletteEntry(int i) {
  return png_color{png_byte(i * 37 % 256), png_byte(255 - i * 11 % 256), png_byte(i * 91 % 256)};
}

// libpng's writer into bytes: `write` sets the header and writes the rows; empty on an error.
QByteArray writePng(const std::function<void(png_structp, png_infop)> &write) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here. Both pointers are set before this point and not
  // changed after it, so they still hold good values for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out, [](png_structp p, png_bytep d, size_t n) {
        static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(d), qsizetype(n));
      },
      nullptr);
  // The callback has to write the header and all rows, since png_write_end only closes the file
  // with its end chunk and fails if no image data came before it.
  write(png, info);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

QByteArray encodePng(const PngFixture &f) {
  return writePng([&f](png_structp png, png_infop info) {
    // The header goes first because libpng checks the palette and the transparency against its
    // colour type and depth. The set calls only record values in info; png_write_info puts the
    // chunks out in the order PNG demands.
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colorType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (int i = 0; i < f.paletteSize; ++i) palette.push_back(paletteEntry(i));
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    std::vector<png_byte> alphas(f.transparency.begin(), f.transparency.end());
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_color_16 bg = f.backgroundColor;
    if (f.background) png_set_bKGD(png, info, &bg);
    if (f.gamma > 0) png_set_gAMA(png, info, f.gamma);
    png_write_info(png, info);
    const int channels = channelsOf(f.colorType);
    const int bitsPerPixel = channels * f.depth;
    // Rounded up to whole bytes: 13 pixels of 2 bits are 26 bits, hence 4 bytes.
    const std::size_t rowBytes = (std::size_t(f.width) * bitsPerPixel + 7) / 8;
    // The rows start at zero because samples below 8 bits are combined into their bytes with OR;
    // this also leaves the unused bits at a row's end zero.
    std::vector<std::vector<png_byte>> rows(std::size_t(f.height), std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        for (int c = 0; c < channels; ++c) {
          const int v = sampleOf(f, x, y, c);
          const int index = x * channels + c;
          png_byte *row = rows[std::size_t(y)].data();
          if (f.depth == 16) {
            // PNG stores 16-bit samples with the high byte first, whatever the machine's own
            // order.
            row[2 * index] = png_byte(v >> 8);
            row[2 * index + 1] = png_byte(v & 0xFF);
          } else if (f.depth == 8) {
            row[index] = png_byte(v);
          } else {
            const int per = 8 / f.depth;
            // The leftmost sample takes the highest bits. At depth 2, sample 5 is the second of
            // the four in byte 1 and is shifted by (4 - 1 - 1) * 2 = 4.
            row[index / per] |= png_byte(v << ((per - 1 - index % per) * f.depth));
          }
        }
    std::vector<png_bytep> pointers;
    for (auto &r : rows) pointers.push_back(r.data());
    if (f.interlaced) png_set_interlace_handling(png);
    // The whole picture is handed over at once because an interlaced file takes its pixels in
    // several passes over the same rows, so the rows must live until this call returns.
    png_write_image(png, pointers.data());
  });
}

// The picture the reader must give for a fixture, computed from the stored samples.
QImage expectedPicture(const PngFixture &f) {
  QImage image(f.width, f.height, QImage::Format_RGB32);
  // Without a stored background, transparent pixels are expected to be laid over black.
  int bg[3] = {0, 0, 0};
  if (f.background) {
    bg[0] = f.depth == 16 ? f.backgroundColor.red >> 8 : f.backgroundColor.red;
    bg[1] = f.depth == 16 ? f.backgroundColor.green >> 8 : f.backgroundColor.green;
    bg[2] = f.depth == 16 ? f.backgroundColor.blue >> 8 : f.backgroundColor.blue;
  }
  // 16-bit samples lose their low byte, without rounding: 0xABCD becomes 0xAB. Smaller ones are
  // spread over the full range, so 2-bit values 0 to 3 give 0, 85, 170 and 255; 255 divides by 1,
  // 3 and 15, so nothing is lost.
  auto to8 = [&](int v) { return f.depth == 16 ? v >> 8 : f.depth == 8 ? v : v * 255 / ((1 << f.depth) - 1); };
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      int rgb[3];
      if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
        // The entry's colour is expected as it stands, even where the fixture gives it an alpha;
        // palette transparency is not blended into the picture.
        const png_color p = paletteEntry(sampleOf(f, x, y, 0));
        rgb[0] = p.red; rgb[1] = p.green; rgb[2] = p.blue;
      } else if (f.colorType == PNG_COLOR_TYPE_GRAY || f.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // The alpha channel of grey pictures plays no part in the expected result; only colour
        // pictures with alpha are blended below.
        rgb[0] = rgb[1] = rgb[2] = to8(sampleOf(f, x, y, 0));
      } else {
        for (int c = 0; c < 3; ++c) rgb[c] = to8(sampleOf(f, x, y, c));
        if (f.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
          const int a = to8(sampleOf(f, x, y, 3));
          for (int c = 0; c < 3; ++c) {
            if (a == 0) rgb[c] = bg[c];
            else if (a != 255) {
              // Divides by 255 with rounding, in integers. Colour 0 at alpha 128 over 255 gives t
              // = 255 * 127 + 128 = 32513, then (32513 + 127) / 256 = 127. The reader is compared
              // with a tolerance of 0, so its rounding must agree with this one exactly.
              const int t = rgb[c] * a + bg[c] * (255 - a) + 128;
              rgb[c] = (t + t / 256) / 256;
            }
          }
        }
      }
      image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
    }
  return image;
}

// The caller owns the returned handle, which the tests put into a DibHolder. It is null when the
// reader gives no picture.
HDIB readBytes(const QByteArray &bytes, PictureExtras *extras = nullptr) {
  return ReadPngMemory(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), extras);
}

// Colour type and interlace start at -1 because 0 is a real value for both: grey, and not
// interlaced.
struct IhdrFacts {
  int width = 0, height = 0, depth = 0, colorType = -1, interlace = -1, paletteSize = 0;
};

// Reads at fixed offsets: 8 bytes of signature, 4 of length and 4 of chunk type put the header's
// 13 data bytes at 16. With the 4-byte check sum that makes 33, and anything shorter returns the
// defaults.
IhdrFacts ihdrOf(const QByteArray &bytes) {
  IhdrFacts facts;
  if (bytes.size() < 33) return facts;
  auto be32 = [&](int at) { return (uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16) | (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]); };
  facts.width = be32(16);
  facts.height = be32(20);
  facts.depth = uchar(bytes[24]);
  facts.colorType = uchar(bytes[25]);
  facts.interlace = uchar(bytes[28]);
  const int plte = bytes.indexOf("PLTE");
  // A chunk's length stands in the four bytes before its type, and an entry takes three bytes: 768
  // means 256 entries. Without a palette chunk the size stays 0.
  if (plte > 0) facts.paletteSize = be32(plte - 4) / 3;
  return facts;
}

// Rewrites the IHDR's size fields and its CRC.
QByteArray withSize(QByteArray bytes, quint32 width, quint32 height) {
  // The image data is left as it was, so the header can claim far more pixels than the file holds.
  // The input must already be a PNG with a complete header chunk, as its length is not checked
  // here.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = char(width >> (24 - 8 * i));
    bytes[20 + i] = char(height >> (24 - 8 * i));
  }
  // The check sum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
  // stored behind them at 29. Without renewing it the file would be refused for a bad check sum
  // before its size mattered.
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()) + 12, 17));
  for (int i = 0; i < 4; ++i) bytes[29 + i] = char(crc >> (24 - 8 * i));
  return bytes;
}

// A grey picture of zeros, compressed as hard as zlib can: about the most a PNG's bytes expand.
QByteArray zeroGreyPng(int width, int height) {
  return writePng([width, height](png_structp png, png_infop info) {
    png_set_compression_level(png, Z_BEST_COMPRESSION);
    // With filtering off, every scan line is a zero filter byte followed by zeros, the longest
    // possible run for deflate. One row buffer then serves for the whole height.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t(width), 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  });
}

}  // namespace

// Each fixture goes to disk, comes back through ReadPngFile and must match the computed picture
// exactly. Where Qt's decoding follows the same rules, it serves as a second, independent witness.
TEST(PngReader, EveryColourTypeAndDepthGivesTheExpectedPicture) {
  struct Case {
    const char *name;
    PngFixture f;
    // Depth expected in the DIB, not in the file: 2-bit pictures come out with 4 bits, 16-bit
    // samples are cut to 8 per channel, and an alpha channel is gone after the read.
    int bitCount;
    // False for the cases with 16-bit samples or an alpha channel; those are held against
    // expectedPicture alone.
    bool qtExact;  // Qt's reader gives the same picture
  };
  auto make = [](int type, int depth, bool interlaced = false, int palette = 0) {
    PngFixture f;
    f.colorType = type;
    f.depth = depth;
    f.interlaced = interlaced;
    f.paletteSize = palette;
    return f;
  };
  PngFixture rgbaOverWhite = make(PNG_COLOR_TYPE_RGB_ALPHA, 8);
  rgbaOverWhite.background = true;
  rgbaOverWhite.backgroundColor.red = rgbaOverWhite.backgroundColor.green = rgbaOverWhite.backgroundColor.blue = 255;
  // The three background channels differ, so a mixed-up order would show. Only their high bytes
  // count in the expected picture: 0x12, 0xAB and 0x80.
  PngFixture rgba16OverColour = make(PNG_COLOR_TYPE_RGB_ALPHA, 16, true);
  rgba16OverColour.background = true;
  rgba16OverColour.backgroundColor.red = 0x1234;
  rgba16OverColour.backgroundColor.green = 0xABCD;
  rgba16OverColour.backgroundColor.blue = 0x8000;
  const Case cases[] = {
      {"grey 1", make(PNG_COLOR_TYPE_GRAY, 1), 1, true},
      {"grey 2", make(PNG_COLOR_TYPE_GRAY, 2), 4, true},
      {"grey 2 interlaced", make(PNG_COLOR_TYPE_GRAY, 2, true), 4, true},
      {"grey 4", make(PNG_COLOR_TYPE_GRAY, 4), 4, true},
      {"grey 8", make(PNG_COLOR_TYPE_GRAY, 8), 8, true},
      {"grey 16", make(PNG_COLOR_TYPE_GRAY, 16), 8, false},
      {"palette 1", make(PNG_COLOR_TYPE_PALETTE, 1, false, 2), 1, true},
      {"palette 2", make(PNG_COLOR_TYPE_PALETTE, 2, false, 4), 4, true},
      {"palette 4 interlaced", make(PNG_COLOR_TYPE_PALETTE, 4, true, 13), 4, true},
      {"palette 8", make(PNG_COLOR_TYPE_PALETTE, 8, false, 200), 8, true},
      {"RGB 8", make(PNG_COLOR_TYPE_RGB, 8), 24, true},
      {"RGB 8 interlaced", make(PNG_COLOR_TYPE_RGB, 8, true), 24, true},
      {"RGB 16", make(PNG_COLOR_TYPE_RGB, 16), 24, false},
      {"grey with alpha 8", make(PNG_COLOR_TYPE_GRAY_ALPHA, 8), 8, false},
      {"grey with alpha 16", make(PNG_COLOR_TYPE_GRAY_ALPHA, 16), 8, false},
      {"RGBA over black", make(PNG_COLOR_TYPE_RGB_ALPHA, 8), 24, false},
      {"RGBA over white", rgbaOverWhite, 24, false},
      {"RGBA 16 interlaced over a colour", rgba16OverColour, 24, false},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stands before the read so that the reader's messages land in it, and is made anew for each
    // case so that they don't add up.
    CodecSinks sinks;
    const QString path = dir.file("f.png");
    const QByteArray bytes = encodePng(c.f);
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(WriteAll(path, bytes));
    DibHolder dib(ReadPngFile(path));
    ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
    EXPECT_TRUE(sinks.errors.isEmpty());
    const DibInfo info = InfoOf(dib.dib);
    EXPECT_EQ(info.bitCount, c.bitCount);
    const QImage got = DibToImage(dib.dib);
    EXPECT_EQ(MaxChannelDifference(got, expectedPicture(c.f)), 0);
    if (c.qtExact) {
      EXPECT_EQ(MaxChannelDifference(got, QImage(path)), 0);
    }
  }
}

TEST(PngReader, TwoBitGreyIsWidenedToFourBits) {
  PngFixture f;
  f.colorType = PNG_COLOR_TYPE_GRAY;
  f.depth = 2;
  f.width = 3;
  f.height = 1;
  DibHolder dib(readBytes(encodePng(f)));
  ASSERT_TRUE(dib.dib);
  const DibInfo info = InfoOf(dib.dib);
  ASSERT_EQ(info.bitCount, 4);
  EXPECT_EQ(info.colorTable.mid(0, 4), (QList<QRgb>{qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)}));
  const QByteArray row = DibTopRow(dib.dib, 0);
  // The left pixel goes into the high half of the byte. The fixture's samples are 0, 3 and 2, so
  // the row reads 0x03 0x20, and the odd third pixel leaves the low half of the last byte zero.
  EXPECT_EQ(uchar(row[0]), (sampleOf(f, 0, 0, 0) << 4) | sampleOf(f, 1, 0, 0));
  EXPECT_EQ(uchar(row[1]), sampleOf(f, 2, 0, 0) << 4);
}

TEST(PngReader, HalfTransparentBlackOverWhiteGives127) {
  // One pixel: red 0 with alpha 128 over a white background.
  QByteArray bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &bytes, [](png_structp p, png_bytep d, size_t n) {
        static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(d), qsizetype(n));
      },
      nullptr);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0);
  png_color_16 white{0, 255, 255, 255, 0};
  png_set_bKGD(png, info, &white);
  png_write_info(png, info);
  // The second pixel has alpha 0 and a colour of 9, 9, 9 that must vanish entirely: the result
  // there is the plain white background.
  png_byte row[8] = {0, 200, 255, 128, 9, 9, 9, 0};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  DibHolder dib(readBytes(bytes));
  ASSERT_TRUE(dib.dib);
  const QImage image = DibToImage(dib.dib);
  EXPECT_EQ(qRed(image.pixel(0, 0)), 127);
  EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(PngReader, FirstFullyTransparentPaletteEntryBecomesTheTransparentColour) {
  PngFixture f;
  f.colorType = PNG_COLOR_TYPE_PALETTE;
  f.paletteSize = 16;
  // Only an alpha of exactly 0 counts, so 128 and 10 are passed over, and of the two zeros at 5
  // and 6 the first one wins.
  f.transparency = {255, 128, 255, 10, 255, 0, 0, 255};
  PictureExtras extras;
  DibHolder dib(readBytes(encodePng(f), &extras));
  ASSERT_TRUE(dib.dib);
  EXPECT_EQ(extras.transparentIndex, 5);
  f.transparency = {255, 128};
  // The same extras object is passed again while it still holds 5, so the -1 shows that the reader
  // resets the field and doesn't merely leave it alone.
  DibHolder none(readBytes(encodePng(f), &extras));
  EXPECT_EQ(extras.transparentIndex, -1);
}

TEST(PngReader, FileGammaIsAppliedForTheDisplay) {
  PngFixture f;
  f.colorType = PNG_COLOR_TYPE_GRAY;
  f.gamma = 1.0;  // linear samples: brightened by 1 / 2.2
  DibHolder dib(readBytes(encodePng(f)));
  ASSERT_TRUE(dib.dib);
  const QImage image = DibToImage(dib.dib);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // Black and white stay put while the middle rises: a sample of 64 becomes about 136. The
      // tolerance of 1 leaves room for rounding to whole values.
      const double expected = 255.0 * std::pow(sampleOf(f, x, y, 0) / 255.0, 1 / 2.2);
      EXPECT_NEAR(qRed(image.pixel(x, y)), expected, 1.0);
    }
}

TEST(PngReader, ProgressAndOffset) {
  PngFixture f;
  f.height = 801;
  f.width = 4;
  const QByteArray bytes = encodePng(f);
  {
    ProgressRecorder progress;
    DibHolder dib(readBytes(bytes));
    ASSERT_TRUE(dib.dib);
    EXPECT_EQ(progress.ranges, QList<int>{801});
    // The steps are expected to end one short of the range of 801.
    EXPECT_EQ(progress.stepped, 800);
    EXPECT_EQ(progress.ended, 1);
  }
  testing_support::TempDir dir;
  // The PNG starts behind 321 foreign bytes, so the read succeeds only if the offset is applied
  // before the signature is checked.
  ASSERT_TRUE(WriteAll(dir.file("c.bin"), QByteArray(321, 'z') + bytes));
  DibHolder dib(ReadPngFile(dir.file("c.bin"), 321));
  EXPECT_TRUE(dib.dib);
}

TEST(PngReader, TruncatedFilesKeepTheirUpperRows) {
  PngFixture f;
  f.width = 40;
  f.height = 40;
  const QByteArray full = encodePng(f);
  DibHolder whole(readBytes(full));
  ASSERT_TRUE(whole.dib);
  // Covers every cut from the empty file to one byte short. A cut may still give a picture; where
  // it gives none, exactly one message must explain it.
  for (int n = 0; n < full.size(); ++n) {
    CodecSinks sinks;
    DibHolder dib(readBytes(full.left(n)));
    if (!dib.dib) {
      ASSERT_EQ(sinks.errors.size(), 1) << n;
    }
  }
  CodecSinks sinks;
  // Half a file must give both at once, a picture and an error, so callers cannot take a non-null
  // handle as proof of a complete read.
  DibHolder dib(readBytes(full.left(full.size() / 2)));
  ASSERT_TRUE(dib.dib);
  ASSERT_EQ(sinks.errors.size(), 1);
  EXPECT_TRUE(sinks.errors[0].startsWith("libpng error: ")) << sinks.errors[0].toStdString();
  // The rows whose bytes were there are the whole picture's; the others stay black.
  const QImage part = DibToImage(dib.dib), all = DibToImage(whole.dib);
  EXPECT_EQ(part.copy(0, 0, 40, 2), all.copy(0, 0, 40, 2));
  for (int y = 0; y < 40; ++y) {
    // QImage's comparison includes the format, so a black row matches only if it has the same
    // format as the rows it is held against.
    QImage black(40, 1, QImage::Format_ARGB32);
    black.fill(qRgb(0, 0, 0));
    const QImage row = part.copy(0, y, 40, 1);
    EXPECT_TRUE(row == all.copy(0, y, 40, 1) || row == black) << y;
  }
}

// The picture's rows are not zeroed before decoding: every byte of a whole file's picture is
// written by the reader, and a cut file keeps the rows decoded and zeroes every other byte (the
// passes of an interlaced picture leave only their own pixels).
TEST(PngReader, RowsNotDecodedAreZeroedNotLeftOver) {
  struct Case {
    const char *name;
    int colorType, depth;
    bool interlaced;
    int palette;
  };
  const Case cases[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, 0},
      {"grey 2, widened", PNG_COLOR_TYPE_GRAY, 2, false, 0},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, 16},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, 0},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, 0},
      {"RGB with alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0},
      {"RGB with alpha, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 0},
      {"palette 4 interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, 16},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PngFixture f;
    f.width = 29;
    f.height = 23;
    f.colorType = c.colorType;
    f.depth = c.depth;
    f.interlaced = c.interlaced;
    f.paletteSize = c.palette;
    const QByteArray full = encodePng(f);
    QString why;
    DibHolder whole(ReadOverDirtyMemory([&] { return readBytes(full); }, &why));
    ASSERT_TRUE(whole.dib) << why.toStdString();
    const int height = InfoOf(whole.dib).height;
    // The last 12 bytes are the end chunk, which holds no picture data, so the cuts stay before
    // it. Steps of 7 spread them over the data without trying each length.
    for (qsizetype n = full.size() / 3; n < full.size() - 12; n += 7) {
      CodecSinks sinks;
      const std::size_t size = GlobalSize(whole.dib);
      // Uses the size of the whole picture's block and comes right before the read, so that the
      // new picture is likely to get memory with old contents. Rows the reader forgot to clear
      // would then show as non-zero bytes.
      DirtyFreedMemory(size);
      DibHolder cut(readBytes(full.left(n)));
      if (!cut.dib) continue;
      EXPECT_TRUE(RowTailsAreZero(cut.dib, &why)) << n << ": " << why.toStdString();
      // Counts the upper rows that equal the whole picture's; only those below the first
      // difference have to prove that they were cleared.
      int decoded = 0;
      while (decoded < height && DibTopRow(cut.dib, decoded) == DibTopRow(whole.dib, decoded)) ++decoded;
      for (int y = decoded; y < height; ++y) {
        const QByteArray row = DibTopRow(cut.dib, y), expected = DibTopRow(whole.dib, y);
        for (qsizetype i = 0; i < row.size(); ++i) {
          // Without interlacing a row is decoded whole or not at all; with it, each pixel is.
          const unsigned char got = std::uint8_t(row[i]), all = std::uint8_t(expected[i]);
          // An interlaced byte may be half decoded, as two 4-bit pixels share it, so it may hold
          // only bits that the whole picture has too. For a whole byte of 0x5A, 0x50 passes but
          // 0x51 fails, because 0x51 & ~0x5A is 1.
          const bool ok = c.interlaced ? (got & ~all) == 0 : got == 0;
          if (!ok) {
            ADD_FAILURE() << "cut at " << n << ": row " << y << " byte " << i << " is " << int(got);
            break;
          }
        }
      }
    }
  }
}

TEST(PngReader, DamagedAndAbsurdFilesAreRefusedWithOneSentence) {
  PngFixture f;
  const QByteArray good = encodePng(f);
  struct Case {
    const char *name;
    QByteArray bytes;
    // Left empty where only the number of messages is checked and not the wording.
    QString text;
  };
  const Case cases[] = {
      {"not a PNG", QByteArray("GIF89a and more bytes"), "Not a PNG file: incorrect signature"},
      {"empty", QByteArray(), "Not a PNG file: incorrect signature"},
      {"width beyond the limits", withSize(good, 70000, 7), QString()},
      {"too large to hold", withSize(good, 60000, 60000), "The PNG picture is too large to be loaded."},
      // 840 MB of rows from a few hundred bytes: more than deflate can expand them to.
      {"more than its bytes can hold", withSize(good, 20000, 14000), "The PNG picture is too large to be loaded."},
      {"zero height", withSize(good, 13, 0), QString()},
      {"damaged IHDR CRC", QByteArray(good).replace(30, 1, "\x77"), QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CodecSinks sinks;
    DibHolder dib(readBytes(c.bytes));
    EXPECT_EQ(dib.dib, nullptr);
    ASSERT_EQ(sinks.errors.size(), 1);
    if (!c.text.isEmpty()) {
      EXPECT_EQ(sinks.errors[0], c.text);
    }
  }
  // The fixed seed makes the 400 damaged files the same on every run, so a failure can be
  // repeated.
  QRandomGenerator random(5);
  for (int i = 0; i < 400; ++i) {
    QByteArray bytes = good;
    // Flips start behind the 8-byte signature so that the damage reaches the chunks. Both may hit
    // the same bit and undo each other, which is one reason why a picture is accepted as a result
    // here.
    for (int k = 0; k < 2; ++k) bytes[8 + int(random.bounded(bytes.size() - 8))] ^= char(1 << random.bounded(8));
    CodecSinks sinks;
    DibHolder dib(readBytes(bytes));
    if (!dib.dib) {
      ASSERT_EQ(sinks.errors.size(), 1);
    }
  }
}

TEST(PngReader, TheSmallestFileOfALargePictureStillLoads) {
  // 16400 x 16400 grey is 269 MB of rows, above what any file may claim unbacked; zlib at its
  // best packs them about 1030 times, close to deflate's limit of 1032.
  const QByteArray bytes = zeroGreyPng(16400, 16400);
  ASSERT_FALSE(bytes.isEmpty());
  // Makes sure the fixture is as tight as the test needs: 16400 rows of 16401 bytes are 268976400
  // bytes, so a file below 270000 has been packed more than 996 times. The reader's size check
  // must let this through while refusing the 20000 x 14000 claim of the test above.
  ASSERT_LT(bytes.size(), 270000);
  CodecSinks sinks;
  DibHolder dib(readBytes(bytes));
  ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
  const DibInfo info = InfoOf(dib.dib);
  EXPECT_EQ(info.width, 16400);
  EXPECT_EQ(info.height, 16400);
  EXPECT_TRUE(sinks.errors.isEmpty());
}

// A picture wanted at a smaller size comes back averaged over squares of a whole factor, edges
// included, as the whole read would look so averaged; an interlaced picture is read whole.
TEST(PngReader, AWantedSizeAveragesSquaresOfEveryColourType) {
  // The palette size comes before the interlace flag here, the other way round from the helper of
  // the same name in the colour test.
  auto make = [](int type, int depth, int palette = 0, bool interlaced = false) {
    PngFixture f;
    f.width = 61;  // not a multiple of the factor: the last squares are part-filled
    f.height = 37;
    f.colorType = type;
    f.depth = depth;
    f.paletteSize = palette;
    f.interlaced = interlaced;
    return f;
  };
  PngFixture paletteWithAlpha = make(PNG_COLOR_TYPE_PALETTE, 8, 200);
  // The expected picture ignores these alphas, so the averages must be built from the plain
  // palette colours.
  paletteWithAlpha.transparency = {0, 128, 255};
  PngFixture rgbaOverWhite = make(PNG_COLOR_TYPE_RGB_ALPHA, 16);
  rgbaOverWhite.background = true;
  rgbaOverWhite.backgroundColor.red = rgbaOverWhite.backgroundColor.green = rgbaOverWhite.backgroundColor.blue = 0xFFFF;
  struct Case {
    const char *name;
    PngFixture f;
    bool reduced;
  };
  const Case cases[] = {
      {"grey 1", make(PNG_COLOR_TYPE_GRAY, 1), true},
      {"grey 4", make(PNG_COLOR_TYPE_GRAY, 4), true},
      {"grey 16", make(PNG_COLOR_TYPE_GRAY, 16), true},
      {"palette 2", make(PNG_COLOR_TYPE_PALETTE, 2, 4), true},
      {"palette 8 with transparency", paletteWithAlpha, true},
      {"RGB 8", make(PNG_COLOR_TYPE_RGB, 8), true},
      {"grey with alpha", make(PNG_COLOR_TYPE_GRAY_ALPHA, 8), true},
      {"RGBA 16 over white", rgbaOverWhite, true},
      {"RGB 8 interlaced", make(PNG_COLOR_TYPE_RGB, 8, 0, true), false},
  };
  constexpr int kFactor = 4;
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.file("f.png");
    ASSERT_TRUE(WriteAll(path, encodePng(c.f)));
    PngReadOptions options;
    // The callback names the smallest size that will do, here 15 x 9 for 61 x 37. A factor of 4
    // gives 16 x 10, while 5 would give 13 x 8 and fall short, so 4 is the largest that fits.
    options.sizeWanted = [](int width, int height, int *minWidth, int *minHeight) {
      *minWidth = width / kFactor;
      *minHeight = height / kFactor;
    };
    CodecSinks sinks;
    DibHolder dib(ReadPngFile(path, options, nullptr));
    ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
    const QImage whole = expectedPicture(c.f);
    if (!c.reduced) {
      EXPECT_EQ(MaxChannelDifference(DibToImage(dib.dib), whole), 0);
      continue;
    }
    // Even grey and palette pictures come back in true colour, since an average of palette colours
    // need not be in the palette.
    EXPECT_EQ(InfoOf(dib.dib).bitCount, 24);
    QImage averaged((whole.width() + kFactor - 1) / kFactor, (whole.height() + kFactor - 1) / kFactor, QImage::Format_RGB32);
    for (int y = 0; y < averaged.height(); ++y)
      for (int x = 0; x < averaged.width(); ++x) {
        int sum[3] = {0, 0, 0}, n = 0;
        // Squares at the right and lower edges are clipped, and n counts the pixels really there.
        // With 61 = 15 * 4 + 1 and 37 = 9 * 4 + 1, the corner square is a single pixel; dividing
        // by 16 regardless would darken the edges.
        for (int v = y * kFactor; v < std::min(whole.height(), (y + 1) * kFactor); ++v)
          for (int u = x * kFactor; u < std::min(whole.width(), (x + 1) * kFactor); ++u, ++n) {
            const QRgb px = whole.pixel(u, v);
            sum[0] += qRed(px);
            sum[1] += qGreen(px);
            sum[2] += qBlue(px);
          }
        // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives (10 +
        // 2) / 4 = 3.
        averaged.setPixel(x, y, qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n));
      }
    EXPECT_EQ(MaxChannelDifference(DibToImage(dib.dib), averaged), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Writer

TEST(PngWriter, EveryDepthReadsBackIdentically) {
  testing_support::TempDir dir;
  QImage indexed(29, 11, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table << qRgb(i, 255 - i, (i * 7) & 0xFF);
  indexed.setColorTable(table);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 29; ++x) indexed.setPixel(x, y, uint((x * 13 + y * 5) & 0xFF));
  struct Case {
    const char *name;
    int bitCount;
    int pngDepth, pngType, paletteSize;
  };
  // Type 3 is a palette picture and type 2 plain RGB. A 32-bit DIB is thus written without an
  // alpha channel, and a 16-bit one is widened to 8 bits per channel.
  const Case cases[] = {
      {"1 bit", 1, 1, 3, 2}, {"4 bits", 4, 4, 3, 16}, {"8 bits", 8, 8, 3, 256},
      {"16 bits", 16, 8, 2, 0}, {"24 bits", 24, 8, 2, 0}, {"32 bits", 32, 8, 2, 0},
  };
  for (bool interlaced : {false, true}) {
    // The writer takes this from shared settings and not from an argument, so it must be set
    // before the write; it is put back after the loops for the tests that follow.
    codecSettings().pngInterlaced = interlaced;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
      const QImage source = c.bitCount <= 8 ? indexed : PhotoLike(29, 11);
      DibHolder dib(DibFromImage(source, c.bitCount));
      const QString path = dir.file("w.png");
      CodecSinks sinks;
      ASSERT_TRUE(WritePngFile(dib.dib, path));
      EXPECT_TRUE(sinks.errors.isEmpty());
      const IhdrFacts facts = ihdrOf(ReadAll(path));
      EXPECT_EQ(facts.depth, c.pngDepth);
      EXPECT_EQ(facts.colorType, c.pngType);
      EXPECT_EQ(facts.paletteSize, c.paletteSize);
      EXPECT_EQ(facts.interlace, interlaced ? 1 : 0);
      DibHolder back(ReadPngFile(path));
      ASSERT_TRUE(back.dib);
      // Compared with the DIB that was written and not with the source image, so colours lost in
      // making a 1-bit or 4-bit DIB don't count against the writer.
      EXPECT_EQ(MaxChannelDifference(DibToImage(back.dib), DibToImage(dib.dib)), 0);
      EXPECT_EQ(MaxChannelDifference(QImage(path), DibToImage(dib.dib)), 0);
      if (c.bitCount <= 8) {
        EXPECT_EQ(InfoOf(back.dib).colorTable, InfoOf(dib.dib).colorTable);
        // Equal colours alone could hide a reordered palette; the colour table and the raw bytes
        // of a row show that the indices were kept as well.
        EXPECT_EQ(DibTopRow(back.dib, 3), DibTopRow(dib.dib, 3));
      }
    }
  }
  codecSettings().pngInterlaced = false;
  // Twelve writes went to the same name, so a single remaining file shows that they replaced it
  // and left no temporary files behind.
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"w.png"});
}

// A 124-byte header may carry its colour profile right behind it, before the rows (plug-ins and
// the clipboard hand such pictures over): the writer saves the rows, not the profile's bytes.
TEST(PngWriter, LongHeaderWithAProfileBehindItWritesItsOwnRows) {
  testing_support::TempDir dir;
  DibHolder plain(DibFromImage(PhotoLike(9, 5), 24));
  const QByteArray profile = IccProfileBytes();
  // A 24-bit DIB has no colour table here, so all that follows the 40-byte header is rows.
  const std::size_t rows = std::size_t(GlobalSize(plain.dib)) - 40;
  // GHND zeroes the block, which leaves the long header's fields that are not filled in below at
  // 0.
  DibHolder v5(GlobalAlloc(GHND, 124 + std::size_t(profile.size()) + rows));
  {
    const unsigned char *src = static_cast<const unsigned char *>(GlobalLock(plain.dib));
    auto *p = static_cast<unsigned char *>(GlobalLock(v5.dib));
    std::memcpy(p, src, 40);
    const DWORD header[] = {124}, type[] = {0x4D424544}, where[] = {124, DWORD(profile.size())};  // 'MBED'
    // Has to come after the copy above, which brings along the old header size of 40.
    std::memcpy(p, header, 4);
    std::memcpy(p + 56, type, 4);
    // The profile's offset, counted from the start of the header, and its size are neighbouring
    // fields and are filled in one copy. The rows then begin at 124 plus the profile's size; a
    // writer that started at 124 would save profile bytes as pixels.
    std::memcpy(p + 112, where, 8);
    std::memcpy(p + 124, profile.constData(), std::size_t(profile.size()));
    std::memcpy(p + 124 + profile.size(), src + 40, rows);
    GlobalUnlock(v5.dib);
    GlobalUnlock(plain.dib);
  }
  CodecSinks sinks;
  ASSERT_TRUE(WritePngFile(v5.dib, dir.file("v5.png")));
  DibHolder back(ReadPngFile(dir.file("v5.png")));
  ASSERT_TRUE(back.dib);
  EXPECT_EQ(MaxChannelDifference(DibToImage(back.dib), DibToImage(plain.dib)), 0);
}

TEST(PngWriter, FailedWritesLeaveTheOldFileWhole) {
  DibHolder dib(DibFromImage(PhotoLike(200, 150), 24));
  // The returned count has to exceed 3, so the check cannot pass by having exercised next to
  // nothing.
  EXPECT_GT(CheckWriteFaultsKeepOldFile([&](const QString &path) { return WritePngFile(dib.dib, path); }), 3);
  testing_support::TempDir dir;
  // Created after the fault check so that its messages aren't counted. Both failures below report
  // into it, hence one message after the missing directory and two after the null picture.
  CodecSinks sinks;
  EXPECT_FALSE(WritePngFile(dib.dib, dir.file("missing/x.png")));
  EXPECT_EQ(sinks.errors.size(), 1);
  EXPECT_FALSE(WritePngFile(nullptr, dir.file("x.png")));
  EXPECT_EQ(sinks.errors.size(), 2);
}
