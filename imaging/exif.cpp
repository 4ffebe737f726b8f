// Reading and rewriting the Exif TIFF structure of a JPEG's APP1 segment, bounded by the bytes
// present: a directory or value that would lie beyond them is not followed.
#include "imaging/exif.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/orientation.h"
#include "imaging/tiffdirectory.h"

namespace {

constexpr unsigned kTagOrientation = 0x0112;
constexpr unsigned kTagStripOffsets = 0x0111;
constexpr unsigned kTagThumbnailOffset = 0x0201;  // JPEGInterchangeFormat
constexpr unsigned kTagThumbnailLength = 0x0202;  // JPEGInterchangeFormatLength
constexpr unsigned kTypeShort = 3;
constexpr unsigned kTypeLong = 4;

// The TIFF structure behind the Exif header, read through the shared directory reader and
// written in place; offsets count from its first byte.
class TiffBlock {
 public:
  TiffBlock(unsigned char *bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

  // Reads the byte-order mark and 42; the offset of IFD0.
  bool open(std::uint32_t *ifd0) { return ReadTiffHeader(m_bytes, m_size, TiffHeaderCheck::Strict, &m_read, ifd0); }

  const TiffBytes &bytesRead() const { return m_read; }
  std::size_t size() const { return m_size; }
  bool holds(std::uint64_t at, std::uint64_t n) const { return m_read.holds(at, n); }
  unsigned u16(std::size_t at) const { return m_read.u16(at); }
  std::uint32_t u32(std::size_t at) const { return m_read.u32(at); }
  void put16(std::size_t at, unsigned v) {
    const bool big = m_read.bigEndian();
    m_bytes[at + (big ? 0 : 1)] = static_cast<unsigned char>(v >> 8);
    m_bytes[at + (big ? 1 : 0)] = static_cast<unsigned char>(v);
  }
  void put32(std::size_t at, std::uint32_t v) {
    const bool big = m_read.bigEndian();
    put16(at + (big ? 0 : 2), v >> 16);
    put16(at + (big ? 2 : 0), v & 0xFFFF);
  }
  const unsigned char *bytes() const { return m_bytes; }
  unsigned char *bytes() { return m_bytes; }

 private:
  unsigned char *m_bytes;
  std::size_t m_size;
  TiffBytes m_read;
};

// One number held in an entry's own four bytes (a SHORT or LONG of count 1).
struct Field {
  std::size_t at = 0;  // of the value; 0 when the tag is absent or not such a number
  unsigned type = 0;

  bool present() const { return at != 0; }
  std::uint32_t value(const TiffBlock &t) const { return type == kTypeShort ? t.u16(at) : t.u32(at); }
  void set(TiffBlock &t, std::uint32_t v) const {
    if (type == kTypeShort)
      t.put16(at, v);
    else
      t.put32(at, v);
  }
};

struct Directory {
  std::size_t begin = 0, end = 0;  // the directory's own bytes, its link included
  std::size_t linkAt = 0;          // the four bytes naming the next directory; 0 when they are missing
  std::vector<Field> orientations;  // every Orientation entry; readers take the first
  Field thumbnailOffset;
  Field thumbnailLength;
  bool strips = false;  // an uncompressed thumbnail

