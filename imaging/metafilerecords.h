// Reading the little-endian fields of one metafile record without ever stepping past its end.
// Every number the players take from a file goes through a RecordView: a read outside the record
// gives 0 instead of touching memory that is not the record's, and has() lets a player refuse a
// record whose fixed fields are cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class RecordView {
 public:
  RecordView() = default;
  RecordView(const unsigned char *data, std::size_t size) : m_data(size ? data : nullptr), m_size(data ? size : 0) {}

  std::size_t size() const { return m_size; }
  const unsigned char *data() const { return m_data; }
  bool empty() const { return m_size == 0; }
  // Whether bytes [offset, offset + count) lie inside the record (overflow-safe).
  bool has(std::size_t offset, std::size_t count) const { return offset <= m_size && count <= m_size - offset; }

  std::uint8_t u8(std::size_t offset) const { return has(offset, 1) ? m_data[offset] : 0; }
  std::uint16_t u16(std::size_t offset) const { return std::uint16_t(read<2>(offset)); }
  std::int16_t s16(std::size_t offset) const { return std::int16_t(std::uint16_t(read<2>(offset))); }
  std::uint32_t u32(std::size_t offset) const { return std::uint32_t(read<4>(offset)); }
  std::int32_t s32(std::size_t offset) const { return std::int32_t(std::uint32_t(read<4>(offset))); }
  float f32(std::size_t offset) const {
    const std::uint32_t bits = u32(offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }

  // The bytes [offset, offset + count) as a view of their own, cut to what the record holds.
  RecordView sub(std::size_t offset, std::size_t count) const {
    if (offset >= m_size) return {};
    return RecordView(m_data + offset, count < m_size - offset ? count : m_size - offset);
  }
  RecordView from(std::size_t offset) const { return sub(offset, m_size); }

 private:
  template <int N>
  std::uint64_t read(std::size_t offset) const {
    if (!has(offset, N)) return 0;
    std::uint64_t value = 0;
    for (int i = N - 1; i >= 0; --i) value = (value << 8) | m_data[offset + std::size_t(i)];
    return value;
  }

  const unsigned char *m_data = nullptr;
  std::size_t m_size = 0;
};

// Steps over the records of a metafile. A Windows-metafile record starts with its size in 16-bit
// words (32 bits) and its function (16 bits); an enhanced-metafile record with its type and its
// size in bytes (32 bits each). The cursor stops at the end record, at the end of the bytes, or at
// a size smaller than a record header or reaching past the end (the file is then damaged).
class RecordCursor {
 public:
  enum class Format { Windows, Enhanced };
  RecordCursor(const RecordView &records, Format format) : m_records(records), m_format(format) {}
  // The next record's type and parameters (the bytes after its header); false at the end.
  bool next(std::uint32_t *type, RecordView *params);
  bool damaged() const { return m_damaged; }
  std::size_t offset() const { return m_at; }          // just behind the last record read
  std::size_t recordStart() const { return m_start; }  // where the last record read starts

 private:
  RecordView m_records;
  Format m_format;
  std::size_t m_at = 0, m_start = 0;
  bool m_done = false, m_damaged = false;
};

// Where a walk over a metafile's records stopped.
struct RecordWalk {
  std::size_t validBytes = 0;  // bytes up to the end of the last whole record (the end record included)
  std::int64_t count = 0;      // records before the end record
  bool damaged = false;        // a record's size was impossible before the end record
  bool tooMany = false;        // the record limit cut the walk short
};

RecordWalk WalkRecords(const RecordView &records, RecordCursor::Format format, std::int64_t maxRecords);
