// The cheap recognisers: each knows its own format's first bytes and no other's.
#include <gtest/gtest.h>

#include "imaging/jpeg.h"
#include "imaging/png.h"
#include "imaging/tiff.h"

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
