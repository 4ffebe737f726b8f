// GIF LZW decoding and compression.
//
// With 8 bits per pixel the decoder does not walk prefix chains: every table entry made after a
// clear is the string already written at some earlier place of the picture, one byte longer than
// the code before it, so an entry is kept as the place it was written and expanding a code is a
// copy from the picture itself. Pictures of 1 and 4 bits keep packed rows, from which no index can
// be copied: there the classic prefix chains are walked into a line of indexes, packed when full.
#include "imaging/lzw.h"

#include <algorithm>
#include <cstring>

#include "imaging/picturefile.h"
#include "imaging/readerkit.h"

namespace {

constexpr unsigned kMaxCodes = 4096;

// Takes whole bytes into the bit accumulator until it holds `need` bits: eight bytes at a time
// where there are that many, else byte by byte. False when the data ran out first.
inline bool refill(std::uint64_t &acc, int &accBits, int need, const unsigned char *data, std::size_t size,
                   std::size_t &in) {
  if (accBits >= need) return true;
  if (in + 8 <= size && accBits <= 8) {
    std::uint64_t v;
    std::memcpy(&v, data + in, 8);
    const int take = (63 - accBits) / 8;
    acc |= (v & ((std::uint64_t(1) << (take * 8)) - 1)) << accBits;
    in += std::size_t(take);
    accBits += take * 8;
    return true;
  }
  while (accBits < need && in < size) {
    acc |= std::uint64_t(data[in++]) << accBits;
    accBits += 8;
  }
  return accBits >= need;
}

}  // namespace

GifLzwDecoder::GifLzwDecoder(int minCodeSize, unsigned char *const *rows, int width, int count, int bitsPerPixel)
    : m_rows(rows),
      m_width(width),
      m_count(count),
      m_bits(bitsPerPixel),
      m_minCodeSize(minCodeSize),
      m_clear(minCodeSize >= 1 && minCodeSize <= 8 ? 1u << minCodeSize : 0) {
  if (m_clear == 0 || width <= 0 || count <= 0) {
    m_defect = m_clear == 0;
    m_done = true;
    return;
  }
  m_table.resize(kMaxCodes);
  if (m_bits == 8) {
    m_cur = rows[0];
  } else {
    m_line.resize(std::size_t(width));
    m_stack.resize(kMaxCodes);
    m_cur = m_line.data();
    for (unsigned c = 0; c < m_clear; ++c) {
      m_table[c].length = 1;
      m_table[c].last = m_table[c].first = static_cast<unsigned char>(c);
    }
  }
  m_room = std::size_t(width);
  reset();
}

void GifLzwDecoder::reset() {
  m_codeWidth = m_minCodeSize + 1;
  m_next = m_clear + 2;
  m_havePrev = false;
}

std::size_t GifLzwDecoder::produced() const {
  if (m_finished) return m_produced;
  if (m_row >= m_count) return std::size_t(m_count) * std::size_t(m_width);
  return std::size_t(m_row) * std::size_t(m_width) + (std::size_t(m_width) - m_room);
}

bool GifLzwDecoder::feed(const unsigned char *data, std::size_t size) {
  if (m_done) return false;
  return m_bits == 8 ? feedDirect(data, size) : feedPacked(data, size);
}

