// The bitmaps that metafile records carry: device-independent bitmaps (header, colour table, rows)
// in the bitblt, stretch and pattern-brush records, and the old device-dependent bitmaps of the
// first Windows metafiles. Each is turned into a QImage the player can draw, after its size, bit
// count and byte count have been checked against the record that holds it.
#pragma once

#include <QtCore/QList>
#include <QtGui/QImage>
#include <QtGui/QRgb>
#include <cstdint>

#include "imaging/dib.h"
#include "imaging/metafilerecords.h"

// Largest bitmap one record may unpack (pixels); larger ones are skipped, not allocated.
constexpr std::int64_t kMaxRecordBitmapPixels = std::int64_t(1) << 25;  // 32 M pixels

// How the colour table of a record's bitmap is to be read.
struct RecordDIBColours {
  bool paletteIndices = false;                 // the table holds 16-bit indices into the palette
  const QList<QRgb> *palette = nullptr;        // the selected logical palette for those indices
  bool keepAlpha = false;                      // 32-bit pixels keep their fourth byte as alpha
};

// Bytes the header and colour table of the bitmap starting at `info` take, or 0 when the header
// is not one of a bitmap.
std::size_t RecordDIBInfoSize(const RecordView &info, bool paletteIndices);

// Decodes a bitmap whose header and colour table are `info` and whose pixel rows are `bits`.
// scanLines >= 0 says that `bits` holds only that many rows (from the bottom of a bottom-up
// picture); the result then has only those rows. Pictures of 1 to 8 bits come back as
// Format_Indexed8 with their colour table; a null image means the bitmap was refused.
QImage DecodeRecordDIB(const RecordView &info, const RecordView &bits, const RecordDIBColours &colours,
                       int scanLines = -1);
// The same for a bitmap stored as header, colour table and rows back to back.
QImage DecodePackedRecordDIB(const RecordView &packed, const RecordDIBColours &colours);
// Height of the bitmap whose header is `info` (negative when its rows run top-down), 0 when unknown.
std::int32_t RecordDIBHeight(const RecordView &info);

// The old device-dependent bitmap: width, height, bytes per row, planes and bits per pixel from
// `header` (the ten bytes that describe it), rows top-down from `bits`. Monochrome bitmaps come
// back as Format_Indexed8 with black for 0 and white for 1, for the caller to recolour.
QImage DecodeRecordBitmap16(const RecordView &header, const RecordView &bits);

