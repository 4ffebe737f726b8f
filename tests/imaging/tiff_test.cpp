// The TIFF reader and writer against libtiff's own RGBA reader on fixtures written here with
// libtiff calls, covering each depth, palette, compression and layout.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <tiffio.h>
#include <vector>

#include "imaging/tiff.h"
#include "tests/imaging/codectest.h"
#include "tests/support/testsupport.h"

using namespace codectest;

namespace {

// Describes one test file. The default size is awkward on purpose of coverage: 37 one-bit pixels
// leave 3 unused bits in the fifth byte, 21 rows in strips of 4 leave a last strip of one row, and
// 16-pixel tiles overhang at the right and bottom.
struct TiffFixture {
  int width = 37, height = 21;
  std::uint16_t bps = 8, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
  std::uint16_t planar = PLANARCONFIG_CONTIG, predictor = 0;
  std::uint32_t rowsPerStrip = 4;
  int tile = 0;                      // tile size when tiled
  bool eightBitColormap = false;
  int pages = 1;
  bool markPages = true;             // NewSubfileType 2 on every page
  bool ycbcrSubsampled = false;
};

// The sample value of pixel (x, y), sample c, page p.
int sampleOf(const TiffFixture &f, int x, int y, int c, int p = 0) {
  // Hashes the position into 16 bits and keeps the low ones for smaller depths, so tests can
  // recompute a sample instead of storing it. Pixel (1, 0), sample 0, page 0 gives 7100 at 16
  // bits, 188 at 8 and 12 at 4. The arithmetic is unsigned because the product is meant to wrap.
  const int max = (1 << f.bps) - 1;
  const unsigned h = unsigned(x) * 2654435761u ^ unsigned(y * 7919 + c * 104729 + p * 31337);
  const int v = int((h >> 9) & 0xFFFF);
  return f.bps == 16 ? v : v & max;
}

// Gives one colour map entry for a channel. Entry 1 is red 37, green 131, blue 133. The usual
// 16-bit form multiplies by 257, which repeats the byte in both halves and takes 255 to 65535; the
// 8-bit form stores the small number unscaled.
std::uint16_t colormapValue(int i, int channel, bool eightBit) {
  const int c = (i * (channel == 0 ? 37 : channel == 1 ? 91 : 53) + channel * 40) & 0xFF;
  return std::uint16_t(eightBit ? c : c * 257);
}

// Writes the fixture page by page: tags first, then the samples as plain rows, then those rows as
// tiles or scanlines. It returns void because the fatal assertions need that, and such an
// assertion leaves only this helper, so the calling test goes on.
void writeTiff(const QString &path, const TiffFixture &f) {
  TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_TRUE(tif);
  for (int page = 0; page < f.pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(f.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(f.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    // The compression has to be set before the predictor and JPEG tags below, since libtiff knows
    // those tags only once the codec that owns them is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, f.planar);
    if (f.predictor) TIFFSetField(tif, TIFFTAG_PREDICTOR, f.predictor);
    if (f.pages > 1 && f.markPages) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, std::uint32_t(FILETYPE_PAGE));
    // The number of samples the colour model itself uses. Any beyond it must be declared as extra
    // samples: RGB with 4 samples a pixel has one.
    const int base = f.photometric == PHOTOMETRIC_RGB || f.photometric == PHOTOMETRIC_YCBCR ? 3
                     : f.photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
    if (f.spp > base) {
      std::vector<std::uint16_t> extra(std::size_t(f.spp - base), EXTRASAMPLE_UNSPECIFIED);
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(extra.size()), extra.data());
    }
    if (f.photometric == PHOTOMETRIC_PALETTE) {
      // libtiff takes 1 << bits-per-sample entries from each of the three arrays, so the depth
      // must already be set and the arrays must be that long: 4 entries for 2 bits, 256 for 8.
      std::vector<std::uint16_t> map[3];
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < (1 << f.bps); ++i) map[c].push_back(colormapValue(i, c, f.eightBitColormap));
      TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // In this colour mode libtiff accepts RGB rows for a YCbCr file and converts them while
    // compressing, so the same row layout serves both.
    if (f.compression == COMPRESSION_JPEG) {
      TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
      if (f.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // The default for YCbCr is chroma shared by 2 x 2 pixels, which would need a different data
    // layout. At 1 x 1 each pixel has its own three samples and the rows are built as for RGB.
    if (f.photometric == PHOTOMETRIC_YCBCR && f.compression != COMPRESSION_JPEG)
      TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, std::uint16_t(1), std::uint16_t(1));
    if (f.tile) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(f.tile));
      TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(f.tile));
    } else {
      // JPEG strips must hold whole coding blocks. With chroma halved vertically a block covers 16
      // rows, so the fixture's usual 4 would not be accepted.
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.compression == COMPRESSION_JPEG ? 16u : f.rowsPerStrip);
    }
    // Separate planes are treated as several one-sample pictures, and interleaved data as one
    // picture with all the samples in each pixel. The loops below then serve both.
    const int planes = f.planar == PLANARCONFIG_SEPARATE ? f.spp : 1;
    const int perPixel = f.planar == PLANARCONFIG_SEPARATE ? 1 : f.spp;
    // Rounds up to whole bytes: 37 pixels take 5 bytes at 1 bit, 19 at 4 bits and 111 as 8-bit
    // RGB.
    const std::size_t rowBytes = (std::size_t(f.width) * perPixel * f.bps + 7) / 8;
    // The whole page as rows of each plane.
    std::vector<std::vector<unsigned char>> rows(std::size_t(planes * f.height), std::vector<unsigned char>(rowBytes));
    for (int plane = 0; plane < planes; ++plane)
      for (int y = 0; y < f.height; ++y) {
        // Planes are stored one after another, so row 0 of plane 1 in a 21-row picture is element
        // 21.
        unsigned char *row = rows[std::size_t(plane * f.height + y)].data();
        for (int x = 0; x < f.width; ++x)
          for (int k = 0; k < perPixel; ++k) {
            // The sample number comes from the plane or from the place within the pixel, so both
            // arrangements of a file describe the same colours.
            const int c = planes > 1 ? plane : k;
            const int v = sampleOf(f, x, y, c, page);
            const std::size_t index = std::size_t(x) * perPixel + k;
            if (f.bps == 16) {
              // Stored in the machine's own byte order, which is what libtiff expects in a buffer
              // given to it for writing.
              reinterpret_cast<std::uint16_t *>(row)[index] = std::uint16_t(v);
            } else if (f.bps == 8) {
              row[index] = static_cast<unsigned char>(v);
            } else {
              // Small samples are packed from the high bits down. At 2 bits a byte holds 4, so
              // sample 5 goes into byte 1 shifted left by (4 - 1 - 1) * 2 = 4. The OR relies on
              // the rows having started as zeros.
              const int per = 8 / f.bps;
              row[index / per] |= static_cast<unsigned char>(v << ((per - 1 - index % per) * f.bps));
            }
          }
      }
    if (f.tile) {
      std::vector<unsigned char> tile(std::size_t(TIFFTileSize(tif)));
      const std::size_t tileRow = std::size_t(TIFFTileRowSize(tif));
      for (int plane = 0; plane < planes; ++plane)
        for (int ty = 0; ty < f.height; ty += f.tile)
          for (int tx = 0; tx < f.width; tx += f.tile) {
            // One buffer serves all the tiles, so it is cleared each time. Otherwise the
            // overhanging part of an edge tile would hold samples of the tile before it.
            std::fill(tile.begin(), tile.end(), 0);
            // Byte offset of the tile's left edge within the row. The division is exact for the
            // 16-pixel tiles used here: pixel 16 at 1 bit is byte 2, and pixel 32 in RGB is byte
            // 96.
            const std::size_t at = std::size_t(tx) * perPixel * f.bps / 8;
            // Copies only what the picture has. In the last RGB tile of a 111-byte row that is 111
            // - 96 = 15 bytes and not the full 48, and rows below the picture are left zero.
            for (int r = 0; r < f.tile && ty + r < f.height; ++r)
              std::memcpy(tile.data() + r * tileRow, rows[std::size_t(plane * f.height + ty + r)].data() + at,
                          std::min(tileRow, rowBytes - at));
            // libtiff finds the tile from the pixel position of its corner; the plane number
            // matters only when the planes are separate.
            ASSERT_GE(TIFFWriteTile(tif, tile.data(), std::uint32_t(tx), std::uint32_t(ty), 0, std::uint16_t(plane)), 0);
          }
    } else {
      // Rows go out from top to bottom, one plane after another, because compressed strips have to
      // be written in sequence.
      for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < f.height; ++y)
          ASSERT_GE(TIFFWriteScanline(tif, rows[std::size_t(plane * f.height + y)].data(), std::uint32_t(y),
                                      std::uint16_t(plane)), 0);
    }
    // Finishes this page and begins an empty directory, which is why the loop sets all the tags
    // again for the next one.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

