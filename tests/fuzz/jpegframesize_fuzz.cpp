// Fuzz target of the JPEG frame-size walk that reduced thumbnail loads use: any bytes end the walk
// without reading past them, and a size and orientation found are real ones.
#include <QtCore/QBuffer>
#include <cstdint>
#include <cstdlib>

#include "core/pictureload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  int width = 0, height = 0, orientation = 0;
  if (ReadJpegFrameSize(in, &width, &height, &orientation) &&
      (width <= 0 || height <= 0 || width > 65535 || height > 65535))
    std::abort();
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
