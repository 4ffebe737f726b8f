// Camera data made for the tests.
#include "tests/plugins/camera/cameratestkit.h"

#include <QtCore/QBuffer>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace camera_test {

namespace {

// The first two tags mark IFD0 entries whose values are offsets, filled in once the places of the
// directories are known; the third marks the Exif entry that carries the maker note.
constexpr unsigned kExifPointer = 0x8769, kGpsPointer = 0x8825, kMakerNote = 0x927C;

// The directory of a maker note at `at` of the structure its offsets count from, with its values.
QByteArray noteDirectory(const ExifWriter &w, const std::vector<ExifEntry> &entries, std::uint32_t at) {
  // The last argument is the offset of a next directory; zero ends the chain, as a note has a
  // single directory.
  return w.directory(entries, at, 0);
}

}  // namespace

// `at` matters just for the makes whose offsets count from the file's TIFF header; Nikon and
// Fujifilm notes come out the same wherever they lie. `spec.entries` must be set, as calling an
// empty std::function throws.
QByteArray BuildMakerNote(const MakerNoteSpec &spec, bool fileBigEndian, std::uint32_t at) {
  switch (spec.maker) {
    case Maker::Nikon: {
      // "Nikon\0", a version, then a TIFF structure of its own whose directory lies at 8.
      const ExifWriter own(spec.nikonBigEndian);
      // The length is given because the text holds zero bytes. The inner TIFF header starts at
      // byte 10 of the note, so offset 8 of that structure is byte 18 of the note.
      return QByteArray("Nikon\0\x02\x10\0\0", 10) + own.header(8) + noteDirectory(own, spec.entries(own), 8);
    }
    case Maker::Fujifilm: {
      const ExifWriter own(false);
      // Eight bytes of name and a four-byte offset put the directory at 12, counted from the start
      // of the note.
      return QByteArray("FUJIFILM", 8) + own.u32(12) + noteDirectory(own, spec.entries(own), 12);
    }
    case Maker::Olympus:
    case Maker::Epson: {
      const ExifWriter w(fileBigEndian);
      const QByteArray head = spec.maker == Maker::Olympus ? QByteArray("OLYMP\0\x01\0", 8) : QByteArray("EPSON\0\x01\0", 8);
      // The header's eight bytes come before the directory, so a note at 200 has its directory at
      // 208 of the file's structure.
      return head + noteDirectory(w, spec.entries(w), at + 8);
    }
    case Maker::Kyocera: {
      const ExifWriter w(fileBigEndian);
      return QByteArray("KYOCERA            \0\0\0", 22) + noteDirectory(w, spec.entries(w), at + 22);
    }
    case Maker::Other:
    default: {
      const ExifWriter w(fileBigEndian);
      return noteDirectory(w, spec.entries(w), at);
    }
  }
}

