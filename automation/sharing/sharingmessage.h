// What copies of the program say to each other when they share pictures, and how it travels.
//
// A message (type, length, payload; integers little-endian) is the unit of the conference: type 1
// an instant message (UTF-16LE text with its terminating zero, the length counting characters),
// 10 a picture record in the album's archive form behind a 32-bit word (received only), 11 a
// picture's XML form (UTF-8 with its terminating zero, the length counting bytes).
//
// On the direct link that stands in for the conference, every unit travels behind its size (32
// bits, little-endian), and each side's first unit is its greeting ("QVSH", the link's version and
// the user's name). Whatever a peer sends is checked against these forms and against named limits
// before anything is made of it.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

namespace sharing {

enum MessageType : std::uint32_t {
  kInstantMessage = 1,
  kPictureArchive = 10,
  kPictureXml = 11,
};

// The largest unit a peer may send: a picture's XML form carries its file (at most 64 MiB) in
// Base64, with its thumbnail and its play command's files.
constexpr std::uint32_t kMaxUnitBytes = 160u << 20;
// The longest instant message, in characters.
constexpr std::uint32_t kMaxTextCharacters = 64 * 1024;
// The greeting is small: a peer whose first unit is larger is not one of ours.
constexpr std::uint32_t kMaxGreetingBytes = 1024;
// The longest name a peer may give itself.
constexpr int kMaxPeerName = 64;
// The version of the link's greeting.
constexpr std::uint32_t kLinkVersion = 1;

struct SharingMessage {
  std::uint32_t type = 0;
  std::uint32_t length = 0;  // in the type's unit
  QByteArray payload;
};

// The bytes of an instant message (8 + 2 x (characters + 1)) and of a picture's XML form (8 +
// bytes + 1).
QByteArray EncodeInstantMessage(const QString &text);
QByteArray EncodePictureXml(const QByteArray &utf8);
// A received unit as a message: its header must agree with its size, and a text or an XML form
// must end in its terminating zero. A message of another type is taken as it is (its length is
// not looked at). Nothing when the unit is not a message.
std::optional<SharingMessage> DecodeMessage(const QByteArray &unit);
// The text of an instant message, the UTF-8 text of an XML form (without the zeros).
QString InstantMessageText(const SharingMessage &message);
QByteArray PictureXmlText(const SharingMessage &message);

// The greeting a side sends first, and the name read back from one; nothing when the unit is no
// greeting of this link's version. Control characters of a name become blanks.
QByteArray EncodeGreeting(const QString &name);
std::optional<QString> DecodeGreeting(const QByteArray &unit);

// A unit ready to send: its size, then its bytes.
QByteArray Frame(const QByteArray &unit);

// Cuts the bytes a peer sends into units. A unit larger than the limit set (kMaxGreetingBytes
// before the greeting, kMaxUnitBytes after) is refused before anything is kept of it.
class UnitReader {
 public:
  void setLimit(std::uint32_t maxUnitBytes) { m_limit = maxUnitBytes; }
  // Adds received bytes; false (for good) when a unit is larger than the limit.
  bool append(const QByteArray &bytes);
  // The next whole unit, or nothing while it has not arrived whole.
  std::optional<QByteArray> next();
  bool failed() const { return m_failed; }
  // Bytes held that belong to no whole unit yet.
  qsizetype pending() const { return m_buffer.size() - m_start; }

 private:
  QByteArray m_buffer;
  qsizetype m_start = 0;
  std::uint32_t m_limit = kMaxGreetingBytes;
  bool m_failed = false;
};

}  // namespace sharing
