// The JPEG reader and writer against Qt's and djpeg's decoding of fixtures made here.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>

#include <csetjmp>
#include <unistd.h>
#include <cstdio>
#include <jpeglib.h>

#include "imaging/codecsettings.h"
#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "imaging/picturefile.h"
#include "tests/imaging/codectest.h"
#include "tests/imaging/jpegfixture.h"
#include "tests/support/exiffixture.h"
#include "tests/support/testsupport.h"

using namespace codectest;

namespace {

// Checks the JPEG reader and writer on files encoded in memory, some of them with added marker
// segments or altered bytes. Decoded pictures are held against Qt, djpeg, plain libjpeg calls or a
// second decode of an undamaged copy. Where reports matter, a recorder is created before the call
// under test, so that what the call reports can be counted afterwards. Tests that change the
// shared codecSettings() first create a SettingsGuard, which copies the settings and puts them
// back at the end of the scope.
struct SettingsGuard {
  CodecSettings saved = codecSettings();
  // This also runs when a failed ASSERT leaves the test early, so changed settings do not leak
  // into the next test.
  ~SettingsGuard() { codecSettings() = saved; }
};

// The caller has to free the returned block, which is why the tests wrap it in a DibHolder.
HDIB readBytes(const QByteArray &bytes, JpegReadOptions options = {}, PictureExtras *extras = nullptr) {
  return ReadJpegMemory(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()),
                        options, extras);
}

struct HeaderFacts {
  bool ok = false;
  bool progressive = false;
  int hSampling = 0, vSampling = 0;
  int width = 0, height = 0, components = 0;
};

// Reads only the header, without decoding rows. The standard libjpeg error manager ends the
// process on a fatal error, so this is meant for bytes that already form a readable JPEG.
HeaderFacts headerOf(const QByteArray &bytes) {
  HeaderFacts facts;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    facts.ok = true;
    facts.progressive = cinfo.progressive_mode;
    // Component 0 is the brightness of a colour file. Factors of 2 x 2 mean that colour is stored
    // at half size both ways, and 1 x 1 that it is stored in full.
    facts.hSampling = cinfo.comp_info[0].h_samp_factor;
    facts.vSampling = cinfo.comp_info[0].v_samp_factor;
    facts.width = int(cinfo.image_width);
    facts.height = int(cinfo.image_height);
    facts.components = cinfo.num_components;
  }
  jpeg_destroy_decompress(&cinfo);
  return facts;
}

// Raw CMYK samples of a CMYK file as libjpeg gives them.
QByteArray rawCmyk(const QByteArray &bytes) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  // This has to stand between the two calls around it: reading the header sets a default colour
  // space, and starting the decoder fixes the choice.
  cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  QByteArray out(qsizetype(cinfo.output_width) * cinfo.output_height * 4, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    // The library moves output_scanline on after each read, so the row address is worked out
    // afresh from it, at four bytes a pixel.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data()) + std::size_t(cinfo.output_scanline) * cinfo.output_width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Builds one APP2 segment: an identifier of 11 letters and a zero byte, the sequence number
// counted from 1, the number of chunks, then the data. That is 14 bytes before the profile's own.
std::pair<int, QByteArray> iccChunk(int sequence, int count, const QByteArray &bytes) {
  QByteArray data("ICC_PROFILE", 11);
  data.append('\0').append(char(sequence)).append(char(count)).append(bytes);
  return {JPEG_APP0 + 2, data};
}

// A uniform grey baseline JPEG written byte by byte, whose Huffman tables give its only DC
// difference (0) and its only AC code (end of block) one bit each: two bits a block, the fewest any
// JPEG of that size can take.
QByteArray uniformGreyJpeg(int width, int height) {
  auto segment = [](int marker, const QByteArray &data) {
    // The length field counts its own two bytes but not the marker. The 65 bytes of the
    // quantisation table therefore give 67, stored high byte first as 00 43.
    const int length = int(data.size()) + 2;
    return QByteArray("\xFF", 1) + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
  };
  QByteArray out("\xFF\xD8", 2);
  out += segment(0xDB, QByteArray(1, 0) + QByteArray(64, 1));  // quantisation table 0: all ones
  QByteArray frame("\x08", 1);                                 // 8-bit samples
  // The frame header holds the height before the width, each with its high byte first.
  frame += char(height >> 8);
  frame += char(height & 0xFF);
  frame += char(width >> 8);
  frame += char(width & 0xFF);
  frame += QByteArray("\x01\x01\x11\x00", 4);  // one component, 1 x 1, table 0
  out += segment(0xC0, frame);
  // One code of one bit, for symbol 0.
  const QByteArray oneCode = QByteArray("\x01", 1) + QByteArray(15, 0) + QByteArray(1, 0);
  // The high half of the first byte tells the table's class, 0 for DC and 1 for AC, and the low
  // half its number. After it come 16 counts of codes by length and then the symbols.
  out += segment(0xC4, QByteArray(1, 0x00) + oneCode);  // DC table 0
  out += segment(0xC4, QByteArray(1, 0x10) + oneCode);  // AC table 0
  out += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
  // Partial blocks at the right and bottom edges count as whole ones. At 16400 x 16400 this gives
  // 2050 x 2050 = 4202500 blocks, or 1050625 bytes at two bits each.
  const std::int64_t blocks = std::int64_t((width + 7) / 8) * ((height + 7) / 8);
  out += QByteArray(qsizetype(blocks * 2 / 8), 0);
  // A single block leaves two bits over, which gives 0x3F: two zero code bits and six ones. As no
  // coded byte is 0xFF, no stuffed zero bytes are needed.
  if (blocks * 2 % 8) out += char(0xFF >> (blocks * 2 % 8));  // the last bits, padded with ones (not 0xFF itself)
  out += QByteArray("\xFF\xD9", 2);
  return out;
}

}  // namespace

