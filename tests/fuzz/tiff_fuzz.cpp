// Fuzzes the TIFF reader from memory: every page as frames.
#include <cstddef>
#include <cstdint>

#include "imaging/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  PictureExtras extras;
  if (HDIB dib = ReadTiffMemory(data, size, 0, true, &extras, 64u << 20)) GlobalFree(dib);
  return 0;
}