// libtiff's own RGBA reading of a page, top row first; a null image when libtiff cannot read it.
QImage libtiffPicture(const QString &path, int page = 0) {
  TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tif) return {};
  // Pages are counted from 0.
  TIFFSetDirectory(tif, tdir_t(page));
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  QImage image;
  // The plain RGBA call puts the bottom row first, so the orientation is asked for explicitly. The
  // final 0 tells libtiff to carry on after a decoding error.
  if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    image = QImage(int(w), int(h), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t p = raster[std::size_t(y) * w + x];
        // The raster packs its channels in libtiff's own order, so they are taken apart with its
        // macros and not copied as a QRgb. Alpha is dropped.
        image.setPixel(int(x), int(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
      }
  }
  TIFFClose(tif);
  return image;
}

// A fixture of one sample layout and compression.
TiffFixture LayoutFixture(std::uint16_t photometric, std::uint16_t bps, std::uint16_t spp, std::uint16_t compression) {
  TiffFixture f;
  f.photometric = photometric;
  f.bps = bps;
  f.spp = spp;
  f.compression = compression;
  return f;
}

HDIB readBytes(const QByteArray &bytes) {
  return ReadTiffMemory(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
}

// Little-endian IFD entry value offset of a tag in the first directory, -1 when absent.
int entryValueAt(const QByteArray &b, int tag) {
  // The casts to uchar matter: a byte of 0x80 or more in a signed char would be extended and spoil
  // the bits above it.
  auto u16 = [&](int at) { return uchar(b[at]) | (uchar(b[at + 1]) << 8); };
  auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
  const int ifd = u32(4);
  const int count = u16(ifd);
  for (int i = 0; i < count; ++i) {
    // A directory is a 2-byte count followed by 12-byte entries of tag, type, count and value,
    // with the value 8 bytes in. With the directory at 8, the third entry starts at 34 and its
    // value is at 42.
    const int e = ifd + 2 + 12 * i;
    if (u16(e) == tag) return e + 8;
  }
  return -1;
}

}  // namespace

