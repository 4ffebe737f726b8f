// The PNG reader and writer (libpng). The reader turns a PNG file, or a PNG stored at an offset
// inside another file, into a packed bitmap: 1, 4 or 8 bits with a colour table for palette and
// grey pictures, 24 bits for colour, with alpha composited against the file's background colour
// (black without one), 16-bit samples cut to 8, the file's gamma applied for a display exponent of
// 2.2, and the first fully transparent palette entry handed back as the transparent colour. A
// truncated file keeps the rows decoded before the end. A picture wanted at a smaller size (a
// screen, a thumbnail) is reduced by a whole factor while its rows are decoded, so that a very
// large picture never stands whole in memory; a read inside a cancel scope (readcancel.h) stops
// between rows. The writer stores a palette PNG (up to 8
// bits) or an RGB PNG, interlaced when the PNGInterlaced setting says so.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "imaging/dib.h"
#include "imaging/pictureextras.h"

// Bytes of one chunk libpng may hold in memory (text, profiles, unknown chunks).
constexpr std::size_t kMaxPngChunkBytes = 16u << 20;
// Ancillary chunks kept per file before the rest are skipped.
constexpr unsigned kMaxPngCachedChunks = 1000;

// A cheap recogniser: the eight signature bytes.
bool LooksLikePng(const unsigned char *head, std::size_t size);

struct PngReadOptions {
  // Called with the picture's size once the header is read: a size wanted (both above 0) lets a
  // picture without interlacing come back reduced to 24 bits per pixel by the largest whole factor
  // that still keeps at least that size.
  std::function<void(int width, int height, int *minWidth, int *minHeight)> sizeWanted;
  // Set to the bit count a whole read gives (1, 4, 8 or 24), whatever the read gave.
  int wholeBitCount = 0;
  // Where the picture's bytes begin in the file (a picture inside a package).
  qint64 offset = 0;
};

HDIB ReadPngFile(const QString &path, qint64 offset = 0, PictureExtras *extras = nullptr);
HDIB ReadPngFile(const QString &path, PngReadOptions &options, PictureExtras *extras);
// The same from bytes in memory; maxPixelBytes 0 means the limit of packed bitmaps.
HDIB ReadPngMemory(const unsigned char *data, std::size_t size, PictureExtras *extras = nullptr,
                   std::uint64_t maxPixelBytes = 0);

// Writes through a temporary file that replaces the target when complete.
bool WritePngFile(HDIB dib, const QString &path);