// Each kind goes through a real file so that Qt can decode the very same bytes. Sizes such as 33 x
// 17 reach one pixel past a multiple of 16, which exercises blocks that are only partly used and
// rows that need padding.
TEST(JpegReader, MatchesQtDecoderForEveryKind) {
  struct Case {
    const char *name;
    int width, height;
    JpegFixture fixture;
    int bitCount;
  };
  JpegFixture grey;
  grey.kind = JpegFixture::Grey;
  JpegFixture c420, c444, c422, progressive, restart, arithmetic, cmyk;
  c444.hSampling = c444.vSampling = 1;
  c422.vSampling = 1;
  progressive.progressive = true;
  restart.restartRows = 1;
  arithmetic.arithmetic = true;
  cmyk.kind = JpegFixture::Cmyk;
  const Case cases[] = {
      {"grey", 37, 23, grey, 8},           {"colour 4:2:0", 64, 48, c420, 24},
      {"colour 4:4:4 odd size", 33, 17, c444, 24}, {"colour 4:2:2", 50, 31, c422, 24},
      {"progressive", 45, 45, progressive, 24},  {"restart intervals", 40, 40, restart, 24},
      {"arithmetic coding", 24, 24, arithmetic, 24}, {"Adobe CMYK", 30, 20, cmyk, 32},
  };
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the check for no errors covers this case alone.
    CodecSinks sinks;
    const QString path = dir.file(QString::fromLatin1(c.name).replace(' ', '_') + ".jpg");
    ASSERT_TRUE(WriteAll(path, EncodeJpeg(PhotoLike(c.width, c.height), c.fixture)));
    DibHolder dib(ReadJpegFile(path));
    ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
    const DibInfo info = InfoOf(dib.dib);
    EXPECT_EQ(info.bitCount, c.bitCount);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    if (c.bitCount == 8) {
      // A grey picture is stored as indexes, so its colour table must be the plain ramp in which
      // entry i is the grey of level i.
      for (int i = 0; i < 256; ++i) ASSERT_EQ(info.colorTable[i], qRgb(i, i, i));
    }
    const QImage reference(path);
    ASSERT_FALSE(reference.isNull());
    // Two steps of difference are allowed, since two decoders need not round alike.
    EXPECT_LE(MaxChannelDifference(DibToImage(dib.dib), reference), 2);
    EXPECT_TRUE(sinks.errors.isEmpty());
    if (c.bitCount == 32) {
      EXPECT_EQ(DibTopRow(dib.dib, 0).at(3), 0);  // fourth byte 0
    }
  }
}

// Without the Adobe marker the samples are taken as amounts of ink, 255 being full ink. The
// expected colours come from the samples libjpeg itself decodes, so the comparison can be exact
// although JPEG is lossy.
TEST(JpegReader, CmykWithoutAdobeMarkerHoldsPlainInks) {
  JpegFixture f;
  f.kind = JpegFixture::Cmyk;
  f.adobeMarker = false;
  const QByteArray bytes = EncodeJpeg(PhotoLike(20, 10), f);
  const QByteArray inks = rawCmyk(bytes);
  DibHolder dib(readBytes(bytes));
  ASSERT_TRUE(dib.dib);
  const QImage image = DibToImage(dib.dib);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const auto *p = reinterpret_cast<const unsigned char *>(inks.constData()) + (y * 20 + x) * 4;
      // The black ink dims all three channels. With cyan 55 and black 155, k is 100 and red is
      // (255 - 55) * 100 / 255 = 78, rounded down.
      const int k = 255 - p[3];
      ASSERT_EQ(image.pixel(x, y), qRgb((255 - p[0]) * k / 255, (255 - p[1]) * k / 255, (255 - p[2]) * k / 255));
    }
}

