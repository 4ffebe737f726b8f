// Walking the records of a metafile.
#include "imaging/metafilerecords.h"

bool RecordCursor::next(std::uint32_t *type, RecordView *params) {
  const bool windows = m_format == Format::Windows;
  const std::size_t header = windows ? 6 : 8;
  if (m_done || !m_records.has(m_at, header)) return false;
  // Windows sizes count 16-bit words; the doubling runs in 64 bits because 0x80000000 words would
  // wrap to 0 in 32.
  const std::uint64_t bytes = windows ? std::uint64_t(m_records.u32(m_at)) * 2 : m_records.u32(m_at + 4);
  // A size of 0 would keep the cursor in place forever, so it ends the walk, with m_at still
  // behind the last whole record.
  if (bytes < header || bytes > m_records.size() - m_at) {
    m_damaged = m_done = true;
    return false;
  }
  m_start = m_at;
  m_at += std::size_t(bytes);
  *type = windows ? m_records.u16(m_start + 4) : m_records.u32(m_start);
  *params = m_records.sub(m_start + header, std::size_t(bytes) - header);
  // The end record: function 0 in a Windows metafile, type 14 in an enhanced one.
  if (*type == (windows ? 0u : 14u)) m_done = true;
  return !m_done;
}

RecordWalk WalkRecords(const RecordView &records, RecordCursor::Format format, std::int64_t maxRecords) {
  RecordWalk walk;
  RecordCursor cursor(records, format);
  std::uint32_t type;
  RecordView params;
  while (cursor.next(&type, &params)) {
    // Tested only once next() has delivered a further record, so exactly maxRecords records
    // followed by an end record still pass.
    if (walk.count >= maxRecords) {
      walk.tooMany = true;
      walk.validBytes = cursor.recordStart();
      return walk;
    }
    ++walk.count;
  }
  walk.damaged = cursor.damaged();
  walk.validBytes = cursor.offset();
  return walk;
}
