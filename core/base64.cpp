// Base64 encoding with a closing "=" and line breaks, and decoding that succeeds only on "=".
#include "core/base64.h"

#include <QtCore/QSaveFile>
#include <cerrno>
#include <cstring>

#include "core/app.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters the encoder writes for n bytes: four per group of three (a partial group is padded
// to four), one "=" more when no padding was due, and CR LF after every full line.
qsizetype encodedLength(qsizetype n, bool lineBreaks) {
  const qsizetype groups = n / 3;
  qsizetype chars = groups * 4 + (n % 3 ? 4 : 1);
  if (lineBreaks) chars += 2 * (groups * 4 / CBase64Codec::kLineLength);
  return chars;
}

// Writes the encoding of n bytes into out, which holds exactly encodedLength(n, lineBreaks)
// characters. Shared by the wide-text and the 8-bit form.
template <typename Char>
void encodeInto(const unsigned char *in, qsizetype n, Char *out, bool lineBreaks) {
  Char *o = out;
  qsizetype i = 0;
  int lineChars = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    *o++ = Char(kAlphabet[b0 >> 2]);
    *o++ = Char(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
    *o++ = Char(kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)]);
    *o++ = Char(kAlphabet[b2 & 0x3F]);
    lineChars += 4;
    if (lineBreaks && lineChars == CBase64Codec::kLineLength) {
      *o++ = Char('\r');
      *o++ = Char('\n');
      lineChars = 0;
    }
  }
  const qsizetype left = n - i;
  if (left == 1) {
    const unsigned b0 = in[i];
    *o++ = Char(kAlphabet[b0 >> 2]);
    *o++ = Char(kAlphabet[(b0 & 0x03) << 4]);
    *o++ = Char('=');
    *o++ = Char('=');
  } else if (left == 2) {
    const unsigned b0 = in[i], b1 = in[i + 1];
    *o++ = Char(kAlphabet[b0 >> 2]);
    *o++ = Char(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
    *o++ = Char(kAlphabet[(b1 & 0x0F) << 2]);
    *o++ = Char('=');
  } else {
    // Nothing left to pad: the closing "=" still marks the text as complete.
    *o++ = Char('=');
  }
}

}  // namespace

CBase64Codec::CBase64Codec() { m_decode[0] = 0; }

CBase64Codec::~CBase64Codec() = default;

void CBase64Codec::InitDecodeTable() {
  std::memset(m_decode, kInvalid, sizeof m_decode);
  for (int v = 0; v < 64; ++v) m_decode[static_cast<unsigned char>(kAlphabet[v])] = std::uint8_t(v);
  for (char c : {'\t', '\n', '\r', ' '}) m_decode[static_cast<unsigned char>(c)] = kSkip;
}

int CBase64Codec::Encode(const void *bytes, qsizetype length, QString &out) {
  if (!bytes || length < 0) length = 0;
  out.resize(encodedLength(length, true));
  encodeInto(static_cast<const unsigned char *>(bytes), length, reinterpret_cast<char16_t *>(out.data()), true);
  return 1;
}

int CBase64Codec::EncodeByteArray(const QByteArray &bytes, QString &out) {
  return Encode(bytes.constData(), bytes.size(), out);
}

int CBase64Codec::EncodeToBytes(const QByteArray &bytes, QByteArray &out) {
  out.resize(encodedLength(bytes.size(), false));
  encodeInto(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), out.data(), false);
  return 1;
}

int CBase64Codec::DecodeText(const QString &text, QByteArray &out) {
  return DecodeBuffer(reinterpret_cast<const char16_t *>(text.constData()), text.size(), out);
}

int CBase64Codec::DecodeBuffer(const char16_t *text, qsizetype length, QByteArray &out) {
  if (m_decode[0] == 0) InitDecodeTable();
  if (!text || length < 0) length = 0;
  // Every three bytes take four symbols, so the output never outgrows three quarters of the text.
  const qsizetype capacity = length / 4 * 3 + (length % 4) * 3 / 4 + 1;
  out.resize(capacity);
  unsigned char *o = reinterpret_cast<unsigned char *>(out.data());
  qsizetype produced = 0;
  qsizetype pos = 0;

  enum Kind { kSymbol, kEnd, kMissing, kBad };
  // The next symbol of the group: skips blanks and line breaks; "=" ends the text. A character
  // beyond 8 bits is no Base64 symbol, whatever its low byte.
  auto next = [&](unsigned &value) -> Kind {
    for (;;) {
      if (pos >= length) return kMissing;
      const char16_t c = text[pos++];
      if (c == u'=') return kEnd;
      if (c > 0xFF) return kBad;
      const std::uint8_t v = m_decode[c];
      if (v == kSkip) continue;
      if (v == kInvalid) return kBad;
      value = v;
      return kSymbol;
    }
  };
  auto fail = [&]() {
    out.clear();
    return 0;
  };
  auto finish = [&](int result) {
    out.resize(produced);
    return result;
  };

  for (;;) {
    if (pos >= length) return finish(0);
    unsigned s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    Kind k = next(s0);
    if (k == kEnd) return finish(1);
    if (k != kSymbol) return fail();
    k = next(s1);
    if (k == kEnd) return finish(1);
    if (k != kSymbol) return fail();
    k = next(s2);
    if (k == kEnd) {
      if (produced + 1 > capacity) return fail();
      o[produced++] = static_cast<unsigned char>((s0 << 2) | (s1 >> 4));
      return finish(1);
    }
    if (k != kSymbol) return fail();
    k = next(s3);
    if (k == kEnd) {
      if (produced + 2 > capacity) return fail();
      o[produced++] = static_cast<unsigned char>((s0 << 2) | (s1 >> 4));
      o[produced++] = static_cast<unsigned char>((s1 << 4) | (s2 >> 2));
      return finish(1);
    }
    if (k != kSymbol) return fail();
    if (produced + 3 > capacity) return fail();
    o[produced++] = static_cast<unsigned char>((s0 << 2) | (s1 >> 4));
    o[produced++] = static_cast<unsigned char>((s1 << 4) | (s2 >> 2));
    o[produced++] = static_cast<unsigned char>((s2 << 6) | s3);
  }
}

bool CBase64Codec::DecodeToFile(const QString &text, const QString &path) {
  QByteArray bytes;
  if (!DecodeText(text, bytes)) return false;
  // Written beside the target and renamed into place, so a failed write never leaves a cut file
  // where a whole one stood.
  QSaveFile file(path);
  errno = 0;
  bool ok = file.open(QIODevice::WriteOnly);
  int cause = errno;
  if (ok) {
    ok = file.write(bytes) == bytes.size();
    if (!ok) cause = errno;
    if (ok) {
      ok = file.commit();
      if (!ok) cause = errno;
    }
  }
  if (!ok) {
    file.cancelWriting();
    theApp.WriteLog(QStringLiteral("File could not be opened"), QStringLiteral("B64"),
                    std::uint32_t(cause != 0 ? cause : EIO));
  }
  return ok;
}