// Writes each layout, reads it once with the project's reader and once with libtiff, and requires
// identical colours. It also fixes the bitmap depth a layout leads to and checks that reading from
// memory agrees with reading from the file.
TEST(TiffReader, MatchesLibtiffForEveryLayout) {
  struct Case {
    const char *name;
    TiffFixture f;
    int bitCount;
  };
  const auto make = LayoutFixture;
  TiffFixture deflatePredictor = make(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_ADOBE_DEFLATE);
  // Predictor 2 stores differences between neighbouring samples, so the decoder has to sum them up
  // along the row.
  deflatePredictor.predictor = 2;
  TiffFixture tiledGrey = make(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE);
  tiledGrey.tile = 16;
  TiffFixture tiledRgb = make(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW);
  tiledRgb.tile = 16;
  TiffFixture tiledBilevel = make(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_PACKBITS);
  tiledBilevel.tile = 16;
  TiffFixture separate = make(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE);
  separate.planar = PLANARCONFIG_SEPARATE;
  TiffFixture eightBitMap = make(PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_NONE);
  eightBitMap.eightBitColormap = true;
  TiffFixture oneStrip = make(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW);
  // More rows a strip than the picture has, so all 21 rows fall into a single strip.
  oneStrip.rowsPerStrip = 100000;
  // The last number is the depth expected of the bitmap and not that of the file: 2-bit samples
  // are widened to 4, 16-bit grey is reduced to 8, and four samples a pixel give 32.
  const Case cases[] = {
      {"bilevel white is zero, G4", make(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4), 1},
      {"bilevel white is zero, G3", make(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3), 1},
      {"bilevel black is zero, PackBits", make(PHOTOMETRIC_MINISBLACK, 1, 1, COMPRESSION_PACKBITS), 1},
      {"bilevel tiled", tiledBilevel, 1},
      {"grey 2 LZW", make(PHOTOMETRIC_MINISBLACK, 2, 1, COMPRESSION_LZW), 4},
      {"grey 4", make(PHOTOMETRIC_MINISBLACK, 4, 1, COMPRESSION_NONE), 4},
      {"grey 4 white is zero", make(PHOTOMETRIC_MINISWHITE, 4, 1, COMPRESSION_NONE), 4},
      {"grey 8 Deflate with predictor", deflatePredictor, 8},
      {"grey 8 white is zero", make(PHOTOMETRIC_MINISWHITE, 8, 1, COMPRESSION_LZW), 8},
      {"grey 8 tiled", tiledGrey, 8},
      {"grey 16", make(PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZW), 8},
      {"palette 1", make(PHOTOMETRIC_PALETTE, 1, 1, COMPRESSION_NONE), 1},
      {"palette 2", make(PHOTOMETRIC_PALETTE, 2, 1, COMPRESSION_PACKBITS), 4},
      {"palette 4", make(PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_LZW), 4},
      {"palette 8", make(PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_ADOBE_DEFLATE), 8},
      {"palette 8 with an 8-bit colour map", eightBitMap, 8},
      {"RGB 8", make(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE), 24},
      {"RGB 8 in one strip", oneStrip, 24},
      {"RGB 8 tiled LZW", tiledRgb, 24},
      {"RGB with a fourth sample", make(PHOTOMETRIC_RGB, 8, 4, COMPRESSION_NONE), 32},
      {"RGB JPEG", make(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_JPEG), 24},
      {"YCbCr JPEG", make(PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG), 24},
      {"YCbCr uncompressed", make(PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_NONE), 24},
      {"RGB in separate planes", separate, 24},
      {"CMYK 8", make(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW), 32},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.file("f.tif");
    writeTiff(path, c.f);
    const QImage reference = libtiffPicture(path);
    // Without a reference there is nothing to compare with, so a fixture that libtiff itself
    // cannot read ends the test here and is not blamed on the reader.
    ASSERT_FALSE(reference.isNull());
    CodecSinks sinks;
    DibHolder dib(ReadTiffFile(path));
    ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
    EXPECT_TRUE(sinks.errors.isEmpty()) << sinks.errors.join("; ").toStdString();
    const DibInfo info = InfoOf(dib.dib);
    EXPECT_EQ(info.bitCount, c.bitCount);
    EXPECT_EQ(MaxChannelDifference(DibToImage(dib.dib), reference), 0);
    if (c.bitCount == 32) {
      // The fourth sample of the file does not reach the bitmap. At pixel (0, 0) the fixture holds
      // 101 there, while the bitmap's fourth byte must be 0.
      EXPECT_EQ(DibTopRow(dib.dib, 0).at(3), 0);
    }
    // The memory reader gives the same picture.
    DibHolder fromMemory(readBytes(ReadAll(path)));
    ASSERT_TRUE(fromMemory.dib);
    EXPECT_EQ(DibToImage(fromMemory.dib), DibToImage(dib.dib));
  }
}

