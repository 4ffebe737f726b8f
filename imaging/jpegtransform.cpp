// Lossless JPEG transformations through TurboJPEG, saved through a temporary file.
#include "imaging/jpegtransform.h"

#include <QtCore/QFile>

#include <turbojpeg.h>
#include <unistd.h>

#include "imaging/exif.h"
#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "imaging/openfile.h"
#include "imaging/orientation.h"
#include "imaging/picturefile.h"

namespace {

// Counts the scans (SOS markers) by walking the marker segments and skipping entropy-coded data,
// so that a file with thousands of scans is refused before the library spends minutes on it.
int countScans(const unsigned char *d, std::size_t n) {
  int scans = 0;
  std::size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF || d[i + 1] == 0xFF) {
      ++i;
      continue;
    }
    const unsigned char marker = d[i + 1];
    if (marker == 0xD9) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00) {
      i += 2;
      continue;
    }
    const std::size_t length = (std::size_t(d[i + 2]) << 8) | d[i + 3];
    if (length < 2) break;
    i += 2 + length;
    if (marker != 0xDA) continue;
    if (++scans > kMaxJpegScans) break;
    while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7))) ++i;
  }
  return scans;
}

// The library's operation for a turn, by orientation number.
int operationOf(int orientation) {
  switch (orientation) {
    case kOrientMirror: return TJXOP_HFLIP;
    case kOrientFlip: return TJXOP_VFLIP;
    case kOrientTranspose: return TJXOP_TRANSPOSE;
    case kOrientTransverse: return TJXOP_TRANSVERSE;
    case kOrientRotate90: return TJXOP_ROT90;
    case kOrientRotate180: return TJXOP_ROT180;
    case kOrientRotate270: return TJXOP_ROT270;
    default: return TJXOP_NONE;
  }
}

int orientationOf(JpegTransform t) {
  switch (t) {
    case JpegTransform::FlipHorizontal: return kOrientMirror;
    case JpegTransform::FlipVertical: return kOrientFlip;
    case JpegTransform::Transpose: return kOrientTranspose;
    case JpegTransform::Transverse: return kOrientTransverse;
    case JpegTransform::Rotate90: return kOrientRotate90;
    case JpegTransform::Rotate180: return kOrientRotate180;
    case JpegTransform::Rotate270: return kOrientRotate270;
    case JpegTransform::None: break;
  }
  return kOrientNormal;
}

// Runs the library's transformation; *reason says why it failed.
bool transformBytes(const unsigned char *data, std::size_t size, int orientation, unsigned options,
                    QByteArray *output, QString *reason) {
  if (!LooksLikeJpeg(data, size)) {
    *reason = QStringLiteral("The file is not a JPEG picture.");
    return false;
  }
  tjhandle handle = tjInitTransform();
  if (!handle) {
    *reason = QStringLiteral("There is not enough memory to transform the JPEG picture.");
    return false;
  }
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                                &colorspace) == 0;
  if (!ok)
    *reason = QString::fromLocal8Bit(tjGetErrorStr2(handle));
  else if (width <= 0 || height <= 0 || (long long)width * height > kMaxJpegTransformPixels)
    ok = false, *reason = QStringLiteral("The JPEG picture is too large to be transformed.");
  else if (countScans(data, size) > kMaxJpegScans)
    ok = false, *reason = QStringLiteral("The JPEG picture has too many scans to be transformed.");
  if (ok) {
    tjtransform xform{};
    xform.op = operationOf(orientation);
    if (options & kJpegTransformTrim) xform.options |= TJXOPT_TRIM;
    if (options & kJpegTransformGrayscale) xform.options |= TJXOPT_GRAY;
    if (options & kJpegTransformPerfect) xform.options |= TJXOPT_PERFECT;
    unsigned char *result = nullptr;
    unsigned long resultSize = 0;
    // Markers are copied (TJXOPT_COPYNONE is not set); warnings on damaged data do not stop the
    // transformation, as with jpegtran.
    ok = tjTransform(handle, data, static_cast<unsigned long>(size), 1, &result, &resultSize, &xform, 0) == 0 ||
         (tjGetErrorCode(handle) == TJERR_WARNING && result && resultSize > 0);
    if (ok)
      *output = QByteArray(reinterpret_cast<const char *>(result), qsizetype(resultSize));
    else
      *reason = QString::fromLocal8Bit(tjGetErrorStr2(handle));
    tjFree(result);
  }
  tjDestroy(handle);
  return ok;
}