// Zero bytes before the picture are skipped two at a time, counted from the offset. 1000 of them
// pass, but with three the last zero pairs up with the first byte of the JPEG marker, and no start
// is found.
TEST(JpegReader, FindsStartBehindZeroWordsAndAtOffsets) {
  const QByteArray jpeg = EncodeJpeg(PhotoLike(16, 16), {});
  testing_support::TempDir dir;
  struct Case {
    const char *name;
    QByteArray prefix;
    qint64 offset;
    bool loads;
  };
  const Case cases[] = {
      {"two zero bytes", QByteArray(2, 0), 0, true},
      {"a thousand zero bytes", QByteArray(1000, 0), 0, true},
      {"other bytes first", QByteArray("XY"), 0, false},
      {"embedded at an offset", RandomBytes(777, 3), 777, true},
      {"zero words behind an offset", QByteArray("abcd") + QByteArray(10, 0), 4, true},
      {"an odd number of zero bytes", QByteArray(3, 0), 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CodecSinks sinks;
    const QString path = dir.file("embedded.bin");
    // The bytes added at the end check that data after the picture does not disturb the file
    // reader.
    ASSERT_TRUE(WriteAll(path, c.prefix + jpeg + QByteArray("trailing bytes")));
    DibHolder dib(ReadJpegFile(path, c.offset));
    EXPECT_EQ(dib.dib != nullptr, c.loads);
    // Counted before the memory read below, which can report to the same recorder.
    if (!c.loads) {
      EXPECT_EQ(sinks.errors.size(), 1);
    }
    // The memory reader finds the same start.
    const QByteArray all = c.prefix + jpeg;
    JpegReadOptions options;
    options.offset = c.offset;
    DibHolder fromMemory(readBytes(all, options));
    EXPECT_EQ(fromMemory.dib != nullptr, c.loads);
  }
}

TEST(JpegReader, MissingFileIsReportedWithASentence) {
  CodecSinks sinks;
  // The path is given back in the message, so the user can tell which file was meant.
  EXPECT_EQ(ReadJpegFile(QStringLiteral("/nonexistent/folder/picture.jpg")), nullptr);
  ASSERT_EQ(sinks.errors.size(), 1);
  EXPECT_TRUE(sinks.errors[0].contains("picture.jpg"));
}

TEST(JpegReader, IccProfileChunksAreReassembledInAnyOrder) {
  const QByteArray profile = RandomBytes(150000, 7);
  // One segment holds at most 65533 bytes after its length field. Less the 14 bytes of the chunk
  // header that leaves 65519, so 150000 bytes split into 65519, 65519 and 18962.
  const QByteArray parts[3] = {profile.left(65519), profile.mid(65519, 65519), profile.mid(131038)};
  struct Case {
    const char *name;
    QList<int> order;      // sequence numbers in file order
    int count;
    bool assembled;
  };
  const Case cases[] = {
      {"in order", {1, 2, 3}, 3, true},
      {"last first", {3, 1, 2}, 3, true},
      {"shuffled", {2, 3, 1}, 3, true},
      {"one missing", {1, 3}, 3, false},
      {"a duplicate", {1, 2, 2, 3}, 3, false},
      {"a sequence number above the count", {1, 2, 4}, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    JpegFixture f;
    // Sequence number 4 has no part of its own and carries the third one, so only its number is
    // wrong and not its bytes.
    for (int s : c.order) f.markers << iccChunk(s, c.count, parts[std::min(s, 3) - 1]);
    CodecSinks sinks;
    PictureExtras extras;
    DibHolder dib(readBytes(EncodeJpeg(PhotoLike(8, 8), f), {}, &extras));
    ASSERT_TRUE(dib.dib);
    // A profile that cannot be put together is no error: the picture loads and the profile is left
    // empty.
    EXPECT_TRUE(sinks.errors.isEmpty());
    if (c.assembled)
      EXPECT_EQ(extras.iccProfile, profile);
    else
      EXPECT_TRUE(extras.iccProfile.isEmpty());
  }
  // Chunks whose counts disagree give no profile either.
  App2Collector collector;
  // Both chunks have plausible sequence numbers, but one says there are two chunks and the other
  // three.
  const auto one = iccChunk(1, 2, "abc"), two = iccChunk(2, 3, "def");
  collector.addSegment(reinterpret_cast<const unsigned char *>(one.second.constData()), one.second.size());
  collector.addSegment(reinterpret_cast<const unsigned char *>(two.second.constData()), two.second.size());
  QByteArray out;
  EXPECT_FALSE(collector.assembleIccProfile(&out));
}

TEST(JpegReader, FlashPixSoundBecomesAWaveBlock) {
  // The segment head takes 13 bytes: the name with its zero byte, two single bytes, the stream
  // index with its high byte first, and four bytes of offset.
  auto segment = [](int index, const QByteArray &payload) {
    QByteArray d("FPXR", 4);
    d.append('\0').append('\0').append(char(2)).append(char(index >> 8)).append(char(index & 0xFF));
    d.append(QByteArray(4, 0));  // offset within the stream
    return std::pair<int, QByteArray>{JPEG_APP0 + 2, d + payload};
  };
  QByteArray wave("RIFF", 4);
  const QByteArray body = RandomBytes(3000, 9);
  const quint32 chunk = quint32(4 + body.size());
  // The RIFF size is stored low byte first, unlike the stream index in the segment head.
  wave.append(char(chunk & 0xFF)).append(char((chunk >> 8) & 0xFF)).append(char((chunk >> 16) & 0xFF)).append(char(chunk >> 24));
  wave.append(body);
  JpegFixture f;
  f.markers << segment(5, QByteArray(6, 'x') + wave.left(1000));  // RIFF at data byte 19
  // A segment of another stream stands between the two halves of the sound. The halves must be
  // joined by their index, 5, and nothing of stream 9 may get in.
  f.markers << segment(9, QByteArray("unrelated stream"));
  f.markers << segment(5, wave.mid(1000));
  PictureExtras extras;
  DibHolder dib(readBytes(EncodeJpeg(PhotoLike(8, 8), f), {}, &extras));
  ASSERT_TRUE(dib.dib);
  EXPECT_EQ(extras.sound, wave);

  // A sound that claims 4 GB keeps what the segments hold, within the named bound.
  App2Collector collector;
  QByteArray first = segment(1, QByteArray("RIFF\xF0\xFF\xFF\xFF", 8) + QByteArray(100, 'a')).second;
  collector.addSegment(reinterpret_cast<const unsigned char *>(first.constData()), first.size());
  // The eight bytes of the RIFF head and the 100 that follow are all there is, whatever the size
  // field claims.
  EXPECT_EQ(collector.sound().size(), 108);
}

TEST(JpegReader, ProgressIsShownOnlyAbove800Rows) {
  // The two heights lie on either side of the limit: 800 rows show nothing, while 801 rows show a
  // range that is ended exactly once.
  for (int rows : {800, 801}) {
    SCOPED_TRACE(rows);
    ProgressRecorder progress;
    DibHolder dib(readBytes(EncodeJpeg(PhotoLike(8, rows), {})));
    ASSERT_TRUE(dib.dib);
    if (rows == 800) {
      EXPECT_TRUE(progress.ranges.isEmpty());
    } else {
      EXPECT_EQ(progress.ranges, QList<int>{801});
      EXPECT_EQ(progress.stepped, 800);
      EXPECT_EQ(progress.ended, 1);
    }
  }
}

// The picture is decoded at n eighths of its size, rounded up, with the smallest n from 1 to 8
// that reaches both minimums. For 1000 x 800, n = 1 gives 125 x 100, so asking for a width of 126
// needs n = 2. A minimum larger than the picture ends at 8, which is full size.
TEST(JpegReader, ScaleNumeratorIsTheSmallestThatCovers) {
  struct Case { int w, h, minW, minH, n; };
  const Case cases[] = {
      {1000, 800, 125, 100, 1}, {1000, 800, 126, 100, 2}, {1000, 800, 125, 101, 2},
      {1000, 800, 1000, 800, 8}, {1000, 800, 2000, 10, 8}, {7, 7, 1, 1, 1}, {4000, 3000, 1000, 600, 2},
  };
  for (const Case &c : cases) EXPECT_EQ(JpegScaleNumerator(c.w, c.h, c.minW, c.minH), c.n) << c.w << "x" << c.h;
}

TEST(JpegReader, ScaledDecodeMatchesDjpeg) {
  const QString djpeg = QStandardPaths::findExecutable("djpeg");
  QUIRVEL_REQUIRE_TOOL(!djpeg.isEmpty(), "djpeg (libjpeg-turbo-progs)");
  testing_support::TempDir dir;
  const QString path = dir.file("big.jpg");
  ASSERT_TRUE(WriteAll(path, EncodeJpeg(PhotoLike(403, 301), {})));
  for (int n : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE(n);
    // Asks for exactly the size that n eighths gives, rounded up, so the reader has to arrive at
    // the same n that djpeg is told to use. For n = 3 this is 152 x 113.
    const int minW = (403 * n + 7) / 8, minH = (301 * n + 7) / 8;
    DibHolder dib(ReadJpegFileScaled(path, 0, minW, minH));
    ASSERT_TRUE(dib.dib);
    EXPECT_EQ(InfoOf(dib.dib).width, minW);
    EXPECT_EQ(InfoOf(dib.dib).height, minH);
    const QString ppm = dir.file(QStringLiteral("scaled%1.ppm").arg(n));
    QProcess p;
    p.start(djpeg, {"-scale", QStringLiteral("%1/8").arg(n), "-pnm", "-outfile", ppm, path});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    // Both sides decode at the reduced size, so one step of difference is enough.
    EXPECT_LE(MaxChannelDifference(DibToImage(dib.dib), QImage(ppm)), 1);
  }
}

TEST(JpegReader, TruncatedFilesLoadWithTheLibraryFillAndWarn) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive);
    JpegFixture f;
    f.progressive = progressive;
    const QByteArray full = EncodeJpeg(PhotoLike(64, 64), f);
    // Every prefix: a picture or a clean refusal with a sentence, never a crash.
    for (int n = 0; n < full.size(); n += (n < 700 ? 1 : 7)) {
      // The cut moves byte by byte through the first 700 bytes, where the headers lie, and then in
      // steps of 7 to save time. A new recorder for each length lets a refusal be held to exactly
      // one error.
      CodecSinks sinks;
      DibHolder dib(readBytes(full.left(n)));
      if (!dib.dib) {
        ASSERT_EQ(sinks.errors.size(), 1) << n;
        ASSERT_FALSE(sinks.errors[0].isEmpty());
      }
    }
    CodecSinks sinks;
    // At six tenths the headers are complete and only coded data is lacking, so the reader must
    // give a picture and report a warning instead of an error.
    DibHolder dib(readBytes(full.left(full.size() * 6 / 10)));
    ASSERT_TRUE(dib.dib);
    EXPECT_TRUE(sinks.errors.isEmpty());
    ASSERT_FALSE(sinks.warnings.isEmpty());
    EXPECT_TRUE(sinks.warnings[0].contains("Premature end")) << sinks.warnings[0].toStdString();
    // The decoded upper part matches the whole picture's.
    DibHolder whole(readBytes(full));
    const QImage a = DibToImage(dib.dib), b = DibToImage(whole.dib);
    // Baseline data is stored from top to bottom, so the first 8 rows are already final. A
    // progressive file refines the whole picture scan by scan, and a cut leaves even its top rows
    // coarser.
    if (!progressive) {
      EXPECT_EQ(a.copy(0, 0, 64, 8), b.copy(0, 0, 64, 8));
    }
  }
}