// The picture's rows are not zeroed before decoding: every layout writes each row whole, the
// unused bits of a last byte and the padding included.
TEST(TiffReader, EveryLayoutWritesItsRowsWhole) {
  const auto make = [](std::uint16_t photometric, std::uint16_t bps, std::uint16_t spp) {
    return LayoutFixture(photometric, bps, spp, COMPRESSION_NONE);
  };
  // Tiled one-bit data is the case with the most to go wrong at the edge: the last tile is 16
  // pixels wide, but only 5 of them belong to the picture.
  TiffFixture tiled = make(PHOTOMETRIC_MINISBLACK, 1, 1);
  tiled.tile = 16;
  const std::pair<const char *, TiffFixture> cases[] = {
      {"bilevel", make(PHOTOMETRIC_MINISWHITE, 1, 1)},
      {"bilevel tiled", tiled},
      {"grey 2", make(PHOTOMETRIC_MINISBLACK, 2, 1)},
      {"palette 4", make(PHOTOMETRIC_PALETTE, 4, 1)},
      {"grey 16", make(PHOTOMETRIC_MINISBLACK, 16, 1)},
      {"grey with alpha", make(PHOTOMETRIC_MINISBLACK, 8, 2)},
      {"RGB 8", make(PHOTOMETRIC_RGB, 8, 3)},
      {"RGB with a fourth sample", make(PHOTOMETRIC_RGB, 8, 4)},
      {"CMYK", make(PHOTOMETRIC_SEPARATED, 8, 4)},
      {"YCbCr", make(PHOTOMETRIC_YCBCR, 8, 3)},
  };
  testing_support::TempDir dir;
  for (const auto &[name, f] : cases) {
    SCOPED_TRACE(name);
    const QString path = dir.file("w.tif");
    writeTiff(path, f);
    const QByteArray bytes = ReadAll(path);
    QString why;
    CodecSinks sinks;
    // A null handle is the failure here, and the text explains it. Colours are not compared in
    // this test; the comparison with libtiff above does that.
    DibHolder dib(ReadOverDirtyMemory([&] { return readBytes(bytes); }, &why));
    EXPECT_TRUE(dib.dib) << why.toStdString() << " " << sinks.errors.join("; ").toStdString();
  }
}

// Compares against formulas worked out here, from the same samples the fixture was written with,
// and not against libtiff's picture.
TEST(TiffReader, CmykSixteenAndGreyWithAlphaFollowTheFormulas) {
  testing_support::TempDir dir;
  TiffFixture cmyk;
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  cmyk.bps = 16;
  cmyk.spp = 4;
  TiffFixture greyAlpha;
  greyAlpha.spp = 2;
  for (const TiffFixture &f : {cmyk, greyAlpha}) {
    const QString path = dir.file("f.tif");
    writeTiff(path, f);
    DibHolder dib(ReadTiffFile(path));
    ASSERT_TRUE(dib.dib);
    const QImage got = DibToImage(dib.dib);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        // Keeps the high byte of a 16-bit sample. Only the CMYK branch uses it; the grey fixture
        // has 8-bit samples, which this shift would turn into 0.
        auto s = [&](int c) { return sampleOf(f, x, y, c) >> 8; };
        if (f.spp == 4) {
          // Black scales the other inks, multiplying before the truncating division. With cyan 55
          // and black 155 the factor is 100, and red becomes 100 * 200 / 255 = 78.
          const int k = 255 - s(3);
          ASSERT_EQ(got.pixel(x, y), qRgb(k * (255 - s(0)) / 255, k * (255 - s(1)) / 255, k * (255 - s(2)) / 255));
        } else {
          // Grey is expected exactly as stored: the second sample is neither blended in nor
          // allowed to shift the pixels after it.
          const int v = sampleOf(f, x, y, 0);
          ASSERT_EQ(got.pixel(x, y), qRgb(v, v, v)) << x << "," << y;
        }
      }
  }
}

