// Conversions of packed bitmaps.
#include "imaging/dibconvert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Builds new packed bitmaps from existing ones by rewriting their pixels, and fills or reads
// colour tables. Palette reduction takes two passes: ReduceDIBToPalette scans the rows for
// distinct stored values, then MapDIBToColorTable looks each pixel up again and packs its index,
// both through a ValueIndex. The operations that read direct-colour pixels first ask
// DIBHasPlainChannels, because they take the channels from fixed positions. A new block stays with
// a GlobalBlockOwner until release() hands it to the caller.
void FillGreyRamp(RGBQUAD *colors, int entries, bool inverted) {
  if (!colors || entries <= 0) return;
  // A ramp whose last level is exactly white: the level is kept in 16.16 fixed point and snaps
  // to all ones when it reaches 1.0.
  const std::uint32_t step = entries > 1 ? 65536u / std::uint32_t(entries - 1) : 0;
  std::uint32_t level = 0;
  for (int i = 0; i < entries; ++i) {
    const BYTE v = BYTE((level >> 8) & 0xFF);
    RGBQUAD &q = colors[inverted ? entries - 1 - i : i];
    q.rgbRed = q.rgbGreen = q.rgbBlue = v;
    q.rgbReserved = 0;
    level += step;
    // With 2 entries the step is 65536, so the level lands on 1.0 and its byte would read 0; the
    // snap makes it 255. With 16 entries the step is 4369 and the last level, 65535, gives 255 by
    // itself.
    if ((level & 0xFFFF) == 0) level = 0xFFFFFFFFu;
  }
}

int SetGreyColorTable(void *header, int entries, bool inverted) {
  if (!header) return 1;
  const int table = DIBColorCount(header);
  // The header's own colour count caps the request: 256 levels asked of a 16-colour picture become
  // a complete 16-step ramp, which stays out of the pixels behind the table.
  if (table > 0) entries = std::min(entries, table);
  if (entries <= 0) return 1;
  DWORD size;
  std::memcpy(&size, header, 4);
  FillGreyRamp(reinterpret_cast<RGBQUAD *>(static_cast<unsigned char *>(header) + size), entries, inverted);
  return 1;
}

QList<QRgb> PaletteFromDIB(const void *header) {
  QList<QRgb> out;
  if (!header) return out;
  DWORD size;
  std::memcpy(&size, header, 4);
  // The loop below steps in four-byte RGBQUADs placed right after the header, so any header length
  // but 40 yields an empty list.
  if (size != sizeof(BITMAPINFOHEADER)) return out;
  const int n = DIBColorCount(header);
  const auto *colors = reinterpret_cast<const RGBQUAD *>(static_cast<const unsigned char *>(header) + size);
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.append(qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue));
  return out;
}

bool DIBHasPlainChannels(const LockedDIB &dib) {
  if (dib.compression() == BI_RGB) return true;
  if (dib.compression() != BI_BITFIELDS) return false;
  DWORD r, g, b;
  dib.masks(&r, &g, &b);
  // A 5-6-5 picture (masks F800, 07E0, 001F) fails here, since the shifts used elsewhere would
  // split its six-bit green wrongly.
  if (dib.bitCount() == 16) return r == 0x7C00 && g == 0x03E0 && b == 0x001F;
  return r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF;
}

namespace {

// Assembles the value low byte first, so the bytes FF 80 00 give 0x0080FF and no alignment is
// needed. For four-byte pixels the last byte counts too: equal colours with different fourth bytes
// are different values.
std::uint32_t pixelValue(const unsigned char *p, int bytes) {
  switch (bytes) {
    case 2: return std::uint32_t(p[0] | (p[1] << 8));
    case 3: return std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    default: return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                    (std::uint32_t(p[3]) << 24);
  }
}

// A small open-addressing map from pixel value to its index, for at most 256 values.
class ValueIndex {
 public:
  ValueIndex() { std::fill(std::begin(m_index), std::end(m_index), std::int16_t(-1)); }
  // Linear probing that stops at the first empty slot. It ends because at most 256 of the 1024
  // slots are ever filled. Emptiness is read from m_index, not m_keys, since 0 is a valid pixel
  // value (black).
  int find(std::uint32_t v) const {
    for (std::uint32_t h = hash(v);; h = (h + 1) & kMask) {
      if (m_index[h] < 0) return -1;
      if (m_keys[h] == v) return m_index[h];
    }
  }
  // Does not look for an existing entry, so callers call find() first.
  void insert(std::uint32_t v, int index) {
    std::uint32_t h = hash(v);
    while (m_index[h] >= 0) h = (h + 1) & kMask;
    m_keys[h] = v;
    m_index[h] = std::int16_t(index);
  }

 private:
  static constexpr std::uint32_t kMask = 1023;
  // The 32-bit product wraps and its top 10 bits become the slot, 0 to 1023, matching kMask; the
  // value 1 goes to slot 632.
  static std::uint32_t hash(std::uint32_t v) { return (v * 2654435761u) >> 22; }
  std::uint32_t m_keys[1024] = {};
  std::int16_t m_index[1024];
};

}  // namespace

