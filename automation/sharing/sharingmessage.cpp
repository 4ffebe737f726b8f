// The forms of picture sharing's messages, greetings and units.
#include "automation/sharing/sharingmessage.h"

#include <QtCore/QtEndian>

namespace sharing {

namespace {

// Five bytes in memory with the closing zero; the greeting carries the first four.
constexpr char kGreetingMagic[] = "QVSH";
// The type and the length, four bytes each.
constexpr int kHeaderBytes = 8;

// Least significant byte first on any machine: 1 becomes 01 00 00 00.
void putU32(QByteArray &out, std::uint32_t v) {
  char bytes[4];
  qToLittleEndian(v, bytes);
  out.append(bytes, 4);
}

// Does no range check: the caller must know that four bytes are there from that position. They
// need not be aligned.
std::uint32_t u32At(const QByteArray &bytes, qsizetype at) {
  return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

// Low byte first, so "A" becomes 41 00. The closing zero is left to the caller, as a greeting has
// none.
QByteArray utf16le(const QString &text) {
  QByteArray out;
  out.reserve((text.size() + 1) * 2);
  for (QChar c : text) {
    out += char(c.unicode() & 0xFF);
    out += char(c.unicode() >> 8);
  }
  return out;
}

// The casts to uchar keep bytes from 0x80 up from being sign-extended: E9 00 gives U+00E9.
QString fromUtf16le(const QByteArray &bytes, qsizetype at, qsizetype characters) {
  QString text(characters, Qt::Uninitialized);
  for (qsizetype i = 0; i < characters; ++i)
    text[i] = QChar(char16_t(uchar(bytes[at + 2 * i]) | uchar(bytes[at + 2 * i + 1]) << 8));
  return text;
}

// The length is passed in because its unit depends on the type: characters for text, bytes for
// XML.
QByteArray message(std::uint32_t type, std::uint32_t length, const QByteArray &payload) {
  QByteArray out;
  out.reserve(kHeaderBytes + payload.size());
  putU32(out, type);
  putU32(out, length);
  return out + payload;
}

}  // namespace

// "Hi" has length 3 with its closing zero, so 6 bytes of payload and 14 in all.
QByteArray EncodeInstantMessage(const QString &text) {
  return message(kInstantMessage, std::uint32_t(text.size() + 1), utf16le(text) + QByteArray(2, '\0'));
}

QByteArray EncodePictureXml(const QByteArray &utf8) {
  return message(kPictureXml, std::uint32_t(utf8.size() + 1), utf8 + QByteArray(1, '\0'));
}

std::optional<SharingMessage> DecodeMessage(const QByteArray &unit) {
  if (unit.size() < kHeaderBytes) return std::nullopt;
  SharingMessage m;
  m.type = u32At(unit, 0);
  m.length = u32At(unit, 4);
  m.payload = unit.mid(kHeaderBytes);
  const qsizetype size = m.payload.size();
  switch (m.type) {
    case kInstantMessage:
      // 0 is refused since even an empty text counts its closing zero. Past this line the payload
      // has at least two bytes, which the next check relies on.
      if (m.length == 0 || m.length > kMaxTextCharacters + 1 || size != 2 * qsizetype(m.length)) return std::nullopt;
      if (m.payload[size - 1] != 0 || m.payload[size - 2] != 0) return std::nullopt;
      return m;
    case kPictureXml:
      if (m.length == 0 || size != qsizetype(m.length) || m.payload[size - 1] != 0) return std::nullopt;
      return m;
    case kPictureArchive:
      // Four bytes at least, for the word that ReceivePicture skips.
      if (m.length < 4 || size != qsizetype(m.length)) return std::nullopt;
      return m;
    // An unknown type is passed on without comparing its length with the payload.
    default:
      return m;
  }
}

QString InstantMessageText(const SharingMessage &message) {
  if (message.type != kInstantMessage || message.payload.size() < 2) return QString();
  // Leaves out the closing zero: 6 bytes give 2 characters. The text then ends at the first zero
  // inside it, if there is one.
  const QString text = fromUtf16le(message.payload, 0, message.payload.size() / 2 - 1);
  return text.left(text.indexOf(QChar(0)) >= 0 ? text.indexOf(QChar(0)) : text.size());
}

QByteArray PictureXmlText(const SharingMessage &message) {
  if (message.type != kPictureXml || message.payload.isEmpty()) return QByteArray();
  const QByteArray text = message.payload.left(message.payload.size() - 1);
  const qsizetype zero = text.indexOf('\0');
  return zero >= 0 ? text.left(zero) : text;
}

QByteArray EncodeGreeting(const QString &name) {
  const QString kept = name.left(kMaxPeerName);
  QByteArray out(kGreetingMagic, 4);
  putU32(out, kLinkVersion);
  putU32(out, std::uint32_t(kept.size()));
  return out + utf16le(kept);
}

std::optional<QString> DecodeGreeting(const QByteArray &unit) {
  // The size is tested first, so that both numbers can be read.
  if (unit.size() < 12 || !unit.startsWith(kGreetingMagic) || u32At(unit, 4) != kLinkVersion) return std::nullopt;
  const std::uint32_t characters = u32At(unit, 8);
  if (characters > std::uint32_t(kMaxPeerName) || unit.size() != 12 + 2 * qsizetype(characters)) return std::nullopt;
  QString name = fromUtf16le(unit, 12, characters);
  // Control characters become spaces, which keeps a name on one line and free of the tabs that
  // separate the log's columns.
  for (QChar &c : name)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c.isSurrogate() ||
        c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  return name.trimmed();
}

// The size leaves out its own four bytes: a unit of 14 makes 18.
QByteArray Frame(const QByteArray &unit) {
  QByteArray out;
  out.reserve(4 + unit.size());
  putU32(out, std::uint32_t(unit.size()));
  return out + unit;
}

bool UnitReader::append(const QByteArray &bytes) {
  if (m_failed) return false;
  // What was handed out already goes before more is kept.
  if (m_start > 0) {
    m_buffer.remove(0, m_start);
    m_start = 0;
  }
  m_buffer += bytes;
  // Looks at the size as soon as its four bytes are in, so an oversized unit is refused before its
  // body is collected. The failure is lasting.
  if (m_buffer.size() >= 4 && u32At(m_buffer, 0) > m_limit) {
    m_failed = true;
    m_buffer.clear();
  }
  return !m_failed;
}

// To be called until it gives nothing, which means either an incomplete unit or a failure. Units
// of 3 and 5 bytes move m_start from 0 to 7 to 16.
std::optional<QByteArray> UnitReader::next() {
  if (m_failed || m_buffer.size() - m_start < 4) return std::nullopt;
  const std::uint32_t size = u32At(m_buffer, m_start);
  // Needed besides the check in append, which sees just the first size in the buffer and not those
  // of units behind it.
  if (size > m_limit) {
    m_failed = true;
    m_buffer.clear();
    m_start = 0;
    return std::nullopt;
  }
  if (m_buffer.size() - m_start - 4 < qsizetype(size)) return std::nullopt;
  QByteArray unit = m_buffer.mid(m_start + 4, size);
  m_start += 4 + qsizetype(size);
  return unit;
}

}  // namespace sharing
