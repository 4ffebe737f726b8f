// Colour profiles made by the tests and the reference conversion of a grey.
#include "tests/support/iccprofiles.h"

#include <lcms2.h>

namespace {

// Makes ICC profiles in memory with Little CMS and converts a grey between two of them. The
// builders pass their handle to profileBytes, which serialises and closes it, so it must not be
// used afterwards. ConvertedGrey opens handles from such bytes and closes them itself.
QByteArray profileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  // Without a buffer the call only reports the size needed; the second call fills the bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(qsizetype(size), 0);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

cmsHPROFILE openProfile(const QByteArray &bytes) {
  return bytes.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

}  // namespace

QByteArray LabProfileBytes() { return profileBytes(cmsCreateLab4Profile(nullptr)); }

QByteArray IccProfileBytes(double gamma) {
  cmsHPROFILE profile = nullptr;
  if (gamma <= 0) {
    profile = cmsCreate_sRGBProfile();
  } else {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile holds its own copy of the curve, which all three channels share, so it is freed
    // once.
    cmsFreeToneCurve(curve);
  }
  return profileBytes(profile);
}

int ConvertedGrey(const QByteArray &from, const QByteArray &to, int grey) {
  cmsHPROFILE in = openProfile(from), out = openProfile(to);
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  unsigned char pixel[3] = {static_cast<unsigned char>(grey), static_cast<unsigned char>(grey),
                            static_cast<unsigned char>(grey)};
  // Without a transform the pixel keeps the grey passed in.
  if (t) cmsDoTransform(t, pixel, pixel, 1);
  if (t) cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return pixel[1];
}
