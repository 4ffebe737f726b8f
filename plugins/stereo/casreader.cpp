// Reading the Cut-and-Send protocol.
#include "plugins/stereo/casreader.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QStringView>
#include <cstring>

#include "imaging/dib.h"

namespace duospec {

namespace {

bool isControl(char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7F; }

}  // namespace

QString CasReader::BareName(const QString &name) {
  if (name.isEmpty() || name.size() > 4096) return QString();
  for (QChar c : name)
    if (isControl(c.unicode()) || c.isSurrogate()) return QString();
  // A path from the root (or a drive) or one that climbs is never a picture's name.
  if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return QString();
  if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()) return QString();
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  const QStringList parts = name.split(separators);
  for (const QString &part : parts)
    if (part == QLatin1String("..")) return QString();
  const QString bare = parts.last();
  if (bare.isEmpty() || bare == QLatin1String(".") || bare.toUtf8().size() > 255) return QString();
  return bare;
}

void CasReader::Reset(Role role) {
  m_role = role;
  m_error.clear();
  m_text.clear();
  m_oddByte.clear();
  m_inPicture = false;
  m_picture = CasMessage();
  m_decode = Base64DecodeState();
  m_expected = -1;
  m_checked = 0;
  m_searched = 0;
  m_afterText = 0;
}

bool CasReader::fail(const QString &why) {
  m_error = why;
  m_text.clear();
  m_picture = CasMessage();
  m_inPicture = false;
  return false;
}

bool CasReader::feed(const char *bytes, qsizetype count, std::vector<CasMessage> &out) {
  if (failed()) return false;
  if (!bytes || count <= 0) return true;
  // The text is UTF-16 in the order of this machine's own characters (little-endian, which packed
  // bitmaps already require): whole characters are taken as they are. The bulk of a picture is
  // read straight from the bytes given, without a copy.
  if (m_inPicture && m_text.isEmpty() && m_oddByte.isEmpty() && reinterpret_cast<std::uintptr_t>(bytes) % 2 == 0) {
    const qsizetype taken = takeBody(reinterpret_cast<const char16_t *>(bytes), count / 2, out);
    if (taken < 0) return false;
    bytes += taken * 2;
    count -= taken * 2;
  }
  if (!m_oddByte.isEmpty() && count > 0) {
    const char pair[2] = {m_oddByte[0], bytes[0]};
    char16_t c;
    std::memcpy(&c, pair, 2);
    m_text.append(QChar(c));
    m_oddByte.clear();
    ++bytes;
    --count;
  }
  const qsizetype characters = count / 2;
  if (characters > 0) {
    const qsizetype at = m_text.size();
    m_text.resize(at + characters);
    std::memcpy(m_text.data() + at, bytes, std::size_t(characters) * 2);
  }
  if (count % 2) m_oddByte = QByteArray(bytes + count - 1, 1);

  for (;;) {
    const qsizetype before = m_text.size();
    const bool inPicture = m_inPicture;
    if (m_inPicture) {
      const qsizetype taken = takeBody(reinterpret_cast<const char16_t *>(m_text.constData()), m_text.size(), out);
      if (taken < 0) return false;
      m_text.remove(0, taken);
    } else if (!takeLines(out)) {
      return false;
    }
    if (m_text.isEmpty() || (m_text.size() == before && m_inPicture == inPicture)) return true;
  }
}

bool CasReader::checkText(qsizetype limit) {
  for (qsizetype i = m_checked; i < limit; ++i) {
    const char16_t c = m_text[i].unicode();
    if (c == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == QLatin1Char('\n')) {
      ++i;
      continue;
    }
    if (c == u'\r' && i + 1 == m_text.size()) break;  // its line feed may come with the next read
    // Half of a pair whose other half may still come is judged with the next read.
    if (QChar::isHighSurrogate(c) && i + 1 == m_text.size()) break;
    const bool pairedHigh = QChar::isHighSurrogate(c) && QChar::isLowSurrogate(m_text[i + 1].unicode());
    if (pairedHigh) {
      ++i;
      continue;
    }
    if (isControl(c) || QChar::isSurrogate(c)) return fail(QStringLiteral("it sent bytes that are no text"));
    m_checked = i + 1;
  }
  return true;
}

