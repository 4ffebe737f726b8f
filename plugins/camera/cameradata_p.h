// What the parts of the camera-data reader share: the state of one reading, the tag map's
// lookups and how a mapped value is written.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/tiffdirectory.h"
#include "plugins/camera/cameradata.h"

namespace darevir::detail {

// The segment the camera data lies in, found by walking the markers from the start of the JPEG.
struct CameraSegment {
  enum Kind { None, Exif, App12, More } kind = None;  // More: the walk goes on past the bytes at hand
  std::size_t at = 0;   // its marker
  std::size_t end = 0;  // just behind it as its length says (perhaps beyond the bytes at hand)
};
CameraSegment FindCameraSegment(const unsigned char *jpeg, std::size_t size);

// A value read for the tag map: a text, and for numbers the number too.
struct MappedValue {
  QString text;
  bool isNumber = false;
  std::int32_t number = 0;

  static MappedValue ofNumber(std::int32_t n) { return {QString::number(n), true, n}; }
};

// Writes a value to the entry's field: an empty text writes nothing, and the numbers of entries
// of Type 3 or 4 become their value texts where the map has one.
void WriteMapped(const ExifTagEntry &entry, const MappedValue &value, CameraFieldSink &sink);

// The first map entry of the tag, or null.
const ExifTagEntry *FindTag(const CameraTables *tables, unsigned tag);

// The zero-terminated text of `size` bytes at `at`, at most kMaxValueText of them; a null text when
// they do not lie within the bytes.
QString TextAt(const TiffBytes &tiff, std::size_t at, std::size_t size);
// The rational at `at` as numerator and denominator (each signed 32 bits); false beyond the bytes.
bool RationalAt(const TiffBytes &tiff, std::size_t at, double *numerator, double *denominator);

// Reads the maker note (the value of tag 0x927C of `count` bytes at `at` of the Exif structure).
void ReadMakerNote(const TiffBytes &tiff, std::size_t at, std::size_t count, const CameraReadSettings &settings,
                   CameraFieldSink &sink);
// Reads the APP12 text block of the segment (its marker first).
void ReadApp12Segment(const unsigned char *segment, std::size_t size, const CameraReadSettings &settings,
                      CameraFieldSink &sink);

}  // namespace darevir::detail
