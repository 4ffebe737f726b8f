// The TurboJPEG functions the programs call (lossless JPEG transforms).
#include "imaging/lazycodecs/lazycodecs.h"

#include <turbojpeg.h>

// Names the TurboJPEG functions around one transform handle: tjInitTransform makes it,
// tjDecompressHeader3 and tjTransform work with it, and tjDestroy ends it. Output buffers that
// tjTransform allocates are released separately with tjFree, not with the handle.
QUIRVEL_LAZY(TurboJpeg, tjDecompressHeader3, (tjhandle a0, const unsigned char *a1, unsigned long a2, int *a3, int *a4, int *a5, int *a6), (a0, a1, a2, a3, a4, a5, a6))
QUIRVEL_LAZY(TurboJpeg, tjDestroy, (tjhandle a0), (a0))
QUIRVEL_LAZY(TurboJpeg, tjFree, (unsigned char *a0), (a0))
QUIRVEL_LAZY(TurboJpeg, tjGetErrorCode, (tjhandle a0), (a0))
QUIRVEL_LAZY(TurboJpeg, tjGetErrorStr2, (tjhandle a0), (a0))
QUIRVEL_LAZY(TurboJpeg, tjInitTransform, (), ())
QUIRVEL_LAZY(TurboJpeg, tjTransform, (tjhandle a0, const unsigned char *a1, unsigned long a2, int a3, unsigned char **a4, unsigned long *a5, tjtransform *a6, int a7), (a0, a1, a2, a3, a4, a5, a6, a7))
