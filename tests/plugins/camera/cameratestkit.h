// What the camera plug-in's tests share: Exif data made entry by entry (IFD0, the Exif, GPS and
// thumbnail directories, and a maker note of one of the makes the plug-in knows), JPEGs carrying
// it or an APP12 block, and a sink that records what the reader writes into which field.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <vector>

#include "plugins/camera/cameradata.h"
#include "tests/support/exiffixture.h"

namespace camera_test {

using testing_support::ExifEntry;
using testing_support::ExifWriter;

// The maker notes of the makes the plug-in knows, and of any other make.
enum class Maker { Nikon, Olympus, Kyocera, Fujifilm, Epson, Other };

// A maker note: the make's header and a directory of these entries. A Nikon note has a TIFF
// header of its own in `nikonBigEndian`'s order; a Fujifilm note is little-endian; the others are
// written in the file's order with offsets from the file's TIFF header.
struct MakerNoteSpec {
  Maker maker = Maker::Other;
  bool nikonBigEndian = false;
  // Entries made with the writer of the note's own byte order.
  std::function<std::vector<ExifEntry>(const ExifWriter &)> entries;
};

// The Exif data of an APP1 segment. IFD0 names the Exif and GPS directories when they have entries
// (or a maker note); IFD1 follows IFD0 in its chain.
struct ExifSpec {
  bool bigEndian = false;
  std::vector<ExifEntry> ifd0, exif, gps, ifd1;
  QByteArray thumbnail;  // a JPEG for IFD1, which then gets its offset and length
  bool withMakerNote = false;
  MakerNoteSpec makerNote;
};

// "Exif", two zero bytes and the TIFF structure.
QByteArray BuildExifData(const ExifSpec &spec);
// The maker note's bytes when it lies at `at` of the file's TIFF structure.
QByteArray BuildMakerNote(const MakerNoteSpec &spec, bool fileBigEndian, std::uint32_t at);

// A segment: its marker, its length and its data.
QByteArray Segment(unsigned char marker, const QByteArray &data);
// A JPEG's start, the segments, and a few bytes of scan and its end (no picture: the reader needs
// none).
QByteArray JpegOf(const QList<QByteArray> &segments);
// An APP12 block of these lines, its header first.
QByteArray App12Data(const QString &header, const QStringList &lines);
// A real picture (w x h) as JPEG bytes, made by Qt.
QByteArray PictureJpeg(int width = 32, int height = 24, int seed = 0);

// Records every value the reader writes.
class RecordingSink : public darevir::CameraFieldSink {
 public:
  void text(const QString &field, const QString &value) override;
  void time(const QString &field, std::int32_t value) override;

  // "field=text" or "field=#seconds", in the order written.
  QStringList writes;
  // The last value of each field, as above without the field name.
  QMap<QString, QString> last;
};

// Settings whose slots name the fields by their English names ("Date", "Shutter", ...).
darevir::CameraReadSettings EnglishSettings(const darevir::CameraTables *tables = nullptr);
// What the reader writes for these bytes under the settings.
RecordingSink Read(const QByteArray &jpeg, const darevir::CameraReadSettings &settings);

// A tag-map entry.
darevir::ExifTagEntry MapEntry(std::uint32_t tag, int type, const QString &field, int offset = 0,
                               std::map<std::int32_t, QString> texts = {});

// Seconds since 1970 of a day at midnight UTC.
std::int32_t DayAt(int year, int month, int day);

}  // namespace camera_test
