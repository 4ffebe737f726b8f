// libFuzzer target of the GIF reader: reads every frame of the input and draws the first.
#include <cstddef>
#include <cstdint>

#include "imaging/gif.h"
#include "imaging/qimagebridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool limited = (SetDIBPixelBytesLimit(16u << 20), true);
  (void)limited;
  FramedPicture picture;
  HDIB dib = ReadGifMemory(&picture, data, size, size > 0 && (data[size - 1] & 1));
  if (dib && GlobalSize(dib) <= (1u << 22)) DIBToQImage(dib);
  picture.freeFrames(dib);
  if (dib) GlobalFree(dib);
  return 0;
}
