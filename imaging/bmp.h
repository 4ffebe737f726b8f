// BMP files: recognising, reading (also a bitmap stored inside another file, with or without the
// 14-byte file header) and writing. The reader turns every header it knows (12, 40, 52, 56, 64,
// 108 and 124 bytes) into the 40-byte form, decodes run-length pixels, and stores rows bottom-up.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

class ByteReader;

// Whether the first bytes look like a BMP file ("BM" and a known header size).
bool LooksLikeBmp(const unsigned char *head, std::size_t n);

// Reads the BMP picture that starts offset bytes into path (0 = from the start); NULL on failure,
// with the reason reported through the codec error sink.
HDIB ReadBmpFile(const QString &path, std::int64_t offset = 0);
// The same from bytes in memory.
HDIB ReadBmpMemory(const unsigned char *data, std::size_t size);
// The same from a reader positioned at the picture; path only names the input in messages. On
// return the reader stands just behind the bytes the picture used.
HDIB ReadBmp(ByteReader &in, const QString &path);

// Reads the file header (when present), the bitmap header and the colour table (or masks) into a
// block holding a 40-byte header and the table only, and leaves the reader at the first pixel
// byte. The header keeps the file's compression and the sign of its height (negative: rows
// top-down); biSizeImage holds the bytes the pixels take (for run-length pictures what the file
// says, bounded by what is present). NULL (reported) when the header is damaged.
HDIB ReadDIBHeader(ByteReader &in, const QString &path);

// Writes a BMP file (file header, the block's header, colour table and pixels) through a
// temporary file renamed over path. FALSE, reported, on any failure.
bool WriteBmpFile(const QString &path, HDIB dib);
