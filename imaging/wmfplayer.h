// The records of a Windows metafile (the 16-bit format of .wmf files, placeable or not): finding
// the window they set up, and playing them into a MetafileDC.
#pragma once

#include <QtCore/QPointF>
#include <cstdint>

#include "imaging/metafiledc.h"
#include "imaging/metafilerecords.h"

namespace metafile {

// The first window origin and extent the records set (false when no usable extent is set).
bool FindWmfWindow(const RecordView &records, QPointF *origin, QPointF *extent);
// Plays the records that follow the header until the end record or the end of `records`.
void PlayWmfRecords(MetafileDC &dc, const RecordView &records);

}  // namespace metafile
