// The variable-length-code LZW of GIF pictures: codes packed from the least significant bit,
// clear code 2^s and end code 2^s + 1 for a minimum code size s, codes of up to 12 bits.
// The decoder expands a whole image's data at once; the compressor writes data sub-blocks of up
// to 255 bytes to a picture file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PictureFileWriter;

struct LzwDecodeResult {
  std::size_t produced = 0;  // pixels written to out
  bool defect = false;       // a code named no entry, or the minimum code size is impossible
  bool ended = false;        // the end code was met
};

// Expands the concatenated data of one image (sub-block lengths removed) into at most `total`
// pixels at out. Stops at the end code, at `total` pixels, at the end of the data or at a defect.
LzwDecodeResult DecodeGifLzw(const unsigned char *data, std::size_t size, int minCodeSize, unsigned char *out,
                             std::size_t total);

// The GIF variant of LZW compression, with an open-addressing hash of 5003 entries.
class LZWCompressor {
 public:
  explicit LZWCompressor(PictureFileWriter *out);
  // Starts a stream with the given initial code width (minimum code size + 1) and writes the clear code.
  void Start(int initialBits);
  void CompressPixel(unsigned pixel);
  // Writes the last prefix (when a pixel was fed), the end code and what remains of the sub-block.
  void Finish();

 private:
  void PutCode(unsigned code);
  void flush_packet();
  void clearHash();

  static constexpr int kHashSize = 5003;
  PictureFileWriter *m_out;
  int m_initBits = 0;
  int m_bits = 0;
  unsigned m_maxCode = 0;
  unsigned m_clearCode = 0;
  unsigned m_endCode = 0;
  unsigned m_freeCode = 0;
  bool m_firstPixel = true;
  unsigned m_prefix = 0;
  std::vector<std::uint16_t> m_codes;  // 0 = empty
  std::vector<std::uint32_t> m_keys;
  std::uint32_t m_accumulator = 0;
  int m_accBits = 0;
  unsigned char m_packet[256] = {};
  int m_packetLen = 0;
};
