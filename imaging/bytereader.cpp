// Buffered input of the picture readers.
#include "imaging/bytereader.h"

#include <cstring>
#include <unistd.h>

#include "imaging/openfile.h"

namespace {
// Also the threshold in read() above which a request goes straight to the caller's memory.
constexpr std::size_t kBufferBytes = 64 * 1024;
}

// The caller's block serves as the whole buffer, so m_bufStart stays 0 and fill() has nothing to
// add. A null pointer is accepted only with size 0.
ByteReader::ByteReader(const unsigned char *data, std::size_t size)
    : m_buf(data), m_cur(data), m_end(data + size), m_size(size), m_memory(true), m_ok(data != nullptr || size == 0) {}

// Each early return leaves m_ok false and the size 0, so a reader that failed to open reads as
// empty.
ByteReader::ByteReader(const QString &path, std::int64_t offset) {
  if (offset < 0) return;
  // Regular files only: a pipe named by an album would otherwise block the open.
  const int fd = OpenPictureFile(path, nullptr);
  if (fd < 0) return;
  // Once this succeeds the QFile owns the descriptor and closes it; only a failed open leaves the
  // close to this code.
  if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  const std::int64_t total = m_file.size();
  if (offset > total) return;
  m_base = offset;
  m_size = std::uint64_t(total - offset);
  m_storage.resize(kBufferBytes);
  m_buf = m_cur = m_end = m_storage.data();
  m_ok = m_file.seek(offset);
}

bool ByteReader::fill() {
  if (m_memory) return false;
  // Callers get here with the buffer used up, so pos() is the first byte not yet loaded. The file
  // is positioned afresh because seek() below moves only the logical position.
  const std::uint64_t here = pos();
  if (here >= m_size) return false;
  if (!m_file.seek(m_base + std::int64_t(here))) return false;
  const std::uint64_t want = std::min<std::uint64_t>(kBufferBytes, m_size - here);
  const qint64 got = m_file.read(reinterpret_cast<char *>(m_storage.data()), qint64(want));
  m_bufStart = here;
  m_buf = m_cur = m_storage.data();
  m_end = m_buf + (got > 0 ? got : 0);
  if (got <= 0) m_size = here;  // the file shrank or failed: treat as its end
  return got > 0;
}

int ByteReader::refillAndReadByte() {
  if (!fill()) return -1;
  return *m_cur++;
}

std::size_t ByteReader::read(void *dst, std::size_t n) {
  auto *out = static_cast<unsigned char *>(dst);
  std::size_t done = 0;
  while (done < n) {
    if (m_cur >= m_end) {
      // Large reads bypass the buffer.
      if (!m_memory && n - done >= kBufferBytes) {
        const std::uint64_t here = pos();
        const std::uint64_t want = std::min<std::uint64_t>(n - done, m_size - here);
        if (want == 0 || !m_file.seek(m_base + std::int64_t(here))) break;
        const qint64 got = m_file.read(reinterpret_cast<char *>(out + done), qint64(want));
        if (got <= 0) { m_size = here; break; }
        done += std::size_t(got);
        // An empty buffer placed behind the bytes just read keeps pos() right; a short read simply
        // goes round the loop again.
        m_bufStart = here + std::uint64_t(got);
        m_buf = m_cur = m_end = m_storage.data();
        continue;
      }
      if (!fill()) break;
    }
    const std::size_t take = std::min<std::size_t>(n - done, std::size_t(m_end - m_cur));
    std::memcpy(out + done, m_cur, take);
    m_cur += take;
    done += take;
  }
  return done;
}

bool ByteReader::seek(std::uint64_t target) {
  if (target > m_size) return false;
  if (m_memory) {
    m_cur = m_buf + target;
    return true;
  }
  // With 65536 bytes buffered from position 65536, a seek to 70000 only moves m_cur to index 4464.
  // A seek to 200000 empties the buffer, and the next read loads it.
  if (target >= m_bufStart && target <= m_bufStart + std::uint64_t(m_end - m_buf)) {
    m_cur = m_buf + (target - m_bufStart);
    return true;
  }
  m_bufStart = target;
  m_buf = m_cur = m_end = m_storage.data();
  return true;
}

bool ByteReader::readU16(std::uint16_t *v) {
  unsigned char b[2];
  if (!readExact(b, 2)) return false;
  *v = std::uint16_t(b[0] | (b[1] << 8));
  return true;
}

bool ByteReader::readU32(std::uint32_t *v) {
  unsigned char b[4];
  if (!readExact(b, 4)) return false;
  *v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
  return true;
}
