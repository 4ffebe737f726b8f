// Layout rules of packed bitmaps.
#include "imaging/dib.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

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

std::size_t DIBColorTableSize(const void *header) {
  if (!header) return 0;
  DWORD size;
  std::memcpy(&size, header, 4);
  if (size == sizeof(BITMAPCOREHEADER)) return std::size_t(DIBColorCount(header)) * sizeof(RGBTRIPLE);
  const auto *bi = static_cast<const BITMAPINFOHEADER *>(header);
  if (bi->biCompression == BI_BITFIELDS) return 12;
  return std::size_t(DIBColorCount(header)) * sizeof(RGBQUAD);
}

unsigned char *DIBBitsPointer(void *header) {
  if (!header) return nullptr;
  DWORD size;
  std::memcpy(&size, header, 4);
  return static_cast<unsigned char *>(header) + size + DIBColorTableSize(header);
}

const unsigned char *DIBBitsPointer(const void *header) { return DIBBitsPointer(const_cast<void *>(header)); }

HGLOBAL DuplicateGlobal(HGLOBAL block) {
  if (!block) return nullptr;
  const std::size_t size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!copy) return nullptr;
  const void *src = GlobalLock(block);
  void *dst = GlobalLock(copy);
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

// A zero-filled block with a 40-byte header, tableBytes of colour table (or masks) and the rows.
HDIB allocateWithTable(std::int64_t width, std::int64_t height, int bitCount, std::size_t tableBytes, DWORD compression) {
  std::uint64_t pixels = 0;
  if (!DIBSizeIsSane(width, height, bitCount, nullptr, &pixels)) return nullptr;
  HDIB dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + tableBytes + pixels);
  if (!dib) return nullptr;
  auto *bi = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = LONG(width);
  bi->biHeight = LONG(height);
  bi->biPlanes = 1;
  bi->biBitCount = WORD(bitCount);
  bi->biCompression = compression;
  bi->biSizeImage = DWORD(pixels);
  GlobalUnlock(dib);
  return dib;
}

}  // namespace

HDIB AllocateDIB(std::int64_t width, std::int64_t height, int bitCount) {
  const std::size_t colors = bitCount > 0 && bitCount <= 8 ? (std::size_t(1) << bitCount) : 0;
  return allocateWithTable(width, height, bitCount, colors * sizeof(RGBQUAD), BI_RGB);
}

std::uint64_t DIBExpectedSize(const BITMAPINFOHEADER &header) {
  if (header.biSize != sizeof(BITMAPINFOHEADER)) return 0;
  std::uint64_t pixels = 0;
  if (!DIBSizeIsSane(header.biWidth, header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight,
                     header.biBitCount, nullptr, &pixels))
    return 0;
  if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) pixels = header.biSizeImage;
  return sizeof(BITMAPINFOHEADER) + DIBColorTableSize(&header) + pixels;
}

namespace {
std::atomic<std::uint64_t> g_pixelLimit{kMaxDibPixelBytes};
}

std::uint64_t DIBPixelBytesLimit() { return g_pixelLimit.load(); }

void SetDIBPixelBytesLimit(std::uint64_t bytes) { g_pixelLimit.store(std::min(bytes, kMaxDibPixelBytes)); }

bool DIBPixelBytesBacked(std::uint64_t pixelBytes, std::uint64_t inputBytes, std::uint64_t maxExpansion) {
  if (pixelBytes > DIBPixelBytesLimit()) return false;
  if (pixelBytes <= kMaxDibUnbackedPixelBytes) return true;
  return inputBytes >= pixelBytes / std::max<std::uint64_t>(maxExpansion, 1);
}

LockedDIB::LockedDIB(HDIB dib) : m_dib(dib) {
  if (!dib) return;
  const std::size_t total = GlobalSize(dib);
  m_base = static_cast<unsigned char *>(GlobalLock(dib));
  if (!m_base || total < 4) return;
  DWORD size;
  std::memcpy(&size, m_base, 4);
  std::int64_t width = 0, height = 0;
  if (size == sizeof(BITMAPCOREHEADER)) {
    if (total < size) return;
    const auto *core = reinterpret_cast<const BITMAPCOREHEADER *>(m_base);
    m_core = true;
    width = core->bcWidth;
    height = core->bcHeight;
    m_bitCount = core->bcBitCount;
    m_compression = BI_RGB;
  } else if (size == sizeof(BITMAPINFOHEADER)) {
    if (total < size) return;
    m_info = reinterpret_cast<BITMAPINFOHEADER *>(m_base);
    width = m_info->biWidth;
    height = m_info->biHeight;
    m_bitCount = m_info->biBitCount;
    m_compression = m_info->biCompression;
  } else {
    return;
  }
  if (height < 0) {
    m_topDown = true;
    height = -height;
  }
  std::uint64_t row = 0, pixels = 0;
  if (!DIBSizeIsSane(width, height, m_bitCount, &row, &pixels)) return;
  if (m_compression == BI_BITFIELDS && m_bitCount != 16 && m_bitCount != 32) return;
  if (m_compression == BI_RLE8 && m_bitCount != 8) return;
  if (m_compression == BI_RLE4 && m_bitCount != 4) return;
  if (m_compression != BI_RGB && m_compression != BI_BITFIELDS && m_compression != BI_RLE8 &&
      m_compression != BI_RLE4)
    return;
  if (m_topDown && m_compression != BI_RGB && m_compression != BI_BITFIELDS) return;
  m_colorBytes = DIBColorTableSize(m_base);
  m_colorCount = DIBColorCount(m_base);
  if (total < size + m_colorBytes) return;
  m_colors = m_base + size;
  m_bits = m_colors + m_colorBytes;
  m_bitsBytes = total - size - m_colorBytes;
  if (!compressed() && m_bitsBytes < pixels) return;
  m_width = int(width);
  m_height = int(height);
  m_rowBytes = std::size_t(row);
  m_valid = true;
}

LockedDIB::~LockedDIB() {
  if (m_base) GlobalUnlock(m_dib);
}

std::uint32_t LockedDIB::color(int i) const {
  if (i < 0 || i >= m_colorCount || !m_colors) return 0;
  const unsigned char *c = m_colors + std::size_t(i) * (m_core ? 3 : 4);
  return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

void LockedDIB::masks(DWORD *red, DWORD *green, DWORD *blue) const {
  if (m_compression == BI_BITFIELDS && m_colors) {
    std::memcpy(red, m_colors, 4);
    std::memcpy(green, m_colors + 4, 4);
    std::memcpy(blue, m_colors + 8, 4);
    return;
  }
  if (m_bitCount == 16) {
    *red = 0x7C00; *green = 0x03E0; *blue = 0x001F;
  } else {
    *red = 0xFF0000; *green = 0x00FF00; *blue = 0x0000FF;
  }
}

HDIB AllocateDIBLike(const LockedDIB &src, std::int64_t width, std::int64_t height) {
  if (!src.valid()) return nullptr;
  const bool masks = src.compression() == BI_BITFIELDS;
  const std::size_t table = masks ? 12 : std::size_t(src.colorCount()) * sizeof(RGBQUAD);
  HDIB dib = allocateWithTable(width, height, src.bitCount(), table, masks ? BI_BITFIELDS : BI_RGB);
  if (!dib) return nullptr;
  unsigned char *colors = static_cast<unsigned char *>(GlobalLock(dib)) + sizeof(BITMAPINFOHEADER);
  if (masks) {
    std::memcpy(colors, src.colorTable(), 12);
  } else {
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
