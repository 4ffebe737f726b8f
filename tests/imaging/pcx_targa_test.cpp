// The PCX and Targa readers: files from netpbm's encoders and files made here, read against the
// source picture and netpbm's decoders; the palettes, orientations and packets of each format;
// cut, damaged, absurd and back-to-back files.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <cstring>

#include "imaging/bytereader.h"
#include "imaging/pcx.h"
#include "imaging/qimagebridge.h"
#include "imaging/targa.h"
#include "tests/imaging/imagingtestkit.h"
#include "tests/support/testsupport.h"

using namespace imaging_test;
using codectest::DibTopRow;
using codectest::DirtyFreedMemory;
using codectest::ReadOverDirtyMemory;
using codectest::RowTailsAreZero;

namespace {

// Multiplying by 97, an odd number, modulo 256 gives distinct reds for distinct indices from 0 to
// 255, so an indexed picture has as many colours as Pattern yields indices. Above 256 colours the
// index is not used and the channels come straight from the coordinates.
QImage Colours(int w, int h, int colors) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = int(Pattern(x, y, colors));
      // With two colours, index 0 becomes (0, 5, 0) and index 1 becomes (97, 36, 255).
      img.setPixel(x, y, colors > 256 ? qRgb((x * 37 + y) & 255, (y * 53) & 255, (x * y) & 255)
                                      : qRgb((i * 97) & 255, (i * 31 + 5) & 255, colors == 2 ? i * 255 : (i * 57) & 255));
    }
  return img;
}

// The pointer belongs to the array, so it holds only while that array lives unchanged; a temporary
// lasts to the end of the full expression, which is enough for a call argument.
const unsigned char *U(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }

// PCX run-length encoding of one plane line: runs of equal bytes, and bytes with both top bits
// set always as runs.
QByteArray PcxEncode(const QByteArray &line) {
  QByteArray out;
  for (qsizetype i = 0; i < line.size();) {
    qsizetype n = 1;
    while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
    // A lone byte of C0 or above needs a count of one before it, or a decoder would take the byte
    // itself for a count.
    if (n > 1 || (std::uint8_t(line[i]) & 0xC0) == 0xC0) out.append(char(0xC0 | n));
    out.append(line[i]);
    i += n;
  }
  return out;
}

// A PCX file: version, planes of bitsPerPlane, header palette, rows of plane lines.
QByteArray BuildPcx(int version, int bitsPerPlane, int planes, int w, int h, const QByteArray &headerPalette,
                    const std::function<QByteArray(int y)> &row, int paletteInfo = 1) {
  QByteArray hdr(128, 0);
  hdr[0] = 10;
  hdr[1] = char(version);
  hdr[2] = 1;
  hdr[3] = char(bitsPerPlane);
  QByteArray dims;
  PutU16(dims, 0);
  PutU16(dims, 0);
  // The header holds the last column and row, inclusive, hence the minus one.
  PutU16(dims, unsigned(w - 1));
  PutU16(dims, unsigned(h - 1));
  hdr.replace(4, 8, dims);
  // As many bytes go out as come in, so the header stays 128 bytes long for any palette length. A
  // short or empty palette leaves the remaining entries 0.
  hdr.replace(16, std::min<qsizetype>(48, headerPalette.size()), headerPalette.left(48));
  hdr[65] = char(planes);
  // Bytes per plane line, rounded up to an even number: 13 pixels of 1 bit give 28 / 16 = 1 word,
  // 2 bytes; 3 pixels of 8 bits give 39 / 16 = 2 words, 4 bytes.
  const int bpl = ((w * bitsPerPlane + 15) / 16) * 2;
  QByteArray tail;
  PutU16(tail, unsigned(bpl));
  PutU16(tail, unsigned(paletteInfo));
  hdr.replace(66, 4, tail);
  QByteArray body;
  for (int y = 0; y < h; ++y) {
    QByteArray r = row(y);
    // The callback may return fewer bytes than the row needs: zeros fill the rest, and anything
    // too long is cut.
    r.resize(bpl * planes, 0);
    // All plane lines of a row are encoded together, so a run may cross from one plane into the
    // next but not from one row into the next.
    body.append(PcxEncode(r));
  }
  return hdr + body;
}