HDIB MapDIBToColorTable(HDIB dib, const std::vector<std::uint32_t> &values) {
  LockedDIB src(dib);
  if (!src.valid() || src.bitCount() < 16 || !DIBHasPlainChannels(src) || values.empty() || values.size() > 256)
    return nullptr;
  const int bits = values.size() <= 2 ? 1 : values.size() <= 16 ? 4 : 8;
  ValueIndex index;
  // A repeated value keeps its first index. Its later table entry is still filled in, but no pixel
  // refers to it.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (index.find(values[i]) < 0) index.insert(values[i], int(i));
  // Each row is cleared and packed below.
  GlobalBlockOwner out(AllocateDIB(src.width(), src.height(), bits, DIBRows::Written));
  if (!out) return nullptr;
  {
    LockedDIB dst(out.get());
    auto *table = reinterpret_cast<RGBQUAD *>(dst.colorTable());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::uint32_t v = values[i];
      RGBQUAD &q = table[i];
      if (src.bitCount() == 16) {
        // Moves each five-bit field to the top of its byte and leaves the low three bits zero, so
        // 0x7FFF becomes 248, 248, 248 rather than 255.
        q.rgbRed = BYTE((v >> 7) & 0xF8);
        q.rgbGreen = BYTE((v >> 2) & 0xF8);
        q.rgbBlue = BYTE((v << 3) & 0xF8);
      } else {
        q.rgbBlue = BYTE(v);
        q.rgbGreen = BYTE(v >> 8);
        q.rgbRed = BYTE(v >> 16);
      }
    }
    const int bytes = src.bitCount() / 8;
    std::vector<unsigned char> indices(std::size_t(src.width()));
    for (int y = 0; y < src.height(); ++y) {
      const unsigned char *s = src.row(y);
      for (int x = 0; x < src.width(); ++x) {
        const int i = index.find(pixelValue(s + std::size_t(x) * bytes, bytes));
        if (i < 0) return nullptr;
        indices[std::size_t(x)] = std::uint8_t(i);
      }
      unsigned char *d = dst.row(y);
      // The 4- and 1-bit packing only ORs bits in, so stale bits would survive without this; it
      // also zeroes the row padding.
      std::memset(d, 0, dst.rowBytes());
      // Pack leftmost pixel first into the high bits.
      for (int x = 0; x < src.width(); ++x) {
        const unsigned v = indices[std::size_t(x)];
        // For x = 3 a 4-bit index goes to the low half of byte 1; for x = 10 a 1-bit index goes to
        // bit 5 of byte 1.
        if (bits == 8) d[x] = std::uint8_t(v);
        else if (bits == 4) d[x >> 1] |= std::uint8_t(v << ((x & 1) ? 0 : 4));
        else d[x >> 3] |= std::uint8_t((v & 1) << (7 - (x & 7)));
      }
    }
  }
  return out.release();
}

HDIB ReduceDIBToPalette(HDIB dib) {
  std::vector<std::uint32_t> values;
  {
    // The inner scope ends this lock before MapDIBToColorTable takes its own on the same block.
    LockedDIB src(dib);
    if (!src.valid() || src.bitCount() < 16 || !DIBHasPlainChannels(src)) return nullptr;
    const int bytes = src.bitCount() / 8;
    ValueIndex index;
    for (int y = 0; y < src.height(); ++y) {
      const unsigned char *s = src.row(y);
      for (int x = 0; x < src.width(); ++x) {
        const std::uint32_t v = pixelValue(s + std::size_t(x) * bytes, bytes);
        if (index.find(v) >= 0) continue;
        // At most 255 colours are reduced: a 256th distinct value ends the attempt.
        if (values.size() == 255) return nullptr;
        index.insert(v, int(values.size()));
        values.push_back(v);
      }
    }
  }
  return MapDIBToColorTable(dib, values);
}

HDIB ReduceDIBTo16Bit(HDIB dib, int targetBitCount) {
  LockedDIB src(dib);
  if (!src.valid() || targetBitCount != 16 || src.bitCount() <= 16 || !DIBHasPlainChannels(src)) return nullptr;
  // Every pixel is written below.
  GlobalBlockOwner out(AllocateDIB(src.width(), src.height(), 16, DIBRows::Written));
  if (!out) return nullptr;
  LockedDIB dst(out.get());
  const int bytes = src.bitCount() / 8;
  for (int y = 0; y < src.height(); ++y) {
    const unsigned char *s = src.row(y);
    unsigned char *d = dst.row(y);
    for (int x = 0; x < src.width(); ++x, s += bytes, d += 2) {
      // Keeps the top five bits of each channel without rounding: red 255, green 128, blue 7
      // become 31, 16, 0, stored as 0x7E00.
      const unsigned v = unsigned(s[2] >> 3) << 10 | unsigned(s[1] >> 3) << 5 | unsigned(s[0] >> 3);
      d[0] = std::uint8_t(v);
      d[1] = std::uint8_t(v >> 8);
    }
  }
  return out.release();
}

HDIB CreateFilledDIB(int width, int height, int bitCount, COLORREF colour) {
  GlobalBlockOwner out(AllocateDIB(width, height, bitCount));
  if (!out) return nullptr;
  if (colour == CLR_NONE || bitCount <= 8) return out.release();
  LockedDIB dst(out.get());
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // Starts at zero so that the fourth byte of a 32-bit pixel is 0.
  unsigned char px[4] = {};
  int bytes = bitCount / 8;
  if (bitCount == 16) {
    const unsigned v = unsigned(r >> 3) << 10 | unsigned(g >> 3) << 5 | unsigned(b >> 3);
    px[0] = std::uint8_t(v);
    px[1] = std::uint8_t(v >> 8);
  } else {
    px[0] = std::uint8_t(b);
    px[1] = std::uint8_t(g);
    px[2] = std::uint8_t(r);
  }
  unsigned char *first = dst.row(0);
  for (int x = 0; x < width; ++x) std::memcpy(first + std::size_t(x) * bytes, px, std::size_t(bytes));
  // Only row 0 is built pixel by pixel; the others copy it whole, padding included.
  for (int y = 1; y < height; ++y) std::memcpy(dst.row(y), first, dst.rowBytes());
  return out.release();
}
