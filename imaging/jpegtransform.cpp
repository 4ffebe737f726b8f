// Lossless JPEG transformations through TurboJPEG, saved through a temporary file.
#include "imaging/jpegtransform.h"

#include <QtCore/QFile>

#include <turbojpeg.h>
#include <unistd.h>

#include "imaging/jpeg.h"
#include "imaging/openfile.h"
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

int operationOf(JpegTransform t) {
  switch (t) {
    case JpegTransform::FlipHorizontal: return TJXOP_HFLIP;
    case JpegTransform::FlipVertical: return TJXOP_VFLIP;
    case JpegTransform::Transpose: return TJXOP_TRANSPOSE;
    case JpegTransform::Transverse: return TJXOP_TRANSVERSE;
    case JpegTransform::Rotate90: return TJXOP_ROT90;
    case JpegTransform::Rotate180: return TJXOP_ROT180;
    case JpegTransform::Rotate270: return TJXOP_ROT270;
    case JpegTransform::None: break;
  }
  return TJXOP_NONE;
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
  if (!LooksLikeJpeg(data, size)) return fail(error, QStringLiteral("The file is not a JPEG picture."));
  tjhandle handle = tjInitTransform();
  if (!handle) return fail(error, QStringLiteral("There is not enough memory to transform the JPEG picture."));
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                                &colorspace) == 0;
  QString reason;
  if (!ok)
    reason = QString::fromLocal8Bit(tjGetErrorStr2(handle));
  else if (width <= 0 || height <= 0 || (long long)width * height > kMaxJpegTransformPixels)
    ok = false, reason = QStringLiteral("The JPEG picture is too large to be transformed.");
  else if (countScans(data, size) > kMaxJpegScans)
    ok = false, reason = QStringLiteral("The JPEG picture has too many scans to be transformed.");
  if (ok) {
    tjtransform xform{};
    xform.op = operationOf(transform);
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
      reason = QString::fromLocal8Bit(tjGetErrorStr2(handle));
    tjFree(result);
  }
  tjDestroy(handle);
  return ok || fail(error, reason);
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
