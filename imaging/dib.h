// The packed-bitmap (HDIB) layout: one movable block holding a 40-byte BITMAPINFOHEADER, the
// colour table (2, 16 or 256 RGBQUADs for 1, 4, 8 bits; 12 bytes of masks for BI_BITFIELDS;
// nothing above 8 bits) and the rows bottom-up, each padded to 4 bytes. Every reader returns
// such a block, every writer takes one, and every operation returns a new, unlocked block that
// the caller owns and frees with GlobalFree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dibtypes.h"
#include "platform/globalmem.h"

using HDIB = HGLOBAL;

// Limits every reader checks a header against before anything is allocated.
constexpr std::int64_t kMaxDibDimension = 65535;           // pixels across or down
constexpr std::uint64_t kMaxDibPixelBytes = 1ull << 31;    // 2 GiB of rows
// A picture larger than this must be backed by the input: a reader allocates it only when the
// bytes present could hold that many pixels at the format's best compression, so that a few
// bytes claiming a huge picture fail before anything is allocated.
constexpr std::uint64_t kMaxDibUnbackedPixelBytes = 256ull << 20;

// The pixel-byte ceiling the readers apply (kMaxDibPixelBytes unless lowered, as the fuzz targets do).
std::uint64_t DIBPixelBytesLimit();
void SetDIBPixelBytesLimit(std::uint64_t bytes);
// Whether a reader may allocate pixelBytes of rows for an input of inputBytes whose format turns
// one input byte into at most maxExpansion pixel bytes.
bool DIBPixelBytesBacked(std::uint64_t pixelBytes, std::uint64_t inputBytes, std::uint64_t maxExpansion);
// The expansion to pass there for a picture whose data, by its format, takes at least
// fewestInputBytes (no bound when that is 0).
std::uint64_t DIBExpansionOver(std::uint64_t pixelBytes, std::uint64_t fewestInputBytes);

// Bytes of the colour table that follows the header (12- or 40-byte header).
std::size_t DIBColorTableSize(const void *header);
// Entries of the colour table: 2, 16, 256 for 1, 4, 8 bits, else 0 (biClrUsed is not read).
int DIBColorCount(const void *header);
// The first pixel row: header + biSize + DIBColorTableSize.
unsigned char *DIBBitsPointer(void *header);
const unsigned char *DIBBitsPointer(const void *header);
// A byte copy of any block; NULL for NULL or when memory runs out.
HGLOBAL DuplicateGlobal(HGLOBAL block);

// Whether width, height and bit count make a picture this program can hold; on success the
// row length and the pixel bytes.
bool DIBSizeIsSane(std::int64_t width, std::int64_t height, int bitCount, std::uint64_t *rowBytes = nullptr,
                   std::uint64_t *pixelBytes = nullptr);

// How the pixel rows of a new picture start out.
enum class DIBRows {
  Zeroed,   // every byte 0
  // The caller writes the pixel bytes of every row next (a partial last byte of a 1- or 4-bit row
  // whole, its unused bits 0). Only the bytes that pad each row to 4 bytes are zeroed, so that the
  // block's bytes are still determined by the picture (album files store them, comparisons read
  // them); the rest is left as the allocator hands it over, which spares a large picture a pass
  // over memory that its writer makes anyway.
  Written,
};

// A new picture with a 40-byte header (planes 1, BI_RGB, biSizeImage set) and a zeroed colour
// table of 2^bits entries for up to 8 bits; NULL when the size is not sane or memory runs out.
// bitCount is 1, 4, 8, 16, 24 or 32.
HDIB AllocateDIB(std::int64_t width, std::int64_t height, int bitCount, DIBRows rows = DIBRows::Zeroed);

// Where the parts of a packed bitmap lie inside its block, as FindDIBLayout finds them.
struct DIBLayout {
  std::size_t headerSize = 0;   // 12, 40, or a longer info header
  bool core = false;            // a 12-byte header: the colours are RGBTRIPLEs
  int width = 0;
  int height = 0;               // rows, counted positive
  bool topDown = false;         // a negative height: the first row stored is the top one
  int bitCount = 0;
  DWORD compression = BI_RGB;
  int colorCount = 0;           // colour-table entries: 2, 16, 256 for 1, 4, 8 bits, else 0
  std::size_t tableOffset = 0;  // the colour table, or the masks behind a 40-byte header
  std::size_t tableBytes = 0;
  std::size_t bitsOffset = 0;   // the first pixel row
  std::size_t bitsBytes = 0;    // pixel bytes present in the block
  std::size_t rowBytes = 0;
  DWORD masks[3] = {};          // red, green, blue: the picture's own for BI_BITFIELDS, else the plain ones

