// The cheap recognisers, and what every reader refuses before reading.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <functional>
#include <sys/stat.h>

#include "imaging/jpeg.h"
#include "imaging/png.h"
#include "imaging/tiff.h"
#include "tests/imaging/codectest.h"
#include "tests/support/testsupport.h"

TEST(Recognisers, EachKnowsOnlyItsOwnFormat) {
  struct Case {
    const char *name;
    QByteArray head;
    bool jpeg, png, tiff;
  };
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
  testing_support::TempDir dir;
  const QString fifo = dir.file("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const std::function<HDIB(const QString &)> readers[] = {
      [](const QString &p) { return ReadJpegFile(p); },
      [](const QString &p) { return ReadPngFile(p); },
      [](const QString &p) { return ReadTiffFile(p); },
  };
  for (const auto &read : readers) {
    for (const QString &path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
      codectest::CodecSinks sinks;
      EXPECT_EQ(read(path), nullptr) << path.toStdString();
      EXPECT_EQ(sinks.errors.size(), 1) << path.toStdString();
    }
  }
}
