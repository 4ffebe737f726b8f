// Layout rules of packed bitmaps.
#include "imaging/dib.h"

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

HDIB AllocateDIB(std::int64_t width, std::int64_t height, int bitCount) {
  std::uint64_t row = 0, pixels = 0;
  if (!DIBSizeIsSane(width, height, bitCount, &row, &pixels)) return nullptr;
  const std::size_t colors = bitCount <= 8 ? (std::size_t(1) << bitCount) : 0;
  HDIB dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD) + pixels);
  if (!dib) return nullptr;
  auto *bi = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = LONG(width);
  bi->biHeight = LONG(height);
  bi->biPlanes = 1;
  bi->biBitCount = WORD(bitCount);
  bi->biCompression = BI_RGB;
  bi->biSizeImage = DWORD(pixels);
  GlobalUnlock(dib);
  return dib;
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