TEST(TiffReader, SixteenBitSamplesKeepTheirHighByte) {
  // One rule for every 16-bit sample, grey or colour, on every path (as PNG's 16-bit samples).
  struct Case {
    const char *name;
    TiffFixture f;
  };
  auto make = [](std::uint16_t photometric, std::uint16_t spp, std::uint16_t planar) {
    TiffFixture f;
    f.bps = 16;
    f.photometric = photometric;
    f.spp = spp;
    f.planar = planar;
    f.compression = COMPRESSION_ADOBE_DEFLATE;
    return f;
  };
  const Case cases[] = {
      {"grey", make(PHOTOMETRIC_MINISBLACK, 1, PLANARCONFIG_CONTIG)},
      {"RGB", make(PHOTOMETRIC_RGB, 3, PLANARCONFIG_CONTIG)},
      {"RGB with a fourth sample", make(PHOTOMETRIC_RGB, 4, PLANARCONFIG_CONTIG)},
      {"RGB in separate planes", make(PHOTOMETRIC_RGB, 3, PLANARCONFIG_SEPARATE)},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeTiff(dir.file("f.tif"), c.f);
    CodecSinks sinks;
    DibHolder dib(ReadTiffFile(dir.file("f.tif")));
    ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
    const QImage got = DibToImage(dib.dib);
    for (int y = 0; y < c.f.height; ++y)
      for (int x = 0; x < c.f.width; ++x) {
        // The low byte is cut off, not rounded. Sample 7100 is 0x1BBC and must give 0x1B = 27,
        // where scaling by 257 and rounding would give 28.
        auto s = [&](int k) { return sampleOf(c.f, x, y, k) >> 8; };
        // A fourth sample is left out of the expected colour, so the RGB rows with and without it
        // follow the same rule.
        const QRgb want = c.f.spp == 1 ? qRgb(s(0), s(0), s(0)) : qRgb(s(0), s(1), s(2));
        ASSERT_EQ(got.pixel(x, y), want) << x << "," << y;
      }
  }
}

TEST(TiffReader, PagesLargerThanTheirBytesCanDescribeAreRefused) {
  // Headers claiming hundreds of megabytes over a strip of a few bytes, for each compression with
  // a known largest expansion, and for those without one (or that libtiff does not know).
  struct Case {
    const char *name;
    std::uint16_t compression;
    std::uint16_t bps;
    std::uint32_t side;
  };
  // At 8 bits, 26000 x 26000 pixels are 676,000,000 bytes. The fax row needs a larger side because
  // 65000 x 65000 pixels at 1 bit are only about 528,000,000.
  const Case cases[] = {
      {"uncompressed", COMPRESSION_NONE, 8, 26000},      {"PackBits", COMPRESSION_PACKBITS, 8, 26000},
      {"LZW", COMPRESSION_LZW, 8, 26000},                {"Deflate", COMPRESSION_ADOBE_DEFLATE, 8, 26000},
      {"fax G4", COMPRESSION_CCITTFAX4, 1, 65000},       {"Zstandard", COMPRESSION_ZSTD, 8, 26000},
      {"LZMA", COMPRESSION_LZMA, 8, 26000},              {"WebP", COMPRESSION_WEBP, 8, 26000},
      {"JPEG 2000", COMPRESSION_JP2000, 8, 26000},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.file("huge.tif");
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.side);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    // Declaring all the rows as one strip lets the single raw strip below stand for the entire
    // page.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.side);
    const QByteArray strip = RandomBytes(300, 3);
    // Raw writing stores the bytes without running an encoder, so the file can name a compression
    // that this libtiff could not produce itself.
    ASSERT_GE(TIFFWriteRawStrip(tif, 0, const_cast<char *>(strip.constData()), strip.size()), 0);
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    // Confirms that the size exists only as a claim in the header and that the file did not grow
    // to match it.
    ASSERT_LT(QFileInfo(path).size(), 2000);
    CodecSinks sinks;
    DibHolder dib(ReadTiffFile(path));
    EXPECT_EQ(dib.dib, nullptr);
    // Looks for this message among the errors and not for a count, so further reports from the
    // library do not matter.
    EXPECT_TRUE(sinks.errors.contains(path + QStringLiteral(": The TIFF picture is too large to be loaded.")))
        << sinks.errors.join("; ").toStdString();
  }
}