// The Exif segment of a transformed picture, rewritten for pixels that now stand upright: its
// thumbnail takes the same turn, trimmed at the edges that cannot move (it is dropped when it cannot
// be turned at all).
void makeExifUpright(QByteArray *jpeg, int orientation, unsigned options) {
  std::size_t at = 0, size = 0;
  if (!FindJpegExifSegment(reinterpret_cast<const unsigned char *>(jpeg->constData()), std::size_t(jpeg->size()), &at,
                           &size))
    return;
  QByteArray segment = jpeg->mid(qsizetype(at), qsizetype(size));
  const auto turn = [orientation, options](const QByteArray &thumbnail, QByteArray *turned) {
    QString reason;
    return transformBytes(reinterpret_cast<const unsigned char *>(thumbnail.constData()), std::size_t(thumbnail.size()),
                          orientation, (options & ~kJpegTransformPerfect) | kJpegTransformTrim, turned, &reason);
  };
  if (!MakeExifUpright(&segment, kMaxJpegMarkerData, turn)) return;
  const std::size_t length = std::size_t(segment.size()) + 2;
  (*jpeg)[qsizetype(at) - 2] = char(length >> 8);
  (*jpeg)[qsizetype(at) - 1] = char(length & 0xFF);
  jpeg->replace(qsizetype(at), qsizetype(size), segment);
}

bool fail(QString *error, const QString &text) {
  if (error) *error = text;
  return false;
}

bool readInput(const QString &path, QByteArray *bytes, QString *error) {
  // Regular files only: a pipe would otherwise block the open.
  QString why;
  const int fd = OpenPictureFile(path, &why);
  if (fd < 0) return fail(error, why);
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(error, QStringLiteral("Cannot open '%1': %2").arg(path, file.errorString()));
  }
  if (file.size() > qint64(kMaxJpegTransformInputBytes))
    return fail(error, QStringLiteral("The file '%1' is too large to be transformed.").arg(path));
  *bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return fail(error, QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
  return true;
}

}  // namespace

JpegTransform JpegRotation(int degrees) {
  switch (degrees) {
    case 90: return JpegTransform::Rotate90;
    case 180: return JpegTransform::Rotate180;
    case 270: return JpegTransform::Rotate270;
    default: return JpegTransform::None;
  }
}

bool TransformJpegData(const QByteArray &input, JpegTransform transform, unsigned options, QByteArray *output,
                       QString *error) {
  output->clear();
  const auto *data = reinterpret_cast<const unsigned char *>(input.constData());
  const std::size_t size = std::size_t(input.size());
  if (size > kMaxJpegTransformInputBytes) return fail(error, QStringLiteral("The JPEG file is too large to be transformed."));
  // The turn asked for applies to the picture as it is shown: a camera photo whose Exif says how
  // to turn its stored pixels takes that turn first, and the result is stored upright.
  std::size_t exifAt = 0, exifSize = 0;
  const int stored = FindJpegExifSegment(data, size, &exifAt, &exifSize) ? ExifOrientation(data + exifAt, exifSize)
                                                                         : int(kOrientNormal);
  const int orientation = ComposeOrientations(stored, orientationOf(transform));
  QString reason;
  if (!transformBytes(data, size, orientation, options, output, &reason)) {
    output->clear();
    return fail(error, reason);
  }
  makeExifUpright(output, orientation, options);
  return true;
}

bool TransformJpegFile(const QString &input, const QString &output, JpegTransform transform, unsigned options,
                       QString *error) {
  QByteArray source, result;
  if (!readInput(input, &source, error) || !TransformJpegData(source, transform, options, &result, error)) return false;
  ReplaceFileWriter out(output);
  if (!out.open() || !out.write(result.constData(), std::size_t(result.size())) || !out.commit())
    return fail(error, out.errorString());
  return true;
}

bool TransformJpegFileInPlace(const QString &path, JpegTransform transform, unsigned options, QString *error) {
  return TransformJpegFile(path, path, transform, options, error);
}
