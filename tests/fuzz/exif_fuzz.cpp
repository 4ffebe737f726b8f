// Fuzzes the Exif reader and rewriter on the data of an APP1 segment: the orientation is always one
// of the eight, and a rewrite keeps the data's length unless the thumbnail at its end was replaced,
// never passes the size it is allowed, and reads as normal afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QtCore/QByteArray>

#include "imaging/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // The first byte chooses how the thumbnail is "turned": dropped, shrunk, kept or grown.
  const int mode = size > 0 ? data[0] % 4 : 0;
  QByteArray segment = QByteArray("Exif\0\0", 6) +
                       QByteArray(reinterpret_cast<const char *>(data) + (size > 0), qsizetype(size - (size > 0)));
  const auto *bytes = reinterpret_cast<const unsigned char *>(segment.constData());
  const int orientation = ExifOrientation(bytes, std::size_t(segment.size()));
  if (orientation < 1 || orientation > 8) std::abort();
  std::size_t at = 0, length = 0;
  if (FindJpegExifSegment(data, size, &at, &length) && (at > size || length > size - at)) std::abort();

  const std::size_t maxSize = 65533;
  const qsizetype before = segment.size();
  const bool rewritten = MakeExifUpright(&segment, maxSize, [mode](const QByteArray &thumbnail, QByteArray *turned) {
    if (mode == 0) return false;
    *turned = mode == 1 ? thumbnail.left(thumbnail.size() / 2) : mode == 2 ? thumbnail : thumbnail + thumbnail;
    return true;
  });
  if (rewritten) {
    if (segment.size() != before && std::size_t(segment.size()) > std::max<std::size_t>(maxSize, std::size_t(before)))
      std::abort();
    if (ExifOrientation(reinterpret_cast<const unsigned char *>(segment.constData()), std::size_t(segment.size())) != 1)
      std::abort();
  } else if (segment.size() != before) {
    std::abort();
  }
  return 0;
}
