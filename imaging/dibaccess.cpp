// Checked, read-only access to a packed bitmap's rows.
#include "imaging/dibaccess.h"

#include <bit>
#include <cstring>
#include <sys/mman.h>

namespace codec {

// Asks the kernel to back a large buffer with huge pages, which lowers the number of page faults
// while it is filled. It is only a hint, so the result of madvise is ignored.
void AdviseLargeWrite(void *data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = 2u << 20;
  if (size < 4 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounding the start up and the end down keeps the advice within the buffer. For 10 MiB starting
  // at 3 MiB, the range is 4 to 12 MiB.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

DibReader::~DibReader() {
  if (m_dib && m_base) GlobalUnlock(m_dib);
}

// Call it once per reader, as the destructor releases a single lock. m_dib is set only after
// locking succeeds, so a later refusal still gets its unlock.
bool DibReader::open(HDIB dib, QString *error) {
  auto refuse = [&](const char *text) {
    if (error) *error = QString::fromLatin1(text);
    return false;
  };
  if (!dib) return refuse("There is no picture to write.");
  const std::size_t size = GlobalSize(dib);
  m_base = static_cast<const unsigned char *>(GlobalLock(dib));
  if (!m_base) return refuse("The picture cannot be reached in memory.");
  m_dib = dib;
  DIBLayout layout;
  // Without kDIBCompressed, run-length pictures are refused, which lets topRow find a row by
  // multiplication.
  if (const char *why = FindDIBLayout(m_base, size, kDIBLongHeaders, &layout)) return refuse(why);
  m_header = {};
  if (layout.core) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, m_base, sizeof core);
    m_header = InfoHeaderFromCore(core);
  } else {
    std::memcpy(&m_header, m_base, sizeof m_header);
  }
  m_width = layout.width;
  m_height = layout.height;
  m_bitCount = layout.bitCount;
  m_bottomUp = !layout.topDown;
  m_rowBytes = layout.rowBytes;
  m_hasMasks = layout.compression == BI_BITFIELDS;
  std::memcpy(m_masks, layout.masks, sizeof m_masks);
  // fromMask relies on this: a zero mask would make it shift by 32 bits, which is undefined.
  if (m_hasMasks && !(m_masks[0] && m_masks[1] && m_masks[2])) return refuse("The picture's colour masks are damaged.");
  m_colors = layout.colorCount;
  const std::size_t entry = layout.core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
  // Copying the entries into RGBQUADs lets rowAsBgr ignore which header kind the picture had.
  for (int i = 0; i < m_colors; ++i) {
    const unsigned char *e = m_base + layout.tableOffset + std::size_t(i) * entry;
    m_table[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  m_bits = m_base + layout.bitsOffset;
  return true;
}

const unsigned char *DibReader::topRow(int y) const {
  // In a bottom-up picture of 100 rows, row 0 from the top is stored as row 99.
  const int stored = m_bottomUp ? m_height - 1 - y : y;
  return m_bits + std::size_t(stored) * m_rowBytes;
}

namespace {

// A mask's component scaled so that its highest bit lands on bit 7 (low bits stay 0, as the 5-5-5
// rule does).
inline BYTE fromMask(std::uint32_t value, std::uint32_t mask) {
  // For mask 0x07E0 and value 0xFFFF the shift is 5 and the width 6, so 63 becomes 63 << 2 = 252.
  // Wider components lose their low bits instead.
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t v = (value & mask) >> shift;
  return bits >= 8 ? BYTE(v >> (bits - 8)) : BYTE(v << (8 - bits));
}

}  // namespace

// The output takes exactly 3 * m_width bytes, without row padding.
void DibReader::rowAsBgr(int y, unsigned char *out, bool rgbOrder) const {
  const unsigned char *src = topRow(y);
  const int b = rgbOrder ? 2 : 0, r = rgbOrder ? 0 : 2;
  auto put = [&](int x, BYTE blue, BYTE green, BYTE red) {
    unsigned char *p = out + std::size_t(x) * 3;
    p[b] = blue;
    p[1] = green;
    p[r] = red;
  };
  switch (m_bitCount) {
    case 1:
    case 4:
    case 8: {
      const int perByte = 8 / m_bitCount;
      const int mask = (1 << m_bitCount) - 1;
      for (int x = 0; x < m_width; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const int shift = (perByte - 1 - x % perByte) * m_bitCount;
        const RGBQUAD &q = m_table[(src[x / perByte] >> shift) & mask];
        put(x, q.rgbBlue, q.rgbGreen, q.rgbRed);
      }
      break;
    }
    case 16:
      for (int x = 0; x < m_width; ++x) {
        // Without masks the layout is 5-5-5, so pure red, 0x7C00, gives 0xF8.
        const std::uint32_t v = std::uint32_t(src[2 * x]) | (std::uint32_t(src[2 * x + 1]) << 8);
        if (m_hasMasks)
          put(x, fromMask(v, m_masks[2]), fromMask(v, m_masks[1]), fromMask(v, m_masks[0]));
        else
          put(x, BYTE((v << 3) & 0xF8), BYTE((v >> 2) & 0xF8), BYTE((v >> 7) & 0xF8));
      }
      break;
    case 24:
      if (!rgbOrder) {
        std::memcpy(out, src, std::size_t(m_width) * 3);
      } else {
        for (int x = 0; x < m_width; ++x) put(x, src[3 * x], src[3 * x + 1], src[3 * x + 2]);
      }
      break;
    case 32:
      for (int x = 0; x < m_width; ++x) {
        const unsigned char *p = src + 4 * std::size_t(x);
        // Masks may place a component anywhere in the four bytes; without them the fourth byte is
        // dropped.
        if (m_hasMasks) {
          std::uint32_t v;
          std::memcpy(&v, p, 4);
          put(x, fromMask(v, m_masks[2]), fromMask(v, m_masks[1]), fromMask(v, m_masks[0]));
        } else {
          put(x, p[0], p[1], p[2]);
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace codec
