// The Exif reader and rewriter on segments written by the tests: the orientation in both byte
// orders, the segment found among a JPEG's markers, and a segment made upright with its thumbnail
// turned in place, at the end, or unlinked, every other byte unchanged; damaged data left alone.
#include <gtest/gtest.h>

#include "imaging/exif.h"
#include "tests/imaging/codectest.h"
#include "tests/imaging/jpegfixture.h"
#include "tests/support/exiffixture.h"

using testing_support::ExifFixture;
using testing_support::ExifSegment;

namespace {

int orientationOf(const QByteArray &segment) {
  return ExifOrientation(reinterpret_cast<const unsigned char *>(segment.constData()), std::size_t(segment.size()));
}

// The offset of the TIFF structure's IFD0 link to IFD1 and of IFD1 itself, read plainly.
struct Links {
  std::uint32_t ifd1 = 0;
};
Links linksOf(const QByteArray &segment) {
  const QByteArray t = segment.mid(6);
  const bool big = t.startsWith("MM");
  auto u16 = [&](int at) {
    return big ? unsigned(uchar(t[at]) << 8 | uchar(t[at + 1])) : unsigned(uchar(t[at + 1]) << 8 | uchar(t[at]));
  };
  auto u32 = [&](int at) {
    return big ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at + 2)) << 16 | u16(at);
  };
  const int ifd0 = int(u32(4));
  return Links{u32(ifd0 + 2 + 12 * int(u16(ifd0)))};
}

// Byte positions where two segments of the same length differ.
QList<int> differences(const QByteArray &a, const QByteArray &b) {
  QList<int> at;
  for (int i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) at << i;
  return at;
}

// How many bytes of a 32-bit number are not zero (the bytes that change when it becomes 0).
int nonZeroBytes(std::uint32_t v) {
  int n = 0;
  for (; v; v >>= 8) n += (v & 0xFF) != 0;
  return n;
}

QByteArray thumbnailJpeg() { return codectest::EncodeJpeg(codectest::PhotoLike(32, 16), {}); }

}  // namespace

TEST(Exif, OrientationIsReadInBothByteOrders) {
  for (const bool big : {false, true}) {
    for (int o = 0; o <= 9; ++o) {
      SCOPED_TRACE(testing::Message() << (big ? "MM " : "II ") << o);
      ExifFixture f;
      f.bigEndian = big;
      f.orientation = o;
      f.thumbnail = thumbnailJpeg();
      // No tag, 0 and 9 are no orientation: the picture is shown as stored.
      EXPECT_EQ(orientationOf(ExifSegment(f)), o >= 1 && o <= 8 ? o : 1);
    }
  }
  ExifFixture six;
  six.orientation = 6;
  const QByteArray good = ExifSegment(six);
  // Cut anywhere, or not Exif at all: normal, and nothing is read beyond the bytes present.
  for (int n = 0; n < good.size(); ++n) {
    const int o = orientationOf(good.left(n));
    EXPECT_TRUE(o == 1 || o == 6) << n;
  }
  EXPECT_EQ(orientationOf(QByteArray("Exif\0\0XX*\0\x08\0\0\0", 14)), 1);
  EXPECT_EQ(orientationOf(QByteArray("JFIF\0\0") + good.mid(6)), 1);
}

TEST(Exif, SegmentIsFoundAmongTheMarkersInFrontOfTheScan) {
  ExifFixture f;
  f.orientation = 3;
  const QByteArray segment = ExifSegment(f);
  codectest::JpegFixture fixture;
  fixture.markers << std::pair<int, QByteArray>{0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34)};
  fixture.markers << std::pair<int, QByteArray>{0xE1, segment};
  const QByteArray jpeg = codectest::EncodeJpeg(codectest::PhotoLike(16, 16), fixture);
  std::size_t at = 0, size = 0;
  ASSERT_TRUE(FindJpegExifSegment(reinterpret_cast<const unsigned char *>(jpeg.constData()), std::size_t(jpeg.size()),
                                  &at, &size));
  EXPECT_EQ(jpeg.mid(qsizetype(at), qsizetype(size)), segment);
  // Without one, or cut short, nothing is found.
  const QByteArray plain = codectest::EncodeJpeg(codectest::PhotoLike(16, 16), {});
  EXPECT_FALSE(FindJpegExifSegment(reinterpret_cast<const unsigned char *>(plain.constData()),
                                   std::size_t(plain.size()), &at, &size));
  EXPECT_FALSE(FindJpegExifSegment(reinterpret_cast<const unsigned char *>(jpeg.constData()),
                                   std::size_t(jpeg.indexOf("Exif") + 10), &at, &size));
}

