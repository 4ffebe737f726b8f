// Base64 encoding with a closing "=" and line breaks, and decoding that succeeds only on "=".
#include "core/base64.h"

#include <cstring>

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
  out.clear();
  Base64DecodeState state;
  switch (DecodePart(text, length, state, out)) {
    case Base64DecodeState::kEnded: return 1;
    case Base64DecodeState::kFailed: out.clear(); return 0;
    case Base64DecodeState::kMore:
      // A group cut short leaves nothing (a blank after the last group counts as its start); a
      // text that stops right after a group keeps its bytes.
      if (state.pending || state.past) out.clear();
      return 0;
  }
  return 0;
}

Base64DecodeState::Status CBase64Codec::DecodePart(const char16_t *text, qsizetype length, Base64DecodeState &state,
                                                   QByteArray &out) {
  if (state.status != Base64DecodeState::kMore) return state.status;
  if (m_decode[0] == 0) InitDecodeTable();
  if (!text || length <= 0) return state.status;
  // Every three bytes take four symbols, so a part never adds more than three quarters of its
  // length, plus the bytes of a group begun in an earlier part.
  const qsizetype start = out.size();
  out.resize(start + length / 4 * 3 + 3 + 3);
  unsigned char *o = reinterpret_cast<unsigned char *>(out.data()) + start;
  const unsigned char *const begin = o;
  const std::uint8_t *const table = m_decode;
  qsizetype pos = 0;
  auto finish = [&](Base64DecodeState::Status status) {
    out.resize(start + (o - begin));
    state.status = status;
    return status;
  };

  while (pos < length) {
    if (state.pending == 0) {
      // Whole groups of four symbols, the bulk of any text, without a look at each one alone.
      while (pos + 4 <= length) {
        const char16_t c0 = text[pos], c1 = text[pos + 1], c2 = text[pos + 2], c3 = text[pos + 3];
        if ((c0 | c1 | c2 | c3) > 0xFF) break;
        const unsigned v0 = table[c0], v1 = table[c1], v2 = table[c2], v3 = table[c3];
        if ((v0 | v1 | v2 | v3) >= 64) break;
        o[0] = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
        o[1] = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
        o[2] = static_cast<unsigned char>((v2 << 6) | v3);
        o += 3;
        pos += 4;
        state.past = false;
      }
      if (pos >= length) break;
    }
    // One character at a time: blanks and line breaks are skipped, "=" ends the text, and a
    // character beyond 8 bits is no Base64 symbol, whatever its low byte.
    const char16_t c = text[pos++];
    state.past = true;
    if (c == u'=') {
      const unsigned *s = state.symbols;
      if (state.pending >= 2) *o++ = static_cast<unsigned char>((s[0] << 2) | (s[1] >> 4));
      if (state.pending == 3) *o++ = static_cast<unsigned char>((s[1] << 4) | (s[2] >> 2));
      state.pending = 0;
      return finish(Base64DecodeState::kEnded);
    }
    if (c > 0xFF) return finish(Base64DecodeState::kFailed);
    const std::uint8_t v = table[c];
    if (v == kSkip) continue;
    if (v == kInvalid) return finish(Base64DecodeState::kFailed);
    if (state.pending < 3) {
      state.symbols[state.pending++] = v;
      continue;
    }
    const unsigned *s = state.symbols;
    o[0] = static_cast<unsigned char>((s[0] << 2) | (s[1] >> 4));
    o[1] = static_cast<unsigned char>((s[1] << 4) | (s[2] >> 2));
    o[2] = static_cast<unsigned char>((s[2] << 6) | v);
    o += 3;
    state.pending = 0;
    state.past = false;
  }
  return finish(Base64DecodeState::kMore);
}

