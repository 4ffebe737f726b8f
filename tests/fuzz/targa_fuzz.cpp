// libFuzzer target of the Targa reader.
#include <cstddef>
#include <cstdint>

#include "imaging/qimagebridge.h"
#include "imaging/targa.h"

// Decodes the input and, when a picture comes back, converts it too, under a pixel limit set once
// per process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool limited = (SetDIBPixelBytesLimit(64u << 20), true);
  (void)limited;
  if (HDIB dib = ReadTgaMemory(data, size)) {
    DIBToQImage(dib);
    GlobalFree(dib);
  }
  return 0;
}
