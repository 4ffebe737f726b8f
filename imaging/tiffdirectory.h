// The directories (IFDs) of a TIFF structure as Exif data and camera maker notes hold them: the
// bytes in their byte order, a directory's 12-byte entries and its link to the next, and where an
// entry's value lies. Every read is checked against the bytes present, and a walk over several
// directories reads each one once, so that a chain or a pointer that leads back ends instead of
// going round for ever. Only the standard library: the camera plug-in compiles this file into
// itself, and the program's Exif code (exif.cpp) reads through it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes of a TIFF structure in its byte order; offsets count from its first byte.
class TiffBytes {
 public:
  TiffBytes() = default;
  TiffBytes(const unsigned char *data, std::size_t size, bool bigEndian)
      : m_data(data), m_size(data ? size : 0), m_big(bigEndian) {}

  const unsigned char *data() const { return m_data; }
  std::size_t size() const { return m_size; }
  bool bigEndian() const { return m_big; }
  bool holds(std::uint64_t at, std::uint64_t n) const { return at <= m_size && n <= m_size - at; }
  // The numbers at `at`, which the caller checked with holds().
  unsigned u16(std::size_t at) const {
    return m_big ? unsigned(m_data[at] << 8 | m_data[at + 1]) : unsigned(m_data[at + 1] << 8 | m_data[at]);
  }
  std::uint32_t u32(std::size_t at) const {
    return m_big ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at + 2)) << 16 | u16(at);
  }
  // The bytes from `at` on, read in the given order (a maker note with offsets of its own); empty
  // when `at` lies beyond them.
  TiffBytes from(std::size_t at, bool bigEndian) const {
    return at <= m_size ? TiffBytes(m_data + at, m_size - at, bigEndian) : TiffBytes(nullptr, 0, bigEndian);
  }

 private:
  const unsigned char *m_data = nullptr;
  std::size_t m_size = 0;
  bool m_big = false;
};

// How strictly a TIFF header is read: as TIFF says ("II" or "MM", then 42), or as camera-data
// readers of old did, by the first byte alone ("I" little-endian, anything else big-endian) and
// without looking at the 42.
enum class TiffHeaderCheck { Strict, FirstByte };

// Reads the header at the start of the bytes: the structure in its byte order, and the offset of
// IFD0. False when fewer than 8 bytes are there or (Strict) the header is no TIFF header.
bool ReadTiffHeader(const unsigned char *data, std::size_t size, TiffHeaderCheck check, TiffBytes *tiff,
                    std::uint32_t *ifd0);

// The TIFF types.
enum TiffType : unsigned {
  kTiffByte = 1, kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5, kTiffSByte = 6,
  kTiffUndefined = 7, kTiffSShort = 8, kTiffSLong = 9, kTiffSRational = 10, kTiffFloat = 11, kTiffDouble = 12,
};
// The bytes of one element of a type; 0 for a type TIFF does not define.
unsigned TiffTypeBytes(unsigned type);

// One 12-byte entry of a directory.
struct TiffEntry {
  unsigned tag = 0;
  unsigned type = 0;
  std::uint32_t count = 0;
  std::size_t at = 0;  // where its 12 bytes begin

  // Where its four-byte value field lies: the value itself when it fits there, else its offset.
  std::size_t field() const { return at + 8; }
};

// Where an entry's elements lie (its value field when they fit in its four bytes, else the
// offset it holds) and how many bytes they take; false for an unknown type or elements that do
// not lie wholly within the bytes.
bool TiffValueSpan(const TiffBytes &tiff, const TiffEntry &entry, std::size_t *at, std::size_t *bytes);

// One directory.
struct TiffDirectory {
  std::uint32_t offset = 0;
  std::vector<TiffEntry> entries;
  std::size_t linkAt = 0;  // the four bytes naming the next directory; 0 when the bytes end before them
  std::uint32_t next = 0;  // the next directory's offset; 0 for none
  std::size_t end = 0;     // just behind the directory (behind its link when it is there)
};

// Reads the directory at `offset`: its entry count and its entries, which must lie within the
// bytes; false otherwise.
bool ReadTiffDirectory(const TiffBytes &tiff, std::uint32_t offset, TiffDirectory *directory);

// The most directories one walk reads: a structure that names more is damaged or made to waste
// time (an Exif block holds five or six).
constexpr int kMaxTiffDirectories = 64;

// Reads the directories of one structure, each at most once: a directory named again (a chain or
// a pointer leading back, or two pointers to one place) is refused, as is every directory after
// kMaxTiffDirectories.
class TiffDirectoryWalk {
 public:
  explicit TiffDirectoryWalk(const TiffBytes &tiff) : m_tiff(tiff) {}
  // False when the directory was read before, too many were read, or it lies beyond the bytes.
  bool read(std::uint32_t offset, TiffDirectory *directory);

 private:
  TiffBytes m_tiff;
  std::vector<std::uint32_t> m_read;
};
