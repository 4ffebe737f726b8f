// The JPEG reader and writer (libjpeg, interface 62). The reader turns a JPEG file, or a JPEG
// stored at an offset inside another file, into a packed bitmap: 24 bits for colour, 8 bits with a
// grey table for grey pictures, 32 bits (colours converted, fourth byte 0) for CMYK and YCCK ones.
// It collects the APP2 data that travels with the picture (ICC profile, FlashPix sound) and, when
// asked, the other markers so that a later save keeps them. It can decode at a reduced size
// through the library's DCT scaling. The rows come as stored; the Exif Orientation that says how
// to turn them for showing is handed back beside them. A picture larger than the bytes present can
// describe is refused before anything is allocated. The writer compresses a packed bitmap of any
// depth with the quality, progressive and chroma-subsampling settings and writes the markers it
// is given.
//
// Failures are reported through ReportCodecError with a sentence and give NULL / false.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/dib.h"
#include "imaging/pictureextras.h"

// Work memory the library may take for one picture (coefficient buffers of progressive files).
constexpr long kMaxJpegWorkMemory = 1024L << 20;
// A file with more scans than this is refused instead of being decoded for minutes.
constexpr int kMaxJpegScans = 1000;
// The most bytes of samples one byte of Huffman-coded JPEG data can describe: a progressive picture
// may leave out its AC bands, so a block costs at least the one bit of its DC difference, and with
// one component sampled 4 x 4 against three at 1 x 1, 19 blocks cover 32 x 32 pixels of 4 samples.
constexpr std::uint64_t kMaxJpegHuffmanExpansion = (32 * 32 * 4 * 8 + 18) / 19;

struct JpegReadOptions {
  qint64 offset = 0;          // where the JPEG data begins inside the file
  int minWidth = 0;           // with both above 0, decode at the smallest DCT scale 1/8 .. 8/8
  int minHeight = 0;          // whose result still covers minWidth x minHeight
  bool keepMarkers = false;   // collect APP1..APP15 (not APP0, APP14) and COM into extras->markers
  bool keepPartial = false;   // keep a partly decoded picture (the rows not decoded are 0)
  std::uint64_t maxPixelBytes = 0;  // 0: the limit of packed bitmaps
  // When set, called once the header is read with the picture's size, to set the least size
  // wanted (as minWidth and minHeight): a reader that only needs a copy to fit a box decides from
  // the header it reads anyway instead of opening the file twice.
  // orientation is the first Exif segment's (imaging/orientation.h), normal when there is none.
  std::function<void(int width, int height, int orientation, int *minWidth, int *minHeight)> sizeWanted;
};

// A cheap recogniser: the first bytes are a start-of-image marker followed by another marker.
bool LooksLikeJpeg(const unsigned char *head, std::size_t size);

HDIB ReadJpegFile(const QString &path, qint64 offset = 0, PictureExtras *extras = nullptr);
HDIB ReadJpegFile(const QString &path, const JpegReadOptions &options, PictureExtras *extras = nullptr);
// Decodes at a reduced size: the largest reduction (of 1/8 .. 8/8) that still covers the size.
HDIB ReadJpegFileScaled(const QString &path, qint64 offset, int minWidth, int minHeight,
                        PictureExtras *extras = nullptr);
// The same from bytes in memory; `name` stands for the file in messages.
HDIB ReadJpegMemory(const unsigned char *data, std::size_t size, const JpegReadOptions &options,
                    PictureExtras *extras = nullptr);

// The scale numerator n (the picture decodes at n/8) for a picture of width x height when at
// least minWidth x minHeight is wanted: the smallest n whose scaled size covers it, 8 when none.
int JpegScaleNumerator(int width, int height, int minWidth, int minHeight);

// Writes with the settings of codecSettings(); markers (APPn / COM) are written after the
// library's own. The old file stays whole until the new one is complete.
bool WriteJpegFile(HDIB dib, const QString &path, const std::vector<JpegMarker> *markers = nullptr);
