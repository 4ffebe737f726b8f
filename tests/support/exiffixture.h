// Exif fixtures written by the tests themselves (independent of the program's Exif code): the data
// of an APP1 segment in either byte order with an Orientation, a few camera tags in IFD0 and the
// Exif directory, and optionally a thumbnail in IFD1; JPEGs carrying it; the picture as an Exif
// reader shows it; and Debian's exiftool, the independent reader the tests check the files with.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

namespace testing_support {

struct ExifFixture {
  bool bigEndian = false;
  int orientation = 1;      // 0: no Orientation tag
  QByteArray thumbnail;     // a JPEG for IFD1; empty: no IFD1
  bool thumbnailLast = true;  // the thumbnail at the end of the data, else in front of the Exif directory
  bool uncompressedThumbnail = false;  // IFD1 describes strips instead (its bytes are `thumbnail`)
  int tailPadding = 0;  // zero bytes behind a thumbnail at the end, as writers align the end of the data
};

// The data of the APP1 segment: "Exif", two zero bytes and the TIFF structure.
QByteArray ExifSegment(const ExifFixture &fixture);
// The JPEG with an APP1 segment of that data right behind its start of image.
QByteArray WithExifSegment(const QByteArray &jpeg, const QByteArray &segment);

// The stored picture as a reader that honours the orientation shows it.
QImage ShownPicture(const QImage &stored, int orientation);
// The stored picture that shows as `shown` under the orientation.
QImage StoredPicture(const QImage &shown, int orientation);

// Runs exiftool on a file; its standard output, empty when it failed. Tests that check files with
// exiftool fail (not skip) when it is missing: it is a dependency of the tests
// (libimage-exiftool-perl in deps/debian-packages.txt).
bool ExiftoolAvailable();
QByteArray Exiftool(const QStringList &args);
// One tag's value as exiftool prints it with -n (numbers as numbers), empty when absent.
QString ExiftoolTag(const QString &path, const QString &tag);

}  // namespace testing_support
