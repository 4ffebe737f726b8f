// Reducing a picture while its rows are decoded: each square of factor x factor pixels becomes
// the average of its pixels, so that a reader that produces rows one at a time (PNG, without
// interlacing) holds only the reduced picture and one row, never the whole one. Used where a
// picture is wanted at the size of a screen or a thumbnail and its format has no reduced decoding
// of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/dib.h"

class RowReducer {
 public:
  RowReducer() = default;
  ~RowReducer();
  RowReducer(const RowReducer &) = delete;
  RowReducer &operator=(const RowReducer &) = delete;

  // The largest whole factor that leaves at least minWidth x minHeight of width x height (1 when
  // none does better).
  static int FactorFor(int width, int height, int minWidth, int minHeight);

  // Starts a 24-bit picture of width x height reduced by factor (at least 2): the rows of the
  // result start zeroed, so that rows a cut file never reaches stay black. False when memory runs
  // out.
  bool start(int width, int height, int factor);
  // The next row, top row first: width pixels of blue, green, red.
  void addRow(const unsigned char *bgr);
  // Writes what is left of a part-filled square and hands over the picture (the caller owns it).
  HDIB finish();

  int reducedWidth() const { return m_outWidth; }
  int reducedHeight() const { return m_outHeight; }

 private:
  void flush();

  HDIB m_dib = nullptr;
  unsigned char *m_bits = nullptr;
  std::size_t m_rowBytes = 0;
  int m_width = 0, m_height = 0, m_factor = 1;
  int m_outWidth = 0, m_outHeight = 0;
  int m_rowsInBlock = 0;  // input rows summed into m_sums so far
  int m_outRow = 0;       // the next output row, top first
  std::vector<std::uint32_t> m_sums;
};