// Works in two rounds: first all entries are added with zero offsets so that the directories can
// be measured, then the offsets are filled in and the bytes are written in the order of the
// places.
QByteArray BuildExifData(const ExifSpec &spec) {
  const ExifWriter w(spec.bigEndian);
  std::vector<ExifEntry> ifd0 = spec.ifd0, exif = spec.exif, ifd1 = spec.ifd1;
  const std::vector<ExifEntry> &gps = spec.gps;
  // The note's entry must stay the last of `exif`: the code below reaches it through back() and by
  // the index size() - 1.
  if (spec.withMakerNote) exif.push_back(ExifWriter::bytes(kMakerNote, ExifWriter::Undefined, QByteArray()));
  // Taken after the note's entry is added, so a note alone is enough for an Exif directory, as a
  // thumbnail alone is for IFD1.
  const bool hasExif = !exif.empty(), hasGps = !gps.empty(), hasIfd1 = !ifd1.empty() || !spec.thumbnail.isEmpty();
  if (hasExif) ifd0.push_back(w.longEntry(kExifPointer, 0));
  if (hasGps) ifd0.push_back(w.longEntry(kGpsPointer, 0));
  if (!spec.thumbnail.isEmpty()) {
    ifd1.push_back(w.shortEntry(0x0103, 6));
    ifd1.push_back(w.longEntry(0x0201, 0));
    ifd1.push_back(w.longEntry(0x0202, std::uint32_t(spec.thumbnail.size())));
  }
  // Places: header, IFD0, Exif directory (its maker note among its values), GPS, IFD1, thumbnail.
  const std::uint32_t ifd0At = 8;
  if (spec.withMakerNote) {
    // The note's size does not depend on where it lies: made once to be measured.
    exif.back().value = BuildMakerNote(spec.makerNote, spec.bigEndian, 0);
    // The entry was made with no bytes, so its count must follow the new value before sizeOf
    // measures the directory.
    exif.back().count = std::uint32_t(exif.back().value.size());
  }
  // A directory that is left out adds nothing: with 50 bytes of IFD0, 30 of Exif and no GPS, Exif
  // lies at 58 and both gpsAt and ifd1At are 88.
  const std::uint32_t exifAt = ifd0At + ExifWriter::sizeOf(ifd0);
  const std::uint32_t gpsAt = exifAt + (hasExif ? ExifWriter::sizeOf(exif) : 0);
  const std::uint32_t ifd1At = gpsAt + (hasGps ? ExifWriter::sizeOf(gps) : 0);
  const std::uint32_t thumbnailAt = ifd1At + (hasIfd1 ? ExifWriter::sizeOf(ifd1) : 0);
  for (ExifEntry &e : ifd0) {
    if (e.tag == kExifPointer) e.value = w.u32(exifAt);
    if (e.tag == kGpsPointer) e.value = w.u32(gpsAt);
  }
  for (ExifEntry &e : ifd1)
    if (e.tag == 0x0201) e.value = w.u32(thumbnailAt);
  if (spec.withMakerNote)
    exif.back().value = BuildMakerNote(spec.makerNote, spec.bigEndian, ExifWriter::valueAt(exif, exifAt, exif.size() - 1));

  QByteArray tiff = w.header(ifd0At) + w.directory(ifd0, ifd0At, hasIfd1 ? ifd1At : 0);
  if (hasExif) tiff += w.directory(exif, exifAt, 0);
  if (hasGps) tiff += w.directory(gps, gpsAt, 0);
  if (hasIfd1) tiff += w.directory(ifd1, ifd1At, 0);
  // The thumbnail has to come last, since thumbnailAt is the end of IFD1.
  tiff += spec.thumbnail;
  // The six bytes before the TIFF structure are not counted in its offsets.
  return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray Segment(unsigned char marker, const QByteArray &data) {
  // A JPEG segment's length includes its own two bytes, high byte first: 300 bytes of data give
  // 302, written 01 2E. The data may have at most 65533 bytes for this to fit.
  const int length = int(data.size()) + 2;
  QByteArray s;
  s += char(0xFF);
  s += char(marker);
  s += char(length >> 8);
  s += char(length & 0xFF);
  return s + data;
}

QByteArray JpegOf(const QList<QByteArray> &segments) {
  QByteArray jpeg("\xFF\xD8", 2);
  for (const QByteArray &s : segments) jpeg += s;
  return jpeg + QByteArray("\xFF\xDA\x00\x02\x11\x22\xFF\xD9", 8);
}

QByteArray App12Data(const QString &header, const QStringList &lines) {
  QByteArray data = header.toLatin1() + "\r\n";
  for (const QString &line : lines) data += line.toLatin1() + "\r\n";
  return data + QByteArray(1, 0);
}

// The seed sets both hues, so pictures of different seeds differ: 0 gives hues 0 and 120, 1 gives
// 37 and 211.
QByteArray PictureJpeg(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor::fromHsv((seed * 37) % 360, 160, 200));
  painter.fillRect(0, 0, width / 2, height / 2, QColor::fromHsv((seed * 91 + 120) % 360, 200, 120));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes;
}

void RecordingSink::text(const QString &field, const QString &value) {
  writes << field + QLatin1Char('=') + value;
  last[field] = value;
}

// The "#" tells a time from a text of the same digits: 3600 is recorded as "#3600".
void RecordingSink::time(const QString &field, std::int32_t value) {
  writes << field + QStringLiteral("=#") + QString::number(value);
  last[field] = QLatin1Char('#') + QString::number(value);
}

darevir::CameraReadSettings EnglishSettings(const darevir::CameraTables *tables) {
  // The names stand in the order of the slots, since index i fills slot i.
  static const char *const names[darevir::kSlotCount] = {
      "Date", "Time", "Shutter", "Aperture", "Flash", "Zoom", "Macro", "Resolution", "ImageDescription",
      "UserComment", "Title", "Comment", "Author", "Keywords", "Subject"};
  darevir::CameraReadSettings settings;
  for (int i = 0; i < darevir::kSlotCount; ++i) settings.slotFields[std::size_t(i)] = QString::fromLatin1(names[i]);
  settings.tables = tables;
  return settings;
}

RecordingSink Read(const QByteArray &jpeg, const darevir::CameraReadSettings &settings) {
  RecordingSink sink;
  darevir::ReadCameraData(reinterpret_cast<const unsigned char *>(jpeg.constData()), std::size_t(jpeg.size()), settings,
                          sink);
  return sink;
}

darevir::ExifTagEntry MapEntry(std::uint32_t tag, int type, const QString &field, int offset,
                               std::map<std::int32_t, QString> texts) {
  darevir::ExifTagEntry entry;
  entry.tag = tag;
  entry.type = type;
  entry.field = field;
  entry.offset = offset;
  entry.valueTexts = std::move(texts);
  return entry;
}

std::int32_t DayAt(int year, int month, int day) {
  // Fits 32 bits up to January 2038; 2 January 1970 gives 86400.
  return std::int32_t(QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
}

}  // namespace camera_test