  bool compressed() const { return compression != BI_RGB && compression != BI_BITFIELDS; }
};

// What FindDIBLayout accepts beyond 12- and 40-byte headers of uncompressed pictures.
enum DIBLayoutOption : unsigned {
  kDIBLongHeaders = 1,  // info headers longer than 40 bytes (their masks lie inside the header, and a
                        // profile placed right behind a 124-byte header comes before the colour table)
  kDIBCompressed = 2,   // run-length pixels (not top-down; their stream may be any length)
};

// The one check of a packed bitmap's header against its block: finds where the colour table and
// the rows lie and that every part (every row, when uncompressed) is inside the block's size
// bytes. Returns nullptr and fills *layout when the bitmap is sound, otherwise a sentence that
// says what is wrong.
const char *FindDIBLayout(const void *block, std::size_t size, unsigned options, DIBLayout *layout);

// A locked packed bitmap with its parts found and checked against the block's size
// (FindDIBLayout, run-length pictures accepted): the operations read their input through it. A
// 12-byte header is understood (colours are then RGBTRIPLEs); a negative height (rows top-down,
// as plug-ins may hand over) is understood too.
class LockedDIB {
 public:
  explicit LockedDIB(HDIB dib);
  ~LockedDIB();
  LockedDIB(const LockedDIB &) = delete;
  LockedDIB &operator=(const LockedDIB &) = delete;

  // The block holds a sane header, its colour table and (when uncompressed) every row.
  bool valid() const { return m_valid; }
  bool compressed() const { return m_layout.compressed(); }
  bool coreHeader() const { return m_layout.core; }
  int width() const { return m_layout.width; }
  int height() const { return m_layout.height; }
  int bitCount() const { return m_layout.bitCount; }
  DWORD compression() const { return m_layout.compression; }
  std::size_t rowBytes() const { return m_layout.rowBytes; }
  int colorCount() const { return m_layout.colorCount; }
  // Colour i of the table as 0x00RRGGBB (0 past the table).
  std::uint32_t color(int i) const;
  // The three masks of a BI_BITFIELDS picture (red, green, blue); for BI_RGB the defaults.
  void masks(DWORD *red, DWORD *green, DWORD *blue) const;
  // The 40-byte header; NULL for a 12-byte one.
  BITMAPINFOHEADER *header() const { return m_info; }
  unsigned char *colorTable() const { return m_colors; }
  std::size_t colorTableBytes() const { return m_layout.tableBytes; }
  unsigned char *bits() const { return m_bits; }
  // Pixel bytes present after the colour table.
  std::size_t bitsBytes() const { return m_layout.bitsBytes; }
  // Row y counted from the bottom of the picture.
  unsigned char *row(int y) const {
    return m_bits + std::size_t(m_layout.topDown ? m_layout.height - 1 - y : y) * m_layout.rowBytes;
  }

 private:
  HDIB m_dib;
  unsigned char *m_base = nullptr;
  BITMAPINFOHEADER *m_info = nullptr;
  unsigned char *m_colors = nullptr;
  unsigned char *m_bits = nullptr;
  DIBLayout m_layout;
  bool m_valid = false;
};

// A new picture of the given size with the bit count of src and a copy of its colour table (as
// RGBQUADs), or of its three masks when src is a BI_BITFIELDS picture, so that the pixels keep
// their meaning; NULL when the size is not sane or memory runs out.
HDIB AllocateDIBLike(const LockedDIB &src, std::int64_t width, std::int64_t height,
                     DIBRows rows = DIBRows::Zeroed);

// Total size a picture with this header needs (header, colour table and pixel rows by the
// rule above), or 0 when the header is not one this program builds.
std::uint64_t DIBExpectedSize(const BITMAPINFOHEADER &header);
