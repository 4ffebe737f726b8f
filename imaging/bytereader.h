// Buffered reading of a picture's bytes from a file (from a given byte offset on) or from memory.
// Every reader takes its input through this class, so the same code reads a file on disk, a
// picture stored inside another file, and the bytes a fuzz target or a test hands over. Positions
// are counted from the start of the picture (the offset), and size() is what lies between that
// start and the end of the input, so a reader can check every count against the bytes present.
#pragma once

#include <QtCore/QFile>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader {
 public:
  // Reads size bytes at data; the memory must outlive the reader.
  ByteReader(const unsigned char *data, std::size_t size);
  // Opens path for reading and positions at offset; ok() tells whether that worked.
  ByteReader(const QString &path, std::int64_t offset);
  ByteReader(const ByteReader &) = delete;
  ByteReader &operator=(const ByteReader &) = delete;

  bool ok() const { return m_ok; }
  std::uint64_t size() const { return m_size; }
  std::uint64_t pos() const { return m_bufStart + std::uint64_t(m_cur - m_buf); }
  std::uint64_t remaining() const { return m_size - pos(); }
  bool atEnd() const { return pos() >= m_size; }

  // Next byte, or -1 at the end of the input.
  int readByte() {
    if (m_cur < m_end) return *m_cur++;
    return refillAndReadByte();
  }
  // Copies up to n bytes; returns how many were there.
  std::size_t read(void *dst, std::size_t n);
  // Copies exactly n bytes or returns false (what was there is copied all the same).
  bool readExact(void *dst, std::size_t n) { return read(dst, n) == n; }
  // Moves to pos (counted from the start); false when pos lies past the end.
  bool seek(std::uint64_t pos);
  // Moves n bytes forward; false (at the end) when fewer remain.
  bool skip(std::uint64_t n) {
    const std::uint64_t target = pos() + n;
    if (target > m_size) { seek(m_size); return false; }
    return seek(target);
  }
  // Little-endian helpers; false at the end of the input.
  bool readU16(std::uint16_t *v);
  bool readU32(std::uint32_t *v);

 private:
  int refillAndReadByte();
  bool fill();

  QFile m_file;
  std::vector<unsigned char> m_storage;
  const unsigned char *m_buf = nullptr;  // buffer start
  const unsigned char *m_cur = nullptr;
  const unsigned char *m_end = nullptr;
  std::uint64_t m_bufStart = 0;  // position of m_buf
  std::uint64_t m_size = 0;
  std::int64_t m_base = 0;  // file offset of position 0
  bool m_memory = false;
  bool m_ok = false;
};
