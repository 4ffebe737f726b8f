// Fuzzes what picture sharing makes of the bytes a peer sends: cut into units in pieces of every
// size, the first read as a greeting, the others as messages, with the limits of a member. No unit
// may pass its limit, and a message taken must agree with its header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "automation/sharing/sharingmessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace sharing;
  // The first byte chooses the size of the pieces the bytes arrive in.
  const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
  const QByteArray bytes(reinterpret_cast<const char *>(data) + (size > 0), qsizetype(size - (size > 0)));
  UnitReader reader;
  bool greeted = false;
  for (qsizetype at = 0; at < bytes.size(); at += qsizetype(piece)) {
    if (!reader.append(bytes.mid(at, qsizetype(piece)))) break;
    while (std::optional<QByteArray> unit = reader.next()) {
      if (std::uint32_t(unit->size()) > (greeted ? kMaxUnitBytes : kMaxGreetingBytes)) std::abort();
      if (!greeted) {
        const std::optional<QString> name = DecodeGreeting(*unit);
        if (!name) return 0;
        if (name->size() > kMaxPeerName) std::abort();
        greeted = true;
        reader.setLimit(kMaxUnitBytes);
        continue;
      }
      const std::optional<SharingMessage> message = DecodeMessage(*unit);
      if (!message) return 0;
      if (message->type == kInstantMessage && InstantMessageText(*message).size() >= qsizetype(message->length)) std::abort();
      if (message->type == kPictureXml && PictureXmlText(*message).size() >= qsizetype(message->length)) std::abort();
    }
  }
  return 0;
}
