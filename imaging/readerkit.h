// What every picture reader shares: reporting a sentence with the file's name, and the size
// check that comes before a picture's block is allocated.
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "imaging/dib.h"
#include "imaging/fileerror.h"

// Reports text through the codec error (warning) sink, prefixed with the path when there is one;
// an error without a kind counts as a damaged file.
void ReportReaderError(const QString &path, const QString &text);
void ReportReaderError(const QString &path, FileError::Kind kind, const QString &text);
void ReportReaderWarning(const QString &path, const QString &text);

// Allocates a picture (40-byte header, zeroed colour table of 2^bits entries up to 8 bits, rows as
// `rows` says) after checking its size against the limits of dib.h and against the inputBytes
// present, which the format expands at most maxExpansion times. Reports the reason and returns
// NULL when the size is refused or memory runs out.
HDIB AllocateReaderDIB(const QString &path, std::int64_t width, std::int64_t height, int bitCount,
                       std::uint64_t inputBytes, std::uint64_t maxExpansion, DIBRows rows = DIBRows::Zeroed);

class ByteReader;
using PictureReadFunction = HDIB (*)(ByteReader &in, const QString &path);

// Runs read on the picture that starts offset bytes into path; reports openError when the file
// cannot be opened.
HDIB ReadPictureFile(const QString &path, std::int64_t offset, const QString &openError, PictureReadFunction read);
// Runs read on bytes in memory (no path in the messages).
HDIB ReadPictureMemory(const unsigned char *data, std::size_t size, PictureReadFunction read);

// Copies width pixels of `bits` bits each (leftmost pixel in the high bits) from values[] into a
// packed row; used by the readers that produce one index per pixel.
void PackIndexRow(const unsigned char *values, int width, int bits, unsigned char *row);
