// The variable-length-code LZW of GIF pictures: codes packed from the least significant bit,
// clear code 2^s and end code 2^s + 1 for a minimum code size s, codes of up to 12 bits.
// The decoder takes an image's data in pieces as the reader gathers them and writes the pixels
// straight into the rows of the picture; the compressor writes data sub-blocks of up to 255 bytes
// to a picture file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PictureFileWriter;

// Expands the LZW data of one image (sub-block lengths removed, fed in pieces of any size) into
// `count` rows of `width` pixels: rows[k] is the k-th row in the order the data gives them (the
// passes of an interlaced image). With 8 bits per pixel the rows receive one index per pixel;
// with 1 or 4 bits each row is packed as a packed bitmap's row (leftmost pixel in the high bits,
// a last partial byte whole). Decoding stops at the end code, after the last pixel, or at a
// defect; finish() then gives the pixels that received nothing index 0.
class GifLzwDecoder {
 public:
  GifLzwDecoder(int minCodeSize, unsigned char *const *rows, int width, int count, int bitsPerPixel);
  GifLzwDecoder(const GifLzwDecoder &) = delete;
  GifLzwDecoder &operator=(const GifLzwDecoder &) = delete;

  // Decodes the next piece of data; false once decoding is over (more data is not wanted).
  bool feed(const unsigned char *data, std::size_t size);
  // Gives every pixel that received nothing index 0 (call once, after the last feed).
  void finish();

  std::size_t produced() const;  // pixels written
  bool defect() const { return m_defect; }  // a code named no entry, or the minimum code size is impossible

 private:
  // A string of the code table. With 8 bits: where it was written (its first pixel, the pixels
  // left in that row, the row), as each string made after a clear is one already in the output,
  // so that expanding a code is a copy. With 1 and 4 bits, whose rows hold no indexes to copy
  // from: the code it extends by one index, that index and its first index.
  struct Entry {
    const unsigned char *at = nullptr;
    std::uint16_t length = 0;
    std::uint16_t room = 0;
    std::uint16_t row = 0;
    std::uint16_t prefix = 0;
    unsigned char last = 0;
    unsigned char first = 0;
  };

  bool feedDirect(const unsigned char *data, std::size_t size);
  bool feedPacked(const unsigned char *data, std::size_t size);
  // Packs the finished line into its row and starts the next; false after the last row.
  bool nextPackedRow();
  void reset();

  unsigned char *const *m_rows;
  const int m_width;
  const int m_count;
  const int m_bits;
  const int m_minCodeSize;
  const unsigned m_clear;
  // Where the next pixel goes: row m_row (its place in m_line with 1 and 4 bits), m_room pixels
  // left in it.
  int m_row = 0;
  unsigned char *m_cur = nullptr;
  std::size_t m_room = 0;
  // The code stream.
  std::uint64_t m_acc = 0;
  int m_accBits = 0;
  int m_codeWidth = 0;
  unsigned m_next = 0;
  bool m_havePrev = false;
  unsigned m_prev = 0;  // 1 and 4 bits: the previous code
  Entry m_prevString;   // 8 bits: where the previous code's string was written
  bool m_done = false;
  bool m_finished = false;
  std::size_t m_produced = 0;  // after finish()
  bool m_defect = false;
  std::vector<Entry> m_table;
  std::vector<unsigned char> m_line;  // 1 and 4 bits: the indexes of the row being decoded
  std::vector<unsigned char> m_stack;  // 1 and 4 bits: a string that does not fit in its row
};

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