TEST(Exif, UprightSegmentChangesOnlyTheOrientationAndTheThumbnail) {
  const QByteArray thumbnail = thumbnailJpeg();
  const QByteArray shorter = thumbnail.left(thumbnail.size() - 40) + QByteArray("\xFF\xD9", 2);
  const QByteArray longer = thumbnail + QByteArray(100, 'x');
  struct Case {
    const char *name;
    bool last;
    QByteArray turned;  // empty: the thumbnail cannot be turned
    enum { InPlace, AtTheEnd, Unlinked } outcome;
    int padding = 0;  // zero bytes behind a thumbnail at the end
  };
  const Case cases[] = {
      {"same length, at the end", true, thumbnail, Case::AtTheEnd},
      {"shorter, at the end", true, shorter, Case::AtTheEnd},
      {"longer, at the end", true, longer, Case::AtTheEnd},
      {"shorter, in front of other data", false, shorter, Case::InPlace},
      {"longer, in front of other data", false, longer, Case::Unlinked},
      {"cannot be turned", true, QByteArray(), Case::Unlinked},
      {"longer, at the end but for the bytes that align it", true, longer, Case::AtTheEnd, 3},
      {"longer, in front of more than alignment", true, longer, Case::Unlinked, 4},
  };
  for (const bool big : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << (big ? "MM " : "II ") << c.name);
      ExifFixture f;
      f.bigEndian = big;
      f.orientation = 8;
      f.thumbnail = thumbnail;
      f.thumbnailLast = c.last;
      f.tailPadding = c.padding;
      const QByteArray before = ExifSegment(f);
      QByteArray after = before;
      QByteArray seen;
      ASSERT_TRUE(MakeExifUpright(&after, 65533, [&](const QByteArray &t, QByteArray *turned) {
        seen = t;
        *turned = c.turned;
        return !c.turned.isEmpty();
      }));
      EXPECT_EQ(seen, thumbnail);
      EXPECT_EQ(orientationOf(after), 1);
      // What an independent writer of the expected result gives, byte for byte.
      ExifFixture expected = f;
      expected.orientation = 1;
      switch (c.outcome) {
        case Case::AtTheEnd:
          expected.thumbnail = c.turned;
          expected.tailPadding = 0;
          EXPECT_EQ(after, ExifSegment(expected));
          break;
        case Case::InPlace: {
          // The new thumbnail in the old place, zeros behind it, its length and the orientation changed.
          expected.thumbnail = c.turned + QByteArray(thumbnail.size() - c.turned.size(), 0);
          const QByteArray want = ExifSegment(expected);
          ASSERT_EQ(after.size(), want.size());
          // Only the length differs from that.
          EXPECT_EQ(differences(after, want).size(),
                    nonZeroBytes(std::uint32_t(c.turned.size() ^ thumbnail.size())));
          break;
        }
        case Case::Unlinked: {
          // IFD0 no longer links IFD1; besides that link, only the orientation changed.
          EXPECT_EQ(linksOf(after).ifd1, 0u);
          ASSERT_EQ(after.size(), before.size());
          EXPECT_EQ(differences(before, after).size(), 1 + nonZeroBytes(linksOf(before).ifd1));
          break;
        }
      }
    }
  }
}

