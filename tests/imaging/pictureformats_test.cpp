// The picture-format table checked against itself, and what the common read says when a file
// cannot be read.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRect>
#include <QtCore/QSet>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "imaging/pictureformats.h"
#include "imaging/pictureread.h"
#include "imaging/readcancel.h"
#include "tests/imaging/codectest.h"
#include "tests/imaging/imagingtestkit.h"
#include "tests/imaging/metafilewriter.h"
#include "tests/support/testsupport.h"

using namespace imaging_test;
using metafile_test::WmfWriter;

namespace {

const unsigned char *U(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }

// A 7 x 3 picture of a few colours.
HDIB SampleDIB(int bits) {
  return MakeDIB(7, 3, bits, [bits](int x, int y) { return bits <= 8 ? std::uint32_t((x + y) % 4) : Pattern(x, y, 9); });
}

// An uncompressed true-colour Targa file with neither identification field nor colour map.
QByteArray TargaSample() {
  QByteArray t(18, '\0');
  t[2] = 2;
  t[12] = 2;  // 2 x 2
  t[14] = 2;
  t[16] = 24;
  for (int i = 0; i < 4; ++i) t.append("\x10\x20\x30", 3);
  return t;
}

// A PCX file of 4 x 2 pixels, 8 bits, run-length encoded, with a 256-colour palette.
QByteArray PcxSample() {
  QByteArray h(128, '\0');
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  h[8] = 3;   // right edge 3
  h[10] = 1;  // bottom edge 1
  h[65] = 1;
  h[66] = 4;  // bytes per line
  h[68] = 1;
  QByteArray body = h;
  for (int y = 0; y < 2; ++y) body.append("\x01\x02\x03\x04", 4);
  body.append(char(12));
  for (int i = 0; i < 256; ++i) body.append(QByteArray(3, char(i)));
  return body;
}

QByteArray MetafileSample() {
  WmfWriter wmf;
  wmf.setWindowOrg(0, 0).setWindowExt(10, 10);
  return wmf.placeable(QRect(0, 0, 10, 10));
}

// A file of the row's format: written by its writer where it has one, else made here.
QByteArray SampleOf(const PictureFormat &f, const testing_support::TempDir &dir) {
  if (f.write) {
    const QString path = dir.file(QStringLiteral("sample%1%2").arg(f.kind).arg(QLatin1String(f.namingExtension)));
    DibHolder dib(SampleDIB(f.kind == PictureKind::Gif ? 8 : 24));
    if (!f.write(dib.dib, path, PictureWriteOptions())) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  switch (f.kind) {
    case PictureKind::Pcx: return PcxSample();
    case PictureKind::Targa: return TargaSample();
    case PictureKind::Metafile: return MetafileSample();
    default: return {};
  }
}

// Reads a file as a kind through the common reader.
bool ReadAs(const QString &path, int kind, PictureReadResult &result) {
  PictureReadRequest request;
  request.path = path;
  request.kind = kind;
  return ReadPicture(request, result);
}

}  // namespace

// Every row's recogniser takes the row's own file and no other row's; the file reads back through
// the row's reader; kinds, extensions and save types name one row each.
TEST(PictureFormatTable, EveryRowAgreesWithItself) {
  testing_support::TempDir dir;
  QSet<int> kinds, saveTypes;
  QSet<QString> extensions;
  for (const PictureFormat &f : PictureFormats()) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(kinds.contains(f.kind));
    kinds.insert(f.kind);
    EXPECT_EQ(PictureFormatForKind(f.kind), &f);
    ASSERT_NE(f.read, nullptr);
    ASSERT_NE(f.recognise, nullptr);
    EXPECT_EQ(f.write != nullptr, f.saveType != 0);
    if (f.saveType) {
      EXPECT_FALSE(saveTypes.contains(f.saveType));
      saveTypes.insert(f.saveType);
      EXPECT_EQ(PictureFormatForSaveType(f.saveType), &f);
      EXPECT_NE(f.namingExtension, nullptr) << "a format that is written needs a name for its files";
    }
    ASSERT_NE(f.extensions[0], nullptr);
    for (const char *e : f.extensions) {
      if (!e) break;
      const QString extension = QLatin1String(e);
      EXPECT_TRUE(extension.startsWith(QLatin1Char('.')) && extension == extension.toLower()) << e;
      EXPECT_FALSE(extensions.contains(extension)) << e;
      extensions.insert(extension);
      EXPECT_EQ(PictureKindForExtension(extension.toUpper()), f.kind) << e;
    }
    if (f.namingExtension) {
      EXPECT_EQ(PictureKindForExtension(QString::fromLatin1(f.namingExtension)), f.kind);
    }

    const QByteArray sample = SampleOf(f, dir);
    ASSERT_FALSE(sample.isEmpty());
    const std::size_t head = std::min<std::size_t>(std::size_t(sample.size()), 256);
    EXPECT_TRUE(f.recognise(U(sample), head));
    for (const PictureFormat &other : PictureFormats())
      if (&other != &f) {
        EXPECT_FALSE(other.recognise(U(sample), head)) << "also taken as " << other.name;
      }
    EXPECT_EQ(PictureKindForContent(U(sample), head), f.classifiesContent ? f.kind : 0);

    const QString path = dir.file(QStringLiteral("read%1").arg(f.kind));
    ASSERT_TRUE(dir.write(QFileInfo(path).fileName(), sample));
    PictureReadResult result;
    EXPECT_TRUE(ReadAs(path, f.kind, result)) << (result.reports.empty() ? QString() : result.reports[0].text).toStdString();
    EXPECT_EQ(result.error.kind, FileError::None);
    EXPECT_EQ(result.metafile, !f.bitmap);
    EXPECT_EQ(IsBitmapPictureKind(f.kind), f.bitmap);
  }
  // The JPEG variants of the save types write JPEG files under their own names.
  for (const int variant : {SaveType::StereoJpeg, SaveType::JpegThumbnail, SaveType::JpegLarge}) {
    ASSERT_NE(PictureFormatForSaveType(variant), nullptr);
    EXPECT_EQ(PictureFormatForSaveType(variant)->kind, PictureKind::Jpeg);
    EXPECT_EQ(PictureKindForExtension(QString::fromLatin1(PictureNamingExtension(variant))), PictureKind::Jpeg);
  }
  EXPECT_EQ(PictureFormatForKind(PictureKind::Video), nullptr);
  EXPECT_EQ(PictureFormatForSaveType(0), nullptr);
  EXPECT_FALSE(WritePicture(nullptr, PictureKind::Pcx, dir.file(QStringLiteral("no.pcx"))));
}

