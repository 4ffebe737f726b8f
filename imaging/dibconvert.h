// Conversions of packed bitmaps: grey colour tables, the colour list of a picture, reduction of a
// true-colour picture to a palette or to 16 bits, and filled pictures. Each operation that makes
// a picture returns a new, unlocked block owned by the caller (NULL on failure) and leaves its
// input unchanged.
#pragma once

#include <QtGui/QRgb>
#include <QtCore/QList>
#include <cstdint>
#include <vector>

#include "imaging/dib.h"

// Fills the first `entries` colour-table entries of a locked 40-byte-header picture with a grey
// ramp from black to white (from white to black when inverted). Returns 1.
int SetGreyColorTable(void *header, int entries, bool inverted);
// The same ramp written into any colour table of `entries` RGBQUADs (white first when inverted).
void FillGreyRamp(RGBQUAD *colors, int entries, bool inverted);

// The colour table of a 40-byte-header picture of 1, 4 or 8 bits, as the colours a painter uses;
// empty for other pictures.
QList<QRgb> PaletteFromDIB(const void *header);

// A 16-, 24- or 32-bit picture with at most 255 distinct pixel values becomes a 1-, 4- or 8-bit
// picture whose colour table lists the values in the order they first appear (rows from the
// bottom, each left to right). NULL for other pictures or when there are more colours.
HDIB ReduceDIBToPalette(HDIB dib);
// Step of ReduceDIBToPalette: maps every pixel of a 16-, 24- or 32-bit picture to its index in
// `values` (pixel values as stored: the 16-bit word, the three bytes, or all four bytes). NULL
// when a pixel is not in the list or the list has more than 256 values.
HDIB MapDIBToColorTable(HDIB dib, const std::vector<std::uint32_t> &values);

// A 24- or 32-bit picture as a 16-bit (5-5-5) one; only the target 16 is supported.
HDIB ReduceDIBTo16Bit(HDIB dib, int targetBitCount);

// A new picture of the size and bit count, every pixel of a 16-, 24- or 32-bit picture set to
// colour (unless CLR_NONE); pictures of 8 bits or fewer are all index 0 with a black table.
HDIB CreateFilledDIB(int width, int height, int bitCount, COLORREF colour);

// Whether the channels of a direct-colour picture sit where the plain 5-5-5 and 8-8-8 layouts put
// them (BI_RGB, or BI_BITFIELDS with those very masks); the colour operations need that.
bool DIBHasPlainChannels(const LockedDIB &dib);