HDIB Pcx(const QByteArray &b) { return ReadPcxMemory(U(b), std::size_t(b.size())); }
HDIB Tga(const QByteArray &b) { return ReadTgaMemory(U(b), std::size_t(b.size())); }

// The tests fill this by position, as in {1, 8, false, 24, 40}, so the order of the members
// matters.
struct TgaFixture {
  int type;
  int depth;
  bool topDown;
  int mapEntryBits = 0;  // 0: no colour map
  int mapLength = 0;
  // These nine bytes follow the 18-byte header, and tests that work out where the pixels start
  // count on that length.
  QByteArray id = "made here";
};

// A Targa file of the picture; pixels for true colour, indices for mapped and grey pictures.
QByteArray BuildTga(const TgaFixture &s, int w, int h, const std::function<std::uint32_t(int x, int y)> &pixel,
                    const std::function<std::uint32_t(int i)> &mapEntry = {}) {
  QByteArray t;
  // The length has a single byte, so an identification can be at most 255 bytes long.
  t.append(char(s.id.size()));
  t.append(char(s.mapEntryBits ? 1 : 0));
  t.append(char(s.type));
  PutU16(t, 0);
  PutU16(t, unsigned(s.mapLength));
  t.append(char(s.mapEntryBits));
  PutU16(t, 0);
  PutU16(t, 0);
  PutU16(t, unsigned(w));
  PutU16(t, unsigned(h));
  t.append(char(s.depth));
  t.append(char(s.topDown ? 0x20 : 0));
  t.append(s.id);
  for (int i = 0; i < s.mapLength; ++i) {
    const std::uint32_t c = mapEntry(i);
    // Entries are stored low byte first in whole bytes, and bits above the entry size are dropped:
    // a 24-bit entry 0xFF030507 is written as 07 05 03.
    for (int k = 0; k < (s.mapEntryBits + 7) / 8; ++k) t.append(char(c >> (8 * k)));
  }
  const int bytes = (s.depth + 7) / 8;
  // Each pixel is kept as its own byte string, so the packet code below compares whole pixels at
  // any depth and need not know where rows end.
  std::vector<QByteArray> pixels;
  for (int i = 0; i < h; ++i) {
    // The callback counts y from the top, while a bottom-up file starts with the last row: with h
    // = 7, the first row written is y = 6.
    const int y = s.topDown ? i : h - 1 - i;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = pixel(x, y);
      QByteArray p;
      for (int k = 0; k < bytes; ++k) p.append(char(v >> (8 * k)));
      pixels.push_back(p);
    }
  }
  // Types below 9 are stored plain; the others go on to the packets.
  if (s.type < 9) {
    for (const QByteArray &p : pixels) t.append(p);
    return t;
  }
  // Packets run across rows: repeats of 2 or more as runs, the rest as raw packets.
  for (std::size_t i = 0; i < pixels.size();) {
    std::size_t n = 1;
    while (i + n < pixels.size() && n < 128 && pixels[i + n] == pixels[i]) ++n;
    if (n >= 2) {
      // The low seven bits hold the count less one, so 128 pixels fit in one packet and five equal
      // pixels start with 0x84.
      t.append(char(0x80 | (n - 1)));
      t.append(pixels[i]);
      i += n;
      continue;
    }
    // Pixel i is already known to differ from the next one or to be the last, so it starts the raw
    // packet. The packet ends before a pixel that equals its successor, leaving that pair to a
    // run: A B C C becomes 01 A B 81 C.
    std::size_t m = 1;
    while (i + m < pixels.size() && m < 128 && !(i + m + 1 < pixels.size() && pixels[i + m] == pixels[i + m + 1])) ++m;
    t.append(char(m - 1));
    for (std::size_t k = 0; k < m; ++k) t.append(pixels[i + k]);
    i += m;
  }
  return t;
}

}  // namespace

