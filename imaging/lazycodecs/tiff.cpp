// The libtiff functions the programs call.
#include "imaging/lazycodecs/lazycodecs.h"

#include <cstdarg>

#include <tiffio.h>

// Names the libtiff functions in QUIRVEL_LAZY entries, then defines the three variadic field calls
// by hand, since a "..." cannot be repeated as an argument list. Each wrapper collects its extra
// arguments in a va_list, hands them to the matching V function from the entries, and keeps the
// result so that va_end runs before returning. For TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w), the
// list carries the one pointer &w. Nothing checks the extra arguments against the tag, so the
// caller must pass the types that tag expects. TIFFGetFieldDefaulted needs its own V form, because
// TIFFVGetField does not fill in default values for unset tags.
QUIRVEL_LAZY(Tiff, TIFFClientOpenExt, (const char *a0, const char *a1, thandle_t a2, TIFFReadWriteProc a3, TIFFReadWriteProc a4, TIFFSeekProc a5, TIFFCloseProc a6, TIFFSizeProc a7, TIFFMapFileProc a8, TIFFUnmapFileProc a9, TIFFOpenOptions *a10), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10))
QUIRVEL_LAZY(Tiff, TIFFClientdata, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFClose, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFComputeStrip, (TIFF *a0, uint32_t a1, uint16_t a2), (a0, a1, a2))
QUIRVEL_LAZY(Tiff, TIFFComputeTile, (TIFF *a0, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t a4), (a0, a1, a2, a3, a4))
QUIRVEL_LAZY(Tiff, TIFFFdOpenExt, (int a0, const char *a1, const char *a2, TIFFOpenOptions *a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFFileName, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFFlushData, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFGetSizeProc, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFGetVersion, (), ())
QUIRVEL_LAZY(Tiff, TIFFIsTiled, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFNumberOfDirectories, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFOpen, (const char *a0, const char *a1), (a0, a1))
QUIRVEL_LAZY(Tiff, TIFFOpenOptionsAlloc, (), ())
QUIRVEL_LAZY(Tiff, TIFFOpenOptionsFree, (TIFFOpenOptions *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFOpenOptionsSetErrorHandlerExtR, (TIFFOpenOptions *a0, TIFFErrorHandlerExtR a1, void *a2), (a0, a1, a2))
QUIRVEL_LAZY(Tiff, TIFFOpenOptionsSetMaxSingleMemAlloc, (TIFFOpenOptions *a0, tmsize_t a1), (a0, a1))
QUIRVEL_LAZY(Tiff, TIFFOpenOptionsSetWarningHandlerExtR, (TIFFOpenOptions *a0, TIFFErrorHandlerExtR a1, void *a2), (a0, a1, a2))
QUIRVEL_LAZY(Tiff, TIFFRGBAImageBegin, (TIFFRGBAImage *a0, TIFF *a1, int a2, char *a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFRGBAImageEnd, (TIFFRGBAImage *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFRGBAImageGet, (TIFFRGBAImage *a0, uint32_t *a1, uint32_t a2, uint32_t a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFRGBAImageOK, (TIFF *a0, char *a1), (a0, a1))
QUIRVEL_LAZY(Tiff, TIFFReadDirectory, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFReadEncodedStrip, (TIFF *a0, uint32_t a1, void *a2, tmsize_t a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFReadEncodedTile, (TIFF *a0, uint32_t a1, void *a2, tmsize_t a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFReadRGBAImageOriented, (TIFF *a0, uint32_t a1, uint32_t a2, uint32_t *a3, int a4, int a5), (a0, a1, a2, a3, a4, a5))
QUIRVEL_LAZY(Tiff, TIFFReadScanline, (TIFF *a0, void *a1, uint32_t a2, uint16_t a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFScanlineSize, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFSetDirectory, (TIFF *a0, tdir_t a1), (a0, a1))
QUIRVEL_LAZY(Tiff, TIFFTileRowSize, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFTileSize, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFVGetField, (TIFF *a0, uint32_t a1, va_list a2), (a0, a1, a2))
QUIRVEL_LAZY(Tiff, TIFFVGetFieldDefaulted, (TIFF *a0, uint32_t a1, va_list a2), (a0, a1, a2))
QUIRVEL_LAZY(Tiff, TIFFVSetField, (TIFF *a0, uint32_t a1, va_list a2), (a0, a1, a2))
QUIRVEL_LAZY(Tiff, TIFFWriteDirectory, (TIFF *a0), (a0))
QUIRVEL_LAZY(Tiff, TIFFWriteRawStrip, (TIFF *a0, uint32_t a1, void *a2, tmsize_t a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFWriteScanline, (TIFF *a0, void *a1, uint32_t a2, uint16_t a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Tiff, TIFFWriteTile, (TIFF *a0, void *a1, uint32_t a2, uint32_t a3, uint32_t a4, uint16_t a5), (a0, a1, a2, a3, a4, a5))

// The variadic ones go through the library's own va_list forms, as the library itself does.
#define QUIRVEL_LAZY_FIELD(name, vname)                  \
  extern "C" int name(TIFF *tif, uint32_t tag, ...) {    \
    va_list ap;                                          \
    va_start(ap, tag);                                   \
    const int result = vname(tif, tag, ap);              \
    va_end(ap);                                          \
    return result;                                       \
  }

QUIRVEL_LAZY_FIELD(TIFFSetField, TIFFVSetField)
QUIRVEL_LAZY_FIELD(TIFFGetField, TIFFVGetField)
QUIRVEL_LAZY_FIELD(TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted)