// A file that cannot be read gives a kind that says why and the reader's own sentence; the reports
// stay with the result until the caller hands them on.
TEST(PictureRead, BadFilesSayWhatKindOfFailure) {
  testing_support::TempDir dir;
  QByteArray png, gif;
  {
    DibHolder dib(SampleDIB(8));
    const QString p = dir.file(QStringLiteral("good.png")), g = dir.file(QStringLiteral("good.gif"));
    ASSERT_TRUE(WritePicture(dib.dib, SaveType::Png, p));
    ASSERT_TRUE(WritePicture(dib.dib, SaveType::Gif, g));
    png = dir.read(QStringLiteral("good.png"));
    gif = dir.read(QStringLiteral("good.gif"));
  }
  // A BMP header that claims 60000 x 60000 pixels of 32 bits, with nothing behind it.
  QByteArray hugeBmp("BM", 2);
  PutU32(hugeBmp, 54);
  PutU32(hugeBmp, 0);
  PutU32(hugeBmp, 54);
  PutU32(hugeBmp, 40);
  PutU32(hugeBmp, 60000);
  PutU32(hugeBmp, 60000);
  PutU16(hugeBmp, 1);
  PutU16(hugeBmp, 32);
  hugeBmp.append(QByteArray(24, '\0'));
  QByteArray hugePng = png;  // the IHDR's width and height words, and its check sum again
  hugePng.replace(16, 8, QByteArray("\x00\x00\xEA\x60\x00\x00\xEA\x60", 8));
  const uLong crc = crc32(0, U(hugePng) + 12, 17);
  for (int i = 0; i < 4; ++i) hugePng[29 + i] = char(crc >> (24 - 8 * i));

  struct Case {
    const char *name;
    int kind;
    QByteArray bytes;  // null: no file at all
    FileError::Kind expected;
  };
  const Case cases[] = {
      {"missing PNG", PictureKind::Png, QByteArray(), FileError::NotFound},
      {"missing BMP", PictureKind::Bmp, QByteArray(), FileError::NotFound},
      {"truncated PNG", PictureKind::Png, png.left(40), FileError::Corrupt},
      {"truncated GIF", PictureKind::Gif, gif.left(12), FileError::Corrupt},
      {"GIF bytes named PNG", PictureKind::Png, gif, FileError::Unsupported},
      {"PNG bytes named GIF", PictureKind::Gif, png, FileError::Unsupported},
      {"PNG bytes named PCX", PictureKind::Pcx, png, FileError::Unsupported},
      {"BMP of 60000 x 60000", PictureKind::Bmp, hugeBmp, FileError::TooLarge},
      {"PNG of 60000 x 60000", PictureKind::Png, hugePng, FileError::TooLarge},
      {"Targa of an unknown type", PictureKind::Targa, QByteArray(18, '\x07'), FileError::Unsupported},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QStringLiteral("case%1").arg(&c - cases);
    if (!c.bytes.isNull()) {
      ASSERT_TRUE(dir.write(name, c.bytes));
    }
    codectest::CodecSinks sinks;
    PictureReadResult result;
    EXPECT_FALSE(ReadAs(dir.file(name), c.kind, result));
    EXPECT_EQ(result.bits, nullptr);
    EXPECT_EQ(result.error.kind, c.expected) << result.error.text.toStdString();
    EXPECT_FALSE(result.error.text.isEmpty());
    EXPECT_TRUE(sinks.errors.isEmpty());
    // Handed on, the same sentence reaches the user as it always did.
    ReplayReadReports(result);
    ASSERT_FALSE(sinks.errors.isEmpty());
    EXPECT_EQ(sinks.errors.first(), result.error.text);
  }
}

