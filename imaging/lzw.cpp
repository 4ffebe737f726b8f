// GIF LZW decoding and compression.
//
// The decoder does not walk prefix chains: every table entry made after a clear is the string
// already written at some earlier place of the output, one byte longer than the code before it,
// so an entry is kept as (position, length) and expanding a code is a copy from the output
// itself. Root codes are single bytes.
#include "imaging/lzw.h"

#include <cstring>

#include "imaging/picturefile.h"

namespace {

constexpr unsigned kMaxCodes = 4096;

// Forward copy that also works when the source overlaps the destination by its last bytes (a
// code that names the entry being made).
inline void copyString(unsigned char *dst, const unsigned char *src, std::size_t n) {
  if (src + n <= dst) {
    std::memcpy(dst, src, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace

LzwDecodeResult DecodeGifLzw(const unsigned char *data, std::size_t size, int minCodeSize, unsigned char *out,
                             std::size_t total) {
  LzwDecodeResult r;
  if (minCodeSize < 1 || minCodeSize > 8) {
    r.defect = true;
    return r;
  }
  const unsigned clear = 1u << minCodeSize, end = clear + 1;
  std::uint32_t entryPos[kMaxCodes];
  std::uint16_t entryLen[kMaxCodes];

  int width = minCodeSize + 1;
  unsigned mask = (1u << width) - 1;
  unsigned next = clear + 2;
  bool havePrev = false;
  std::size_t prevPos = 0, prevLen = 0;
  std::size_t pos = 0;

  std::uint64_t acc = 0;
  int accBits = 0;
  std::size_t in = 0;

  while (pos < total) {
    if (accBits < width) {
      // Refill: eight bytes at a time where there are that many, else byte by byte.
      if (in + 8 <= size && accBits <= 8) {
        std::uint64_t v;
        std::memcpy(&v, data + in, 8);
        const int take = (63 - accBits) / 8;
        acc |= (v & ((std::uint64_t(1) << (take * 8)) - 1)) << accBits;
        in += std::size_t(take);
        accBits += take * 8;
      } else {
        while (accBits < width && in < size) {
          acc |= std::uint64_t(data[in++]) << accBits;
          accBits += 8;
        }
        if (accBits < width) break;  // the data ran out
      }
    }
    const unsigned code = unsigned(acc) & mask;
    acc >>= width;
    accBits -= width;

    if (code == clear) {
      width = minCodeSize + 1;
      mask = (1u << width) - 1;
      next = clear + 2;
      havePrev = false;
      continue;
    }
    if (code == end) {
      r.ended = true;
      break;
    }
    std::size_t len;
    if (code < clear) {
      out[pos] = std::uint8_t(code);
      len = 1;
    } else {
      if (!havePrev || code > next || (code == next && next >= kMaxCodes)) {
        r.defect = true;
        break;
      }
      if (code == next) {
        // The string of the previous code plus its own first byte: the entry being made now.
        entryPos[next] = std::uint32_t(prevPos);
        entryLen[next] = std::uint16_t(prevLen + 1);
      }
      len = entryLen[code];
      const std::size_t fit = std::min(len, total - pos);
      copyString(out + pos, out + entryPos[code], fit);
      if (fit < len) {
        pos += fit;
        break;
      }
    }
    if (havePrev && next < kMaxCodes) {
      if (code != next) {
        entryPos[next] = std::uint32_t(prevPos);
        entryLen[next] = std::uint16_t(prevLen + 1);
      }
      ++next;
      if (next == (1u << width) && width < 12) {
        ++width;
        mask = (1u << width) - 1;
      }
    }
    havePrev = true;
    prevPos = pos;
    prevLen = len;
    pos += len;
  }
  r.produced = pos;
  return r;
}

LZWCompressor::LZWCompressor(PictureFileWriter *out) : m_out(out), m_codes(kHashSize), m_keys(kHashSize) {}

void LZWCompressor::clearHash() { std::fill(m_codes.begin(), m_codes.end(), std::uint16_t(0)); }

void LZWCompressor::Start(int initialBits) {
  m_initBits = initialBits;
  m_bits = initialBits;
  m_maxCode = (1u << m_bits) - 1;
  m_clearCode = 1u << (initialBits - 1);
  m_endCode = m_clearCode + 1;
  m_freeCode = m_clearCode + 2;
  m_firstPixel = true;
  m_accumulator = 0;
  m_accBits = 0;
  m_packetLen = 0;
  clearHash();
  PutCode(m_clearCode);
}

void LZWCompressor::CompressPixel(unsigned pixel) {
  if (m_firstPixel) {
    m_prefix = pixel;
    m_firstPixel = false;
    return;
  }
  const std::uint32_t key = (std::uint32_t(m_prefix) << 8) + pixel;
  int h = int((pixel << 4) + m_prefix);
  if (h >= kHashSize) h -= kHashSize;
  if (m_codes[std::size_t(h)] != 0) {
    if (m_keys[std::size_t(h)] == key) {
      m_prefix = m_codes[std::size_t(h)];
      return;
    }
    const int displacement = h == 0 ? 1 : kHashSize - h;
    for (;;) {
      h -= displacement;
      if (h < 0) h += kHashSize;
      if (m_codes[std::size_t(h)] == 0) break;
      if (m_keys[std::size_t(h)] == key) {
        m_prefix = m_codes[std::size_t(h)];
        return;
      }
    }
  }
  PutCode(m_prefix);
  if (m_freeCode < kMaxCodes) {
    m_codes[std::size_t(h)] = std::uint16_t(m_freeCode++);
    m_keys[std::size_t(h)] = key;
  } else {
    // The table is full: start over, so the decoder starts over too.
    clearHash();
    PutCode(m_clearCode);
    m_freeCode = m_clearCode + 2;
    m_bits = m_initBits;
    m_maxCode = (1u << m_bits) - 1;
  }
  m_prefix = pixel;
}

void LZWCompressor::PutCode(unsigned code) {
  m_accumulator |= std::uint32_t(code) << m_accBits;
  m_accBits += m_bits;
  while (m_accBits >= 8) {
    m_packet[m_packetLen++] = std::uint8_t(m_accumulator);
    m_accumulator >>= 8;
    m_accBits -= 8;
    if (m_packetLen == 255) flush_packet();
  }
  if (m_freeCode > m_maxCode && code != m_clearCode) {
    ++m_bits;
    m_maxCode = m_bits == 12 ? kMaxCodes : (1u << m_bits) - 1;
  }
}

void LZWCompressor::flush_packet() {
  if (m_packetLen == 0) return;
  m_out->putByte(std::uint8_t(m_packetLen));
  m_out->write(m_packet, std::size_t(m_packetLen));
  m_packetLen = 0;
}

void LZWCompressor::Finish() {
  if (!m_firstPixel) PutCode(m_prefix);
  PutCode(m_endCode);
  if (m_accBits > 0) {
    m_packet[m_packetLen++] = std::uint8_t(m_accumulator);
    m_accumulator = 0;
    m_accBits = 0;
    if (m_packetLen == 255) flush_packet();
  }
  flush_packet();
}
