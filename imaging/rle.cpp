// Run-length decoders of the BMP, PCX and Targa readers.
#include "imaging/rle.h"

#include <algorithm>
#include <cstring>

#include "imaging/bytereader.h"

namespace {

// At 4 bits only the addressed half of the byte changes: x = 3 rewrites the low half of byte 1 and
// keeps pixel 2.
inline void putPixel(unsigned char *row, int x, int bits, unsigned v) {
  if (bits == 8) {
    row[x] = std::uint8_t(v);
  } else if (x & 1) {
    row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
  } else {
    row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
  }
}

}  // namespace

// Rows are filled in stored order from `pixels`, which must hold height * rowBytes bytes. Pixels
// the stream skips keep what the buffer held before.
BmpRleResult DecodeBmpRle(const unsigned char *data, std::size_t size, int bits, int width, int height,
                          unsigned char *pixels, std::size_t rowBytes) {
  BmpRleResult result;
  std::size_t i = 0;
  int x = 0, y = 0;
  // Codes come in pairs, so a lone last byte is not consumed. Testing y here keeps the row pointer
  // inside the buffer, also after a delta that jumps past the last row.
  while (y < height && i + 1 < size) {
    const unsigned count = data[i], value = data[i + 1];
    i += 2;
    unsigned char *row = pixels + std::size_t(y) * rowBytes;
    if (count > 0) {
      // An encoded run: count pixels of value (RLE4: its two halves in turn).
      const unsigned hi = bits == 8 ? value : value >> 4, lo = bits == 8 ? value : value & 0x0F;
      // With width 10 and x = 8, a count of 5 gives end = 10, and two pixels are written.
      const int end = std::min<int>(width, x + int(count));
      // Pixels past the right edge are dropped.
      for (unsigned k = 0; x < end; ++x, ++k) putPixel(row, x, bits, (k & 1) ? lo : hi);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        result.complete = true;
        result.used = i;
        return result;
      case 2: {  // delta: move right and up
        // The break only leaves the switch; setting i to size is what ends the loop.
        if (i + 1 >= size) { i = size; break; }
        // x may come to rest at width, where later runs write nothing until an end of line resets
        // it.
        x = std::min(width, x + data[i]);
        y += data[i + 1];
        i += 2;
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        // At 4 bits a run of 5 pixels takes 3 bytes, padded to 4.
        const std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
        const std::size_t padded = (bytes + 1) & ~std::size_t(1);
        const std::size_t have = std::min(bytes, size - i);
        for (unsigned k = 0; k < value; ++k) {
          const std::size_t b = bits == 8 ? k : k / 2;
          if (b >= have) break;
          const unsigned v = bits == 8 ? data[i + b] : ((k & 1) ? data[i + b] & 0x0F : data[i + b] >> 4);
          if (x >= width) break;
          putPixel(row, x, bits, v);
          ++x;
        }
        // The whole padded run is skipped even if its pixels were cut at the right edge; otherwise
        // the next pair would be read from pixel data.
        i = std::min(size, i + padded);
      }
    }
  }
  // A stream that fills the last row without the end code is complete too; an end code right
  // behind the last row belongs to the stream.
  result.complete = y >= height;
  if (result.complete && i + 1 < size && data[i] == 0 && data[i + 1] == 1) i += 2;
  result.used = std::min(i, size);
  return result;
}

HDIB DecompressDIB(HDIB dib) {
  LockedDIB src(dib);
  // NULL means there was nothing to expand as well as failure, so callers test for compression
  // first.
  if (!src.valid() || (src.compression() != BI_RLE8 && src.compression() != BI_RLE4) || src.coreHeader())
    return nullptr;
  HDIB out = AllocateDIBLike(src, src.width(), src.height());
  if (!out) return nullptr;
  {
    LockedDIB dst(out);
    BITMAPINFOHEADER *bi = dst.header();
    bi->biXPelsPerMeter = src.header()->biXPelsPerMeter;
    bi->biYPelsPerMeter = src.header()->biYPelsPerMeter;
    bi->biClrUsed = src.header()->biClrUsed;
    bi->biClrImportant = src.header()->biClrImportant;
    // The result is not examined: a stream that stops early still yields a bitmap with the pixels
    // decoded so far.
    DecodeBmpRle(src.bits(), src.bitsBytes(), src.bitCount(), src.width(), src.height(), dst.bits(), dst.rowBytes());
  }
  return out;
}

// A run may cross calls, so its rest stays in m_pending and m_value. With room for 2 bytes and 5
// pending, 2 are written and 3 wait for the next call. A return below n means the input ended.
std::size_t PcxRleDecoder::fill(unsigned char *out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (m_pending > 0) {
      const std::size_t take = std::min<std::size_t>(m_pending, n - done);
      std::memset(out + done, m_value, take);
      done += take;
      m_pending -= unsigned(take);
      continue;
    }
    const int b = m_in.readByte();
    if (b < 0) break;
    // Two set top bits mark a run: 0xC5 then 0x20 gives five bytes of 0x20. A count of 0 writes
    // nothing and the loop reads on.
    if ((b & 0xC0) == 0xC0) {
      const int v = m_in.readByte();
      if (v < 0) break;
      m_pending = unsigned(b & 0x3F);
      m_value = std::uint8_t(v);
    } else {
      out[done++] = std::uint8_t(b);
    }
  }
  return done;
}

// Counts whole pixels, so `out` needs pixels * m_pixelBytes bytes. A packet may cross calls;
// m_left and m_run carry its rest over.
std::size_t TargaRleDecoder::fill(unsigned char *out, std::size_t pixels) {
  const std::size_t pb = std::size_t(m_pixelBytes);
  std::size_t done = 0;
  m_partial = 0;
  while (done < pixels) {
    if (m_left == 0) {
      const int header = m_in.readByte();
      if (header < 0) break;
      m_run = (header & 0x80) != 0;
      // The stored count is one less than the length: 0x82 repeats one pixel 3 times, 0x02
      // announces 3 separate pixels.
      m_left = unsigned(header & 0x7F) + 1;
      if (m_run && !m_in.readExact(m_value, pb)) {
        // Clearing the count stops a later call from repeating a value that was only partly read.
        m_left = 0;
        break;
      }
    }
    const std::size_t take = std::min<std::size_t>(m_left, pixels - done);
    unsigned char *d = out + done * pb;
    if (m_run) {
      for (std::size_t k = 0; k < take; ++k) std::memcpy(d + k * pb, m_value, pb);
      done += take;
      m_left -= unsigned(take);
    } else {
      const std::size_t bytes = m_in.read(d, take * pb);
      const std::size_t got = bytes / pb;
      done += got;
      m_left -= unsigned(got);
      if (got < take) {
        // With 3-byte pixels, 8 bytes read for 4 pixels give 2 whole pixels and m_partial = 2;
        // those 2 bytes already lie in `out` behind the last whole pixel.
        m_partial = bytes % pb;
        m_left = 0;
        break;
      }
    }
  }
  return done;
}