TEST(TiffReader, ColourTablesFollowThePhotometricInterpretation) {
  testing_support::TempDir dir;
  TiffFixture grey16;
  grey16.bps = 16;
  writeTiff(dir.file("a.tif"), grey16);
  DibHolder a(ReadTiffFile(dir.file("a.tif")));
  ASSERT_TRUE(a.dib);
  const DibInfo info = InfoOf(a.dib);
  EXPECT_EQ(info.bitCount, 8);
  // A 16-bit grey file has no colour map of its own, so the reader has to supply an even ramp from
  // black to white.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(info.colorTable[i], qRgb(i, i, i));

  // 8-bit and 16-bit colour maps of the same colours give the same picture.
  TiffFixture palette;
  palette.photometric = PHOTOMETRIC_PALETTE;
  writeTiff(dir.file("b.tif"), palette);
  // The two files differ only in how the map is stored: the red of entry 1 is 9509 in the first
  // and 37 in the second. The reader has to see which form it has, or one of the pictures comes
  // out nearly black or wrapped.
  palette.eightBitColormap = true;
  writeTiff(dir.file("c.tif"), palette);
  DibHolder b(ReadTiffFile(dir.file("b.tif"))), c(ReadTiffFile(dir.file("c.tif")));
  ASSERT_TRUE(b.dib && c.dib);
  EXPECT_EQ(InfoOf(b.dib).colorTable, InfoOf(c.dib).colorTable);
  EXPECT_EQ(DibToImage(b.dib), DibToImage(c.dib));
}

TEST(TiffReader, PagesBecomeFramesWhenMarkedAsPages) {
  testing_support::TempDir dir;
  TiffFixture f;
  f.pages = 3;
  f.photometric = PHOTOMETRIC_RGB;
  f.spp = 3;
  writeTiff(dir.file("pages.tif"), f);
  // The same three pages without the page mark, to show that several directories alone do not make
  // frames.
  f.markPages = false;
  writeTiff(dir.file("unmarked.tif"), f);
  EXPECT_EQ(TiffPageCount(dir.file("pages.tif")), 3);

  PictureExtras extras;
  DibHolder first(ReadTiffFile(dir.file("pages.tif"), true, &extras));
  ASSERT_TRUE(first.dib);
  ASSERT_EQ(extras.frames.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(extras.frames[std::size_t(p)].disposal, 2);
    // The conversion is needed because QImage treats images of different formats as unequal even
    // when their colours match.
    EXPECT_EQ(DibToImage(extras.frames[std::size_t(p)].bits.get()), libtiffPicture(dir.file("pages.tif"), p).convertToFormat(QImage::Format_ARGB32));
    DibHolder page(ReadTiffPage(dir.file("pages.tif"), p));
    EXPECT_EQ(DibToImage(page.dib), DibToImage(extras.frames[std::size_t(p)].bits.get()));
  }
  EXPECT_EQ(DibToImage(first.dib), DibToImage(extras.frames[0].bits.get()));
  // The returned bitmap and the first frame show the same picture but must be separate handles,
  // since each has its own owner here.
  EXPECT_NE(first.dib, extras.frames[0].bits.get());

  // The extras still hold three frames from the earlier read, so finding them empty shows that a
  // read clears what it was given.
  DibHolder unmarked(ReadTiffFile(dir.file("unmarked.tif"), true, &extras));
  ASSERT_TRUE(unmarked.dib);
  EXPECT_TRUE(extras.frames.empty());

  CodecSinks sinks;
  // The valid pages are 0 to 2. Asking beyond them gives no picture and a single error, not the
  // last page.
  EXPECT_EQ(ReadTiffPage(dir.file("pages.tif"), 5), nullptr);
  EXPECT_EQ(sinks.errors.size(), 1);
}

TEST(TiffReader, ProgressIsShownAbove800Rows) {
  testing_support::TempDir dir;
  TiffFixture f;
  f.width = 3;
  // One row past the threshold, and only 3 pixels wide to keep the file small. The recorder must
  // exist before the read, and it expects one range covering all 801 rows and one end.
  f.height = 801;
  writeTiff(dir.file("tall.tif"), f);
  ProgressRecorder progress;
  DibHolder dib(ReadTiffFile(dir.file("tall.tif")));
  ASSERT_TRUE(dib.dib);
  EXPECT_EQ(progress.ranges, QList<int>{801});
  EXPECT_EQ(progress.ended, 1);
}

