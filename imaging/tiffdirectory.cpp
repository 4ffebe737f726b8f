// Reading TIFF directories within the bytes present.
#include "imaging/tiffdirectory.h"

#include <algorithm>

namespace {
// Parses a TIFF header, then directories and the places of their values, proving that a range is
// present before reading it. Results are offsets into the caller's buffer, which must outlive them
// because nothing is copied. Following next links is left to the caller, through TiffDirectoryWalk
// when loops are possible.
constexpr std::size_t kEntryBytes = 12;
}  // namespace

bool ReadTiffHeader(const unsigned char *data, std::size_t size, TiffHeaderCheck check, TiffBytes *tiff,
                    std::uint32_t *ifd0) {
  if (!data || size < 8) return false;
  bool big = data[0] != 'I';
  if (check == TiffHeaderCheck::Strict) {
    if (data[0] == 'I' && data[1] == 'I')
      big = false;
    else if (data[0] == 'M' && data[1] == 'M')
      big = true;
    else
      return false;
  }
  const TiffBytes bytes(data, size, big);
  if (check == TiffHeaderCheck::Strict && bytes.u16(2) != 42) return false;
  *tiff = bytes;
  *ifd0 = bytes.u32(4);
  return true;
}

unsigned TiffTypeBytes(unsigned type) {
  switch (type) {
    case kTiffByte: case kTiffAscii: case kTiffSByte: case kTiffUndefined: return 1;
    case kTiffShort: case kTiffSShort: return 2;
    case kTiffLong: case kTiffSLong: case kTiffFloat: return 4;
    case kTiffRational: case kTiffSRational: case kTiffDouble: return 8;
    default: return 0;
  }
}

bool TiffValueSpan(const TiffBytes &tiff, const TiffEntry &entry, std::size_t *at, std::size_t *bytes) {
  const unsigned element = TiffTypeBytes(entry.type);
  if (element == 0) return false;
  // The product needs 64 bits: 0x20000000 elements of 8 bytes would wrap to 0 in 32 bits and pass
  // the range check.
  const std::uint64_t total = std::uint64_t(element) * entry.count;
  if (!tiff.holds(entry.field(), 4)) return false;
  // Two shorts (4 bytes) sit in the field itself; three (6 bytes) lie at the offset it holds.
  const std::uint64_t where = total <= 4 ? entry.field() : tiff.u32(entry.field());
  if (!tiff.holds(where, total)) return false;
  *at = std::size_t(where);
  *bytes = std::size_t(total);
  return true;
}

bool ReadTiffDirectory(const TiffBytes &tiff, std::uint32_t offset, TiffDirectory *directory) {
  if (!tiff.holds(offset, 2)) return false;
  const unsigned count = tiff.u16(offset);
  const std::size_t first = std::size_t(offset) + 2;
  // Checked before reserve(), so a false count cannot allocate for entries that are not there, and
  // a failure leaves *directory untouched.
  if (!tiff.holds(first, std::uint64_t(count) * kEntryBytes)) return false;
  const std::size_t end = first + std::size_t(count) * kEntryBytes;
  directory->offset = offset;
  directory->entries.clear();
  directory->entries.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = first + std::size_t(i) * kEntryBytes;
    directory->entries.push_back(TiffEntry{tiff.u16(e), tiff.u16(e + 2), tiff.u32(e + 4), e});
  }
  // A missing link is accepted as the end of the chain. Two entries at offset 8 span 10 to 33, so
  // the link is at 34 and end becomes 38.
  directory->linkAt = tiff.holds(end, 4) ? end : 0;
  directory->next = directory->linkAt ? tiff.u32(end) : 0;
  directory->end = directory->linkAt ? end + 4 : end;
  return true;
}

bool TiffDirectoryWalk::read(std::uint32_t offset, TiffDirectory *directory) {
  if (m_read.size() >= std::size_t(kMaxTiffDirectories)) return false;
  if (std::find(m_read.begin(), m_read.end(), offset) != m_read.end()) return false;
  // Recorded before the read, so an offset that fails also counts towards the limit and is not
  // tried again.
  m_read.push_back(offset);
  return ReadTiffDirectory(m_tiff, offset, directory);
}