// A path that names no regular file, or one the user may not read, is an I/O failure, not a
// damaged picture.
TEST(PictureRead, UnreadablePathsAreInputOutputFailures) {
  testing_support::TempDir dir;
  DibHolder dib(SampleDIB(24));
  const QString locked = dir.file(QStringLiteral("locked.bmp"));
  ASSERT_TRUE(WritePicture(dib.dib, SaveType::Bmp, locked));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  QStringList paths{dir.path()};
  // The superuser reads whatever the permissions say.
  if (::access(QFile::encodeName(locked).constData(), R_OK) != 0) paths << locked;
  for (const QString &path : paths) {
    SCOPED_TRACE(path.toStdString());
    codectest::CodecSinks sinks;
    PictureReadResult result;
    EXPECT_FALSE(ReadAs(path, PictureKind::Bmp, result));
    EXPECT_EQ(result.error.kind, FileError::IO);
  }
  // A kind without a reader reads nothing and says so.
  PictureReadResult result;
  EXPECT_FALSE(ReadAs(locked, PictureKind::Video, result));
  EXPECT_EQ(result.error.kind, FileError::Unsupported);
}

// A read inside a cancel scope whose flag is set stops, frees what it read and says why; the same
// read without the flag goes through.
TEST(PictureRead, AReadNoLongerWantedStopsAsCancelled) {
  testing_support::TempDir dir;
  DibHolder tall(MakeDIB(48, 1200, 24, [](int x, int y) { return Pattern(x, y, 5); }));
  const std::pair<int, int> kinds[] = {{PictureKind::Jpeg, SaveType::Jpeg},
                                       {PictureKind::Png, SaveType::Png},
                                       {PictureKind::Tiff, SaveType::Tiff}};
  for (const auto &[kind, saveType] : kinds) {
    SCOPED_TRACE(kind);
    const QString path = dir.file(QStringLiteral("tall%1").arg(kind));
    ASSERT_TRUE(WritePicture(tall.dib, saveType, path));
    for (const bool cancelled : {true, false}) {
      std::atomic_bool flag{cancelled};
      ScopedReadCancel scope(&flag);
      codectest::CodecSinks sinks;
      PictureReadResult result;
      EXPECT_EQ(ReadAs(path, kind, result), !cancelled);
      EXPECT_EQ(result.bits == nullptr, cancelled);
      EXPECT_EQ(result.error.kind, cancelled ? FileError::Cancelled : FileError::None) << result.error.text.toStdString();
    }
  }
}

// JPEG and (when asked) PNG pictures wanted in a box come back only as large as the box needs,
// the result keeping the whole picture's size; other formats come whole.
TEST(PictureRead, AWantedBoxReadsJpegAndPngReduced) {
  testing_support::TempDir dir;
  DibHolder squares(MakeDIB(400, 300, 24, [](int x, int y) { return (x / 50 + y / 50) % 2 ? 0xC08040u : 0x2060A0u; }));
  const QImage picture = codectest::DibToImage(squares.dib);
  struct Case {
    int kind, saveType;
    QSize bits;
  };
  const Case cases[] = {{PictureKind::Jpeg, SaveType::Jpeg, {100, 75}},
                        {PictureKind::Png, SaveType::Png, {100, 75}},
                        {PictureKind::Bmp, SaveType::Bmp, {400, 300}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    const QString path = dir.file(QStringLiteral("box%1").arg(c.kind));
    ASSERT_TRUE(WritePicture(squares.dib, c.saveType, path));
    PictureReadRequest request;
    request.path = path;
    request.kind = c.kind;
    request.boxWidth = request.boxHeight = 100;
    request.averageRows = true;
    request.fitInBox = [](int width, int height, int boxWidth, int boxHeight, int *fitted, int *fittedHeight) {
      const double scale = std::min(double(boxWidth) / width, double(boxHeight) / height);
      *fitted = int(width * scale);
      *fittedHeight = int(height * scale);
    };
    PictureReadResult result;
    ASSERT_TRUE(ReadPicture(request, result)) << result.error.text.toStdString();
    const QImage got = codectest::DibToImage(result.bits);
    EXPECT_EQ(got.size(), c.bits);
    const bool reduced = c.bits != picture.size();
    EXPECT_EQ(QSize(result.width, result.height), reduced ? picture.size() : QSize(0, 0));
    // The squares' colours survive the reduction (away from their edges).
    EXPECT_LT(codectest::MaxChannelDifference(got.copy(2, 2, 8, 8), picture.scaled(got.size()).copy(2, 2, 8, 8)), 12);
  }
}
