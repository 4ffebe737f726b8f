// Playing the records of an enhanced metafile (the 32-bit format of .emf files) into a
// MetafileDC.
#pragma once

#include "imaging/metafiledc.h"
#include "imaging/metafilerecords.h"

namespace metafile {

// Plays the records that follow the header until the end record or the end of `records`.
void PlayEmfRecords(MetafileDC &dc, const RecordView &records);

}  // namespace metafile
