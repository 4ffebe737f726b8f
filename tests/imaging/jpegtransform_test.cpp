// Lossless JPEG transformations: pixels of the result against the turned decode of the original,
// markers kept, and the original untouched on every failure.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QTransform>

#include <jpeglib.h>

#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "imaging/jpegtransform.h"
#include "imaging/picturefile.h"
#include "platform/scopedhook.h"
#include "tests/imaging/codectest.h"
#include "tests/imaging/jpegfixture.h"
#include "tests/support/exiffixture.h"
#include "tests/support/testsupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QImageReader>

using namespace codectest;

namespace {

QImage turned(const QImage &image, JpegTransform t) {
  switch (t) {
    case JpegTransform::FlipHorizontal: return image.mirrored(true, false);
    case JpegTransform::FlipVertical: return image.mirrored(false, true);
    case JpegTransform::Rotate90: return image.transformed(QTransform().rotate(90));
    case JpegTransform::Rotate180: return image.transformed(QTransform().rotate(180));
    case JpegTransform::Rotate270: return image.transformed(QTransform().rotate(270));
    // The quarter turn sends (x, y) to (H-1-y, x), and the mirror then makes it (y, x), the
    // transpose. After 270 degrees the same mirror gives (H-1-y, W-1-x), the transverse.
    case JpegTransform::Transpose: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case JpegTransform::Transverse: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case JpegTransform::None: break;
  }
  return image;
}

QImage decode(const QByteArray &bytes) { return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32); }

// The stored rows of a JPEG file, whatever its Exif says.
QImage storedRows(const QString &path) {
  QImageReader reader(path);
  // The orientation tag must not be applied here, because the tests apply it themselves with
  // ShownPicture and check what is really stored.
  reader.setAutoTransform(false);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

// exiftool's reading of the Exif of every file, by file name: each tag as group:name.
QMap<QString, QJsonObject> exifOfFiles(const QStringList &paths) {
  QMap<QString, QJsonObject> out;
  // One exiftool run covers all the files. -n gives raw numbers, so Orientation can be read with
  // toInt, -a keeps duplicate tags, and -G1 puts the group into each name.
  const QJsonArray all = QJsonDocument::fromJson(testing_support::Exiftool(
                                                     QStringList{"-j", "-n", "-a", "-G1", "-EXIF:all"} + paths))
                             .array();
  for (const QJsonValue &v : all) {
    QJsonObject tags = v.toObject();
    // SourceFile is taken out of the tags: it serves as the key and would differ between a file
    // and its turned copy. The key has no directory, so file names must be unique.
    const QString file = QFileInfo(tags.take("SourceFile").toString()).fileName();
    out.insert(file, tags);
  }
  return out;
}

std::vector<JpegMarker> markersOf(const QByteArray &bytes) {
  PictureExtras extras;
  JpegReadOptions options;
  options.keepMarkers = true;
  HDIB dib = ReadJpegMemory(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()),
                            options, &extras);
  if (dib) GlobalFree(dib);
  return extras.markers;
}

JpegFixture withMarkers(int hSampling, int vSampling) {
  JpegFixture f;
  f.hSampling = hSampling;
  f.vSampling = vSampling;
  // The explicit length of 10 keeps the zero bytes; without it the array would end after "Exif".
  // What follows the TIFF start is random, so this block is good for comparing bytes, not for
  // reading tags.
  f.markers << std::pair<int, QByteArray>{JPEG_APP0 + 1, QByteArray("Exif\0\0II*\0", 10) + RandomBytes(200, 1)};
  for (const JpegMarker &m : IccProfileMarkers(IccProfileBytes())) f.markers << std::pair<int, QByteArray>{m.code, m.data};
  f.markers << std::pair<int, QByteArray>{JPEG_COM, QByteArray("comment kept")};
  return f;
}

// What a camera photo shows, in whole blocks, and its Exif thumbnail: a small copy of it (4:4:4, so
// that every turn of it is exact too). exiftool is the independent Exif reader these files are
// checked with; a test machine without it is not set up (scripts/bootstrap.sh installs it).
struct CameraPhoto {
  QImage shown = PhotoLike(64, 48, 3);
  QImage shownSmall = PhotoLike(32, 24, 4);
  JpegFixture small;
  // At 4:2:0 a block unit is 16 x 16 pixels, and the height of 24 would be one and a half of them.
  // At 4:4:4 the unit is 8 x 8, and 32 x 24 is 4 by 3.
  CameraPhoto() { small.hSampling = small.vSampling = 1; }
};

}  // namespace

