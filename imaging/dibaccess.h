// Checked access to the pixels of a packed bitmap for the writers and the colour transforms: the
// header is read once, every offset is checked against the block's real size, and any row can be
// fetched top-down as blue-green-red bytes whatever the bit count.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

namespace codec {

// Asks the system to back a large block that is about to be written through with huge pages,
// which saves most of the page faults of filling a big picture for the first time. Small blocks
// and systems without the feature are left as they are.
void AdviseLargeWrite(void *data, std::size_t size);

// A locked packed bitmap, read-only. open() checks the header against the block's size.
class DibReader {
 public:
  DibReader() = default;
  ~DibReader();
  DibReader(const DibReader &) = delete;
  DibReader &operator=(const DibReader &) = delete;

  // Accepts what FindDIBLayout accepts with long headers: 12-byte headers and info headers of 40
  // bytes or more, 1, 4, 8, 16, 24 or 32 bits uncompressed (non-zero masks for 16 and 32 bits).
  // False with a sentence in *error otherwise.
  bool open(HDIB dib, QString *error);

  int width() const { return m_width; }
  int height() const { return m_height; }
  int bitCount() const { return m_bitCount; }
  std::size_t rowBytes() const { return m_rowBytes; }
  // Colour table as RGBQUADs (12-byte headers' triples are widened once); 2^bits entries for up
  // to 8 bits, else empty.
  const RGBQUAD *colorTable() const { return m_table; }
  int colorCount() const { return m_colors; }
  const BITMAPINFOHEADER &header() const { return m_header; }

  // Row y counted from the top of the picture, as stored.
  const unsigned char *topRow(int y) const;
  // Row y from the top as width x 3 bytes blue, green, red (red, green, blue when rgbOrder).
  void rowAsBgr(int y, unsigned char *out, bool rgbOrder = false) const;

 private:
  HDIB m_dib = nullptr;
  const unsigned char *m_base = nullptr;
  const unsigned char *m_bits = nullptr;
  BITMAPINFOHEADER m_header{};
  int m_width = 0, m_height = 0, m_bitCount = 0, m_colors = 0;
  bool m_bottomUp = true;
  std::size_t m_rowBytes = 0;
  RGBQUAD m_table[256]{};
  std::uint32_t m_masks[3]{};
  bool m_hasMasks = false;
};

}  // namespace codec