TEST(TiffReader, TruncatedDamagedAndAbsurdFilesAreRefusedCleanly) {
  testing_support::TempDir dir;
  TiffFixture f;
  f.photometric = PHOTOMETRIC_RGB;
  f.spp = 3;
  f.compression = COMPRESSION_LZW;
  writeTiff(dir.file("good.tif"), f);
  const QByteArray good = ReadAll(dir.file("good.tif"));
  // Cuts the file at every third length, starting with no bytes at all. A cut file may still yield
  // a picture; what is required is that a missing picture comes with an error.
  for (int n = 0; n < good.size(); n += 3) {
    CodecSinks sinks;
    DibHolder dib(readBytes(good.left(n)));
    if (!dib.dib) {
      ASSERT_GE(sinks.errors.size(), 1) << n;
    }
  }
  // The fixed seed makes the 500 damaged files the same on each run, so a failing index can be
  // reproduced.
  QRandomGenerator random(17);
  for (int i = 0; i < 500; ++i) {
    QByteArray bytes = good;
    // Flips one bit in each of three random places, which keeps the file's length and most of its
    // structure, so that the damage gets past the first checks more often than random bytes would.
    for (int k = 0; k < 3; ++k) bytes[int(random.bounded(bytes.size()))] ^= char(1 << random.bounded(8));
    CodecSinks sinks;
    DibHolder dib(readBytes(bytes));
    if (!dib.dib) {
      ASSERT_GE(sinks.errors.size(), 1) << i;
    }
  }
  // A page claiming 60000 x 60000 pixels is refused before anything is allocated.
  QByteArray huge = good;
  // Tags 256 and 257 are the picture's width and height.
  for (int tag : {256, 257}) {
    const int at = entryValueAt(huge, tag);
    ASSERT_GT(at, 0);
    // 60000 is 0xEA60, stored as 0x60 and then 0xEA. Two bytes are enough for either integer type
    // the tag may have, because the old values of 37 and 21 leave any higher bytes zero.
    huge[at] = char(60000 & 0xFF);
    huge[at + 1] = char(60000 >> 8);
  }
  CodecSinks sinks;
  EXPECT_EQ(readBytes(huge), nullptr);
  ASSERT_GE(sinks.errors.size(), 1);
  // A second collector keeps the one report about the missing file apart from those about the
  // oversized page.
  CodecSinks missing;
  EXPECT_EQ(ReadTiffFile(dir.file("missing.tif")), nullptr);
  EXPECT_EQ(missing.errors.size(), 1);
}

