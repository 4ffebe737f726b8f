// Writing Exif fixtures byte by byte, and running exiftool.
#include "tests/support/exiffixture.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <vector>

namespace testing_support {

// Builds Exif data as raw bytes and checks pictures against it. ExifSegment collects entries,
// works out the offset of each block with sizeOf, fills in the pointers, then lets directory()
// write the blocks in that same order, so the placing pass and the writing pass must stay in step.
// WithExifSegment puts the result into a JPEG. ShownPicture and StoredPicture move pixels by one
// shared mapping, and the last functions run exiftool as a child process.
QByteArray ExifWriter::u16(unsigned v) const {
  QByteArray b(2, 0);
  b[m_big ? 0 : 1] = char(v >> 8);
  b[m_big ? 1 : 0] = char(v & 0xFF);
  return b;
}

QByteArray ExifWriter::u32(std::uint32_t v) const {
  return m_big ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16);
}

QByteArray ExifWriter::header(std::uint32_t ifd0) const {
  return (m_big ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4)) + u32(ifd0);
}

// Has to match directory() byte for byte, since later blocks are placed by it. Two entries with
// values of 20 and 2 bytes take 2 + 24 + 4 + 20 = 50; the short value lives inside its entry and
// adds nothing.
std::uint32_t ExifWriter::sizeOf(const std::vector<ExifEntry> &entries) {
  std::uint32_t size = 2 + 12 * std::uint32_t(entries.size()) + 4;
  for (const ExifEntry &e : entries)
    if (e.value.size() > 4) size += std::uint32_t(e.value.size() + (e.value.size() & 1));
  return size;
}

std::uint32_t ExifWriter::valueAt(const std::vector<ExifEntry> &entries, std::uint32_t at, std::size_t index) {
  // The value field starts 8 bytes into an entry, behind tag, type and count: for index 1 of a
  // directory at 8 that is 8 + 2 + 12 + 8 = 30.
  if (entries[index].value.size() <= 4) return at + 2 + 12 * std::uint32_t(index) + 8;
  std::uint32_t where = at + 2 + 12 * std::uint32_t(entries.size()) + 4;
  for (std::size_t i = 0; i < index; ++i)
    if (entries[i].value.size() > 4) where += std::uint32_t(entries[i].value.size() + (entries[i].value.size() & 1));
  return where;
}

QByteArray ExifWriter::directory(const std::vector<ExifEntry> &entries, std::uint32_t at, std::uint32_t next) const {
  QByteArray head = u16(unsigned(entries.size()));
  QByteArray values;
  std::uint32_t valuesAt = at + 2 + 12 * std::uint32_t(entries.size()) + 4;
  for (const ExifEntry &e : entries) {
    head += u16(e.tag) + u16(e.type) + u32(e.count);
    if (e.value.size() <= 4) {
      // Short values sit at the front of the four-byte field in both byte orders: a big-endian
      // short 6 becomes 00 06 00 00.
      head += e.value + QByteArray(4 - e.value.size(), 0);
    } else {
      // The offset is taken before the value is appended. Padding keeps `values` even in length,
      // so each value starts at an even offset as long as `at` is even.
      head += u32(valuesAt + std::uint32_t(values.size()));
      values += e.value;
      if (e.value.size() & 1) values += char(0);
    }
  }
  return head + u32(next) + values;
}

