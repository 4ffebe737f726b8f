// Lossless JPEG transformations: pixels of the result against the turned decode of the original,
// markers kept, and the original untouched on every failure.
#include <gtest/gtest.h>

#include <QtGui/QTransform>

#include <jpeglib.h>

#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "imaging/jpegtransform.h"
#include "imaging/picturefile.h"
#include "platform/scopedhook.h"
#include "tests/imaging/codectest.h"
#include "tests/imaging/jpegfixture.h"
#include "tests/support/testsupport.h"

using namespace codectest;

namespace {

QImage turned(const QImage &image, JpegTransform t) {
  switch (t) {
    case JpegTransform::FlipHorizontal: return image.mirrored(true, false);
    case JpegTransform::FlipVertical: return image.mirrored(false, true);
    case JpegTransform::Rotate90: return image.transformed(QTransform().rotate(90));
    case JpegTransform::Rotate180: return image.transformed(QTransform().rotate(180));
    case JpegTransform::Rotate270: return image.transformed(QTransform().rotate(270));
    case JpegTransform::Transpose: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case JpegTransform::Transverse: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case JpegTransform::None: break;
  }
  return image;
}

QImage decode(const QByteArray &bytes) { return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32); }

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
  f.markers << std::pair<int, QByteArray>{JPEG_APP0 + 1, QByteArray("Exif\0\0II*\0", 10) + RandomBytes(200, 1)};
  for (const JpegMarker &m : IccProfileMarkers(IccProfileBytes())) f.markers << std::pair<int, QByteArray>{m.code, m.data};
  f.markers << std::pair<int, QByteArray>{JPEG_COM, QByteArray("comment kept")};
  return f;
}

}  // namespace

TEST(JpegTransform, EveryOperationTurnsThePixelsAndKeepsTheMarkers) {
  const JpegTransform ops[] = {JpegTransform::FlipHorizontal, JpegTransform::FlipVertical, JpegTransform::Transpose,
                               JpegTransform::Transverse,     JpegTransform::Rotate90,     JpegTransform::Rotate180,
                               JpegTransform::Rotate270};
  struct Sampling { int h, v; };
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
      EXPECT_LT(MeanChannelDifference(after, turned(before, op)), 0.5);
      const std::vector<JpegMarker> kept = markersOf(result);
      ASSERT_EQ(kept.size(), markers.size());
      for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].data, markers[i].data);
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
  const Case cases[] = {
      {"not a JPEG", QByteArray("GIF89a") + RandomBytes(500, 4)},
      {"cut inside the header", truncatedHeader},
      {"empty", QByteArray()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteAll(path, c.bytes));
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
  for (int n = 1; n < 20; ++n) {
    const QString path = dir.file("p.jpg");
    ASSERT_TRUE(WriteAll(path, original));
    QString error;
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
  EXPECT_GE(failures, 4);
}
