// Fuzzes the JPEG reader from memory: full size and DCT-scaled, with markers kept.
#include <cstddef>
#include <cstdint>

#include "imaging/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  JpegReadOptions options;
  options.keepMarkers = true;
  options.maxPixelBytes = 64u << 20;  // keeps the fuzzer within its memory limit
  if (size > 0 && (data[0] & 1)) {
    options.minWidth = 1 + data[0] * 3;
    options.minHeight = 1 + data[0];
  }
  PictureExtras extras;
  if (HDIB dib = ReadJpegMemory(data, size, options, &extras)) GlobalFree(dib);
  return 0;
}