TEST(PcxReader, FilesFromNetpbmMatchTheSourceAndNetpbmsDecoder) {
  QUIRVEL_REQUIRE_TOOL(ToolAvailable("ppmtopcx"), "netpbm");
  struct Case {
    const char *name;
    QStringList args;
    // The bits are the depth of the bitmap read, not of the file: the picture packed at 2 bits is
    // expected as a 4-bit bitmap.
    int colors, bits;
  } cases[] = {
      {"1 bit packed", {"-packed"}, 2, 1},  {"2 bits packed", {"-packed"}, 4, 4},
      {"16 colours in 4 planes", {}, 16, 4}, {"256 colours", {"-8bit"}, 200, 8},
      {"true colour in 3 planes", {"-24bit"}, 1000, 24}, {"odd width 4 planes", {"-planes", "4"}, 9, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The first letter of the name picks the width, so renaming a case can change what it tests;
    // here the name starting with "o" gets 13 pixels.
    const QImage source = Colours(c.name[0] == 'o' ? 13 : 21, 9, c.colors);
    const QByteArray pcx = RunTool("ppmtopcx", c.args, ToPpm(source));
    ASSERT_FALSE(pcx.isEmpty());
    ReportRecorder reports;
    DibHolder read(Pcx(pcx));
    ASSERT_TRUE(read) << reports.errors.join(' ').toStdString();
    EXPECT_EQ(LockedDIB(read.dib).bitCount(), c.bits);
    QString why;
    // The result is held against both the source and a second decoder, so a disagreement also
    // shows whether the encoder or our reader departs from the source.
    const QImage ours = DIBToQImage(read.dib);
    EXPECT_TRUE(SameColors(ours, source, &why)) << why.toStdString();
    EXPECT_TRUE(SameColors(ours, FromPnm(RunTool("pcxtoppm", {}, pcx)), &why)) << why.toStdString();
  }
}

TEST(PcxReader, PalettesFollowVersionAndMarkers) {
  QByteArray headerPalette;
  // Entry i is (i * 16, 0x20, 0x30), so entry 2 reads back as 0x202030, which the default palette
  // does not have at that place.
  for (int i = 0; i < 16; ++i) headerPalette.append(QByteArray(1, char(i * 16)) + QByteArray::fromHex("2030"));
  auto pattern4 = [](int y) {
    QByteArray planes(4 * 2, 0);
    // Eight pixels need one byte, but a plane line is padded to two, so plane n starts at byte n *
    // 2.
    for (int n = 0; n < 4; ++n) planes[n * 2] = char(0x5A ^ (y << n));
    return planes;
  };
  {
    // 16 colours in 4 planes: the header palette, or the default one for version 3.
    DibHolder v5(Pcx(BuildPcx(5, 1, 4, 8, 3, headerPalette, pattern4)));
    // Everything but the version byte is the same as in the file above, so a different colour can
    // come only from the version.
    DibHolder v3(Pcx(BuildPcx(3, 1, 4, 8, 3, headerPalette, pattern4)));
    ASSERT_TRUE(v5 && v3);
    EXPECT_EQ(LockedDIB(v5.dib).color(2), 0x202030u);
    EXPECT_EQ(LockedDIB(v3.dib).color(2), 0x008000u);
    EXPECT_EQ(LockedDIB(v3.dib).color(8), 0xC0C0C0u);
  }
  {
    // Monochrome with two equal header colours shows black and white.
    const QByteArray same = QByteArray::fromHex("808080808080");
    // Taken as they stand, two equal colours would hide the picture; the expected table is black
    // for 0 and white for 1.
    DibHolder mono(Pcx(BuildPcx(5, 1, 1, 16, 2, same, [](int y) { return QByteArray::fromHex(y ? "f00f" : "0ff0"); })));
    ASSERT_TRUE(mono);
    EXPECT_EQ(LockedDIB(mono.dib).color(0), 0u);
    EXPECT_EQ(LockedDIB(mono.dib).color(1), 0xFFFFFFu);
  }
  // Even rows give three bytes and leave the fourth to the padding in BuildPcx; odd rows end in
  // FF, which has to be encoded as a run of one.
  auto row8 = [](int y) { return QByteArray::fromHex("000102ff").left(3 + (y & 1)); };
  for (const int marker : {12, 10, 7}) {
    SCOPED_TRACE(marker);
    QByteArray file = BuildPcx(5, 8, 1, 4, 2, {}, row8);
    file.append(char(marker));
    // All values stay below 64, so the same table is valid for both known markers. Entry 255 is
    // (63, 63, 0): 0x3F3F00 as stored, 0xFCFC00 when multiplied by 4.
    for (int i = 0; i < 256; ++i) file.append(QByteArray(1, char(i / 4)) + char(i % 64) + char(63 - i % 64));
    DibHolder read(Pcx(file));
    ASSERT_TRUE(read);
    LockedDIB d(read.dib);
    if (marker == 12) {
      EXPECT_EQ(d.color(255), 0x3F3F00u);
    }
    if (marker == 10) {
      EXPECT_EQ(d.color(255), 0xFCFC00u) << "6-bit values are multiplied by 4";
    }
    if (marker == 7) {
      EXPECT_EQ(d.color(255), 0xFFFFFFu) << "an unknown marker gives the grey table";
    }
  }
  // Palette information 2 means grey whatever follows.
  QByteArray grey = BuildPcx(5, 8, 1, 4, 2, {}, row8, 2);
  grey.append(char(12));
  // Had this palette been used, entry 128 would be 0x090909 and not the grey 0x808080.
  grey.append(QByteArray(768, 9));
  DibHolder g(Pcx(grey));
  ASSERT_TRUE(g);
  EXPECT_EQ(LockedDIB(g.dib).color(128), 0x808080u);
}

TEST(PcxReader, CutDamagedAndUnsupportedFilesAreRefused) {
  // Nineteen pixels take 4 bytes per plane line, 16 for the row; the callback gives 12, so the
  // fourth plane is all zeros.
  const QByteArray good = BuildPcx(5, 1, 4, 19, 7, QByteArray(48, 'x'), [](int y) { return QByteArray(12, char(y * 29)); });
  ASSERT_TRUE(DibHolder(Pcx(good)));
  // A PCX file that lacks even its last byte is refused with a single report, whereas a cut Targa
  // file keeps what was read.
  for (int n = 0; n < good.size(); ++n) {
    ReportRecorder reports;
    DibHolder read(Pcx(good.left(n)));
    EXPECT_FALSE(read) << n;
    EXPECT_EQ(reports.errors.size(), 1) << n;
  }
  struct Case {
    const char *name;
    int offset;
    QByteArray bytes;
  } cases[] = {
      {"not PCX", 0, QByteArray::fromHex("0b")},
      {"4 bits in 1 plane", 3, QByteArray::fromHex("04")},
      {"8 bits in 2 planes", 3, QByteArray::fromHex("08")},
      {"70000 pixels across", 8, QByteArray::fromHex("ffff")},
      {"xmax before xmin", 4, QByteArray::fromHex("ff00")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bad = good;
    bad.replace(c.offset, c.bytes.size(), c.bytes);
    // The plane count at byte 65 must change along with the depth, since the good file has 4
    // planes and the case would otherwise test another combination than its name says.
    if (c.offset == 3 && c.bytes[0] == 8) bad[65] = 2;
    if (c.offset == 3 && c.bytes[0] == 4) bad[65] = 1;
    ReportRecorder reports;
    EXPECT_FALSE(DibHolder(Pcx(bad)));
    EXPECT_EQ(reports.errors.size(), 1);
  }
  EXPECT_TRUE(LooksLikePcx(U(good), 128));
  EXPECT_FALSE(LooksLikePcx(U(good), 20));
}

TEST(PcxReader, PicturesBackToBack) {
  const QByteArray a = BuildPcx(5, 1, 1, 16, 2, {}, [](int) { return QByteArray::fromHex("c3c3"); });
  const QByteArray b = BuildPcx(5, 8, 3, 3, 2, {}, [](int y) { return QByteArray::fromHex("0102030405060708090a0b0c").left(12 - y); });
  const QByteArray both = a + b;
  ByteReader in(U(both), std::size_t(both.size()));
  DibHolder one(ReadPcx(in, QString()));
  ASSERT_TRUE(one);
  // The reader must stop exactly after the last row's bytes, or the second picture would be read
  // from the wrong place. Neither of these layouts has a palette after its rows.
  EXPECT_EQ(in.pos(), std::uint64_t(a.size()));
  DibHolder two(ReadPcx(in, QString()));
  ASSERT_TRUE(two);
  EXPECT_TRUE(SamePicture(two.dib, DibHolder(Pcx(b)).dib));
}

TEST(TargaReader, EveryTypeDepthAndOrientationMatchesNetpbm) {
  struct Case {
    const char *name;
    TgaFixture fixture;
  } cases[] = {
      {"24 bits bottom-up", {2, 24, false}},      {"24 bits top-down", {2, 24, true}},
      {"32 bits", {2, 32, false}},                {"16 bits", {2, 16, true}},
      {"RLE 24 bits top-down", {10, 24, true}},   {"RLE 24 bits bottom-up", {10, 24, false}},
      {"RLE 32 bits", {10, 32, false}},           {"grey", {3, 8, false}},
      {"RLE grey", {11 - 0, 8, false}},           {"mapped 24-bit entries", {1, 8, false, 24, 40}},
      {"mapped 16-bit entries RLE", {9, 8, true, 16, 12}}, {"mapped 32-bit entries", {1, 8, true, 32, 256}},
  };
  // The reference is not const because the next step rewrites one of the cases.
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The reader refuses type 11, as the test of unsupported files shows, so this case becomes a
    // run-length mapped picture with a table of 256 8-bit entries. This has to come before the
    // values below are worked out from the fixture.
    if (c.fixture.type == 11) c.fixture.type = 9, c.fixture.mapEntryBits = 8, c.fixture.mapLength = 256;
    const bool mapped = c.fixture.type == 1 || c.fixture.type == 9 || c.fixture.type == 3;
    // The modulo by this limit keeps indices inside the table: unwrapped they reach 11 + 18 = 29,
    // past the end of a 12-entry map.
    const int limit = c.fixture.mapLength ? c.fixture.mapLength : 256;
    auto pixel = [&](int x, int y) -> std::uint32_t {
      // Halving x makes neighbours equal in pairs, which gives the run-length cases runs to
      // encode.
      if (mapped) return (x / 2 + y * 3) % limit;
      if (c.fixture.depth == 16) return std::uint32_t((x * 997 + y * 31) & 0x7FFF);
      // Dividing x by 3 gives runs of three pixels. The sum is at most 0xB431AD, so it never
      // reaches the top byte, which 32-bit pixels fill with FF.
      return std::uint32_t(((x / 3) * 0x112233 + y * 0x0A0B0C) | (c.fixture.depth == 32 ? 0xFF000000u : 0));
    };
    auto entry = [&](int i) -> std::uint32_t {
      if (c.fixture.mapEntryBits == 8) return std::uint32_t(i);
      if (c.fixture.mapEntryBits == 16) return std::uint32_t((i * 1234) & 0x7FFF);
      return std::uint32_t(i * 0x030507) | 0xFF000000u;
    };
    const QByteArray tga = BuildTga(c.fixture, 23, 7, pixel, entry);
    ReportRecorder reports;
    DibHolder read(Tga(tga));
    ASSERT_TRUE(read) << reports.errors.join(' ').toStdString();
    EXPECT_TRUE(reports.errors.isEmpty());
    // In a full run the comparison is made even when the tool is not found.
    if (ToolAvailable("tgatoppm") || testing_support::FullRun()) {
      QString why;
      // netpbm widens 5-bit channels by scaling, as we do, up to rounding.
      EXPECT_TRUE(SameColors(DIBToQImage(read.dib), FromPnm(RunTool("tgatoppm", {}, tga)), &why, 8))
          << why.toStdString();
    }
  }
}

TEST(TargaReader, UnsupportedAndDamagedFilesSayWhy) {
  auto px = [](int x, int y) { return std::uint32_t(x * 10 + y); };
  struct Case {
    const char *name;
    QByteArray file;
    // The whole message is compared. Two cases rely on sizes: an identification length of 200 runs
    // past a file of 40 bytes, and a map of 200 three-byte entries ends at 18 + 9 + 600 = 627, far
    // beyond the 100 bytes kept.
    QString text;
  } cases[] = {
      {"type 11", [&] { QByteArray t = BuildTga({2, 24, false}, 3, 3, px); t[2] = 11; return t; }(),
       "Image file is an unsupported Targa type: 11"},
      {"short header", QByteArray::fromHex("000002000000"), "Error reading header of Targa image"},
      {"identification past the end", [&] { QByteArray t = BuildTga({2, 24, false}, 3, 3, px); t[0] = char(200); return t.left(40); }(),
       "Error reading identification field"},
      {"16-bit indices", BuildTga({1, 16, false, 24, 4}, 3, 3, px, [](int i) { return std::uint32_t(i); }),
       "Can't support 16 bits in a color map index"},
      {"colour map cut short", BuildTga({1, 8, false, 24, 200}, 3, 3, px, [](int i) { return std::uint32_t(i); }).left(100),
       "Premature EOF in image file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ReportRecorder reports;
    EXPECT_FALSE(DibHolder(Tga(c.file)));
    // This must stop the test on a wrong count, as the next line takes the first report.
    ASSERT_EQ(reports.errors.size(), 1);
    EXPECT_EQ(reports.errors[0], c.text);
  }
}

TEST(TargaReader, CutFilesKeepTheRowsRead) {
  for (const int type : {2, 10}) {
    SCOPED_TRACE(type);
    const QByteArray tga = BuildTga({type, 24, true}, 9, 6, [](int x, int y) { return std::uint32_t(x * 0x10203 + y * 0x400000); });
    const int pixelsStart = 18 + 9;
    DibHolder whole(Tga(tga));
    for (int n = 0; n < tga.size(); ++n) {
      ReportRecorder reports;
      DibHolder read(Tga(tga.left(n)));
      // Without the whole header and identification there is no picture. From the first pixel
      // position on, even with no pixel bytes at all, a picture comes back together with one
      // report.
      if (n < pixelsStart) {
        EXPECT_FALSE(read) << n;
        EXPECT_EQ(reports.errors.size(), 1) << n;
        continue;
      }
      ASSERT_TRUE(read) << n;
      EXPECT_EQ(reports.errors.size(), 1) << n;
      // Rows from the top that were read whole are the same as in the whole picture.
      LockedDIB d(read.dib), w(whole.dib);
      // A row is 9 * 3 = 27 bytes, so a plain file cut at 80 holds (80 - 27) / 27 = 1 whole row.
      // Packets do not map bytes to rows this simply, so type 10 claims none.
      const int complete = type == 2 ? (n - pixelsStart) / 27 : 0;
      // Bitmap rows count from the bottom, so row 5 - r of the six is the r-th from the top, where
      // this top-down file begins.
      for (int r = 0; r < complete; ++r) EXPECT_EQ(0, std::memcmp(d.row(5 - r), w.row(5 - r), 27)) << n;
    }
  }
}

// Pictures are not zeroed before decoding: every layout writes each row whole, and a cut Targa
// file keeps the bytes read, in file order, with every byte after them 0.
TEST(PcxReader, EveryLayoutWritesItsRowsWhole) {
  struct Case {
    int bitsPerPlane, planes;
  };
  for (const Case c : {Case{1, 1}, Case{1, 4}, Case{2, 1}, Case{8, 1}, Case{8, 3}}) {
    SCOPED_TRACE(c.bitsPerPlane * 100 + c.planes);
    // Each plane's line holds 13 pixels of samples; the bits after them are 0, as encoders write them.
    const int bpl = ((13 * c.bitsPerPlane + 15) / 16) * 2;
    const QByteArray pcx = BuildPcx(5, c.bitsPerPlane, c.planes, 13, 5, QByteArray(48, '\x33'), [&](int y) {
      // Two bit positions in five are set, shifted by row and plane so that lines differ. At 8
      // bits a line has 14 bytes, 13 of pixels and one left 0.
      QByteArray r(bpl * c.planes, '\0');
      for (int plane = 0; plane < c.planes; ++plane)
        for (int bit = 0; bit < 13 * c.bitsPerPlane; ++bit)
          if ((bit * 7 + y * 3 + plane) % 5 < 2) r[plane * bpl + bit / 8] = char(r[plane * bpl + bit / 8] | (0x80 >> (bit % 8)));
      return r;
    });
    QString why;
    // The read is passed as a callable so that the helper can choose when it runs; a failure shows
    // as a null handle with the reason in `why`.
    DibHolder dib(ReadOverDirtyMemory([&] { return Pcx(pcx); }, &why));
    EXPECT_TRUE(dib.dib) << why.toStdString();
  }
}

TEST(TargaReader, CutFilesZeroEveryByteNotRead) {
  struct Case {
    int type, depth;
    bool topDown;
  };
  for (const Case c : {Case{2, 24, true}, Case{2, 24, false}, Case{3, 8, false}, Case{10, 24, true}, Case{10, 24, false},
                       Case{10, 32, false}}) {
    SCOPED_TRACE(c.type * 1000 + c.depth * 10 + c.topDown);
    const int w = 7, h = 5, bytes = c.depth / 8;
    // No byte of any pixel is 0 here, even where the sum carries at y = 4. A cleared byte
    // therefore cannot pass for a decoded one when the two pictures are compared below.
    const QByteArray tga = BuildTga({c.type, c.depth, c.topDown}, w, h, [&](int x, int y) {
      return c.depth == 8 ? std::uint32_t(x + 10 * y + 1) : std::uint32_t(0x10101 * (x + 1) + 0x404000 * y + 0x01000000);
    });
    const int pixelsStart = 18 + 9;
    QString why;
    DibHolder whole(ReadOverDirtyMemory([&] { return Tga(tga); }, &why));
    ASSERT_TRUE(whole.dib) << why.toStdString();
    // The pixel bytes in the order the file holds them: top row first when top-down.
    const auto fileOrder = [&](HDIB dib) {
      QByteArray out;
      // Padding is cut off, 21 of 24 bytes being pixels at 24 bits, because the row tails have
      // their own check.
      for (int i = 0; i < h; ++i) out += DibTopRow(dib, c.topDown ? i : h - 1 - i).left(w * bytes);
      return out;
    };
    const QByteArray all = fileOrder(whole.dib);
    for (int n = pixelsStart; n < tga.size(); ++n) {
      ReportRecorder reports;
      // This has to come right before each read, so that the new picture is likely to land on used
      // memory; in memory that happened to be zero, a missing clear would go unnoticed.
      DirtyFreedMemory(GlobalSize(whole.dib));
      DibHolder cut(Tga(tga.left(n)));
      ASSERT_TRUE(cut.dib) << n;
      EXPECT_TRUE(RowTailsAreZero(cut.dib, &why)) << n << ": " << why.toStdString();
      const QByteArray got = fileOrder(cut.dib);
      qsizetype same = 0;
      while (same < got.size() && got[same] == all[same]) ++same;
      // A plain file keeps exactly the bytes it holds, a partial pixel too.
      if (c.type < 9) {
        // With four pixel bytes left at 24 bits, one whole pixel and the first byte of the next
        // must match.
        EXPECT_GE(same, n - pixelsStart) << n;
      }
      // This holds for packets too: after the first byte that differs from the whole picture,
      // nothing but zeros may follow.
      EXPECT_EQ(got.mid(same), QByteArray(got.size() - same, '\0')) << n;
    }
  }
}

TEST(TargaReader, AbsurdSizesAndBackToBack) {
  QByteArray huge = BuildTga({10, 32, false}, 2, 2, [](int, int) { return 0u; });
  // Bytes 12 to 15 are the width and height, so the file now claims 65535 x 65535 pixels of 4
  // bytes, about 17 GB, with data for four pixels.
  huge.replace(12, 4, QByteArray::fromHex("ffffffff"));
  ReportRecorder reports;
  EXPECT_FALSE(DibHolder(Tga(huge)));
  EXPECT_EQ(reports.errors.size(), 1);

  const QByteArray a = BuildTga({2, 24, false}, 4, 3, [](int x, int y) { return std::uint32_t(x + y); });
  // The pixels are 0 and 200; 200 is 0xC8, so its entry in the grey table must be 0xC8C8C8.
  const QByteArray b = BuildTga({3, 8, true}, 2, 2, [](int x, int) { return std::uint32_t(x * 200); });
  const QByteArray both = a + b;
  ByteReader in(U(both), std::size_t(both.size()));
  DibHolder one(ReadTga(in, QString()));
  EXPECT_EQ(in.pos(), std::uint64_t(a.size()));
  DibHolder two(ReadTga(in, QString()));
  ASSERT_TRUE(one && two);
  EXPECT_EQ(LockedDIB(two.dib).color(200), 0xC8C8C8u);
  EXPECT_TRUE(LooksLikeTarga(U(a), 18));
  EXPECT_FALSE(LooksLikeTarga(U(QByteArray("GIF89a............")), 18));

  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write("both.bin", both));
  // The second argument is where in the file the picture starts, here just past the first one, so
  // the result must equal the second picture read from memory.
  DibHolder fromFile(ReadTgaFile(dir.file("both.bin"), a.size()));
  ASSERT_TRUE(fromFile);
  EXPECT_TRUE(SamePicture(fromFile.dib, two.dib));
}

// Inputs that once crashed a reader under the fuzzer; each must now be refused or read safely.
TEST(PcxTargaFuzzFinds, ReplayWithoutHarm) {
  struct Case {
    const char *name;
    bool targa;
    QByteArray bytes;
  } cases[] = {
      {"PCX with zero bytes per line copied from a null line", false, QByteArray::fromHex(
          "0a0501080000000006000400070005000000000000000000000000bf4ab928970675c1e40978c1e756c1c533a32e9d0c"
          "7bc1ea59c1c8000001010000000000000000000000000000000000000000000000000000000000000000000003070001"
          "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000009b"
          "0000000000000000000000006fc1de4dbc2b9a25940372c1e150bf4ab928970675c1e40978c1e756c1c533a32e9d0c7b"
          "c1ea59c1c853c1c231a00f7ec1ed1281c1f05fc1ce3dac37a61584c1f362c1d15cc1cb3aa91887c1f61b8ac1f968c1d7"
          "46b540af1e8dc1fc6bc1da65c1d443b22190c1ff24930271c1e04fbe49b827960574c1e36ec1dd4cbb2a9908")},
      {"Targa colour map entries of 35 bits overran the entry buffer", true, QByteArray::fromHex(
          "020201000201002300000000090004000800000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000030000000000000000007333000000c8c8c8ffffffffffffffff020100020100"
          "000201000201010201420201000201")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ReportRecorder reports;
    DibHolder read(c.targa ? Tga(c.bytes) : Pcx(c.bytes));
    // Both outcomes pass, as the point is that the read returns at all; a refusal must still come
    // with a report.
    if (!read) {
      EXPECT_FALSE(reports.errors.isEmpty());
    }
  }
}
