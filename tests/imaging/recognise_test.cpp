// The cheap recognisers, and what every reader refuses before reading.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <functional>
#include <sys/stat.h>

#include "imaging/bmp.h"
#include "imaging/gif.h"
#include "imaging/jpeg.h"
#include "imaging/jpegtransform.h"
#include "imaging/metafile.h"
#include "imaging/openfile.h"
#include "imaging/pcx.h"
#include "imaging/png.h"
#include "imaging/targa.h"
#include "imaging/tiff.h"
#include "tests/imaging/codectest.h"
#include "tests/support/testsupport.h"

// Runs the three recognisers over one table of file heads. At most one flag in a row is true, so a
// recogniser that accepts a neighbour's signature fails on that neighbour's row, and one that
// reads past a short head is tried by the cut rows and by the row with no bytes.
TEST(Recognisers, EachKnowsOnlyItsOwnFormat) {
  struct Case {
    const char *name;
    QByteArray head;
    bool jpeg, png, tiff;
  };
  // The lengths are spelled out because several heads contain zero bytes: without the 8, the
  // little-endian TIFF head would end at its first zero and be 3 bytes long.
  const Case cases[] = {
      {"JPEG", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), true, false, false},
      {"PNG", QByteArray("\x89PNG\r\n\x1A\n\0\0", 10), false, true, false},
      {"TIFF little-endian", QByteArray("II*\0\x08\0\0\0", 8), false, false, true},
      {"TIFF big-endian", QByteArray("MM\0*\0\0\0\x08", 8), false, false, true},
      {"BigTIFF", QByteArray("II+\0\x08\0\0\0", 8), false, false, true},
      {"BMP", QByteArray("BM6\0\0\0\0\0", 8), false, false, false},
      {"cut JPEG", QByteArray("\xFF\xD8", 2), false, false, false},
      {"cut PNG", QByteArray("\x89PNG\r\n", 6), false, false, false},
      {"nothing", QByteArray(), false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto *p = reinterpret_cast<const unsigned char *>(c.head.constData());
    const std::size_t n = std::size_t(c.head.size());
    EXPECT_EQ(LooksLikeJpeg(p, n), c.jpeg);
    EXPECT_EQ(LooksLikePng(p, n), c.png);
    EXPECT_EQ(LooksLikeTiff(p, n), c.tiff);
  }
}

// A path from an album may name a pipe or a folder: the readers refuse it at once instead of
// waiting for a writer or reading forever.
TEST(Readers, RefuseWhatIsNotARegularFile) {
  // Each reader is given three paths that exist but are not regular files, and must come back
  // promptly with no picture and exactly one error.
  testing_support::TempDir dir;
  const QString fifo = dir.file("pipe.jpg");
  // Opening a pipe for reading blocks until something opens it for writing. Nothing here does, so
  // a reader that simply opens the path would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Reduces a reader's result to whether it gave a picture, and frees the bitmap if it did, so
  // that an unexpected success does not also leak.
  const auto freed = [](HDIB dib) {
    if (dib) GlobalFree(dib);
    return dib != nullptr;
  };
  struct Reader {
    const char *name;
    std::function<bool(const QString &)> read;  // whether it gave a picture
  };
  const Reader readers[] = {
      {"JPEG", [&](const QString &p) { return freed(ReadJpegFile(p)); }},
      {"PNG", [&](const QString &p) { return freed(ReadPngFile(p)); }},
      {"TIFF", [&](const QString &p) { return freed(ReadTiffFile(p)); }},
      {"BMP", [&](const QString &p) { return freed(ReadBmpFile(p)); }},
      {"GIF", [&](const QString &p) { return freed(ReadGifFile(nullptr, p, false)); }},
      {"PCX", [&](const QString &p) { return freed(ReadPcxFile(p)); }},
      {"Targa", [&](const QString &p) { return freed(ReadTgaFile(p)); }},
      {"metafile",
       [](const QString &p) {
         // A metafile is a different kind of handle and needs its own deletion, so it cannot go
         // through the helper above. The comparison after the deletion looks only at the handle's
         // value.
         MetafilePictureFields fields;
         HENHMETAFILE metafile = ReadMetafile(fields, p);
         DeleteMetafile(metafile);
         return metafile != nullptr;
       }},
  };
  for (const Reader &reader : readers) {
    SCOPED_TRACE(reader.name);
    // The pipe would block, the folder has no byte content to read, and /dev/zero supplies bytes
    // without end, so a loop that reads until the end of the file would not finish.
    for (const QString &path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
      // A new collector for each path keeps the count of one error tied to a single read.
      codectest::CodecSinks sinks;
      // Starts as true so that the check below passes only if the read ran and stored false.
      bool gave = true;
      EXPECT_TRUE(testing_support::ReturnsAtOnce([&] { gave = reader.read(path); }, fifo)) << path.toStdString();
      EXPECT_FALSE(gave) << path.toStdString();
      EXPECT_EQ(sinks.errors.size(), 1) << path.toStdString();
    }
  }
  // The lossless rotation reads its file the same way.
  for (const QString &path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
    // This function reports through its own string and not through the collected errors, so the
    // text is checked instead of a count.
    QString error;
    bool transformed = true;
    EXPECT_TRUE(testing_support::ReturnsAtOnce([&] { transformed = TransformJpegFileInPlace(path, JpegTransform::Rotate90, 0, &error); },
                              fifo))
        << path.toStdString();
    EXPECT_FALSE(transformed) << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
  }
}