TEST(JpegTransform, EveryOperationTurnsThePixelsAndKeepsTheMarkers) {
  const JpegTransform ops[] = {JpegTransform::FlipHorizontal, JpegTransform::FlipVertical, JpegTransform::Transpose,
                               JpegTransform::Transverse,     JpegTransform::Rotate90,     JpegTransform::Rotate180,
                               JpegTransform::Rotate270};
  struct Sampling { int h, v; };
  // The smallest movable units are 8 x 8, 16 x 16 and 16 x 8 pixels. 64 x 48 divides by each of
  // them, also with the sides swapped, so trimming has nothing to cut off.
  for (Sampling s : {Sampling{1, 1}, Sampling{2, 2}, Sampling{2, 1}}) {
    // A size made of whole blocks: every operation is exact.
    const QByteArray original = EncodeJpeg(PhotoLike(64, 48), withMarkers(s.h, s.v));
    const QImage before = decode(original);
    const std::vector<JpegMarker> markers = markersOf(original);
    ASSERT_EQ(markers.size(), 3u);
    for (JpegTransform op : ops) {
      SCOPED_TRACE(testing::Message() << "op " << int(op) << " sampling " << s.h << "x" << s.v);
      QByteArray result;
      QString error;
      ASSERT_TRUE(TransformJpegData(original, op, kJpegTransformTrim, &result, &error)) << error.toStdString();
      const QImage after = decode(result);
      EXPECT_LE(MaxChannelDifference(after, turned(before, op)), 3);
      // The limit of 3 allows for rounding in the two decodes; a mean under 0.5 also rejects a
      // picture that is a little wrong everywhere.
      EXPECT_LT(MeanChannelDifference(after, turned(before, op)), 0.5);
      const std::vector<JpegMarker> kept = markersOf(result);
      ASSERT_EQ(kept.size(), markers.size());
      for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].data, markers[i].data);
    }
  }
}

// Each case stores a picture so that its orientation tag shows it as intended, transforms a copy
// in place, and has exiftool read both files. The expected pixels are the shown picture turned by
// the operation, with the tag set to 1.
TEST(JpegTransform, CameraPhotosTakeTheirOwnTurnFirstAndEndUpright) {
  ASSERT_TRUE(testing_support::ExiftoolAvailable()) << "exiftool is missing: install libimage-exiftool-perl";
  testing_support::TempDir dir;
  const CameraPhoto photo;
  const QImage &shown = photo.shown, &shownSmall = photo.shownSmall;
  const JpegFixture &small = photo.small;
  struct Case {
    bool big;
    int orientation;
    JpegTransform op;
    bool thumbnailLast;
  };
  // Two byte orders, four orientations and three operations make 24 cases. The six with
  // orientation 7 are those that do not ask for the thumbnail to be last.
  QList<Case> cases;
  for (const bool big : {false, true})
    for (const int o : {1, 3, 6, 7})
      for (const JpegTransform op : {JpegTransform::Rotate90, JpegTransform::Rotate180, JpegTransform::FlipHorizontal})
        cases << Case{big, o, op, o != 7};
  QStringList before, after;
  QList<QByteArray> thumbnails;
  for (const Case &c : cases) {
    const QString name = QStringLiteral("%1-%2-%3").arg(c.big ? "MM" : "II").arg(c.orientation).arg(int(c.op));
    testing_support::ExifFixture exif;
    exif.bigEndian = c.big;
    exif.orientation = c.orientation;
    exif.thumbnail = EncodeJpeg(testing_support::StoredPicture(shownSmall, c.orientation), small);
    exif.thumbnailLast = c.thumbnailLast;
    thumbnails << exif.thumbnail;
    const QByteArray file = testing_support::WithExifSegment(
        EncodeJpeg(testing_support::StoredPicture(shown, c.orientation), {}), testing_support::ExifSegment(exif));
    ASSERT_TRUE(WriteAll(dir.file(name + ".jpg"), file));
    ASSERT_TRUE(WriteAll(dir.file(name + "-turned.jpg"), file));
    QString error;
    ASSERT_TRUE(TransformJpegFileInPlace(dir.file(name + "-turned.jpg"), c.op, kJpegTransformTrim, &error))
        << error.toStdString();
    before << dir.file(name + ".jpg");
    after << dir.file(name + "-turned.jpg");
  }
  const QMap<QString, QJsonObject> old = exifOfFiles(before), now = exifOfFiles(after);
  ASSERT_EQ(now.size(), cases.size());
  // The thumbnails as exiftool finds them.
  const QString thumbs = dir.file("thumbs");
  QDir().mkpath(thumbs);
  // -w writes each thumbnail under the base name of its picture (%f), which is how the loop below
  // finds it.
  testing_support::Exiftool(QStringList{"-b", "-ThumbnailImage", "-w", thumbs + "/%f.jpg"} + after);
  for (qsizetype i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    const QString name = QFileInfo(after[i]).fileName();
    SCOPED_TRACE(name.toStdString());
    // The picture turned as asked from what it showed (the decoded original, turned as its tag
    // said), and stored upright.
    const QImage showed = testing_support::ShownPicture(storedRows(before[i]), c.orientation);
    const QImage pixels = storedRows(after[i]);
    ASSERT_EQ(pixels.size(), turned(showed, c.op).size());
    EXPECT_LE(MaxChannelDifference(pixels, turned(showed, c.op)), 3);
    QJsonObject tags = now.value(name);
    EXPECT_EQ(tags.value("IFD0:Orientation").toInt(), 1);
    // The thumbnail turned with it.
    const QImage thumbnail = storedRows(thumbs + "/" + QFileInfo(name).completeBaseName() + ".jpg");
    const QImage thumbnailShowed = testing_support::ShownPicture(decode(thumbnails[i]), c.orientation);
    ASSERT_EQ(thumbnail.size(), turned(thumbnailShowed, c.op).size());
    EXPECT_LE(MaxChannelDifference(thumbnail, turned(thumbnailShowed, c.op)), 3);
    // Every other tag as it was.
    QJsonObject was = old.value(QFileInfo(before[i]).fileName());
    // These tags may differ: the orientation becomes 1, and the turned thumbnail has its own
    // bytes, length and place.
    for (const char *changed :
         {"IFD0:Orientation", "IFD1:ThumbnailOffset", "IFD1:ThumbnailLength", "IFD1:ThumbnailImage"}) {
      tags.remove(changed);
      was.remove(changed);
    }
    EXPECT_EQ(tags, was);
    // Two empty objects would compare equal, so enough tags must be left for the comparison to
    // mean anything.
    EXPECT_GE(was.size(), 10);
  }
}