TEST(JpegReader, PartlyDecodedPictureIsKeptOnlyWhenTheSettingSaysSo) {
  SettingsGuard guard;
  JpegFixture f;
  f.progressive = true;
  QByteArray bytes = EncodeJpeg(PhotoLike(32, 32), f);
  // Damage the second scan header: its spectral selection becomes impossible, a library error.
  const int first = bytes.indexOf(QByteArray("\xFF\xDA", 2));
  // The search starts after the first scan's marker, so it finds the next one.
  const int second = bytes.indexOf(QByteArray("\xFF\xDA", 2), first + 2);
  ASSERT_GT(second, 0);
  const int components = uchar(bytes[second + 4]);
  // Behind the marker and length, byte 4 holds the number of components, followed by two bytes for
  // each. With one component, the value to spoil is therefore at second + 7.
  bytes[second + 5 + 2 * components] = char(70);  // Ss beyond 63
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    JpegReadOptions options;
    options.keepPartial = keep;
    CodecSinks sinks;
    // The size matches the block needed for this picture: a 40-byte header and 32 rows of 96
    // bytes, which need no padding. The zeros expected below should then come from the reader and
    // not from memory that happened to be clear.
    DirtyFreedMemory(40 + 32 * 32 * 3);
    DibHolder dib(readBytes(bytes, options));
    EXPECT_EQ(dib.dib != nullptr, keep);
    // The error is reported in both cases; the option decides only whether a picture comes back
    // with it.
    ASSERT_EQ(sinks.errors.size(), 1);
    // The scans are all read before the first row comes out: no row was decoded, every one is 0.
    if (dib.dib) {
      EXPECT_EQ(DibRowBytes(dib.dib), QByteArray(32 * 32 * 3, '\0'));
    }
  }
}

