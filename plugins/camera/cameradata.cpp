// The segment walk, the Exif directories and the field slots' values.
#include "plugins/camera/cameradata.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QStringDecoder>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "plugins/camera/cameradata_p.h"

namespace darevir {

namespace detail {

CameraSegment FindCameraSegment(const unsigned char *jpeg, std::size_t size) {
  if (!jpeg || size < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  std::size_t pos = 2;
  // Only the segments cameras put in front of their data are stepped over: any other marker ends
  // the walk, so that a segment behind it is never searched.
  while (true) {
    if (pos + 4 > size) return {CameraSegment::More, pos, pos};
    if (jpeg[pos] != 0xFF) return {};
    const unsigned char marker = jpeg[pos + 1];
    const std::size_t end = pos + 2 + (std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    switch (marker) {
      case 0xE1:
        if (pos + 8 > size) return {CameraSegment::More, pos, end};
        if (std::memcmp(jpeg + pos + 4, "Exif", 4) == 0) return {CameraSegment::Exif, pos, end};
        [[fallthrough]];
      case 0xC0: case 0xC4: case 0xDB: case 0xDC: case 0xE0: case 0xFE:
        pos = end;
        break;
      case 0xEC:
        return {CameraSegment::App12, pos, end};
      default:
        return {};
    }
  }
}

const ExifTagEntry *FindTag(const CameraTables *tables, unsigned tag) {
  if (!tables) return nullptr;
  for (const ExifTagEntry &entry : tables->tagMap)
    if (entry.tag == tag) return &entry;
  return nullptr;
}

void WriteMapped(const ExifTagEntry &entry, const MappedValue &value, CameraFieldSink &sink) {
  if (value.text.isEmpty() || entry.field.isEmpty()) return;
  if (value.isNumber && (entry.type == 3 || entry.type == 4)) {
    const auto text = entry.valueTexts.find(value.number);
    if (text != entry.valueTexts.end()) {
      sink.text(entry.field, text->second);
      return;
    }
  }
  sink.text(entry.field, value.text);
}

QString TextAt(const TiffBytes &tiff, std::size_t at, std::size_t size) {
  size = std::min(size, kMaxValueText);
  if (!tiff.holds(at, size)) return QString();
  return FileText(reinterpret_cast<const char *>(tiff.data() + at), size);
}

bool RationalAt(const TiffBytes &tiff, std::size_t at, double *numerator, double *denominator) {
  if (!tiff.holds(at, 8)) return false;
  *numerator = double(std::int32_t(tiff.u32(at)));
  *denominator = double(std::int32_t(tiff.u32(at + 4)));
  return true;
}

}  // namespace detail

using namespace detail;

namespace {

constexpr unsigned kTagImageDescription = 0x010E;
constexpr unsigned kTagModel = 0x0110;
constexpr unsigned kTagDateTime = 0x0132;
constexpr unsigned kTagExposureTime = 0x829A;
constexpr unsigned kTagFNumber = 0x829D;
constexpr unsigned kTagExifPointer = 0x8769;
constexpr unsigned kTagGpsPointer = 0x8825;
constexpr unsigned kTagDateTimeOriginal = 0x9003;
constexpr unsigned kTagShutterSpeed = 0x9201;
constexpr unsigned kTagAperture = 0x9202;
constexpr unsigned kTagFlash = 0x9209;
constexpr unsigned kTagFocalLength = 0x920A;
constexpr unsigned kTagMakerNote = 0x927C;
constexpr unsigned kTagUserComment = 0x9286;
constexpr unsigned kTagWindowsTitle = 0x9C9B;
constexpr unsigned kTagWindowsSubject = 0x9C9F;

// "Exif" and two zero bytes behind the segment's marker and length: the TIFF header follows.
constexpr std::size_t kTiffInSegment = 10;

// The text of an entry: its count bytes (at most kMaxValueText) from the value field when they
// fit there, else from its offset.
QString entryText(const TiffBytes &tiff, const TiffEntry &e) {
  if (e.count <= 4) return TextAt(tiff, e.field(), e.count);
  return TextAt(tiff, tiff.u32(e.field()), e.count);
}

// The rational an entry's offset names; false beyond the bytes or with a zero in it, which no
// exposure, aperture or length has.
bool entryRational(const TiffBytes &tiff, const TiffEntry &e, double *numerator, double *denominator) {
  return RationalAt(tiff, tiff.u32(e.field()), numerator, denominator) && *numerator != 0 && *denominator != 0;
}

// The exposure time in the form users read it: "1/125" below a second, "2" above.
QString shutterText(double denominatorOverNumerator) {
  const double v = denominatorOverNumerator;
  if (v > 1) {
    const double rounded = std::floor(v + 0.5);
    if (rounded > double(std::numeric_limits<int>::max())) return QString();
    return QStringLiteral("1/%1").arg(int(rounded));
  }
  return QString::number(1 / v, 'g', 6);
}

// One reading of an Exif structure.
class ExifReading {
 public:
  ExifReading(const TiffBytes &tiff, const CameraReadSettings &settings, CameraFieldSink &sink)
      : m_tiff(tiff), m_settings(settings), m_sink(sink) {}

  void run(std::uint32_t ifd0) {
    TiffDirectoryWalk walk(m_tiff);
    TiffDirectory dir;
    // IFD0, then the Exif directory it names, then any its own pointer names, each read once.
    // (IFD1's thumbnail and the GPS and interoperability directories are not followed.)
    std::uint32_t next = ifd0;
    while (walk.read(next, &dir)) {
      m_exifPointer.reset();
      for (const TiffEntry &e : dir.entries) act(e);
      if (!m_exifPointer) break;
      next = *m_exifPointer;
    }
  }

 private:
  // A text that could not be read (null) writes nothing; an empty one is written.
  void slot(int id, const QString &text) {
    const QString &field = m_settings.slotField(id);
    if (!field.isEmpty() && !text.isNull()) m_sink.text(field, text);
  }
  void slotTime(int id, std::int32_t value) {
    const QString &field = m_settings.slotField(id);
    if (!field.isEmpty()) m_sink.time(field, value);
  }

  void act(const TiffEntry &e) {
    switch (e.tag) {
      case kTagExifPointer: m_exifPointer = m_tiff.u32(e.field()); return;
      // The GPS and thumbnail directories give no fields: their tags share numbers with those of
      // the maker notes that the map names.
      case kTagGpsPointer: return;
      case kTagImageDescription: slot(kSlotImageDescription, entryText(m_tiff, e)); return;
      case kTagModel:
        m_model = entryText(m_tiff, e);
        lookUp(e);
        return;
      case kTagDateTime:
        if (!m_dateSeen) date(e);
        return;
      case kTagDateTimeOriginal: date(e); return;
      case kTagExposureTime: {
        double n = 0, d = 0;
        if (!entryRational(m_tiff, e, &n, &d)) return;
        slot(kSlotShutter, shutterText(d / n));
        m_shutterSeen = true;
        return;
      }
      case kTagShutterSpeed: {
        double n = 0, d = 0;
        if (m_shutterSeen || !RationalAt(m_tiff, m_tiff.u32(e.field()), &n, &d) || d == 0) return;
        const double v = std::pow(2.0, n / d);
        if (!std::isfinite(v) || v <= 0) return;
        slot(kSlotShutter, shutterText(v));
        m_shutterSeen = true;
        return;
      }
      case kTagFNumber: {
        double n = 0, d = 0;
        if (!entryRational(m_tiff, e, &n, &d)) return;
        slot(kSlotAperture, QString::number(n / d, 'g', 6));
        m_apertureSeen = true;
        return;
      }
      case kTagAperture: {
        double n = 0, d = 0;
        if (m_apertureSeen || !RationalAt(m_tiff, m_tiff.u32(e.field()), &n, &d) || d == 0) return;
        const double f = std::pow(2.0, 0.5 * n / d);
        if (!std::isfinite(f)) return;
        slot(kSlotAperture, QString::number(f, 'g', 6));
        m_apertureSeen = true;
        return;
      }
      case kTagFlash:
        slot(kSlotFlash, (m_tiff.u16(e.field()) & 1) ? QStringLiteral("Y") : QStringLiteral("N"));
        lookUp(e);
        return;
      case kTagFocalLength: focalLength(e); return;
      case kTagUserComment: userComment(e); return;
      case kTagMakerNote:
        if (e.count != 0)
          ReadMakerNote(m_tiff, e.count <= 4 ? e.field() : m_tiff.u32(e.field()), e.count, m_settings, m_sink);
        return;
      default:
        if (e.tag >= kTagWindowsTitle && e.tag <= kTagWindowsSubject) {
          windowsText(e);
          return;
        }
        lookUp(e);
        return;
    }
  }

  // "YYYY:MM:DD HH:MM:SS": the day as seconds since 1970 (the calendar date taken as UTC) and the
  // time of day. A text that is no date ("0000:00:00 00:00:00" of a camera never set) writes
  // nothing; a day that 32 bits of seconds cannot carry as a date writes the time alone.
  void date(const TiffEntry &e) {
    m_dateSeen = true;
    if (!m_settings.writeDates) return;
    const QString text = entryText(m_tiff, e);
    auto part = [&](int at) {
      int v = 0;
      for (int i = at; i < text.size() && text[i].isDigit() && i < at + 9; ++i) v = v * 10 + text[i].digitValue();
      return v;
    };
    const QDate day(part(0), part(5), part(8));
    const int hour = part(11), minute = part(14), second = part(17);
    if (!day.isValid() || part(0) == 0 || hour > 23 || minute > 59 || second > 60) return;
    const qint64 seconds = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    if (seconds >= 86400 && seconds <= std::numeric_limits<std::int32_t>::max())
      slotTime(kSlotDate, std::int32_t(seconds));
    slotTime(kSlotTime, hour * 3600 + minute * 60 + second);
  }

  // The focal length in whole millimetres, times the zoom factor of the settings, or of the
  // camera model, to give what a 35 mm camera would need.
  void focalLength(const TiffEntry &e) {
    double n = 0, d = 0;
    if (!entryRational(m_tiff, e, &n, &d)) return;
    double z = n / d;
    if (m_settings.zoomFactor != 0 && !m_model.isEmpty()) {
      z *= m_settings.zoomFactor;
    } else if (m_settings.tables) {
      const double factor = m_settings.tables->zoomFactors.value(m_model, 0);
      if (factor != 0) z *= factor;
    }
    z = std::floor(z + 0.5);
    if (!std::isfinite(z) || std::fabs(z) > 1e15) return;
    slot(kSlotZoom, QString::number(qint64(z)));
  }

  // An ASCII comment only: zero bytes inside it become blanks, and blanks at its end go.
  void userComment(const TiffEntry &e) {
    std::size_t at = 0, bytes = 0;
    if (e.count < 9 || !TiffValueSpan(m_tiff, TiffEntry{e.tag, kTiffUndefined, e.count, e.at}, &at, &bytes)) return;
    if (m_tiff.data()[at] != 'A') return;
    QByteArray text(reinterpret_cast<const char *>(m_tiff.data() + at + 8), qsizetype(std::min(bytes - 8, kMaxValueText)));
    qsizetype lastNonZero = text.size() - 1;
    while (lastNonZero >= 0 && text[lastNonZero] == '\0') --lastNonZero;
    for (qsizetype i = 0; i < lastNonZero; ++i)
      if (text[i] == '\0') text[i] = ' ';
    if (text.endsWith(' ')) {
      qsizetype end = text.size();
      while (end > 0 && text[end - 1] == ' ') --end;
      text.truncate(end);
    }
    slot(kSlotUserComment, FileText(text.constData(), std::size_t(text.size())));
  }

  // The Windows tags hold UTF-16 (little-endian) texts.
  void windowsText(const TiffEntry &e) {
    std::size_t at = 0, bytes = 0;
    if (!TiffValueSpan(m_tiff, TiffEntry{e.tag, kTiffByte, e.count, e.at}, &at, &bytes)) return;
    bytes = std::min(bytes, kMaxValueText);
    QString text = QLatin1String("");
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
      const char16_t c = char16_t(m_tiff.data()[at + i] | m_tiff.data()[at + i + 1] << 8);
      if (c == 0) break;
      text += QChar(c);
    }
    slot(kSlotTitle + int(e.tag - kTagWindowsTitle), text);
  }

  // A tag of a main directory that the map names, read as the map's entry says.
  void lookUp(const TiffEntry &e) {
    const ExifTagEntry *entry = FindTag(m_settings.tables, e.tag);
    if (!entry) return;
    MappedValue value;
    switch (entry->type) {
      case 2: value.text = entryText(m_tiff, e); break;
      case 3: value = MappedValue::ofNumber(std::int32_t(m_tiff.u16(e.field()))); break;
      case 4:
      case 9: value = MappedValue::ofNumber(std::int32_t(m_tiff.u32(e.field()))); break;
      case 5:
      case 10: {
        double n = 0, d = 0;
        if (RationalAt(m_tiff, m_tiff.u32(e.field()), &n, &d) && d != 0) value.text = TwoDigitText(n / d);
        break;
      }
      default: return;
    }
    WriteMapped(*entry, value, m_sink);
  }

  const TiffBytes m_tiff;
  const CameraReadSettings &m_settings;
  CameraFieldSink &m_sink;
  bool m_dateSeen = false, m_shutterSeen = false, m_apertureSeen = false;
  QString m_model;
  std::optional<std::uint32_t> m_exifPointer;
};

void readExifSegment(const unsigned char *segment, std::size_t size, const CameraReadSettings &settings,
                     CameraFieldSink &sink) {
  if (size <= kTiffInSegment) return;
  TiffBytes tiff;
  std::uint32_t ifd0 = 0;
  if (!ReadTiffHeader(segment + kTiffInSegment, size - kTiffInSegment, TiffHeaderCheck::FirstByte, &tiff, &ifd0)) return;
  ExifReading(tiff, settings, sink).run(ifd0);
}

}  // namespace

QString TwoDigitText(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude >= 0.1 && magnitude < 100) {
    const int decimals = magnitude >= 10 ? 0 : magnitude >= 1 ? 1 : 2;
    QString text = QString::number(value, 'f', decimals);
    if (decimals > 0)
      while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    return text;
  }
  // "2.5e+02" becomes "2.5e+002", "5.0e-02" "5.e-002".
  QString text = QString::number(value, 'e', 1);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  QString mantissa = text.left(e), exponent = text.mid(e + 2);
  if (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
  while (exponent.size() < 3) exponent.prepend(QLatin1Char('0'));
  return mantissa + QLatin1Char('e') + text[e + 1] + exponent;
}

QString FileText(const char *bytes, std::size_t size) {
  const std::size_t length = std::size_t(std::find(bytes, bytes + size, '\0') - bytes);
  const QByteArrayView view(bytes, qsizetype(length));
  bool ascii = true;
  for (char c : view) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return QString::fromLatin1(view);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(view);
  return utf8.hasError() ? QString::fromLatin1(view) : text;
}

void ReadCameraData(const unsigned char *jpeg, std::size_t size, const CameraReadSettings &settings,
                    CameraFieldSink &sink) {
  const CameraSegment segment = FindCameraSegment(jpeg, size);
  if (segment.kind != CameraSegment::Exif && segment.kind != CameraSegment::App12) return;
  // A segment cut short by the end of the bytes is read as far as it goes.
  const std::size_t length = std::min(segment.end, size) - segment.at;
  if (segment.kind == CameraSegment::Exif)
    readExifSegment(jpeg + segment.at, length, settings, sink);
  else
    ReadApp12Segment(jpeg + segment.at, length, settings, sink);
}

bool IsCameraFileName(const QString &path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < slash) return false;
  const QStringView ext = QStringView(path).mid(dot);
  for (const char *known : {".jpg", ".jps", ".mpo", ".jpeg", ".jpe"})
    if (ext.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace darevir
