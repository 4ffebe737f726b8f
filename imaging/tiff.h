// The TIFF reader and writer (libtiff). The reader turns a page of a TIFF file into a packed
// bitmap: bilevel and grey pages (white or black is zero) and palette pages of 1, 2, 4, 8 bits
// keep a colour table (1, 4 or 8 bits), 16-bit samples keep their high byte, RGB becomes 24 bits (32
// with a fourth sample), CMYK 32 bits with the fourth byte 0; strips and tiles, every compression
// libtiff offers, and what the fast paths do not cover (YCbCr, separate planes, odd depths, Lab)
// through libtiff's own RGBA conversion. Rows come as stored; each page's Orientation tag is
// handed back beside them. A page larger than the file's bytes can describe (as its compression
// expands them at most) is refused before anything is allocated. With all pages it reads the
// following pages of a multi-page file as frames. The writer stores 1, 8, 24 or 32 bits
// uncompressed.
//
// libtiff's warnings and errors go to the codec sinks; failures give NULL / false.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"
#include "imaging/pictureextras.h"

// The largest single block libtiff may allocate for one file.
constexpr std::int64_t kMaxTiffSingleAlloc = 512ll << 20;
// A multi-page read stops after this many pages, or when the pages together pass this size.
constexpr int kMaxTiffPages = 1000;
constexpr std::uint64_t kMaxTiffFramesBytes = 2ull << 30;

// A cheap recogniser: the byte-order mark and 42 (or 43 for BigTIFF).
bool LooksLikeTiff(const unsigned char *head, std::size_t size);

// The first page. With allPages and several pages of a multi-page file (each marked as a page by
// NewSubfileType), every page goes to extras->frames too.
HDIB ReadTiffFile(const QString &path, bool allPages = false, PictureExtras *extras = nullptr);
// One page (0-based), or NULL when there is no such page.
HDIB ReadTiffPage(const QString &path, int page);
// The number of pages (directories), 0 when the file cannot be read.
int TiffPageCount(const QString &path);
// The same from bytes in memory; maxPixelBytes 0 means the limit of packed bitmaps.
HDIB ReadTiffMemory(const unsigned char *data, std::size_t size, int page = 0, bool allPages = false,
                    PictureExtras *extras = nullptr, std::uint64_t maxPixelBytes = 0);

// Writes 1, 8, 24 or 32-bit pictures uncompressed, with the description (when not empty), the
// program's name and version and the time; 4- and 16-bit pictures are refused.
bool WriteTiffFile(HDIB dib, const QString &path, const QString &description = QString());
