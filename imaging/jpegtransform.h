// Lossless JPEG transformations (TurboJPEG): flips, transposition, rotation by 90, 180 and 270
// degrees, optionally trimming the partial blocks at the edges that cannot be moved losslessly
// and dropping the colour. The turn applies to the picture as it is shown: a camera photo whose Exif
// Orientation turns its stored pixels takes that turn first, and the result is stored upright, its
// Exif Orientation normal and its Exif thumbnail turned the same way (or dropped when it cannot be).
// Every other marker of the file (the rest of the Exif, ICC profile, comments) is kept. The view's
// rotate commands use TransformJpegFileInPlace, which writes a temporary file beside the picture
// and renames it over the picture only when the transformation succeeded: on any failure the
// original stays byte for byte.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>

enum class JpegTransform { None, FlipHorizontal, FlipVertical, Transpose, Transverse, Rotate90, Rotate180, Rotate270 };

enum JpegTransformOption : unsigned {
  kJpegTransformTrim = 1,       // drop partial blocks at the edges that would move (jpegtran -trim)
  kJpegTransformGrayscale = 2,  // keep only the brightness
  kJpegTransformPerfect = 4,    // refuse pictures whose edges cannot be moved losslessly
};

// Input files larger than this are refused, as are pictures over this many pixels or scans.
constexpr std::size_t kMaxJpegTransformInputBytes = 256u << 20;
constexpr long long kMaxJpegTransformPixels = 1ll << 28;

// The transform for a clockwise rotation by 90, 180 or 270 degrees; None for other angles.
JpegTransform JpegRotation(int degrees);

// The error texts are sentences for the user.
bool TransformJpegData(const QByteArray &input, JpegTransform transform, unsigned options, QByteArray *output,
                       QString *error);
// Reads `input` and writes the result to `output` through a temporary file beside it.
bool TransformJpegFile(const QString &input, const QString &output, JpegTransform transform, unsigned options,
                       QString *error);
bool TransformJpegFileInPlace(const QString &path, JpegTransform transform, unsigned options, QString *error);