TEST(Exif, UprightSegmentWithoutAThumbnailOrWithStrips) {
  ExifFixture none;
  none.orientation = 6;
  const QByteArray before = ExifSegment(none);
  QByteArray after = before;
  bool asked = false;
  ASSERT_TRUE(MakeExifUpright(&after, 65533, [&](const QByteArray &, QByteArray *) { return asked = true; }));
  EXPECT_FALSE(asked);
  none.orientation = 1;
  EXPECT_EQ(after, ExifSegment(none));

  // Without an Orientation tag nothing is added.
  ExifFixture untagged;
  untagged.orientation = 0;
  QByteArray same = ExifSegment(untagged);
  ASSERT_TRUE(MakeExifUpright(&same, 65533, {}));
  EXPECT_EQ(same, ExifSegment(untagged));

  // An uncompressed thumbnail is not turned: IFD1 is unlinked.
  ExifFixture strips;
  strips.orientation = 3;
  strips.thumbnail = QByteArray(96, char(0x7F));
  strips.uncompressedThumbnail = true;
  QByteArray withStrips = ExifSegment(strips);
  ASSERT_TRUE(MakeExifUpright(&withStrips, 65533, [&](const QByteArray &, QByteArray *) { return asked = true; }));
  EXPECT_FALSE(asked);
  EXPECT_EQ(linksOf(withStrips).ifd1, 0u);
  EXPECT_EQ(orientationOf(withStrips), 1);

  // A longer thumbnail at the end that would pass the largest segment is unlinked instead.
  ExifFixture big;
  big.thumbnail = thumbnailJpeg();
  QByteArray segment = ExifSegment(big);
  const qsizetype size = segment.size();
  ASSERT_TRUE(MakeExifUpright(&segment, std::size_t(size) + 10, [](const QByteArray &t, QByteArray *turned) {
    *turned = t + QByteArray(11, 'x');
    return true;
  }));
  EXPECT_EQ(segment.size(), size);
  EXPECT_EQ(linksOf(segment).ifd1, 0u);
}

TEST(Exif, DamagedSegmentsAreLeftAloneOrReadSafely) {
  ExifFixture f;
  f.orientation = 5;
  f.thumbnail = thumbnailJpeg();
  const QByteArray good = ExifSegment(f);
  const auto turn = [](const QByteArray &t, QByteArray *turned) {
    *turned = t;
    return true;
  };
  // Cut at every length: false and unchanged, or a segment that reads as normal.
  for (int n = 0; n <= good.size(); ++n) {
    QByteArray cut = good.left(n);
    const QByteArray copy = cut;
    if (MakeExifUpright(&cut, 65533, turn)) {
      EXPECT_EQ(cut.size(), copy.size()) << n;
      EXPECT_EQ(orientationOf(cut), 1) << n;
    } else {
      EXPECT_EQ(cut, copy) << n;
    }
  }
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"not Exif", QByteArray("JFIF\0\0II*\0\x08\0\0\0", 14)},
      {"no byte order", QByteArray("Exif\0\0XX*\0\x08\0\0\0", 14)},
      {"IFD0 beyond the data", QByteArray("Exif\0\0II*\0\xF0\0\0\0", 14)},
      {"IFD0 inside the header", QByteArray("Exif\0\0II*\0\x02\0\0\0", 14)},
  };
  for (const Case &c : cases) {
    QByteArray bytes = c.bytes;
    EXPECT_FALSE(MakeExifUpright(&bytes, 65533, turn)) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST(Exif, PastFuzzFindsEndUprightOrUnchanged) {
  struct Case {
    const char *name;
    QByteArray tiff;  // what follows "Exif\0\0"
  };
  const Case cases[] = {
      // IFD1 linked into the middle of IFD0, whose Orientation appears twice: writing IFD1's
      // numbers turned IFD0's Orientation back.
      {"IFD1 lying over IFD0",
       QByteArray("\x49\x49\x2A\x00\x08\x00\x00\x00\x04\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x03\xFF\xFF\x00"
                  "\x11\x00\x12\x01\x03\x00\x01\x00\x00\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x61\x03\xFF\xFF\x00"
                  "\x11\x49\x49\x01\x02\x00\x0C\x00\x02\x00\x0C\x00\x00\x00\x08",
                  63)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray before = QByteArray("Exif\0\0", 6) + c.tiff;
    QByteArray after = before;
    const bool rewritten = MakeExifUpright(&after, 65533, [](const QByteArray &t, QByteArray *turned) {
      *turned = t + t;
      return true;
    });
    if (rewritten) {
      EXPECT_EQ(orientationOf(after), 1);
      EXPECT_LE(after.size(), std::max<qsizetype>(before.size(), 65533));
    } else {
      EXPECT_EQ(after, before);
    }
  }
}
