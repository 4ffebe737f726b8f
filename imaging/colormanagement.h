// Colour transforms of packed bitmaps (Little CMS 2). A bitmap's own colour space is sRGB for the
// plain headers this program builds; a longer header may name calibrated primaries, a linked
// profile (looked up in the colour-profile folders only) or carry an embedded profile. Pixels are
// transformed in the bitmap's real byte order: blue-green-red, blue-green-red plus a fourth byte
// that is carried along, 16-bit pixels unpacked and packed again, and the colour table of palette
// pictures. Profiles are found by file name in the freedesktop colour-profile folders; the name of
// the built-in sRGB profile, or an empty name, stands for sRGB itself.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

#include "imaging/dib.h"

class QWidget;

// Rendering intents, numbered as ICC profiles number them (and as the settings store them).
enum : int {
  kIntentPerceptual = 0,
  kIntentRelativeColorimetric = 1,
  kIntentSaturation = 2,
  kIntentAbsoluteColorimetric = 3,
};

// The name under which the built-in sRGB profile is stored in the settings.
extern const QString kSrgbProfileName;

// The folders searched for profiles: ~/.local/share/icc, ~/.color/icc, <data dirs>/color/icc,
// /var/lib/colord/icc; the first one is the user's own.
QStringList ColorProfileFolders();
// The file names of the profiles (.icc, .icm) found in those folders, sorted, the sRGB name first.
QStringList ListColorProfiles();
// The full path of a profile given by file name (or absolute path); empty when there is none.
QString ResolveColorProfile(const QString &name);

// An opened profile. Move-only.
class ColorProfile {
 public:
  ColorProfile();
  ~ColorProfile();
  ColorProfile(ColorProfile &&other) noexcept;
  ColorProfile &operator=(ColorProfile &&other) noexcept;

  static ColorProfile srgb();
  // An empty or the sRGB name gives sRGB; otherwise the profile file of that name, if any.
  static ColorProfile byName(const QString &name);
  static ColorProfile fromFile(const QString &path);
  static ColorProfile fromMemory(const QByteArray &bytes);
  // RGB primaries in xyY and one gamma per channel (a calibrated header's colour space).
  static ColorProfile fromPrimaries(const double xyY[3][3], const double gamma[3]);
  // An RGB space with the end points (primaries and white) of another RGB profile and the same
  // gamma on all three channels; sRGB's end points when that profile has none of its own (a
  // table-based one). Invalid for a gamma of 0 or less.
  static ColorProfile withEndPoints(const ColorProfile &endPoints, double gamma);

  bool isValid() const { return m_handle != nullptr; }
  bool isRgb() const;
  bool isGrey() const;
  void *handle() const { return m_handle; }

 private:
  explicit ColorProfile(void *handle) : m_handle(handle) {}
  void *m_handle = nullptr;
};

// A transform from one profile to another, optionally soft-proofed through a third (the printer's).
struct ColorTransformPlan {
  const ColorProfile *source = nullptr;
  const ColorProfile *destination = nullptr;
  const ColorProfile *proof = nullptr;   // soft proofing when set
  int intent = kIntentPerceptual;
  int proofIntent = kIntentAbsoluteColorimetric;
};

// The transformed copy of a packed bitmap, or NULL when the bitmap's layout is not one this can
// transform or the transform cannot be built (the library's message goes to the codec error sink).
HDIB TransformDIB(HDIB dib, const ColorTransformPlan &plan);
// The same on a 32-bit QImage (RGB32 or ARGB32), in place; false when nothing was done.
bool TransformImage(class QImage &image, const ColorTransformPlan &plan);

// Bitmap formats as fReadDIBInfo reports them.
enum : int { kBitmapFormat555 = 0, kBitmapFormat565 = 1, kBitmapFormatRgbTriplets = 2, kBitmapFormatRgbQuads = 8 };
// Bit count, width, height (absolute) and bitmap format of a packed bitmap (-1 for a bit count it
// has no format for); false only when the block cannot be read.
bool fReadDIBInfo(HDIB dib, int *bitCount, int *width, int *height, int *format);

// The bitmap's own colour space as a profile; invalid (no profile) when the header names one that
// cannot be had.
ColorProfile SourceProfileOfDIB(HDIB dib);

// Converts a bitmap from its own colour space into the destination profile (intent -1: the
// perceptual intent for pictures). Failures to find the bitmap's colour space or to build the
// transform show the error boxes "TransformDIBOutsideDC : Failed to get LOGCOLORSPACE" and
// "TransformDIBOutsideDC : CreateColorTransform failed". The bitmap format is fReadDIBInfo's (-1
// gives no result); the pixels are read in the layout the header describes. A new bitmap, or NULL.
HDIB TransformDIBOutsideDC(HDIB dib, int bitmapFormat, const ColorProfile &destination, int intent = -1);

// Shows an error box with the caption "Error" through the message service (at most 256 characters).
void ShowErrorBox(QWidget *parent, const QString &text);