  bool overlaps(std::size_t at, std::size_t n) const { return at < end && begin < at + n; }
};

// Reads the directory at `at`; false when its entries lie beyond the bytes present.
bool readDirectory(const TiffBlock &t, std::uint32_t at, Directory *dir) {
  TiffDirectory read;
  if (at < 8 || !ReadTiffDirectory(t.bytesRead(), at, &read)) return false;
  dir->begin = at;
  dir->linkAt = read.linkAt;
  dir->end = read.end;
  for (const TiffEntry &e : read.entries) {
    if (e.tag == kTagStripOffsets) dir->strips = true;
    if (e.count != 1 || (e.type != kTypeShort && e.type != kTypeLong)) continue;
    const Field field{e.field(), e.type};
    if (e.tag == kTagOrientation) dir->orientations.push_back(field);
    if (e.tag == kTagThumbnailOffset && !dir->thumbnailOffset.present()) dir->thumbnailOffset = field;
    if (e.tag == kTagThumbnailLength && !dir->thumbnailLength.present()) dir->thumbnailLength = field;
  }
  return true;
}

}  // namespace

bool IsExifSegment(const unsigned char *data, std::size_t size) {
  return data && size >= kExifHeaderBytes && std::memcmp(data, "Exif\0\0", kExifHeaderBytes) == 0;
}

int ExifOrientation(const unsigned char *data, std::size_t size) {
  if (!IsExifSegment(data, size)) return kOrientNormal;
  // Only read: the block's bytes are not written through this view.
  TiffBlock t(const_cast<unsigned char *>(data) + kExifHeaderBytes, size - kExifHeaderBytes);
  std::uint32_t ifd0 = 0;
  Directory dir;
  if (!t.open(&ifd0) || !readDirectory(t, ifd0, &dir) || dir.orientations.empty()) return kOrientNormal;
  const std::uint32_t value = dir.orientations.front().value(t);
  return IsPictureOrientation(int(value)) ? int(value) : kOrientNormal;
}

bool FindJpegExifSegment(const unsigned char *jpeg, std::size_t size, std::size_t *dataOffset,
                         std::size_t *dataSize) {
  if (!jpeg || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  std::size_t i = 2;
  while (i + 4 <= size) {
    if (jpeg[i] != 0xFF) return false;
    const unsigned char marker = jpeg[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or the first scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const std::size_t length = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (length < 2 || length > size - i - 2) return false;
    if (marker == 0xE1 && IsExifSegment(jpeg + i + 4, length - 2)) {
      *dataOffset = i + 4;
      *dataSize = length - 2;
      return true;
    }
    i += 2 + length;
  }
  return false;
}

bool MakeExifUpright(QByteArray *data, std::size_t maxSize, const ExifThumbnailTurn &turnThumbnail) {
  if (!data || !IsExifSegment(reinterpret_cast<const unsigned char *>(data->constData()), std::size_t(data->size())))
    return false;
  QByteArray work = *data;
  const auto blockOf = [](QByteArray &bytes) {
    return TiffBlock(reinterpret_cast<unsigned char *>(bytes.data()) + kExifHeaderBytes,
                     std::size_t(bytes.size()) - kExifHeaderBytes);
  };
  TiffBlock t = blockOf(work);
  std::uint32_t ifd0 = 0;
  Directory first, second;
  if (!t.open(&ifd0) || !readDirectory(t, ifd0, &first)) return false;
  const std::uint32_t ifd1 = first.linkAt ? t.u32(first.linkAt) : 0;
  // IFD1 lying over IFD0 is no directory of its own.
  const bool hasSecond =
      ifd1 != 0 && readDirectory(t, ifd1, &second) && !first.overlaps(second.begin, second.end - second.begin);
  // What becomes of IFD1: kept, unlinked (a link to nothing readable, or a thumbnail that cannot be
  // turned, so that no reader finds one turned the wrong way), or given a turned thumbnail.
  bool unlink = ifd1 != 0 && !hasSecond;
  QByteArray turned;
  std::size_t at = 0, length = 0;
  bool atEnd = false;
  if (hasSecond && second.thumbnailOffset.present() && second.thumbnailLength.present()) {
    at = second.thumbnailOffset.value(t);
    length = second.thumbnailLength.value(t);
    // The directories are rewritten below: a thumbnail lying over them is no thumbnail.
    const bool sound = length >= 2 && t.holds(at, length) && t.bytes()[at] == 0xFF && t.bytes()[at + 1] == 0xD8 &&
                       !first.overlaps(at, length) && !second.overlaps(at, length);
    if (sound) {
      const QByteArray thumbnail(reinterpret_cast<const char *>(t.bytes()) + at, qsizetype(length));
      if (!turnThumbnail || !turnThumbnail(thumbnail, &turned)) turned.clear();
    }
    const std::size_t size = std::size_t(turned.size());
    // The last thing in the data takes whatever room it needs there; elsewhere it must fit its place.
    // Writers align the end of the data: up to three zero bytes behind it leave it the last thing.
    const auto last = [&] {
      const std::size_t behind = t.size() - (at + length);
      if (behind > 3) return false;
      for (std::size_t i = at + length; i < t.size(); ++i)
        if (t.bytes()[i] != 0) return false;
      return true;
    };
    atEnd = sound && last() && kExifHeaderBytes + at + size <= maxSize &&
            (second.thumbnailLength.type == kTypeLong || size <= 0xFFFF);
    if (turned.isEmpty() || (!atEnd && size > length)) {
      turned.clear();
      unlink = true;
    }
  } else if (hasSecond && second.strips) {
    unlink = true;  // an uncompressed thumbnail is not turned here
  }

  if (!turned.isEmpty()) {
    const std::size_t size = std::size_t(turned.size());
    if (atEnd) {
      work.truncate(qsizetype(kExifHeaderBytes + at));
      work.append(turned);
      t = blockOf(work);
      std::uint32_t again = 0;
      t.open(&again);
    } else {
      std::memcpy(t.bytes() + at, turned.constData(), size);
      std::memset(t.bytes() + at + size, 0, length - size);  // the bytes it no longer needs
    }
    second.thumbnailLength.set(t, std::uint32_t(size));
  }
  if (unlink) t.put32(first.linkAt, 0);
  for (const Field &f : first.orientations) f.set(t, kOrientNormal);
  if (hasSecond)
    for (const Field &f : second.orientations) f.set(t, kOrientNormal);
  *data = work;
  return true;
}
