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

// A new zero-filled picture with a 40-byte header (planes 1, BI_RGB, biSizeImage set) and a
// zeroed colour table of 2^bits entries for up to 8 bits; NULL when the size is not sane or memory
// runs out. bitCount is 1, 4, 8, 16, 24 or 32.
HDIB AllocateDIB(std::int64_t width, std::int64_t height, int bitCount);

// Total size a picture with this header needs (header, colour table and pixel rows by the
// rule above), or 0 when the header is not one this program builds.
std::uint64_t DIBExpectedSize(const BITMAPINFOHEADER &header);