// A whole file read at once (scripts, embedded files): one larger than the limit is refused, not
// cut, and what is read holds about the file's size, not the limit's.
TEST(Readers, AWholeFileIsReadUpToItsLimit) {
  testing_support::TempDir dir;
  constexpr qint64 kLimit = qint64(64) << 20;
  struct Case {
    const char *name;
    qint64 size;
    qint64 limit;
    bool read;
  } cases[] = {
      {"empty", 0, kLimit, true},
      {"small beside a large limit", 3, kLimit, true},
      {"at the limit", 4096, 4096, true},
      {"a byte past the limit", 4097, 4096, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray content(qsizetype(c.size), '\0');
    // The repeating alphabet makes a shifted, cut or zero-filled result differ from what was
    // written.
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
    ASSERT_TRUE(dir.write(QStringLiteral("whole.bin"), content));
    // Filled beforehand so that the empty file proves something: a successful read has to replace
    // the old content even when there are no bytes to put there.
    QByteArray bytes("before");
    QString error;
    EXPECT_EQ(ReadWholeFile(dir.file(QStringLiteral("whole.bin")), c.limit, &bytes, &error), c.read);
    if (c.read) {
      EXPECT_EQ(bytes, content);
      EXPECT_TRUE(error.isEmpty());
      // For the 3-byte file the bound is 2 * 3 + 4096 = 4102 bytes, far below the 64 MiB limit, so
      // reserving the limit up front would show.
      EXPECT_LT(bytes.capacity(), 2 * c.size + 4096) << "memory reserved for the whole limit";
    } else {
      // After a refusal the caller's buffer may be cleared or left as it was, but it must not hold
      // part of the file.
      EXPECT_TRUE(bytes.isEmpty() || bytes == "before");
      EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
    }
  }
  QByteArray bytes;
  QString error;
  EXPECT_FALSE(ReadWholeFile(dir.path(), kLimit, &bytes, &error));
  EXPECT_FALSE(error.isEmpty());
}

// Every report of a reader names the file it came from, the libraries' own messages included.
TEST(Readers, ReportsNameTheFile) {
  testing_support::TempDir dir;
  const auto freed = [](HDIB dib) {
    if (dib) GlobalFree(dib);
    return dib != nullptr;
  };
  struct Case {
    const char *name;
    QByteArray bytes;
    std::function<bool(const QString &)> read;
  };
  // Each file is recognisable but broken soon after its signature. The JPEG ends right after it
  // starts, the PNG's IHDR announces 13 bytes with 9 following, the TIFF points to a directory at
  // 0xF0000000, and the BMP stops after the size field of its info header.
  const Case cases[] = {
      {"damaged.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4), [&](const QString &p) { return freed(ReadJpegFile(p)); }},
      {"damaged.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR garbage", 25),
       [&](const QString &p) { return freed(ReadPngFile(p)); }},
      {"damaged.tif", QByteArray("II*\0\0\0\0\xF0", 8), [&](const QString &p) { return freed(ReadTiffFile(p)); }},
      {"damaged.bmp", QByteArray("BM\0\0\0\0\0\0\0\0\0\0\0\0\x20\0\0\0", 18),
       [&](const QString &p) { return freed(ReadBmpFile(p)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(codectest::WriteAll(dir.file(c.name), c.bytes));
    codectest::CodecSinks sinks;
    EXPECT_FALSE(c.read(dir.file(c.name)));
    // Without at least one error the loop below could pass by having nothing to look at. Warnings
    // are optional, but those that come need the path in front too.
    ASSERT_FALSE(sinks.errors.isEmpty());
    for (const QString &text : sinks.errors + sinks.warnings)
      EXPECT_TRUE(text.startsWith(dir.file(c.name) + QStringLiteral(": "))) << text.toStdString();
  }
}