bool GifLzwDecoder::feedDirect(const unsigned char *data, std::size_t size) {
  Entry *const table = m_table.data();
  unsigned char *const *const rows = m_rows;
  const unsigned clear = m_clear, end = clear + 1;
  std::uint64_t acc = m_acc;
  int accBits = m_accBits;
  int codeWidth = m_codeWidth;
  unsigned mask = (1u << codeWidth) - 1;
  unsigned next = m_next;
  bool havePrev = m_havePrev;
  Entry prev = m_prevString;
  unsigned char *cur = m_cur;
  std::size_t room = m_room;
  int row = m_row;
  std::size_t in = 0;

  for (;;) {
    if (!refill(acc, accBits, codeWidth, data, size, in)) break;
    const unsigned code = unsigned(acc) & mask;
    acc >>= codeWidth;
    accBits -= codeWidth;

    if (code == clear) {
      codeWidth = m_minCodeSize + 1;
      mask = (1u << codeWidth) - 1;
      next = clear + 2;
      havePrev = false;
      continue;
    }
    if (code == end) {
      m_done = true;
      break;
    }
    Entry here;
    here.at = cur;
    here.room = std::uint16_t(room);
    here.row = std::uint16_t(row);
    if (code < clear) {
      *cur++ = static_cast<unsigned char>(code);
      --room;
      here.length = 1;
    } else {
      if (!havePrev || code > next || (code == next && next >= kMaxCodes)) {
        m_defect = m_done = true;
        break;
      }
      // The code being made now is the previous string and its own first pixel, which this copy
      // writes before it reads it.
      const bool making = code == next;
      const Entry &from = making ? prev : table[code];
      const std::size_t length = making ? std::size_t(prev.length) + 1 : from.length;
      const std::size_t copied = making ? length - 1 : length;
      here.length = std::uint16_t(length);
      if (length + 7 <= room && copied + 7 <= from.room) {
        // Both strings lie inside their rows with room to spare: whole words (the string read lies
        // before the one written; the bytes past its end are written again by the codes after).
        const unsigned char *src = from.at;
        for (std::size_t i = 0; i < copied; i += 8) {
          std::uint64_t v;
          std::memcpy(&v, src + i, 8);
          std::memcpy(cur + i, &v, 8);
        }
        if (making) cur[copied] = src[0];
        cur += length;
        room -= length;
      } else {
        // Pixel by pixel, across the ends of rows.
        const unsigned char *src = from.at;
        std::size_t srcRoom = from.room;
        int srcRow = from.row;
        std::size_t left = length;
        while (left > 0) {
          const std::size_t n = std::min({left, srcRoom, room});
          for (std::size_t i = 0; i < n; ++i) cur[i] = src[i];
          cur += n;
          room -= n;
          src += n;
          srcRoom -= n;
          left -= n;
          if (room == 0) {
            if (row + 1 == m_count) break;
            cur = rows[++row];
            room = std::size_t(m_width);
          }
          if (srcRoom == 0 && left > 0) {
            src = rows[++srcRow];
            srcRoom = std::size_t(m_width);
          }
        }
      }
    }
    if (room == 0) {
      // The last pixel of the picture: the rest of the data is not wanted.
      if (row + 1 == m_count) {
        row = m_count;
        m_done = true;
        break;
      }
      cur = rows[++row];
      room = std::size_t(m_width);
    }
    if (havePrev && next < kMaxCodes) {
      Entry &made = table[next];
      made = prev;
      made.length = std::uint16_t(prev.length + 1);
      ++next;
      if (next == (1u << codeWidth) && codeWidth < 12) {
        ++codeWidth;
        mask = (1u << codeWidth) - 1;
      }
    }
    havePrev = true;
    prev = here;
  }
  m_acc = acc;
  m_accBits = accBits;
  m_codeWidth = codeWidth;
  m_next = next;
  m_havePrev = havePrev;
  m_prevString = prev;
  m_cur = cur;
  m_room = room;
  m_row = row;
  return !m_done;
}

bool GifLzwDecoder::nextPackedRow() {
  PackIndexRow(m_line.data(), m_width, m_bits, m_rows[m_row]);
  m_cur = m_line.data();
  m_room = std::size_t(m_width);
  return ++m_row < m_count;
}

bool GifLzwDecoder::feedPacked(const unsigned char *data, std::size_t size) {
  Entry *const table = m_table.data();
  const unsigned clear = m_clear, end = clear + 1;
  std::size_t in = 0;
  for (;;) {
    if (!refill(m_acc, m_accBits, m_codeWidth, data, size, in)) break;
    const unsigned code = unsigned(m_acc) & ((1u << m_codeWidth) - 1);
    m_acc >>= m_codeWidth;
    m_accBits -= m_codeWidth;
    if (code == clear) {
      reset();
      continue;
    }
    if (code == end) {
      m_done = true;
      break;
    }
    if (code >= clear && (!m_havePrev || code > m_next || (code == m_next && m_next >= kMaxCodes))) {
      m_defect = m_done = true;
      break;
    }
    if (m_havePrev && m_next < kMaxCodes) {
      // The new string: the previous one and the first index of this one (of the previous one
      // when this code names the string being made).
      Entry &made = table[m_next];
      made.prefix = std::uint16_t(m_prev);
      made.first = table[m_prev].first;
      made.last = code == m_next ? table[m_prev].first : table[code].first;
      made.length = std::uint16_t(table[m_prev].length + 1);
      ++m_next;
      if (m_next == (1u << m_codeWidth) && m_codeWidth < 12) ++m_codeWidth;
    }
    m_havePrev = true;
    m_prev = code;
    // The chain gives the string backwards: into the line where it fits, else through the stack.
    const std::size_t length = table[code].length;
    unsigned char *out = length <= m_room ? m_cur : m_stack.data();
    unsigned c = code;
    for (std::size_t i = length; i-- > 0;) {
      out[i] = table[c].last;
      c = table[c].prefix;
    }
    if (out == m_cur) {
      m_cur += length;
      m_room -= length;
      if (m_room == 0 && !nextPackedRow()) {
        m_done = true;
        break;
      }
      continue;
    }
    for (std::size_t i = 0; i < length;) {
      const std::size_t n = std::min(length - i, m_room);
      std::memcpy(m_cur, out + i, n);
      m_cur += n;
      m_room -= n;
      i += n;
      if (m_room == 0 && !nextPackedRow()) {
        m_done = true;
        break;
      }
    }
    if (m_done) break;
  }
  return !m_done;
}

void GifLzwDecoder::finish() {
  if (m_finished) return;
  m_produced = produced();
  m_finished = true;
  if (m_row >= m_count || m_width <= 0) return;
  int row = m_row;
  if (m_cur && m_bits == 8) {
    std::memset(m_cur, 0, m_room);
    ++row;
  } else if (m_cur && m_room < std::size_t(m_width)) {
    std::memset(m_cur, 0, m_room);
    nextPackedRow();
    row = m_row;
  }
  const std::size_t rowBytes = (std::size_t(m_width) * std::size_t(m_bits) + 7) / 8;
  for (; row < m_count; ++row) std::memset(m_rows[row], 0, rowBytes);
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
