// The lcms2 functions the programs call.
#include "imaging/lazycodecs/lazycodecs.h"

#include <lcms2.h>

// Names the Little CMS functions, one QUIRVEL_LAZY entry each: the library tag Lcms2, the
// function, its parameter list, and the same parameters again as the arguments of a call. Each
// list stands in its own parentheses so that its commas stay inside one macro argument; a function
// without parameters passes () twice. The two lists have to agree in names and order. In
// cmsCreateTransform, for example, a1 and a3 share one type, so exchanging them in the second list
// would still compile but swap the input and output pixel formats. The entries share no state
// here, and their types come from lcms2.h.
QUIRVEL_LAZY(Lcms2, cmsBuildGamma, (cmsContext a0, cmsFloat64Number a1), (a0, a1))
QUIRVEL_LAZY(Lcms2, cmsCloseProfile, (cmsHPROFILE a0), (a0))
QUIRVEL_LAZY(Lcms2, cmsCreateLab4Profile, (const cmsCIExyY *a0), (a0))
QUIRVEL_LAZY(Lcms2, cmsCreateProofingTransform, (cmsHPROFILE a0, cmsUInt32Number a1, cmsHPROFILE a2, cmsUInt32Number a3, cmsHPROFILE a4, cmsUInt32Number a5, cmsUInt32Number a6, cmsUInt32Number a7), (a0, a1, a2, a3, a4, a5, a6, a7))
QUIRVEL_LAZY(Lcms2, cmsCreateRGBProfile, (const cmsCIExyY *a0, const cmsCIExyYTRIPLE *a1, cmsToneCurve *const *a2), (a0, a1, a2))
QUIRVEL_LAZY(Lcms2, cmsCreateTransform, (cmsHPROFILE a0, cmsUInt32Number a1, cmsHPROFILE a2, cmsUInt32Number a3, cmsUInt32Number a4, cmsUInt32Number a5), (a0, a1, a2, a3, a4, a5))
QUIRVEL_LAZY(Lcms2, cmsCreate_sRGBProfile, (), ())
QUIRVEL_LAZY(Lcms2, cmsD50_xyY, (), ())
QUIRVEL_LAZY(Lcms2, cmsDeleteTransform, (cmsHTRANSFORM a0), (a0))
QUIRVEL_LAZY(Lcms2, cmsDoTransform, (cmsHTRANSFORM a0, const void *a1, void *a2, cmsUInt32Number a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Lcms2, cmsDoTransformLineStride, (cmsHTRANSFORM a0, const void *a1, void *a2, cmsUInt32Number a3, cmsUInt32Number a4, cmsUInt32Number a5, cmsUInt32Number a6, cmsUInt32Number a7, cmsUInt32Number a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8))
QUIRVEL_LAZY(Lcms2, cmsFreeToneCurve, (cmsToneCurve *a0), (a0))
QUIRVEL_LAZY(Lcms2, cmsGetColorSpace, (cmsHPROFILE a0), (a0))
QUIRVEL_LAZY(Lcms2, cmsGetEncodedCMMversion, (), ())
QUIRVEL_LAZY(Lcms2, cmsOpenProfileFromMem, (const void *a0, cmsUInt32Number a1), (a0, a1))
QUIRVEL_LAZY(Lcms2, cmsReadTag, (cmsHPROFILE a0, cmsTagSignature a1), (a0, a1))
QUIRVEL_LAZY(Lcms2, cmsSaveProfileToMem, (cmsHPROFILE a0, void *a1, cmsUInt32Number *a2), (a0, a1, a2))
QUIRVEL_LAZY(Lcms2, cmsSetLogErrorHandler, (cmsLogErrorHandlerFunction a0), (a0))
QUIRVEL_LAZY(Lcms2, cmsWhitePointFromTemp, (cmsCIExyY *a0, cmsFloat64Number a1), (a0, a1))
QUIRVEL_LAZY(Lcms2, cmsXYZ2xyY, (cmsCIExyY *a0, const cmsCIEXYZ *a1), (a0, a1))
