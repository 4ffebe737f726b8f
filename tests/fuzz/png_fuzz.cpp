// Fuzzes the PNG reader from memory.
#include <cstddef>
#include <cstdint>

#include "imaging/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  PictureExtras extras;
  if (HDIB dib = ReadPngMemory(data, size, &extras, 64u << 20)) GlobalFree(dib);
  return 0;
}
