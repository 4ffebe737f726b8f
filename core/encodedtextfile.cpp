// The encoded text file writer.
#include "core/encodedtextfile.h"

#include <QtCore/QSaveFile>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters UTF-7 writes as they are: RFC 2152's set D, blank, tab, CR and LF. The optional
// direct characters are encoded, which every reader accepts.
bool utf7Direct(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
    case ' ': case '\t': case '\r': case '\n':
      return true;
  }
  return false;
}

bool isBase64Char(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

QByteArray CEncodedTextFile::EncodeUtf7(const QString &text) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 2);
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const char16_t c = text[i].unicode();
    if (c == '+') {
      out += "+-";
      ++i;
      continue;
    }
    if (utf7Direct(c)) {
      out += char(c);
      ++i;
      continue;
    }
    // A run of characters that are not direct, as base64 of their UTF-16 units, big-endian.
    out += '+';
    std::uint32_t bits = 0;
    int nbits = 0;
    while (i < n && text[i].unicode() != '+' && !utf7Direct(text[i].unicode())) {
      bits = (bits << 16) | text[i].unicode();
      nbits += 16;
      while (nbits >= 6) {
        nbits -= 6;
        out += kBase64[(bits >> nbits) & 0x3F];
      }
      ++i;
    }
    if (nbits > 0) out += kBase64[(bits << (6 - nbits)) & 0x3F];
    // The run ends with "-" when what follows could be read as part of it (or is the end, so
    // that a following write cannot run on).
    if (i >= n || isBase64Char(text[i].unicode()) || text[i].unicode() == '-') out += '-';
  }
  return out;
}

QByteArray CEncodedTextFile::Encode(const QString &text, std::int32_t encoding) {
  switch (encoding) {
    case Neutral:
    case Unicode: {
      QByteArray out;
      out.resize(text.size() * 2);
      for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[2 * i] = char(c & 0xFF);
        out[2 * i + 1] = char(c >> 8);
      }
      return out;
    }
    case Ansi: {
      QByteArray out;
      out.resize(text.size());
      for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[i] = c < 256 ? char(c) : '?';
      }
      return out;
    }
    case Utf8: return text.toUtf8();
    case Utf8Ascii: {
      QByteArray out;
      out.reserve(text.size());
      for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 128) {
          out += char(c);
          continue;
        }
        // A character beyond the first plane is one reference to its code point; a lone half of
        // a pair is no character and becomes the replacement character.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
          c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
          ++i;
        } else if (QChar::isSurrogate(c)) {
          c = 0xFFFD;
        }
        out += "&#" + QByteArray::number(quint32(c)) + ';';
      }
      return out;
    }
    case Utf7: return EncodeUtf7(text);
  }
  return QByteArray();
}

CEncodedTextFile::CEncodedTextFile() = default;

CEncodedTextFile::~CEncodedTextFile() {
  if (m_file) Close();
}

bool CEncodedTextFile::Open(const QString &path, QString *error) {
  Abort();
  m_error.clear();
  m_file = std::make_unique<QSaveFile>(path);
  if (!m_file->open(QIODevice::WriteOnly)) {
    const QString why = QStringLiteral("Cannot write %1: %2").arg(path, m_file->errorString());
    if (error) *error = why;
    m_file.reset();
    m_bOpen = 0;
    return false;
  }
  m_device = m_file.get();
  m_bOpen = 1;
  return true;
}

void CEncodedTextFile::Attach(QIODevice *device) {
  Abort();
  m_error.clear();
  m_device = device;
  m_bOpen = device && device->isWritable() ? 1 : 0;
}

bool CEncodedTextFile::Close(QString *error) {
  bool ok = !HasError();
  if (m_file) {
    if (ok && !m_file->commit()) {
      m_error = QStringLiteral("Cannot write %1: %2").arg(m_file->fileName(), m_file->errorString());
      ok = false;
    } else if (!ok) {
      m_file->cancelWriting();
    }
    m_file.reset();
  }
  m_device = nullptr;
  m_bOpen = 0;
  if (!ok && error) *error = m_error;
  return ok;
}

void CEncodedTextFile::Abort() {
  if (m_file) m_file->cancelWriting();
  m_file.reset();
  m_device = nullptr;
  m_bOpen = 0;
}

void CEncodedTextFile::writeBytes(const QByteArray &bytes) {
  if (bytes.isEmpty() || HasError()) return;
  if (!m_device) {
    m_error = QStringLiteral("The file is not open");
    return;
  }
  if (m_device->write(bytes) != bytes.size())
    m_error = QStringLiteral("Cannot write: %1").arg(m_device->errorString());
}

CEncodedTextFile &CEncodedTextFile::WriteText(const QString &text) {
  writeBytes(Encode(text, m_nEncoding));
  return *this;
}

CEncodedTextFile &CEncodedTextFile::WriteChar(QChar c) { return WriteText(QString(c)); }

CEncodedTextFile &CEncodedTextFile::WriteShort(std::int16_t value) { return WriteText(QString::number(value)); }

CEncodedTextFile &CEncodedTextFile::WriteInt(std::int32_t value) { return WriteText(QString::number(value)); }

CEncodedTextFile &CEncodedTextFile::WriteLong(std::int32_t value) { return WriteText(QString::number(value)); }