TEST(JpegReader, AbsurdAndDamagedHeadersAreRefusedCleanly) {
  const QByteArray good = EncodeJpeg(PhotoLike(16, 16), {});
  const int sof = good.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  struct Case {
    const char *name;
    int height, width;
  };
  const Case cases[] = {{"huge", 65000, 65000}, {"zero width", 16, 0}, {"wide beyond the limit", 16, 65535}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = good;
    // After the frame marker come two bytes of length and one of sample depth, so the height
    // starts at sof + 5 and the width at sof + 7.
    bytes[sof + 5] = char(c.height >> 8);
    bytes[sof + 6] = char(c.height & 0xFF);
    bytes[sof + 7] = char(c.width >> 8);
    bytes[sof + 8] = char(c.width & 0xFF);
    CodecSinks sinks;
    DibHolder dib(readBytes(bytes));
    // Either outcome is allowed for this case, but if it is refused, the same checks as for the
    // others apply.
    if (std::string(c.name) == "wide beyond the limit") {
      // 65535 x 16 is a picture this program can hold; it decodes from the little data there is.
      if (dib.dib) continue;
    }
    EXPECT_EQ(dib.dib, nullptr);
    ASSERT_EQ(sinks.errors.size(), 1);
  }
  // Flipped bytes anywhere: a picture or a clean refusal.
  QRandomGenerator random(11);
  for (int i = 0; i < 400; ++i) {
    QByteArray bytes = good;
    // Flips one bit in each of up to three bytes. The fixed seed makes the same damage appear in
    // every run, so a failure can be repeated.
    for (int k = 0; k < 3; ++k) bytes[int(random.bounded(bytes.size()))] ^= char(1 << random.bounded(8));
    CodecSinks sinks;
    DibHolder dib(readBytes(bytes));
    if (!dib.dib) {
      ASSERT_EQ(sinks.errors.size(), 1);
    }
  }
}

