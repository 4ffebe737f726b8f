// Run-length decoding shared by the BMP, PCX and Targa readers: the BMP RLE4/RLE8 codes, the
// PCX byte runs and the Targa pixel packets. Every decoder writes only inside the buffer it is
// given and stops at the end of its input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

class ByteReader;

// What a BMP run-length stream gave.
struct BmpRleResult {
  bool complete = false;   // the end-of-bitmap code (or the last row) was reached
  std::size_t used = 0;    // bytes of the stream consumed
};

// Decodes a BI_RLE8 (bits 8) or BI_RLE4 (bits 4) stream into bottom-up rows of rowBytes bytes,
// height rows of width pixels. Pixels the stream skips or never reaches stay as they are (the
// caller zero-fills); pixels past the right edge are dropped.
BmpRleResult DecodeBmpRle(const unsigned char *data, std::size_t size, int bits, int width, int height,
                          unsigned char *pixels, std::size_t rowBytes);

// A packed bitmap whose pixels are run-length compressed, decoded into a new BI_RGB block with
// the same header fields and colour table; NULL when dib is not a valid compressed picture.
HDIB DecompressDIB(HDIB dib);

// PCX runs: a byte with its two top bits set repeats the next byte (low 6 bits = count); any
// other byte stands for itself. Runs may cross row ends, so the decoder keeps a pending run.
class PcxRleDecoder {
 public:
  explicit PcxRleDecoder(ByteReader &in) : m_in(in) {}
  // Fills out[0..n); returns how many bytes it produced (fewer at the end of the input).
  std::size_t fill(unsigned char *out, std::size_t n);

 private:
  ByteReader &m_in;
  unsigned m_pending = 0;
  unsigned char m_value = 0;
};

// Targa packets: a header byte with bit 7 set repeats the following pixel (low 7 bits + 1)
// times; otherwise (header + 1) literal pixels follow. Packets run on across rows.
class TargaRleDecoder {
 public:
  TargaRleDecoder(ByteReader &in, int pixelBytes) : m_in(in), m_pixelBytes(pixelBytes) {}
  // Fills `pixels` pixels at out; returns how many it produced (fewer at the end of the input).
  std::size_t fill(unsigned char *out, std::size_t pixels);
  // Bytes of a pixel the last fill began but the input ended inside (they follow the pixels it
  // produced).
  std::size_t partialBytes() const { return m_partial; }

 private:
  ByteReader &m_in;
  int m_pixelBytes;
  unsigned m_left = 0;  // pixels left in the current packet
  bool m_run = false;
  unsigned char m_value[4] = {};
  std::size_t m_partial = 0;
};
