// The GIF writer: a GIF87a file with one image, a global colour table of 2^bits entries taken
// from the picture, and the pixels compressed by our LZW compressor, in four passes when
// interlaced.
#include "imaging/gif.h"

#include "imaging/lzw.h"
#include "imaging/picturefile.h"
#include "imaging/readerkit.h"

CGifWriter::CGifWriter(HDIB dib) : m_dib(dib), m_locked(new LockedDIB(dib)) {
  m_ready = m_locked->valid() && !m_locked->compressed() && m_locked->bitCount() <= 8;
}

CGifWriter::~CGifWriter() { delete m_locked; }

bool CGifWriter::finish_output_gif(const QString &path, bool interlaced) {
  const LockedDIB &d = *m_locked;
  if (!d.valid() || d.compressed()) {
    ReportReaderError(path, QStringLiteral("The picture to save is not a valid bitmap."));
    return false;
  }
  if (d.bitCount() > 8) {
    ReportReaderError(path, QStringLiteral("Too many colors"));
    return false;
  }
  const int bits = d.bitCount(), w = d.width(), h = d.height();
  PictureFileWriter out(path);
  if (!out.open()) return false;
  out.write("GIF87a", 6);
  out.putU16(unsigned(w));
  out.putU16(unsigned(h));
  out.putByte(std::uint8_t(0x80 | (bits - 1) << 4 | (bits - 1)));
  out.putByte(0);  // background
  out.putByte(0);  // aspect
  for (int i = 0; i < (1 << bits); ++i) {
    const std::uint32_t c = d.color(i);
    const unsigned char rgb[3] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
    out.write(rgb, 3);
  }
  out.putByte(0x2C);
  out.putU16(0);
  out.putU16(0);
  out.putU16(unsigned(w));
  out.putU16(unsigned(h));
  out.putByte(interlaced ? 0x40 : 0);
  const int minCodeSize = std::max(2, bits);
  out.putByte(std::uint8_t(minCodeSize));

  LZWCompressor lzw(&out);
  lzw.Start(minCodeSize + 1);
  // Rows from the top of the picture, in the reader's four passes when interlaced.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1) && !out.failed(); ++pass) {
    const int start = interlaced ? kStart[pass] : 0, step = interlaced ? kStep[pass] : 1;
    for (int y = start; y < h && !out.failed(); y += step) {
      const unsigned char *row = d.row(h - 1 - y);
      for (int x = 0; x < w; ++x) {
        unsigned v;
        if (bits == 8) v = row[x];
        else if (bits == 4) v = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        else v = (row[x >> 3] >> (7 - (x & 7))) & 1;
        lzw.CompressPixel(v);
      }
    }
  }
  lzw.Finish();
  out.putByte(0);     // block terminator
  out.putByte(0x3B);  // trailer
  return out.commit();
}