TEST(JpegReader, PicturesLargerThanTheirBytesCanDescribeAreRefused) {
  // 815 bytes or so, claiming 26000 x 26000 pixels (2 GB): the library would fill what is missing.
  struct Case {
    const char *name;
    JpegFixture fixture;
  };
  JpegFixture progressive;
  progressive.progressive = true;
  JpegFixture grey;
  grey.kind = JpegFixture::Grey;
  const Case cases[] = {{"baseline colour", {}}, {"progressive colour", progressive}, {"grey", grey}};
  testing_support::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray good = EncodeJpeg(PhotoLike(64, 64), c.fixture);
    // A search that finds nothing gives -1, so the larger result is the frame marker that is
    // present, 0xC0 for baseline or 0xC2 for progressive.
    const int sof = std::max(good.indexOf(QByteArray("\xFF\xC0", 2)), good.indexOf(QByteArray("\xFF\xC2", 2)));
    const int sos = good.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(sof, 0);
    ASSERT_GT(sos, sof);
    // Keeps the headers and the start of the first scan, so the file is readable up to the point
    // where its size has to be judged.
    QByteArray bytes = good.left(sos + 200);
    // The same value goes into the height and then the width; 26000 is stored as the bytes 101 and
    // 144.
    for (int at : {sof + 5, sof + 7}) {
      bytes[at] = char(26000 >> 8);
      bytes[at + 1] = char(26000 & 0xFF);
    }
    CodecSinks sinks;
    DibHolder dib(readBytes(bytes));
    EXPECT_EQ(dib.dib, nullptr);
    ASSERT_EQ(sinks.errors.size(), 1);
    EXPECT_EQ(sinks.errors[0], QStringLiteral("The JPEG picture is too large to be loaded."));
    // From a file, the bytes behind the picture's start count.
    ASSERT_TRUE(WriteAll(dir.file("huge.jpg"), QByteArray(1000, '\0') + bytes));
    // The 1000 zero bytes lie before the offset, so they must not count as data that could back
    // the claimed size.
    DibHolder fromFile(ReadJpegFile(dir.file("huge.jpg"), 1000));
    EXPECT_EQ(fromFile.dib, nullptr);
    // The recorder still holds the error of the memory read, so the file read makes it two.
    EXPECT_EQ(sinks.errors.size(), 2);
  }
}

TEST(JpegReader, TheSmallestFileOfALargePictureStillLoads) {
  // 16400 x 16400 grey is 269 MB of rows, above what any file may claim unbacked; its two bits a
  // block make a file of just over a megabyte, which backs it exactly.
  const QByteArray bytes = uniformGreyJpeg(16400, 16400);
  // 1050625 bytes are the coded blocks; the headers and the end marker must fit in the remaining
  // 200.
  ASSERT_LT(bytes.size(), 1050625 + 200);
  {
    // The inner scope frees the block of 269 MB before the second read begins.
    CodecSinks sinks;
    DibHolder dib(readBytes(bytes));
    ASSERT_TRUE(dib.dib) << sinks.errors.join("; ").toStdString();
    LockedDIB d(dib.dib);
    EXPECT_EQ(d.width(), 16400);
    EXPECT_EQ(d.height(), 16400);
    // With every coefficient 0, the decoder gives the middle level, 128, everywhere.
    EXPECT_EQ(d.row(8000)[9000], 128);
  }
  // With part of its coded data gone, the same header claims more than the bytes can hold.
  CodecSinks sinks;
  // The end marker is put back, so the file is closed properly and only the amount of coded data
  // speaks against it.
  DibHolder cut(readBytes(bytes.left(bytes.size() * 9 / 10) + QByteArray("\xFF\xD9", 2)));
  EXPECT_EQ(cut.dib, nullptr);
  ASSERT_EQ(sinks.errors.size(), 1);
}

TEST(JpegReader, ExifOrientationIsHandedBackBesideTheStoredRows) {
  const QImage stored = PhotoLike(24, 16);
  // Decoded from a file without Exif data, this is what the stored rows must look like for every
  // orientation.
  DibHolder plain(readBytes(EncodeJpeg(stored, {})));
  ASSERT_TRUE(plain.dib);
  for (const bool big : {false, true}) {
    // 1 to 8 are the values Exif defines. 0 is outside them and must come back as 1, the upright
    // position.
    for (int o = 0; o <= 8; ++o) {
      SCOPED_TRACE(testing::Message() << (big ? "MM " : "II ") << o);
      testing_support::ExifFixture exif;
      exif.bigEndian = big;
      exif.orientation = o;
      JpegFixture f;
      f.markers << std::pair<int, QByteArray>{JPEG_APP0 + 1, testing_support::ExifSegment(exif)};
      // A second Exif segment does not count.
      exif.orientation = 3;
      f.markers << std::pair<int, QByteArray>{JPEG_APP0 + 1, testing_support::ExifSegment(exif)};
      // The orientation must be found even when the markers themselves are not asked for.
      for (const bool keep : {false, true}) {
        JpegReadOptions options;
        options.keepMarkers = keep;
        PictureExtras extras;
        DibHolder dib(readBytes(EncodeJpeg(stored, f), options, &extras));
        ASSERT_TRUE(dib.dib);
        EXPECT_EQ(extras.orientation, o == 0 ? 1 : o);
        // The reader only reports the orientation. If it turned the rows itself, a caller that
        // applies the value would turn them twice.
        EXPECT_EQ(DibToImage(dib.dib), DibToImage(plain.dib));
        EXPECT_EQ(extras.markers.size(), keep ? 2u : 0u);
      }
    }
  }
  PictureExtras extras;
  DibHolder none(readBytes(EncodeJpeg(stored, {}), {}, &extras));
  // Without an Exif segment the orientation is 1, so callers need no special case.
  EXPECT_EQ(extras.orientation, 1);
}

