// The binary archive of album files: little-endian numbers and the length-prefixed text form,
// read through a bounded reader and written through a buffered writer. Every read is checked
// against the bytes that are actually left, so a damaged or cut file ends in an error value with a
// sentence, never in a crash or an allocation sized by a number from the file.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/fileerror.h"

class ArchiveBytes;
class QIODevice;

// What went wrong reading or writing an album: the project's one error value.
using ArchiveError = FileError;

// Longest text an archive may hold, in UTF-16 units. Album texts are titles, comments, paths and
// play commands; a longer one is a damaged length word, refused before anything is allocated.
constexpr std::uint32_t kMaxArchiveStringChars = 1u << 24;

// Reads an archive from a device between its position at construction and an end offset. The first
// failure sticks: later reads return zero values and leave the error as it was, so a reader can
// read a whole record and test ok() once.
class ArchiveReader {
 public:
  // end: absolute device offset where the archive's bytes stop (normally the file size).
  ArchiveReader(QIODevice &device, std::int64_t end);
  ArchiveReader(const ArchiveReader &) = delete;
  ArchiveReader &operator=(const ArchiveReader &) = delete;
  ~ArchiveReader();

  bool ok() const { return !m_error.isError(); }
  const ArchiveError &error() const { return m_error; }
  // Records a failure unless one is already recorded.
  void fail(ArchiveError::Kind kind, const QString &text);

  std::int64_t position() const { return m_bufferPos + std::int64_t(m_next); }
  std::int64_t remaining() const { return ok() ? m_end - position() : 0; }
  // Moves to an absolute offset (the headerless form restarts at the first byte).
  bool seek(std::int64_t absolute);

  std::uint8_t readU8();
  std::uint16_t readU16();
  std::uint32_t readU32();
  std::int32_t readI32() { return std::int32_t(readU32()); }
  std::int16_t readI16() { return std::int16_t(readU16()); }
  bool readBytes(void *destination, std::int64_t count);
  bool skip(std::int64_t count);
  // The text form; narrow texts are widened byte by byte.
  QString readString();
  // Checks that count records of at least minBytesEach bytes can still follow; fails as corrupt
  // (with what in the sentence) when they cannot. Call before allocating for a count.
  bool checkCount(std::uint64_t count, std::uint64_t minBytesEach, const char *what);
  // The archive's bytes for reading back later at the offsets position() gave (the file kept
  // open, or the buffer); null when the device offers neither. One object per reader.
  std::shared_ptr<ArchiveBytes> retainBytes();

 private:
  // A large file is read ahead on a thread of its own while the records are taken apart.
  struct ReadAhead;

  bool fill(std::int64_t need);
  bool fillAhead(std::int64_t need);
  void failShort();

  QIODevice &m_device;
  std::shared_ptr<ArchiveBytes> m_retained;
  bool m_retainTried = false;
  std::int64_t m_end;
  std::vector<char> m_buffer;
  std::unique_ptr<ReadAhead> m_ahead;  // set: the bytes come from it, not from m_buffer
  const char *m_data = nullptr;  // the bytes at hand: m_buffer's, or a block read ahead
  std::int64_t m_bufferPos = 0;  // device offset of m_data[0]
  std::size_t m_next = 0;        // next unread byte in m_data
  std::size_t m_filled = 0;      // bytes valid in m_data
  ArchiveError m_error;
};

// Writes an archive to a device through a buffer. The first failure sticks, later writes do
// nothing; flush() reports whether everything reached the device.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(QIODevice &device);
  ArchiveWriter(const ArchiveWriter &) = delete;
  ArchiveWriter &operator=(const ArchiveWriter &) = delete;
  ~ArchiveWriter();

  bool ok() const { return !m_error.isError(); }
  const ArchiveError &error() const { return m_error; }
  void fail(ArchiveError::Kind kind, const QString &text);

  void writeU8(std::uint8_t v);
  void writeU16(std::uint16_t v);
  void writeU32(std::uint32_t v);
  void writeI32(std::int32_t v) { writeU32(std::uint32_t(v)); }
  void writeBytes(const void *data, std::int64_t count);
  // The wide text form: 0xFF, 0xFFFE, then the length (a byte, or 0xFF and a word, or 0xFF,
  // 0xFFFF and a double word) and the UTF-16LE characters.
  void writeString(const QString &text);
  bool flush();
  std::int64_t bytesWritten() const { return m_written + std::int64_t(m_buffer.size()); }

 private:
  QIODevice &m_device;
  std::vector<char> m_buffer;
  std::int64_t m_written = 0;
  ArchiveError m_error;
};
