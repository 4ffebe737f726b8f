// The camera data of a JPEG picture read into custom fields: the first Exif APP1 segment (IFD0 and
// the Exif directory with the maker note of a few makes) or, for older cameras, the first APP12
// text block, whichever comes first among the segments in front of the picture. The
// fifteen field slots receive the shot's date and time, exposure, aperture, flash, zoom and the
// picture's texts; every other tag reaches a custom field through the tag map.
//
// Everything is read within the bytes given: an offset, count or text that reaches beyond them
// ends the reading of that value, and a directory is read once however the pointers lead.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "plugins/camera/tagmap.h"

namespace darevir {

// The field slots, by id.
enum SlotId : int {
  kSlotDate = 201,
  kSlotTime = 202,
  kSlotShutter = 203,
  kSlotAperture = 204,
  kSlotFlash = 205,
  kSlotZoom = 206,
  kSlotMacro = 207,
  kSlotResolution = 208,
  kSlotImageDescription = 209,
  kSlotUserComment = 210,
  kSlotTitle = 211,  // to 215: the Windows title, comment, author, keywords and subject
  kSlotSubject = 215,
};
constexpr int kFirstSlot = kSlotDate;
constexpr int kSlotCount = 15;

// Where the values go: the custom field of that name receives a text, or a date or time value
// (seconds since 1970-01-01 UTC for a date, seconds since midnight for a time of day).
class CameraFieldSink {
 public:
  virtual ~CameraFieldSink() = default;
  virtual void text(const QString &field, const QString &value) = 0;
  virtual void time(const QString &field, std::int32_t value) = 0;
};

// What one reading needs: the custom field of each slot (empty: not written), the zoom factor
// of the settings and the configuration's tables.
struct CameraReadSettings {
  std::array<QString, kSlotCount> slotFields;
  bool writeDates = true;  // dates and times are written (the program offers what that needs)
  double zoomFactor = 1;
  const CameraTables *tables = nullptr;

  const QString &slotField(int id) const { return slotFields[std::size_t(id - kFirstSlot)]; }
};

// The longest text taken from a value.
constexpr std::size_t kMaxValueText = 10239;

// Reads the camera data of a JPEG's bytes (all of them, or the first ones up to past the camera
// data) into the sink. Bytes that are no JPEG give nothing.
void ReadCameraData(const unsigned char *jpeg, std::size_t size, const CameraReadSettings &settings,
                    CameraFieldSink &sink);

// The file types read: ".jpg", ".jps", ".mpo", ".jpeg" and ".jpe", in any case.
bool IsCameraFileName(const QString &path);
// Reads the camera data of a file: only its first bytes, as far as the segments in front of its
// picture reach. Files of other types, and files that cannot be opened, give nothing.
void ReadCameraFile(const QString &path, const CameraReadSettings &settings, CameraFieldSink &sink);

// --- the pieces, for the tests ---

// The value as a text with two significant digits in the form cameras' readers wrote it: fixed
// from 0.1 to below 100 ("2.5", "2.", "0.25", "28"), else with a three-digit exponent
// ("5.e-002", "2.5e+002").
QString TwoDigitText(double value);
// A text of the file: UTF-8 when it reads as UTF-8, else Latin-1; up to the first zero byte.
QString FileText(const char *bytes, std::size_t size);

}  // namespace darevir
