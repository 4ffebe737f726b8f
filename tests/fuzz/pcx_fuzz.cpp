// libFuzzer target of the PCX reader.
#include <cstddef>
#include <cstdint>

#include "imaging/pcx.h"
#include "imaging/qimagebridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool limited = (SetDIBPixelBytesLimit(16u << 20), true);
  (void)limited;
  if (HDIB dib = ReadPcxMemory(data, size)) {
    // Drawing every large picture would only slow the search down.
    if (GlobalSize(dib) <= (1u << 22)) DIBToQImage(dib);
    GlobalFree(dib);
  }
  return 0;
}