TEST(JpegReader, KeptMarkersComeBackInOrder) {
  JpegFixture f;
  // The length is given because the text contains zero bytes. Random data follows it, so the
  // segment must be handed back byte for byte whether or not its content makes sense.
  f.markers << std::pair<int, QByteArray>{JPEG_APP0 + 1, QByteArray("Exif\0\0MM\0*", 10) + RandomBytes(3000, 2)};
  f.markers << std::pair<int, QByteArray>{JPEG_COM, QByteArray("a comment")};
  f.markers << std::pair<int, QByteArray>{JPEG_APP0 + 13, QByteArray("Photoshop 3.0")};
  PictureExtras extras;
  JpegReadOptions options;
  options.keepMarkers = true;
  DibHolder dib(readBytes(EncodeJpeg(PhotoLike(8, 8), f), options, &extras));
  ASSERT_TRUE(dib.dib);
  // An ASSERT, since the loop below would otherwise index past the end.
  ASSERT_EQ(extras.markers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(extras.markers[std::size_t(i)].code, f.markers[i].first);
    EXPECT_EQ(extras.markers[std::size_t(i)].data, f.markers[i].second);
  }
}

// ---------------------------------------------------------------------------------------------
// Writer

TEST(JpegWriter, RoundTripStaysCloseAndKeepsMarkers) {
  SettingsGuard guard;
  codecSettings().jpegQuality = 92;
  testing_support::TempDir dir;
  const QImage picture = PhotoLike(67, 45);
  DibHolder dib(DibFromImage(picture, 24));
  // A profile of two chunks; Qt's reader need not understand it.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.icc.warning=false"));
  std::vector<JpegMarker> markers = IccProfileMarkers(RandomBytes(70000, 4));
  // 70000 bytes are more than the 65519 that fit in one chunk, so a second one carries the other
  // 4481.
  ASSERT_EQ(markers.size(), 2u);
  markers.push_back({JPEG_APP0 + 1, QByteArray("Exif\0\0II*\0", 10) + RandomBytes(500, 5)});
  markers.push_back({JPEG_COM, QByteArray("kept comment")});
  const QString path = dir.file("out.jpg");
  CodecSinks sinks;
  ASSERT_TRUE(WriteJpegFile(dib.dib, path, &markers));
  EXPECT_TRUE(sinks.errors.isEmpty());
  // JPEG loses detail, so the mean difference is limited here and not each single pixel.
  EXPECT_LT(MeanChannelDifference(QImage(path), picture), 3.0);
  PictureExtras extras;
  JpegReadOptions options;
  options.keepMarkers = true;
  DibHolder back(ReadJpegFile(path, options, &extras));
  ASSERT_TRUE(back.dib);
  EXPECT_EQ(extras.iccProfile.size(), 70000);
  // The two profile chunks come back among the kept markers as well as in joined form, so the
  // count includes them.
  ASSERT_EQ(extras.markers.size(), markers.size());
  for (std::size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(extras.markers[i].data, markers[i].data);
  // Nothing else may stay in the folder, such as a temporary file used while writing.
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"out.jpg"});
}

TEST(JpegWriter, EveryDepthWritesTheSamePictureAsItsTrueColourEquivalent) {
  testing_support::TempDir dir;
  // At 33 pixels a one-bit row takes five bytes and is padded to eight, so a writer that mistakes
  // the row length would show it here.
  QImage colours(33, 9, QImage::Format_Indexed8);
  colours.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 30, 40), qRgb(10, 220, 90)});
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 33; ++x) colours.setPixel(x, y, uint((x * 7 + y * 3) % (y < 4 ? 2 : 4)));
  // The first four rows use only indexes 0 and 1, so they can be cut out as a two-colour picture.
  QImage twoColour = colours.copy(0, 0, 33, 4);
  twoColour.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  struct Case {
    const char *name;
    QImage image;
    int bitCount;
  };
  const Case cases[] = {
      {"1 bit, 33 wide", twoColour, 1},
      {"4 bits", colours, 4},
      {"8 bits", colours, 8},
      {"32 bits", PhotoLike(21, 13), 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DibHolder dib(DibFromImage(c.image, c.bitCount));
    // The reference is made from the block's own colours, not from the source image. Both files
    // then encode the same pixels and must match byte for byte.
    DibHolder reference(DibFromImage(DibToImage(dib.dib), 24));
    ASSERT_TRUE(WriteJpegFile(dib.dib, dir.file("a.jpg")));
    ASSERT_TRUE(WriteJpegFile(reference.dib, dir.file("b.jpg")));
    EXPECT_EQ(ReadAll(dir.file("a.jpg")), ReadAll(dir.file("b.jpg")));
  }
  // A 16-bit picture is written with the low three bits of each component 0.
  const QImage photo = PhotoLike(19, 11);
  DibHolder sixteen(DibFromImage(photo, 16));
  QImage truncated = photo;
  for (int y = 0; y < truncated.height(); ++y)
    for (int x = 0; x < truncated.width(); ++x) {
      const QRgb p = truncated.pixel(x, y);
      // 16-bit blocks keep five bits a channel. White therefore becomes 248, and the writer must
      // not stretch it back to 255.
      truncated.setPixel(x, y, qRgb(qRed(p) & 0xF8, qGreen(p) & 0xF8, qBlue(p) & 0xF8));
    }
  DibHolder reference(DibFromImage(truncated, 24));
  ASSERT_TRUE(WriteJpegFile(sixteen.dib, dir.file("a.jpg")));
  ASSERT_TRUE(WriteJpegFile(reference.dib, dir.file("b.jpg")));
  EXPECT_EQ(ReadAll(dir.file("a.jpg")), ReadAll(dir.file("b.jpg")));
}