TEST(TiffReader, PastFuzzFindsAreRefusedCleanly) {
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  const Case cases[] = {
      // 65281 samples a pixel on a palette page: a 4 GB scanline was allocated.
      {"absurd samples per pixel",
       QByteArray("\x49\x49\x2A\x00\x08\x00\x00\x00\x0A\x00\x00\x01\x03\x00\x01\x00\x00\x00\x06\xF6\x00\x00\x01\x01"
                  "\x03\x00\x01\x00\x00\x00\x05\x00\x00\x00\x02\x01\x03\x00\x01\x00\x00\x00\x08\x00\x00\x00\x03\x01"
                  "\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x06\x01\x03\x00\x01\x00\x00\x00\x03\x00\x00\x00\x11\x01"
                  "\x04\x00\x01\x00\x00\x00\x86\x00\x00\x00\x15\x01\x03\x00\x01\x00\x00\x00\x01\xFF\xFF\xFF\xFF\xFF"
                  "\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x01\x03\x00\x00\x03\x00\x2D\x3B\xA4\xE1\x93\xE1\x93\xE0\xEC"
                  "\x4C\x9B\x8A\x27\x16\x01\x03\x4F\xD2\x31",
                  130)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CodecSinks sinks;
    PictureExtras extras;
    HDIB dib = ReadTiffMemory(reinterpret_cast<const unsigned char *>(c.bytes.constData()), std::size_t(c.bytes.size()),
                              0, true, &extras);
    // Either outcome is accepted, so a picture has to be freed here. What must not happen is a
    // null result without an error.
    if (dib) {
      GlobalFree(dib);
    } else {
      EXPECT_GE(sinks.errors.size(), 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Writer

TEST(TiffWriter, EveryWrittenDepthReadsBackIdentically) {
  testing_support::TempDir dir;
  // A width of 29 fills no row evenly: the bitmap rows need padding at 8 and 24 bits, and at 1 bit
  // the last byte has 3 unused bits.
  QImage indexed(29, 11, QImage::Format_Indexed8);
  QList<QRgb> table;
  // Red equals the index, so no two entries are alike and a wrong index or a reordered table
  // changes the colours.
  for (int i = 0; i < 256; ++i) table << qRgb(i, (i * 3) & 0xFF, 255 - i);
  indexed.setColorTable(table);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 29; ++x) indexed.setPixel(x, y, uint((x * 13 + y * 5) & 0xFF));
  // Makes a two-colour picture from a copy of the indexed one. The copied pixels still hold
  // indices far above 1 after the table shrinks, so the loop has to overwrite all of them.
  auto bilevel = [&](QRgb zero, QRgb one) {
    QImage b = indexed;
    b.setColorTable({zero, one});
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 29; ++x) b.setPixel(x, y, uint((x + y) % 3 == 0));
    return b;
  };
  struct Case {
    const char *name;
    QImage image;
    int bitCount;
    std::uint16_t photometric;
  };
  // For 1 bit the expected photometric follows the order of the two colours: black first, white
  // first, or a palette when the pair is anything else.
  const Case cases[] = {
      {"1 bit black and white", bilevel(qRgb(0, 0, 0), qRgb(255, 255, 255)), 1, PHOTOMETRIC_MINISBLACK},
      {"1 bit white and black", bilevel(qRgb(255, 255, 255), qRgb(0, 0, 0)), 1, PHOTOMETRIC_MINISWHITE},
      {"1 bit two colours", bilevel(qRgb(200, 10, 10), qRgb(10, 10, 200)), 1, PHOTOMETRIC_PALETTE},
      {"8 bits", indexed, 8, PHOTOMETRIC_PALETTE},
      {"24 bits", PhotoLike(29, 11), 24, PHOTOMETRIC_RGB},
      {"32 bits", PhotoLike(29, 11), 32, PHOTOMETRIC_RGB},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DibHolder dib(DibFromImage(c.image, c.bitCount));
    const QString path = dir.file("w.tif");
    CodecSinks sinks;
    ASSERT_TRUE(WriteTiffFile(dib.dib, path, QStringLiteral("a comment")));
    EXPECT_TRUE(sinks.errors.isEmpty()) << sinks.errors.join("; ").toStdString();
    DibHolder back(ReadTiffFile(path));
    ASSERT_TRUE(back.dib);
    EXPECT_EQ(InfoOf(back.dib).bitCount, c.bitCount);
    EXPECT_EQ(DibToImage(back.dib), DibToImage(dib.dib));
    // Reading the file with libtiff as well catches a mistake that the project's writer and reader
    // share and that would cancel out in the round trip.
    EXPECT_EQ(libtiffPicture(path), DibToImage(dib.dib).convertToFormat(QImage::Format_RGB32));
    if (c.bitCount == 8) {
      EXPECT_EQ(InfoOf(back.dib).colorTable, InfoOf(dib.dib).colorTable);
    }

    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_TRUE(tif);
    std::uint16_t photometric = 0, compression = 0;
    // The texts and colour arrays fetched below belong to libtiff. They must not be freed, and
    // they are valid only until the file is closed.
    char *text = nullptr;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(photometric, c.photometric);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_DATETIME, &text));
    // A TIFF date has the form YYYY:MM:DD HH:MM:SS, which is 19 characters.
    EXPECT_EQ(std::strlen(text), 19u);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_SOFTWARE, &text));
    EXPECT_TRUE(QByteArray(text).startsWith("Quirvel version "));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text));
    EXPECT_STREQ(text, "a comment");
    if (c.bitCount == 8) {
      std::uint16_t *r, *g, *b;
      ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
      // The map is written in 16-bit form, so red 255 has to appear as 65535 and not as 255.
      for (int i = 0; i < 256; ++i) ASSERT_EQ(r[i], qRed(table[i]) * 257);
    }
    TIFFClose(tif);
  }
}

TEST(TiffWriter, RefusesOtherDepthsAndKeepsTheOldFileOnFailure) {
  testing_support::TempDir dir;
  // These depths are refused with one error each, and no file may be left behind under the target
  // name.
  for (int bits : {4, 16}) {
    DibHolder dib(DibFromImage(PhotoLike(8, 8), bits));
    CodecSinks sinks;
    EXPECT_FALSE(WriteTiffFile(dib.dib, dir.file("x.tif")));
    EXPECT_EQ(sinks.errors.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.file("x.tif")));
  }
  // A wide picture: more than 8192 bytes a row still gets one row per strip.
  DibHolder wide(DibFromImage(PhotoLike(3000, 5), 24));
  ASSERT_TRUE(WriteTiffFile(wide.dib, dir.file("wide.tif")));
  DibHolder back(ReadTiffFile(dir.file("wide.tif")));
  EXPECT_EQ(DibToImage(back.dib), DibToImage(wide.dib));

  DibHolder dib(DibFromImage(PhotoLike(300, 200), 24));
  // The helper chooses the paths and may call the writer many times with the same bitmap, about
  // 180,000 bytes of pixels. Requiring a result above 3 keeps the check from passing when hardly
  // anything was tried.
  EXPECT_GT(CheckWriteFaultsKeepOldFile([&](const QString &path) { return WriteTiffFile(dib.dib, path); }), 3);
}
