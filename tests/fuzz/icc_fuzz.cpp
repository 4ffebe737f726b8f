// Fuzzes the APP2 collection (ICC chunks, FlashPix sound), the profile assembly and the use of an
// embedded profile on a picture. The input is a run of segments, each a two-byte length and its data.
#include <cstddef>
#include <cstdint>

#include "imaging/colormanagement.h"
#include "imaging/icminfo.h"
#include "imaging/jpegmarkers.h"
#include "platform/messageservice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static ScopedMessageHandler quiet([](const MessageRequest &) { return mb::IDOK; });
  App2Collector collector;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::size_t length = std::min<std::size_t>((std::size_t(data[at]) << 8) | data[at + 1], size - at - 2);
    collector.addSegment(data + at + 2, length);
    at += 2 + length;
  }
  QByteArray profile;
  if (!collector.assembleIccProfile(&profile)) return 0;
  MyICMInfo icm;
  for (int bits : {8, 24}) {
    HDIB dib = AllocateDIB(5, 3, bits);
    if (HDIB out = icm.TransformFromEmbeddedProfile(dib, profile)) GlobalFree(out);
    GlobalFree(dib);
  }
  return 0;
}