TEST(JpegWriter, FollowsQualityProgressiveAndSubsamplingSettings) {
  SettingsGuard guard;
  testing_support::TempDir dir;
  DibHolder dib(DibFromImage(PhotoLike(64, 64), 24));
  const QString path = dir.file("s.jpg");
  // Starts from the default settings, whatever earlier code left behind, so the checks below
  // describe the defaults.
  codecSettings() = CodecSettings{};
  ASSERT_TRUE(WriteJpegFile(dib.dib, path));
  HeaderFacts facts = headerOf(ReadAll(path));
  EXPECT_FALSE(facts.progressive);
  EXPECT_EQ(facts.hSampling, 2);
  EXPECT_EQ(facts.vSampling, 2);
  const qint64 defaultSize = ReadAll(path).size();

  codecSettings().jpegProgressive = true;
  codecSettings().jpegNoChromaSubsampling = true;
  codecSettings().jpegQuality = 100;
  ASSERT_TRUE(WriteJpegFile(dib.dib, path));
  facts = headerOf(ReadAll(path));
  EXPECT_TRUE(facts.progressive);
  EXPECT_EQ(facts.hSampling, 1);
  EXPECT_EQ(facts.vSampling, 1);
  // Full-size colour and quality 100 must cost bytes; an equal size would mean that the settings
  // had not reached the encoder.
  EXPECT_GT(ReadAll(path).size(), defaultSize);
}

TEST(JpegWriter, FailedWritesLeaveTheOldFileWhole) {
  DibHolder dib(DibFromImage(PhotoLike(300, 200), 24));
  // The lambda lets the helper choose the path and hands back the writer's own success flag. A
  // result below 4 fails the test.
  EXPECT_GE(CheckWriteFaultsKeepOldFile([&](const QString &path) { return WriteJpegFile(dib.dib, path); }), 4);
}

TEST(JpegWriter, RefusesWhatItCannotWriteWithASentence) {
  testing_support::TempDir dir;
  DibHolder good(DibFromImage(PhotoLike(8, 8), 24));
  DibHolder rle(DibFromImage(PhotoLike(8, 8), 8));
  // Only the header field changes and the rows stay as they were, so the refusal must come from
  // the compression field alone.
  static_cast<BITMAPINFOHEADER *>(GlobalLock(rle.dib))->biCompression = BI_RLE8;
  GlobalUnlock(rle.dib);
  // 60 bytes leave 20 after the 40-byte header, while 8 rows of 24 bytes need 192. Writing it
  // regardless would read past the end of the block.
  DibHolder shortBlock(GlobalReAlloc(DibFromImage(PhotoLike(8, 8), 24), 60, 0));
  struct Case {
    const char *name;
    HDIB dib;
    QString path;
  };
  const Case cases[] = {
      {"no picture", nullptr, dir.file("a.jpg")},
      {"run-length compressed", rle.dib, dir.file("a.jpg")},
      {"block shorter than its rows", shortBlock.dib, dir.file("a.jpg")},
      {"folder that does not exist", good.dib, dir.file("missing/a.jpg")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CodecSinks sinks;
    EXPECT_FALSE(WriteJpegFile(c.dib, c.path));
    ASSERT_EQ(sinks.errors.size(), 1);
    // A refusal must not leave an empty or half-written file behind.
    EXPECT_FALSE(QFile::exists(dir.file("a.jpg")));
  }
  // A file the user may not write is not replaced.
  if (::geteuid() != 0) {
    const QString locked = dir.file("locked.jpg");
    ASSERT_TRUE(WriteAll(locked, "old"));
    // The folder itself stays writable, so a new file could still be renamed over this one. The
    // writer has to look at the permissions of the old file.
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    CodecSinks sinks;
    EXPECT_FALSE(WriteJpegFile(good.dib, locked));
    EXPECT_EQ(sinks.errors.size(), 1);
    EXPECT_EQ(ReadAll(locked), "old");
  }
}
