// libFuzzer target of the BMP reader: reads the input as a BMP file and draws the result.
#include <cstddef>
#include <cstdint>

#include "imaging/bmp.h"
#include "imaging/qimagebridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool limited = (SetDIBPixelBytesLimit(16u << 20), true);
  (void)limited;
  if (HDIB dib = ReadBmpMemory(data, size)) {
    // Drawing every large picture would only slow the search down.
    if (GlobalSize(dib) <= (1u << 22)) DIBToQImage(dib);
    GlobalFree(dib);
  }
  return 0;
}
