// The maker notes: a directory in a layout of the camera's maker, whose entries reach custom
// fields through the tag map only. Where the directory lies, in which byte order it is written and
// where its offsets count from depends on the maker's header:
//
//   begins with          directory at   byte order                offsets from
//   "Nikon\0"            18             its own header's, at 10   its own TIFF header, at 10
//   "OLYMP\0"            8              the file's                the file's TIFF header
//   "KYOCERA"            22             the file's                the file's TIFF header
//   "FUJIFILM"           12             little-endian             the start of the maker note
//   "EPSON\0"            8              the file's                the file's TIFF header
//   anything else        0              the file's                the file's TIFF header
#include <cstring>

#include "plugins/camera/cameradata_p.h"

namespace darevir::detail {

namespace {

// A maker note holds a few dozen entries: more means it is not one this reader knows.
constexpr unsigned kMaxMakerNoteEntries = 49;

struct MakerLayout {
  TiffBytes bytes;          // what its offsets count from, in its byte order
  std::size_t directory;    // where its directory lies in those bytes
};

bool begins(const TiffBytes &tiff, std::size_t at, const char *text, std::size_t length) {
  return tiff.holds(at, length) && std::memcmp(tiff.data() + at, text, length) == 0;
}

MakerLayout layoutOf(const TiffBytes &tiff, std::size_t at) {
  if (begins(tiff, at, "Nikon\0", 6)) {
    const bool big = !tiff.holds(at + 10, 1) || tiff.data()[at + 10] != 'I';
    return {tiff.from(at + 10, big), 8};
  }
  if (begins(tiff, at, "OLYMP\0", 6) || begins(tiff, at, "EPSON\0", 6)) return {tiff, at + 8};
  if (begins(tiff, at, "KYOCERA", 7)) return {tiff, at + 22};
  if (begins(tiff, at, "FUJIFILM", 8)) return {tiff.from(at, false), 12};
  return {tiff, at};
}

// The element `index` of 16-bit numbers: in the value field when the entry holds at most two,
// else at its offset. An element the entry does not have gives nothing.
bool shortElement(const TiffBytes &bytes, const TiffEntry &e, int index, std::int32_t *value) {
  if (index < 0 || std::uint32_t(index) >= e.count) return false;
  const std::size_t at = e.count <= 2 ? e.field() + 2 * std::size_t(index)
                                      : std::size_t(bytes.u32(e.field())) + 2 * std::size_t(index);
  if (!bytes.holds(at, 2)) return false;
  *value = std::int32_t(bytes.u16(at));
  return true;
}

// The element `index` of `size` bytes (2 or 4) among the entry's undefined bytes.
bool rawElement(const TiffBytes &bytes, const TiffEntry &e, int index, unsigned size, std::int32_t *value) {
  std::size_t at = 0, length = 0;
  if (index < 0 || !TiffValueSpan(bytes, e, &at, &length)) return false;
  const std::uint64_t offset = std::uint64_t(index) * size;
  if (offset + size > length) return false;
  *value = size == 2 ? std::int32_t(bytes.u16(at + std::size_t(offset))) : std::int32_t(bytes.u32(at + std::size_t(offset)));
  return true;
}

// The value of a maker-note entry for one map entry, read by the maker note's own type.
bool makerValue(const TiffBytes &bytes, const TiffEntry &e, const ExifTagEntry &map, MappedValue *value) {
  std::int32_t n = 0;
  switch (e.type) {
    case kTiffAscii: {
      std::size_t at = 0, length = 0;
      if (!TiffValueSpan(bytes, e, &at, &length)) return false;
      value->text = TextAt(bytes, at, length);
      return true;
    }
    case kTiffShort:
      if (!shortElement(bytes, e, map.offset, &n)) return false;
      *value = MappedValue::ofNumber(n);
      return true;
    case kTiffLong:
    case kTiffSLong:
      *value = MappedValue::ofNumber(std::int32_t(bytes.u32(e.field())));
      return true;
    case kTiffRational:
    case kTiffSRational: {
      double numerator = 0, denominator = 0;
      if (!RationalAt(bytes, bytes.u32(e.field()), &numerator, &denominator)) return false;
      value->text = TwoDigitText(numerator / (denominator == 0 ? 1 : denominator));
      return true;
    }
    case kTiffUndefined:
      if (map.type == 3 && rawElement(bytes, e, map.offset, 2, &n)) {
        *value = MappedValue::ofNumber(n);
        return true;
      }
      if ((map.type == 4 || map.type == 9) && rawElement(bytes, e, map.offset, 4, &n)) {
        *value = MappedValue::ofNumber(n);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void ReadMakerNote(const TiffBytes &tiff, std::size_t at, std::size_t count, const CameraReadSettings &settings,
                   CameraFieldSink &sink) {
  if (!settings.tables || settings.tables->tagMap.empty() || count == 0 || !tiff.holds(at, 1)) return;
  const MakerLayout layout = layoutOf(tiff, at);
  if (!layout.bytes.holds(layout.directory, 2)) return;
  const unsigned entries = layout.bytes.u16(layout.directory);
  if (entries < 1 || entries > kMaxMakerNoteEntries) return;
  TiffDirectory dir;
  if (layout.directory > 0xFFFFFFFFu || !ReadTiffDirectory(layout.bytes, std::uint32_t(layout.directory), &dir)) return;
  // One maker-note entry may fill several fields: every map entry of its tag, in map order.
  for (const TiffEntry &e : dir.entries) {
    for (const ExifTagEntry &map : settings.tables->tagMap) {
      if (map.tag != e.tag) continue;
      MappedValue value;
      if (makerValue(layout.bytes, e, map, &value)) WriteMapped(map, value, sink);
    }
  }
}

}  // namespace darevir::detail