TEST(JpegTransform, ThumbnailsAsExifWritersStoreThemAreTurnedNotDropped) {
  ASSERT_TRUE(testing_support::ExiftoolAvailable()) << "exiftool is missing: install libimage-exiftool-perl";
  testing_support::TempDir dir;
  const CameraPhoto photo;
  const QImage &shown = photo.shown, &shownSmall = photo.shownSmall;
  // Thumbnail writers make Huffman tables for the thumbnail (the turned one, with the library's
  // tables, is larger), and exiftool aligns the end of the Exif data behind a thumbnail of odd
  // length: the thumbnail is then not quite the last byte, but it is the last thing.
  JpegFixture small = photo.small;
  small.optimize = true;
  // Orientation 6 is shown turned by 90 degrees and 8 by 270. Rotate90 therefore adds up to 180
  // for the first and to 360 for the second, where the stored pixels need no net turn but the tag
  // still has to become 1.
  for (const int o : {6, 8}) {
    for (const JpegTransform op : {JpegTransform::Rotate90, JpegTransform::Rotate180}) {
      const QString name = QStringLiteral("w%1-%2").arg(o).arg(int(op));
      SCOPED_TRACE(name.toStdString());
      // The fixture is shared by the passes, so a comment added in an earlier one must go first.
      small.markers.clear();
      QByteArray thumbnail = EncodeJpeg(testing_support::StoredPicture(shownSmall, o), small);
      if (thumbnail.size() % 2 == 0) {
        // A comment segment of one byte adds five: two for the marker, two for the length and one
        // of data. Five is odd, so a length of 1000 would become 1005.
        small.markers << std::pair<int, QByteArray>{JPEG_COM, QByteArray("x")};
        thumbnail = EncodeJpeg(testing_support::StoredPicture(shownSmall, o), small);
      }
      ASSERT_EQ(thumbnail.size() % 2, 1);
      ASSERT_TRUE(WriteAll(dir.file(name + "-thumbnail.jpg"), thumbnail));
      testing_support::ExifFixture exif;
      exif.orientation = o;
      const QString path = dir.file(name + ".jpg");
      ASSERT_TRUE(WriteAll(path, testing_support::WithExifSegment(
                                     EncodeJpeg(testing_support::StoredPicture(shown, o), {}),
                                     testing_support::ExifSegment(exif))));
      testing_support::Exiftool(
          QStringList{"-q", "-overwrite_original", "-ThumbnailImage<=" + dir.file(name + "-thumbnail.jpg"), path});
      ASSERT_EQ(testing_support::ExiftoolTag(path, "ThumbnailLength"), QString::number(thumbnail.size()));
      QString error;
      ASSERT_TRUE(TransformJpegFileInPlace(path, op, kJpegTransformTrim, &error)) << error.toStdString();
      EXPECT_EQ(testing_support::ExiftoolTag(path, "Orientation"), "1");
      const QImage got = decode(testing_support::Exiftool(QStringList{"-b", "-ThumbnailImage", path}));
      const QImage want = turned(testing_support::ShownPicture(decode(thumbnail), o), op);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_LE(MaxChannelDifference(got, want), 3);
    }
  }
}