bool CasReader::takeLines(std::vector<CasMessage> &out) {
  while (!m_inPicture) {
    // Text already searched is not searched again: a line that trickles in costs its length once.
    const qsizetype end = m_text.indexOf(QStringLiteral("\r\n"), std::max<qsizetype>(0, m_searched - 1));
    m_searched = end < 0 ? m_text.size() : 0;
    const qsizetype lineLength = end < 0 ? m_text.size() : end;
    // Only the line is checked: what follows it may be a picture's text.
    if (!checkText(end < 0 ? m_text.size() : end + 2)) return false;
    if (lineLength > kMaxLine) return fail(QStringLiteral("it sent a line longer than %1 characters").arg(kMaxLine));
    if (end < 0) return true;
    CasMessage message;
    message.line = m_text.left(end);
    m_text.remove(0, end + 2);
    m_checked = 0;
    const QStringView head = QStringView(message.line).left(3);
    if (m_role == Role::kSource) {
      message.kind = head == QLatin1String("+OK") ? CasMessage::kAcknowledgement : CasMessage::kOther;
    } else if (head == QLatin1String("VER")) {
      message.kind = CasMessage::kGreeting;
    } else if (head == QLatin1String("PIC") || head == QLatin1String("IMG")) {
      const bool picture = head == QLatin1String("IMG");
      const QString name = (picture ? message.line.mid(4) : message.line.mid(4).section(QLatin1Char('|'), 0, 0)).trimmed();
      message.name = BareName(name);
      if (!name.isEmpty() && message.name.isEmpty())
        return fail(QStringLiteral("it sent a picture name that is not a bare file name"));
      if (picture) {
        message.kind = CasMessage::kPicture;
        m_picture = message;
        m_inPicture = true;
        m_decode = Base64DecodeState();
        m_expected = -1;
        m_afterText = 0;
        m_last[0] = u'\r';
        m_last[1] = u'\n';
        return true;
      }
      message.kind = CasMessage::kSelection;
    } else if (head == QLatin1String("+OK")) {
      message.kind = CasMessage::kAcknowledgement;
    }
    out.push_back(std::move(message));
  }
  return true;
}

void CasReader::remember(const char16_t *text, qsizetype length) {
  if (length <= 0) return;
  m_last[0] = length >= 2 ? text[length - 2] : m_last[1];
  m_last[1] = text[length - 1];
}

bool CasReader::checkPictureSize() {
  const qsizetype size = m_picture.bytes.size();
  // The header says how large the picture is: what is sent beyond that is too much.
  if (m_expected < 0 && size >= qsizetype(sizeof(BITMAPINFOHEADER))) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, m_picture.bytes.constData(), sizeof header);
    const std::uint64_t expected = DIBExpectedSize(header);
    if (expected == 0 || expected > std::uint64_t(kMaxPicture))
      return fail(QStringLiteral("it sent a picture this program cannot hold"));
    m_expected = qsizetype(expected) + kPictureSlack;
    m_picture.bytes.reserve(m_expected);
  }
  if (size > (m_expected < 0 ? kMaxPicture : m_expected))
    return fail(QStringLiteral("it sent a picture larger than its header says"));
  return true;
}

qsizetype CasReader::takeBody(const char16_t *text, qsizetype length, std::vector<CasMessage> &out) {
  const auto noBase64 = [&] { return fail(QStringLiteral("it sent a picture whose text is no Base64")), qsizetype(-1); };
  qsizetype at = 0;
  if (m_decode.status == Base64DecodeState::kMore) {
    qsizetype read = 0;
    const Base64DecodeState::Status status = m_codec.DecodePart(text, length, m_decode, m_picture.bytes, &read);
    remember(text, read);
    if (!checkPictureSize()) return -1;
    if (status == Base64DecodeState::kMore) return length;
    at = read;
    // The text may stop at the end's "." without its "=" (a picture cut short): anything else is
    // no Base64.
    if (status == Base64DecodeState::kFailed && text[at] != u'.') return noBase64();
  }
  // After the picture's text comes its end "\r\n.\r\n"; what lies between is not read, but it
  // is bounded.
  const qsizetype found = QStringView(text + at, length - at).indexOf(QLatin1Char('.'));
  if (found < 0) {
    m_afterText += length - at;
    if (m_afterText > kMaxLine) return noBase64();
    remember(text + at, length - at);
    return length;
  }
  const qsizetype dot = at + found;
  m_afterText += found;
  remember(text + at, found);
  if (m_last[0] != u'\r' || m_last[1] != u'\n' || m_afterText > kMaxLine) return noBase64();
  if (length < dot + 3) return dot;  // the rest of the end comes with the next read
  if (text[dot + 1] != u'\r' || text[dot + 2] != u'\n') return noBase64();
  m_checked = 0;
  m_searched = 0;
  m_afterText = 0;
  m_picture.complete = m_decode.status == Base64DecodeState::kEnded;
  out.push_back(std::move(m_picture));
  m_picture = CasMessage();
  m_inPicture = false;
  return dot + 3;
}

}  // namespace duospec
