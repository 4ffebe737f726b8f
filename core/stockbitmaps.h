// The bitmaps the program shows where a file has no picture of its own: 148, a 200 x 160 24-bit
// picture for files without one (and album links), and 176, a 32 x 32 4-bit video symbol. They
// are drawn at run time, once, and handed out as copies.
#pragma once

#include "imaging/dib.h"
#include "resources/ids/picture_ids.h"

namespace StockBitmapId {
constexpr int NoPicture = ids::IDB_NO_PICTURE;
constexpr int Video = ids::IDB_VIDEO;
}  // namespace StockBitmapId

// A new copy of the stock bitmap, owned by the caller; null for an unknown id or without memory.
HDIB StockBitmap(int id);

// Whether a block holds, byte for byte, the stock bitmap of that id (a copy StockBitmap handed out).
bool IsStockBitmap(HDIB dib, int id);
