// Base64 encoding with a closing "=" and line breaks, and decoding that succeeds only on "=".
#include "core/base64.h"

#include <immintrin.h>

#include <cstring>
#include <type_traits>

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

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Encodes 24 bytes into 32 characters at once (reading 28 bytes), where the processor has the
// instructions: each group's three bytes spread into four 6-bit indices, turned into the
// alphabet by their range.
__attribute__((target("avx2"))) void encode24(const unsigned char *in, char16_t *out) {
  __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(in + 12), reinterpret_cast<const __m128i *>(in));
  v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4, 7, 6,
                                              8, 7, 10, 9, 11, 10));
  const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
  const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
  const __m256i indices = _mm256_or_si256(high, low);
  // 0-25 'A'.., 26-51 'a'.., 52-61 '0'.., 62 '+', 63 '/': an offset per range, found by table.
  __m256i range = _mm256_subs_epu8(indices, _mm256_set1_epi8(51));
  range = _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), indices), _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0, 'a' - 26, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  const __m256i ascii = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), indices);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ascii)));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ascii, 1)));
}

// Writes the encoding of n bytes into out, which holds exactly encodedLength(n, lineBreaks)
// characters. Shared by the wide-text and the 8-bit form.
template <typename Char>
void encodeInto(const unsigned char *in, qsizetype n, Char *out, bool lineBreaks) {
  Char *o = out;
  qsizetype i = 0;
  int lineChars = 0;
  if constexpr (std::is_same_v<Char, char16_t>) {
    // Whole lines of 54 bytes, two thirds of each 24 bytes at a time.
    if (lineBreaks && hasAvx2()) {
      for (; n - i >= 54; i += 54) {
        encode24(in + i, o);
        encode24(in + i + 24, o + 32);
        o += 64;
        for (qsizetype g = i + 48; g < i + 54; g += 3) {
          const unsigned b0 = in[g], b1 = in[g + 1], b2 = in[g + 2];
          *o++ = Char(kAlphabet[b0 >> 2]);
          *o++ = Char(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
          *o++ = Char(kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)]);
          *o++ = Char(kAlphabet[b2 & 0x3F]);
        }
        *o++ = Char('\r');
        *o++ = Char('\n');
      }
    }
  }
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

// Decodes 32 characters of the standard alphabet at once into 24 bytes; false (nothing written)
// when any of them is not a symbol (a blank, a line break, "=", anything else), which the caller
// then takes one group at a time. Used only where the processor has the instructions.
__attribute__((target("avx2"))) bool decode32(const char16_t *text, unsigned char *out) {
  // Characters beyond 8 bits become 0 or 255 when packed, neither of them a symbol.
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + 16));
  const __m256i c = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
  // A character is a symbol when the classes of its high and of its low half-byte share no bit:
  // high 2 '+' '/', 3 digits, 4 and 6 letters from 1, 5 and 7 letters up to A; any other high
  // half-byte has a class (0x10) that every low half-byte refuses.
  const __m256i lowClasses = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                              0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                              0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highClasses = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi32(c, 4), nibble);
  const __m256i lowHalf = _mm256_and_si256(c, nibble);
  if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowClasses, lowHalf), _mm256_shuffle_epi8(highClasses, highHalf)))
    return false;
  // The value is the character plus an offset by its high half-byte ("/" takes the one before "+").
  const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65, -65,
                                           -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
  const __m256i v = _mm256_add_epi8(c, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(highHalf, slash)));
  // Four 6-bit values make three bytes: a x 64 + b and c x 64 + d, then those x 4096 + each other.
  const __m256i pairs = _mm256_maddubs_epi16(v, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i bytes = _mm256_shuffle_epi8(
      groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12,
                               -1, -1, -1, -1));
  const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 16), _mm256_extracti128_si256(packed, 1));
  return true;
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
                                                   QByteArray &out, qsizetype *read) {
  if (read) *read = 0;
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
  const bool wide = hasAvx2();
  qsizetype pos = 0;
  auto finish = [&](Base64DecodeState::Status status) {
    out.resize(start + (o - begin));
    state.status = status;
    if (read) *read = status == Base64DecodeState::kFailed ? pos - 1 : pos;
    return status;
  };

  while (pos < length) {
    if (state.pending == 0) {
      // Whole groups of four symbols, the bulk of any text, without a look at each one alone:
      // thirty-two characters at a time where the processor can.
      // A whole group of four symbols into three bytes; false (nothing taken) for anything else.
      auto group = [&](qsizetype at) {
        const char16_t c0 = text[at], c1 = text[at + 1], c2 = text[at + 2], c3 = text[at + 3];
        if ((c0 | c1 | c2 | c3) > 0xFF) return false;
        const unsigned v0 = table[c0], v1 = table[c1], v2 = table[c2], v3 = table[c3];
        if ((v0 | v1 | v2 | v3) >= 64) return false;
        o[0] = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
        o[1] = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
        o[2] = static_cast<unsigned char>((v2 << 6) | v3);
        o += 3;
        return true;
      };
      while (wide) {
        // A line as this codec writes it (72 symbols, CR LF) in two runs of 32 and two groups.
        if (pos + 74 <= length && text[pos + 72] == u'\r' && text[pos + 73] == u'\n') {
          if (!decode32(text + pos, o)) break;
          o += 24, pos += 32, state.past = false;
          if (!decode32(text + pos, o)) break;
          o += 24, pos += 32;
          if (!group(pos)) break;
          pos += 4;
          if (!group(pos)) break;
          pos += 6;  // the group and the line break
          state.past = true;
          continue;
        }
        if (pos + 32 > length || !decode32(text + pos, o)) break;
        o += 24, pos += 32, state.past = false;
      }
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

