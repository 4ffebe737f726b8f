// The box reduction of decoded rows.
#include "imaging/rowreducer.h"

#include <algorithm>

namespace {
// 2048 x 2048 x 255 still fits a 32-bit sum.
constexpr int kMaxFactor = 2048;
}  // namespace

RowReducer::~RowReducer() {
  if (m_dib) {
    GlobalUnlock(m_dib);
    GlobalFree(m_dib);
  }
}

int RowReducer::FactorFor(int width, int height, int minWidth, int minHeight) {
  if (width <= 0 || height <= 0 || minWidth <= 0 || minHeight <= 0) return 1;
  // ceil(width / f) >= minWidth holds exactly while f <= floor((width - 1) / (minWidth - 1)), for
  // minWidth above 1; width / minWidth (rounded down) always keeps it and is simpler to trust.
  const int byWidth = std::max(1, width / minWidth);
  const int byHeight = std::max(1, height / minHeight);
  // A square's sums stay within 32 bits.
  return std::min({byWidth, byHeight, kMaxFactor});
}

bool RowReducer::start(int width, int height, int factor) {
  m_width = width;
  m_height = height;
  m_factor = std::clamp(factor, 1, kMaxFactor);
  m_outWidth = (width + m_factor - 1) / m_factor;
  m_outHeight = (height + m_factor - 1) / m_factor;
  m_dib = AllocateDIB(m_outWidth, m_outHeight, 24, DIBRows::Zeroed);
  if (!m_dib) return false;
  m_bits = DIBBitsPointer(GlobalLock(m_dib));
  m_rowBytes = std::size_t(DibRowBytes(m_outWidth, 24));
  m_sums.assign(std::size_t(m_outWidth) * 3, 0);
  m_rowsInBlock = 0;
  m_outRow = 0;
  return true;
}

void RowReducer::addRow(const unsigned char *bgr) {
  if (!m_bits || m_outRow >= m_outHeight) return;
  std::uint32_t *sum = m_sums.data();
  for (int x = 0; x < m_width; sum += 3) {
    const int end = std::min(m_width, x + m_factor);
    std::uint32_t b = 0, g = 0, r = 0;
    for (; x < end; ++x, bgr += 3) {
      b += bgr[0];
      g += bgr[1];
      r += bgr[2];
    }
    sum[0] += b;
    sum[1] += g;
    sum[2] += r;
  }
  if (++m_rowsInBlock == m_factor) flush();
}

void RowReducer::flush() {
  if (m_rowsInBlock == 0 || m_outRow >= m_outHeight) return;
  // Rows are stored bottom-up.
  unsigned char *out = m_bits + std::size_t(m_outHeight - 1 - m_outRow) * m_rowBytes;
  const std::uint32_t *sum = m_sums.data();
  for (int x = 0; x < m_outWidth; ++x, sum += 3, out += 3) {
    const int columns = std::min(m_factor, m_width - x * m_factor);
    const std::uint32_t count = std::uint32_t(columns) * std::uint32_t(m_rowsInBlock);
    for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>((sum[c] + count / 2) / count);
  }
  std::fill(m_sums.begin(), m_sums.end(), 0u);
  m_rowsInBlock = 0;
  ++m_outRow;
}

HDIB RowReducer::finish() {
  flush();
  HDIB dib = m_dib;
  if (dib) GlobalUnlock(dib);
  m_dib = nullptr;
  m_bits = nullptr;
  return dib;
}