QByteArray ExifSegment(const ExifFixture &f) {
  const ExifWriter w(f.bigEndian);
  std::vector<ExifEntry> ifd0 = {
      ExifWriter::ascii(0x010F, "Quirvel Test Camera"),
      ExifWriter::ascii(0x0110, "Model Seven"),
  };
  if (f.orientation) ifd0.push_back(w.shortEntry(0x0112, unsigned(f.orientation)));
  ifd0.push_back(w.rational(0x011A, 72, 1));
  ifd0.push_back(w.rational(0x011B, 72, 1));
  ifd0.push_back(w.shortEntry(0x0128, 2));
  // Must stay the last entry, because its value is filled in through ifd0.back(). The zero already
  // has the final four bytes, so sizeOf is right before the address is known.
  ifd0.push_back(w.longEntry(0x8769, 0));  // the Exif directory, placed below
  const std::vector<ExifEntry> exif = {
      w.rational(0x829A, 1, 125),
      ExifWriter::ascii(0x9003, "2021:07:14 10:11:12"),
      w.shortEntry(0xA001, 1),
  };
  const bool withThumbnail = !f.thumbnail.isEmpty();
  const std::uint32_t thumbnailSize = std::uint32_t(f.thumbnail.size());
  std::vector<ExifEntry> ifd1;
  if (withThumbnail) {
    ifd1 = {w.shortEntry(0x0103, f.uncompressedThumbnail ? 1 : 6), w.rational(0x011A, 72, 1),
            w.rational(0x011B, 72, 1), w.shortEntry(0x0128, 2)};
    if (f.uncompressedThumbnail) {
      // Goes in second place to keep the tags ascending, as TIFF asks: 0x0103, 0x0111, 0x011A.
      ifd1.insert(ifd1.begin() + 1, w.longEntry(0x0111, 0));
      ifd1.push_back(w.longEntry(0x0117, thumbnailSize));
    } else {
      ifd1.push_back(w.longEntry(0x0201, 0));
      ifd1.push_back(w.longEntry(0x0202, thumbnailSize));
    }
  }
  // Places: header, IFD0, [thumbnail], Exif directory, IFD1, [thumbnail].
  const std::uint32_t ifd0At = 8;
  // Offsets count from the TIFF header, not from the six "Exif" bytes put in front at the end.
  std::uint32_t at = ifd0At + ExifWriter::sizeOf(ifd0);
  std::uint32_t thumbnailAt = 0;
  if (withThumbnail && !f.thumbnailLast) {
    thumbnailAt = at;
    at += thumbnailSize + (thumbnailSize & 1);
  }
  const std::uint32_t exifAt = at;
  at += ExifWriter::sizeOf(exif);
  // Becomes the next link of IFD0, where zero ends the chain.
  const std::uint32_t ifd1At = withThumbnail ? at : 0;
  if (withThumbnail) at += ExifWriter::sizeOf(ifd1);
  if (withThumbnail && f.thumbnailLast) thumbnailAt = at;

  ifd0.back().value = w.u32(exifAt);
  for (ExifEntry &e : ifd1)
    if (e.tag == 0x0201 || e.tag == 0x0111) e.value = w.u32(thumbnailAt);

  QByteArray tiff = w.header(ifd0At);
  tiff += w.directory(ifd0, ifd0At, ifd1At);
  if (withThumbnail && !f.thumbnailLast) {
    tiff += f.thumbnail;
    if (thumbnailSize & 1) tiff += char(0);
  }
  tiff += w.directory(exif, exifAt, 0);
  if (withThumbnail) tiff += w.directory(ifd1, ifd1At, 0);
  // Nothing follows, so an odd thumbnail gets no pad byte here, and tailPadding enters no size or
  // offset.
  if (withThumbnail && f.thumbnailLast) tiff += f.thumbnail + QByteArray(f.tailPadding, 0);
  return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray WithExifSegment(const QByteArray &jpeg, const QByteArray &segment) {
  // The length counts its own two bytes and is big-endian whatever order the Exif data uses: 300
  // bytes of segment give 302, written 01 2E. Two bytes limit the segment to 65533.
  const int length = int(segment.size()) + 2;
  QByteArray marker("\xFF\xE1", 2);
  marker += char(length >> 8);
  marker += char(length & 0xFF);
  return jpeg.left(2) + marker + segment + jpeg.mid(2);
}

namespace {
// Where stored pixel (x, y) of a w x h picture is shown: the definitions of the Exif tag.
QPoint shownAt(int orientation, int x, int y, int w, int h) {
  // w and h are the stored sizes. With orientation 6 and a 4 x 3 picture, stored (0, 0) lands at
  // (2, 0), the top right corner of a 3 x 4 result. Values outside 2 to 8 leave the pixel in
  // place.
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
  }
}
}  // namespace

QImage ShownPicture(const QImage &stored, int orientation) {
  const QImage in = stored.convertToFormat(QImage::Format_RGB32);
  const bool swap = orientation >= 5 && orientation <= 8;
  QImage out(swap ? in.height() : in.width(), swap ? in.width() : in.height(), QImage::Format_RGB32);
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x)
      out.setPixel(shownAt(orientation, x, y, in.width(), in.height()), in.pixel(x, y));
  return out;
}

QImage StoredPicture(const QImage &shown, int orientation) {
  // Each turn's inverse: the quarter turns swap, the rest undo themselves.
  const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
  return ShownPicture(shown, inverse);
}

bool ExiftoolAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }

QByteArray Exiftool(const QStringList &args) {
  QProcess p;
  p.start(QStringLiteral("exiftool"), args);
  // A crash or a timeout gives an empty result; the exit code plays no part.
  if (!p.waitForStarted(10000) || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return {};
  return p.readAllStandardOutput();
}

QString ExiftoolTag(const QString &path, const QString &tag) {
  return QString::fromUtf8(Exiftool({QStringLiteral("-s3"), QStringLiteral("-n"), QLatin1Char('-') + tag, path}))
      .trimmed();
}

}  // namespace testing_support
