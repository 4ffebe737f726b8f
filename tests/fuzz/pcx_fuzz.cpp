// libFuzzer target of the PCX reader.
#include <cstddef>
#include <cstdint>

#include "imaging/pcx.h"
#include "imaging/qimagebridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool limited = (SetDIBPixelBytesLimit(64u << 20), true);
  (void)limited;
  if (HDIB dib = ReadPcxMemory(data, size)) {
    DIBToQImage(dib);
    GlobalFree(dib);
  }
  return 0;
}