TEST(JpegTransform, TrimDropsTheEdgeBlocksThatCannotMove) {
  const QByteArray original = EncodeJpeg(PhotoLike(70, 50), {});  // 16 x 16 blocks: partial on both edges
  const QImage before = decode(original);
  QByteArray result;
  QString error;
  ASSERT_TRUE(TransformJpegData(original, JpegTransform::Rotate90, kJpegTransformTrim, &result, &error));
  const QImage after = decode(result);
  // 70 x 50 is 4 blocks and 6 pixels by 3 blocks and 2 pixels. The turn would bring the partial
  // bottom row to the left edge, where JPEG has no partial blocks, so 2 pixel rows go and the
  // width is 48. The right edge becomes the bottom one, so all 70 stay.
  EXPECT_EQ(after.size(), QSize(48, 70));
  EXPECT_LT(MeanChannelDifference(after, turned(before.copy(0, 0, 70, 48), JpegTransform::Rotate90)), 0.5);
  // Asking for a perfect transformation of such a picture fails.
  EXPECT_FALSE(TransformJpegData(original, JpegTransform::Rotate90, kJpegTransformPerfect, &result, &error));
  EXPECT_FALSE(error.isEmpty());
  // Grey keeps one component.
  ASSERT_TRUE(TransformJpegData(original, JpegTransform::Rotate180, kJpegTransformGrayscale, &result, &error));
  EXPECT_TRUE(QImage::fromData(result, "JPEG").isGrayscale());
}

TEST(JpegTransform, RotationAnglesMapToOperations) {
  EXPECT_EQ(JpegRotation(90), JpegTransform::Rotate90);
  EXPECT_EQ(JpegRotation(180), JpegTransform::Rotate180);
  EXPECT_EQ(JpegRotation(270), JpegTransform::Rotate270);
  EXPECT_EQ(JpegRotation(45), JpegTransform::None);
}

TEST(JpegTransform, InPlaceTransformReplacesTheFileOnlyOnSuccess) {
  testing_support::TempDir dir;
  const QString path = dir.file("photo.jpg");
  const QByteArray original = EncodeJpeg(PhotoLike(64, 48), withMarkers(2, 2));
  ASSERT_TRUE(WriteAll(path, original));
  QString error;
  ASSERT_TRUE(TransformJpegFileInPlace(path, JpegTransform::Rotate90, kJpegTransformTrim, &error));
  EXPECT_EQ(QImage(path).size(), QSize(48, 64));
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"photo.jpg"});

  // Damaged and foreign files: refused with a sentence, the file unchanged.
  QByteArray truncatedHeader = original.left(300);
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  // The cut header ends inside the ICC segment: the start marker takes 2 bytes, the JFIF segment
  // 18 and the Exif segment 214, so 300 bytes stop 66 bytes into the next segment, before any
  // frame or scan.
  const Case cases[] = {
      {"not a JPEG", QByteArray("GIF89a") + RandomBytes(500, 4)},
      {"cut inside the header", truncatedHeader},
      {"empty", QByteArray()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteAll(path, c.bytes));
    // Otherwise the message of the case before could satisfy the check below.
    error.clear();
    EXPECT_FALSE(TransformJpegFileInPlace(path, JpegTransform::Rotate270, kJpegTransformTrim, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), c.bytes);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"photo.jpg"});
  }
  EXPECT_FALSE(TransformJpegFileInPlace(dir.file("missing.jpg"), JpegTransform::Rotate90, 0, &error));
  EXPECT_TRUE(error.contains("missing.jpg"));

}

TEST(JpegTransform, FailedWritesLeaveTheOriginalWhole) {
  testing_support::TempDir dir;
  const QByteArray original = EncodeJpeg(PhotoLike(64, 48), {});
  int failures = 0;
  // Pass n makes the n-th step of the file writer fail. The loop ends at the first pass that
  // succeeds, where n lies beyond the last step: with four steps, passes 1 to 4 fail and pass 5
  // ends it.
  for (int n = 1; n < 20; ++n) {
    const QString path = dir.file("p.jpg");
    ASSERT_TRUE(WriteAll(path, original));
    QString error;
    // The lambda ends the hook's life with the call, so the checks and the next WriteAll run
    // without the fault.
    const bool ok = [&] {
      ScopedHook fault(ReplaceFileWriter::SetFaultHook, ReplaceFileWriter::NthStepFails(n));
      return TransformJpegFileInPlace(path, JpegTransform::Rotate90, kJpegTransformTrim, &error);
    }();
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"p.jpg"});
    if (ok) break;
    ++failures;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), original) << n;
  }
  // Guards against a hook that never fires: the first pass would then succeed and no failure would
  // have been tested.
  EXPECT_GE(failures, 4);
}
