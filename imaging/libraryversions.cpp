// The picture libraries' versions, asked of the libraries themselves where they can say.
#include "imaging/libraryversions.h"

#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

// Builds the list of name and version pairs in a fixed order: JPEG, PNG, TIFF, Little CMS, zlib.
// The JPEG entry comes from header macros, so it tells what the program was compiled against; the
// other four call into the library and tell what is loaded now. Each library reports in its own
// form, so the TIFF text is cut down and the Little CMS number is split before they are added.
QList<QPair<QString, QString>> ImagingLibraryVersions() {
  QList<QPair<QString, QString>> out;
#ifdef LIBJPEG_TURBO_VERSION
// Two macros are needed because # does not expand its operand: QUIRVEL_STR expands the version
// macro first, and QUIRVEL_STR2 then quotes the result. With one step the text would read
// LIBJPEG_TURBO_VERSION.
#define QUIRVEL_STR2(x) #x
#define QUIRVEL_STR(x) QUIRVEL_STR2(x)
  out.append({QStringLiteral("libjpeg-turbo"), QStringLiteral(QUIRVEL_STR(LIBJPEG_TURBO_VERSION))});
#undef QUIRVEL_STR
#undef QUIRVEL_STR2
#else
  // The plain libjpeg header gives a whole number, so version 8.0 appears as 80.
  out.append({QStringLiteral("libjpeg"), QString::number(JPEG_LIB_VERSION)});
#endif
  // libpng ignores the pointer it is given here, so no read or write structure has to be made
  // first.
  out.append({QStringLiteral("libpng"), QString::fromLatin1(png_get_libpng_ver(nullptr))});
  // "LIBTIFF, Version 4.5.0\nCopyright ...": the first line's version.
  QString tiff = QString::fromLatin1(TIFFGetVersion()).section(QLatin1Char('\n'), 0, 0);
  // Section 1 is all that follows the first "Version ", so "LIBTIFF, Version 4.5.0" becomes
  // "4.5.0". Text without that word has no section 1 and gives an empty string, shown as "?"
  // below.
  tiff = tiff.section(QStringLiteral("Version "), 1).trimmed();
  out.append({QStringLiteral("LibTIFF"), tiff.isEmpty() ? QStringLiteral("?") : tiff});
  const int cms = cmsGetEncodedCMMversion();
  // The number holds thousands for the major version and tens for the minor: 2160 gives 2160 /
  // 1000 = 2 and 160 / 10 = 16, so "2.16", while 2090 gives "2.9". The last digit is dropped.
  out.append({QStringLiteral("Little CMS"), QStringLiteral("%1.%2").arg(cms / 1000).arg((cms % 1000) / 10)});
  out.append({QStringLiteral("zlib"), QString::fromLatin1(zlibVersion())});
  return out;
}
