// The packed-bitmap structures: the byte layout shared by BMP files, album thumbnails, picture
// XML, the clipboard and plug-ins. Fields are little-endian on disk and in memory (this program
// runs on little-endian machines only; see the static_assert below).
#pragma once

#include <cstdint>
#include <bit>

static_assert(std::endian::native == std::endian::little, "packed bitmaps are little-endian");

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR; CLR_NONE (-1) means no colour

constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

// Compression codes of the info header.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr DWORD BI_JPEG = 4;
constexpr DWORD BI_PNG = 5;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {  // 14 bytes at the start of a BMP file
  WORD bfType;             // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPCOREHEADER {  // 12 bytes: the old header, converted by the readers
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

struct BITMAPINFOHEADER {  // 40 bytes
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// The 40-byte header that says what an old 12-byte header says (no compression).
constexpr BITMAPINFOHEADER InfoHeaderFromCore(const BITMAPCOREHEADER &core) {
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof(BITMAPINFOHEADER);
  bi.biWidth = core.bcWidth;
  bi.biHeight = core.bcHeight;
  bi.biPlanes = core.bcPlanes;
  bi.biBitCount = core.bcBitCount;
  bi.biCompression = BI_RGB;
  return bi;
}

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(RGBTRIPLE) == 3);

constexpr WORD kBmpSignature = 0x4D42;  // "BM"

// Bytes of one pixel row: padded to a multiple of 4.
constexpr std::uint64_t DibRowBytes(std::int64_t width, int bitCount) {
  return std::uint64_t(((std::uint64_t(bitCount) * std::uint64_t(width < 0 ? -width : width) + 31) / 32) * 4);
}

// A rectangle with exclusive right and bottom edges, as stored in album files and the profile.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  constexpr bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }
  constexpr LONG width() const { return right - left; }
  constexpr LONG height() const { return bottom - top; }
  friend constexpr bool operator==(const RECT &, const RECT &) = default;
};

struct POINT {
  LONG x = 0;
  LONG y = 0;
  friend constexpr bool operator==(const POINT &, const POINT &) = default;
};

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
  friend constexpr bool operator==(const SIZE &, const SIZE &) = default;
};
