// Exif fixtures written by the tests themselves (independent of the program's Exif code): the data
// of an APP1 segment in either byte order with an Orientation, a few camera tags in IFD0 and the
// Exif directory, and optionally a thumbnail in IFD1; JPEGs carrying it; the picture as an Exif
// reader shows it; the writer of numbers and directories they are made with, which other tests
// compose Exif data of their own with; and Debian's exiftool, the independent reader the tests
// check the files with.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <cstdint>
#include <vector>

namespace testing_support {

// One entry of a fixture's directory, its value in the fixture's byte order.
struct ExifEntry {
  unsigned tag;
  unsigned type;
  std::uint32_t count;
  QByteArray value;
};

// Writes the numbers and directories of a TIFF structure in one byte order.
class ExifWriter {
 public:
  enum Type : unsigned { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SRational = 10 };

  explicit ExifWriter(bool big) : m_big(big) {}
  bool bigEndian() const { return m_big; }
  QByteArray u16(unsigned v) const;
  QByteArray u32(std::uint32_t v) const;
  // "II*\0" or "MM\0*", then the offset of IFD0.
  QByteArray header(std::uint32_t ifd0) const;
  ExifEntry shortEntry(unsigned tag, unsigned v) const { return {tag, Short, 1, u16(v)}; }
  ExifEntry longEntry(unsigned tag, std::uint32_t v) const { return {tag, Long, 1, u32(v)}; }
  ExifEntry rational(unsigned tag, std::uint32_t n, std::uint32_t d, unsigned type = Rational) const {
    return {tag, type, 1, u32(n) + u32(d)};
  }
  static ExifEntry ascii(unsigned tag, const QByteArray &text) {
    return {tag, Ascii, std::uint32_t(text.size() + 1), text + QByteArray(1, 0)};
  }
  static ExifEntry bytes(unsigned tag, unsigned type, const QByteArray &value) {
    return {tag, type, std::uint32_t(value.size()), value};
  }

  // Bytes a directory of these entries takes, its values behind it included.
  static std::uint32_t sizeOf(const std::vector<ExifEntry> &entries);
  // Where the value of entry `index` lands when the directory is written at `at` (its own four
  // bytes when it fits there).
  static std::uint32_t valueAt(const std::vector<ExifEntry> &entries, std::uint32_t at, std::size_t index);
  // The directory written at `at`, its values right behind it.
  QByteArray directory(const std::vector<ExifEntry> &entries, std::uint32_t at, std::uint32_t next) const;

 private:
  bool m_big;
};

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
