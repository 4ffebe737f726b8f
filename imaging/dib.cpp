// Layout rules of packed bitmaps.
#include "imaging/dib.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The size field in the first four bytes tells the two header kinds apart. A value of 12 means a
// core header, whose bit count sits at offset 10; anything else is read as an info header, with
// the bit count at offset 14. The caller has already ruled out a null header.
int bitCountOf(const void *header) {
  DWORD size;
  std::memcpy(&size, header, 4);
  if (size == sizeof(BITMAPCOREHEADER)) return static_cast<const BITMAPCOREHEADER *>(header)->bcBitCount;
  return static_cast<const BITMAPINFOHEADER *>(header)->biBitCount;
}

}  // namespace

int DIBColorCount(const void *header) {
  if (!header) return 0;
  switch (bitCountOf(header)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Entries are three bytes wide behind a core header and four behind an info header, so an 8-bit
// picture has a table of 768 or 1024 bytes. For BI_BITFIELDS the colour count is not consulted at
// all.
std::size_t DIBColorTableSize(const void *header) {
  if (!header) return 0;
  DWORD size;
  std::memcpy(&size, header, 4);
  if (size == sizeof(BITMAPCOREHEADER)) return std::size_t(DIBColorCount(header)) * sizeof(RGBTRIPLE);
  const auto *bi = static_cast<const BITMAPINFOHEADER *>(header);
  // The masks follow a 40-byte header; longer headers hold them inside.
  if (bi->biCompression == BI_BITFIELDS) return size == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  return std::size_t(DIBColorCount(header)) * sizeof(RGBQUAD);
}

// The header is taken at its word, since no block size is known here: the caller must have checked
// that header and table are present. With a 40-byte header the rows start at 40 for 24 bits and at
// 40 + 1024 = 1064 for 8 bits.
unsigned char *DIBBitsPointer(void *header) {
  if (!header) return nullptr;
  DWORD size;
  std::memcpy(&size, header, 4);
  return static_cast<unsigned char *>(header) + size + DIBColorTableSize(header);
}

// Casting const away is harmless because the other overload only reads the header, and the return
// type puts const back.
const unsigned char *DIBBitsPointer(const void *header) { return DIBBitsPointer(const_cast<void *>(header)); }

HGLOBAL DuplicateGlobal(HGLOBAL block) {
  if (!block) return nullptr;
  const std::size_t size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!copy) return nullptr;
  const void *src = GlobalLock(block);
  void *dst = GlobalLock(copy);
  // The source belongs to the caller and must not stay locked after a failure, while the copy is
  // simply freed.
  if (!src || !dst) {
    if (src) GlobalUnlock(block);
    GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(dst, src, size);
  GlobalUnlock(copy);
  GlobalUnlock(block);
  return copy;
}

bool DIBSizeIsSane(std::int64_t width, std::int64_t height, int bitCount, std::uint64_t *rowBytes,
                   std::uint64_t *pixelBytes) {
  // The dimensions are bounded before anything is multiplied: the widest row is 65535 * 4 = 262140
  // bytes, and 65535 such rows are far below the 64-bit limit. The output values are written only
  // on success.
  if (width <= 0 || height <= 0 || width > kMaxDibDimension || height > kMaxDibDimension) return false;
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  const std::uint64_t row = DibRowBytes(width, bitCount);
  const std::uint64_t total = row * std::uint64_t(height);
  if (total > kMaxDibPixelBytes) return false;
  if (rowBytes) *rowBytes = row;
  if (pixelBytes) *pixelBytes = total;
  return true;
}

namespace {

// A block with a 40-byte header, tableBytes of zeroed colour table (or masks) and the rows.
HDIB allocateWithTable(std::int64_t width, std::int64_t height, int bitCount, std::size_t tableBytes, DWORD compression,
                       DIBRows rows) {
  std::uint64_t rowBytes = 0, pixels = 0;
  if (!DIBSizeIsSane(width, height, bitCount, &rowBytes, &pixels)) return nullptr;
  const bool zeroed = rows == DIBRows::Zeroed;
  HDIB dib = GlobalAlloc(zeroed ? GHND : GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + tableBytes + pixels);
  if (!dib) return nullptr;
  auto *bi = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
  if (!zeroed) {
    // Memory that was not requested zeroed holds arbitrary bytes, and the header fields that are
    // not assigned below, as well as the table, must read as 0.
    std::memset(bi, 0, sizeof(BITMAPINFOHEADER) + tableBytes);
    // The writer fills the pixel bytes; the padding behind them is the block's own.
    const std::size_t used = std::size_t((std::uint64_t(width) * std::uint64_t(bitCount) + 7) / 8);
    // A 24-bit row of 10 pixels uses 30 bytes and is stored in 32, so two bytes are cleared in
    // each row. Rows without padding skip the loop.
    if (used < rowBytes) {
      unsigned char *row = reinterpret_cast<unsigned char *>(bi) + sizeof(BITMAPINFOHEADER) + tableBytes;
      for (std::int64_t y = 0; y < height; ++y, row += rowBytes) std::memset(row + used, 0, std::size_t(rowBytes) - used);
    }
  }
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = LONG(width);
  bi->biHeight = LONG(height);
  bi->biPlanes = 1;
  bi->biBitCount = WORD(bitCount);
  bi->biCompression = compression;
  // The cast loses nothing, as DIBSizeIsSane caps the pixel bytes at 2^31.
  bi->biSizeImage = DWORD(pixels);
  GlobalUnlock(dib);
  return dib;
}

}  // namespace

HDIB AllocateDIB(std::int64_t width, std::int64_t height, int bitCount, DIBRows rows) {
  // The range test keeps the shift valid for odd bit counts. A depth such as 3 still gets a table
  // size here, but allocateWithTable refuses it before allocating.
  const std::size_t colors = bitCount > 0 && bitCount <= 8 ? (std::size_t(1) << bitCount) : 0;
  return allocateWithTable(width, height, bitCount, colors * sizeof(RGBQUAD), BI_RGB, rows);
}

std::uint64_t DIBExpectedSize(const BITMAPINFOHEADER &header) {
  if (header.biSize != sizeof(BITMAPINFOHEADER)) return 0;
  std::uint64_t pixels = 0;
  // The height is widened before it is negated, so that even the most negative value has a
  // positive counterpart.
  if (!DIBSizeIsSane(header.biWidth, header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight,
                     header.biBitCount, nullptr, &pixels))
    return 0;
  // Compressed pixels have no length that follows from width and height, so the header's own
  // figure is used.
  if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) pixels = header.biSizeImage;
  return sizeof(BITMAPINFOHEADER) + DIBColorTableSize(&header) + pixels;
}

namespace {
std::atomic<std::uint64_t> g_pixelLimit{kMaxDibPixelBytes};
}

std::uint64_t DIBPixelBytesLimit() { return g_pixelLimit.load(); }

// The limit can be lowered and raised again, but never above kMaxDibPixelBytes.
void SetDIBPixelBytesLimit(std::uint64_t bytes) { g_pixelLimit.store(std::min(bytes, kMaxDibPixelBytes)); }

bool DIBPixelBytesBacked(std::uint64_t pixelBytes, std::uint64_t inputBytes, std::uint64_t maxExpansion) {
  if (pixelBytes > DIBPixelBytesLimit()) return false;
  if (pixelBytes <= kMaxDibUnbackedPixelBytes) return true;
  // With an expansion of 100, a picture of 300 MiB needs at least 3 MiB of input. An expansion of
  // 0 is treated as 1 to avoid dividing by zero.
  return inputBytes >= pixelBytes / std::max<std::uint64_t>(maxExpansion, 1);
}

std::uint64_t DIBExpansionOver(std::uint64_t pixelBytes, std::uint64_t fewestInputBytes) {
  // Rounding up keeps an input of exactly the fewest bytes acceptable: 1000 pixel bytes over 300
  // give 4, and 1000 / 4 = 250 is within 300, whereas 3 would ask for 333. UINT64_MAX makes the
  // later quotient 0 for real pictures, so any input length passes.
  return fewestInputBytes ? (pixelBytes + fewestInputBytes - 1) / fewestInputBytes : UINT64_MAX;
}

namespace {

constexpr std::size_t kMaxDIBHeaderBytes = 1024;
constexpr std::size_t kV5HeaderBytes = 124;
constexpr DWORD kLinkedProfile = 0x4C494E4B;    // 'LINK'
constexpr DWORD kEmbeddedProfile = 0x4D424544;  // 'MBED'

DWORD dwordAt(const unsigned char *p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// The checks build on one another: header kind, dimensions, compression, table position, then
// rows. Results gather in a local copy, so *layout stays untouched when a sentence is returned.
const char *FindDIBLayout(const void *block, std::size_t size, unsigned options, DIBLayout *layout) {
  static const char *const kDamagedHeader = "The picture's header is damaged.";
  const auto *p = static_cast<const unsigned char *>(block);
  if (!p || size < 4) return kDamagedHeader;
  DIBLayout l;
  l.headerSize = dwordAt(p);
  std::int64_t width = 0, height = 0;
  if (l.headerSize == sizeof(BITMAPCOREHEADER)) {
    if (size < l.headerSize) return kDamagedHeader;
    BITMAPCOREHEADER core;
    std::memcpy(&core, p, sizeof core);
    l.core = true;
    width = core.bcWidth;
    height = core.bcHeight;
    l.bitCount = core.bcBitCount;
  } else if (l.headerSize == sizeof(BITMAPINFOHEADER) ||
             ((options & kDIBLongHeaders) && l.headerSize > sizeof(BITMAPINFOHEADER) &&
              l.headerSize <= kMaxDIBHeaderBytes)) {
    if (size < l.headerSize) return kDamagedHeader;
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, p, sizeof bi);
    width = bi.biWidth;
    height = bi.biHeight;
    l.bitCount = bi.biBitCount;
    l.compression = bi.biCompression;
  } else {
    return kDamagedHeader;
  }
  // The height is already 64 bits wide here, so the negation cannot overflow.
  if (height < 0) {
    l.topDown = true;
    height = -height;
  }
  std::uint64_t rowBytes = 0, pixelBytes = 0;
  if (!DIBSizeIsSane(width, height, l.bitCount, &rowBytes, &pixelBytes))
    return "The picture's size or depth is not supported.";
  const bool rle = l.compression == BI_RLE8 || l.compression == BI_RLE4;
  if (l.compression != BI_RGB && l.compression != BI_BITFIELDS && !rle)
    return "The picture is compressed in a way this program cannot use.";
  if (rle && !(options & kDIBCompressed)) return "Compressed bitmaps cannot be written in this format.";
  if ((l.compression == BI_RLE8 && l.bitCount != 8) || (l.compression == BI_RLE4 && l.bitCount != 4) ||
      (rle && l.topDown) || (l.compression == BI_BITFIELDS && l.bitCount != 16 && l.bitCount != 32))
    return "The picture's compression does not fit its depth.";

  l.tableOffset = l.headerSize;
  // In a 124-byte header, offset 56 holds the colour space type, 112 the profile's offset and 116
  // its length. Only a profile directly behind the header moves the table: with 3000 profile bytes
  // an 8-bit table starts at 3124 and the rows at 4148.
  if (l.headerSize >= kV5HeaderBytes) {
    const DWORD type = dwordAt(p + 56), at = dwordAt(p + 112), bytes = dwordAt(p + 116);
    if ((type == kEmbeddedProfile || type == kLinkedProfile) && at == l.headerSize) l.tableOffset += bytes;
  }
  if (l.compression == BI_BITFIELDS) {
    // The masks follow a 40-byte header and lie inside the longer ones.
    if (l.headerSize != sizeof(BITMAPINFOHEADER) && l.headerSize < sizeof(BITMAPINFOHEADER) + 12) return kDamagedHeader;
    if (l.headerSize == sizeof(BITMAPINFOHEADER)) l.tableBytes = 12;
  } else if (l.bitCount <= 8) {
    l.colorCount = 1 << l.bitCount;
    l.tableBytes = std::size_t(l.colorCount) * (l.core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
  }
  // The first comparison must come first, because it guarantees that the subtraction in the second
  // cannot wrap around.
  if (l.tableOffset > size || l.tableBytes > size - l.tableOffset) return "The picture's colour table is damaged.";
  if (l.compression == BI_BITFIELDS) {
    // Offset 40 serves both cases: it is just behind a 40-byte header and inside a longer one. The
    // checks above have shown that these 12 bytes exist.
    std::memcpy(l.masks, p + sizeof(BITMAPINFOHEADER), 12);
  } else if (l.bitCount == 16) {
    l.masks[0] = 0x7C00; l.masks[1] = 0x03E0; l.masks[2] = 0x001F;
  } else {
    l.masks[0] = 0xFF0000; l.masks[1] = 0x00FF00; l.masks[2] = 0x0000FF;
  }
  l.bitsOffset = l.tableOffset + l.tableBytes;
  l.bitsBytes = size - l.bitsOffset;
  // Run-length data is exempt because its length depends on the content. Surplus bytes after the
  // last row are accepted.
  if (!rle && l.bitsBytes < pixelBytes) return "The picture's pixel rows are incomplete.";
  l.width = int(width);
  l.height = int(height);
  l.rowBytes = std::size_t(rowBytes);
  *layout = l;
  return nullptr;
}

// Headers longer than 40 bytes are refused here, since kDIBLongHeaders is not passed. The lock
// lasts as long as the object, and m_base stays set even for a refused bitmap so that the
// destructor still releases it.
LockedDIB::LockedDIB(HDIB dib) : m_dib(dib) {
  if (!dib) return;
  const std::size_t total = GlobalSize(dib);
  m_base = static_cast<unsigned char *>(GlobalLock(dib));
  if (!m_base || FindDIBLayout(m_base, total, kDIBCompressed, &m_layout)) {
    m_layout = DIBLayout();
    return;
  }
  if (!m_layout.core) m_info = reinterpret_cast<BITMAPINFOHEADER *>(m_base);
  m_colors = m_base + m_layout.tableOffset;
  m_bits = m_base + m_layout.bitsOffset;
  m_valid = true;
}

LockedDIB::~LockedDIB() {
  if (m_base) GlobalUnlock(m_dib);
}

std::uint32_t LockedDIB::color(int i) const {
  if (i < 0 || i >= m_layout.colorCount || !m_colors) return 0;
  const unsigned char *c = m_colors + std::size_t(i) * (m_layout.core ? 3 : 4);
  // Table bytes are stored blue, green, red: 0x10, 0x20, 0x30 come back as 0x302010.
  return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

void LockedDIB::masks(DWORD *red, DWORD *green, DWORD *blue) const {
  *red = m_layout.masks[0];
  *green = m_layout.masks[1];
  *blue = m_layout.masks[2];
}

HDIB AllocateDIBLike(const LockedDIB &src, std::int64_t width, std::int64_t height, DIBRows rows) {
  if (!src.valid()) return nullptr;
  const bool masks = src.compression() == BI_BITFIELDS;
  const std::size_t table = masks ? 12 : std::size_t(src.colorCount()) * sizeof(RGBQUAD);
  // A run-length source yields a BI_RGB picture, so the caller has to write plain rows into it.
  HDIB dib = allocateWithTable(width, height, src.bitCount(), table, masks ? BI_BITFIELDS : BI_RGB, rows);
  if (!dib) return nullptr;
  unsigned char *colors = static_cast<unsigned char *>(GlobalLock(dib)) + sizeof(BITMAPINFOHEADER);
  if (masks) {
    DWORD m[3];
    src.masks(&m[0], &m[1], &m[2]);
    std::memcpy(colors, m, 12);
  } else {
    // Going through color() turns three-byte entries into four-byte ones. The fourth byte is left
    // at 0, since the new table is cleared in both row modes.
    for (int i = 0; i < src.colorCount(); ++i) {
      const std::uint32_t c = src.color(i);
      colors[4 * i] = BYTE(c);
      colors[4 * i + 1] = BYTE(c >> 8);
      colors[4 * i + 2] = BYTE(c >> 16);
    }
  }
  GlobalUnlock(dib);
  return dib;
}
