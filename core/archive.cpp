// The bounded archive reader and the buffered archive writer.
#include "core/archive.h"

#include "core/archivebytes.h"

#include <QtCore/QIODevice>
#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

ArchiveReader::ArchiveReader(QIODevice &device, std::int64_t end)
    : m_device(device), m_end(end), m_buffer(kBufferSize), m_bufferPos(device.pos()) {
  if (m_end < m_bufferPos) m_end = m_bufferPos;
}

void ArchiveReader::fail(ArchiveError::Kind kind, const QString &text) {
  if (!m_error.isError()) m_error = ArchiveError::make(kind, text);
}

void ArchiveReader::failShort() {
  fail(ArchiveError::Corrupt, QStringLiteral("The file ends before its last record is complete."));
}

bool ArchiveReader::seek(std::int64_t absolute) {
  if (!ok()) return false;
  if (absolute < 0 || absolute > m_end || !m_device.seek(absolute)) {
    fail(ArchiveError::IO, QStringLiteral("The file cannot be read again from its start."));
    return false;
  }
  m_bufferPos = absolute;
  m_next = m_filled = 0;
  return true;
}

// Makes at least `need` (at most the buffer size) unread bytes available in the buffer.
bool ArchiveReader::fill(std::int64_t need) {
  if (!ok()) return false;
  if (std::int64_t(m_filled - m_next) >= need) return true;
  if (remaining() < need) {
    failShort();
    return false;
  }
  // Keep the unread tail at the front, then read as much as the buffer and the end allow.
  const std::size_t tail = m_filled - m_next;
  if (tail && m_next) std::memmove(m_buffer.data(), m_buffer.data() + m_next, tail);
  m_bufferPos += std::int64_t(m_next);
  m_next = 0;
  m_filled = tail;
  const std::int64_t want = std::min<std::int64_t>(std::int64_t(m_buffer.size() - m_filled),
                                                   m_end - (m_bufferPos + std::int64_t(m_filled)));
  std::int64_t got = 0;
  while (got < want) {
    const qint64 n = m_device.read(m_buffer.data() + m_filled + got, want - got);
    if (n <= 0) break;
    got += n;
  }
  m_filled += std::size_t(got);
  if (std::int64_t(m_filled) < need) {
    fail(ArchiveError::IO, QStringLiteral("The file could not be read: %1").arg(m_device.errorString()));
    return false;
  }
  return true;
}

std::uint8_t ArchiveReader::readU8() {
  if (!fill(1)) return 0;
  return std::uint8_t(m_buffer[m_next++]);
}

std::uint16_t ArchiveReader::readU16() {
  if (!fill(2)) return 0;
  std::uint16_t v;
  std::memcpy(&v, m_buffer.data() + m_next, 2);
  m_next += 2;
  return v;
}

std::uint32_t ArchiveReader::readU32() {
  if (!fill(4)) return 0;
  std::uint32_t v;
  std::memcpy(&v, m_buffer.data() + m_next, 4);
  m_next += 4;
  return v;
}

bool ArchiveReader::readBytes(void *destination, std::int64_t count) {
  if (!ok()) return false;
  if (count < 0 || count > remaining()) {
    failShort();
    return false;
  }
  auto *out = static_cast<char *>(destination);
  const std::size_t buffered = std::min<std::size_t>(m_filled - m_next, std::size_t(count));
  std::memcpy(out, m_buffer.data() + m_next, buffered);
  m_next += buffered;
  std::int64_t left = count - std::int64_t(buffered);
  if (left == 0) return true;
  if (left < std::int64_t(m_buffer.size())) {
    if (!fill(left)) return false;
    std::memcpy(out + buffered, m_buffer.data() + m_next, std::size_t(left));
    m_next += std::size_t(left);
    return true;
  }
  // Large blocks (thumbnails) go straight from the device into their place.
  m_bufferPos += std::int64_t(m_filled);
  m_next = m_filled = 0;
  out += buffered;
  while (left > 0) {
    const qint64 n = m_device.read(out, left);
    if (n <= 0) {
      fail(ArchiveError::IO, QStringLiteral("The file could not be read: %1").arg(m_device.errorString()));
      return false;
    }
    out += n;
    left -= n;
    m_bufferPos += n;
  }
  return true;
}

bool ArchiveReader::skip(std::int64_t count) {
  if (!ok()) return false;
  if (count < 0 || count > remaining()) {
    failShort();
    return false;
  }
  const std::size_t buffered = std::min<std::size_t>(m_filled - m_next, std::size_t(count));
  m_next += buffered;
  const std::int64_t left = count - std::int64_t(buffered);
  if (left == 0) return true;
  const std::int64_t target = m_bufferPos + std::int64_t(m_filled) + left;
  m_next = m_filled = 0;
  m_bufferPos = target;
  if (!m_device.seek(target)) {
    fail(ArchiveError::IO, QStringLiteral("The file could not be read: %1").arg(m_device.errorString()));
    return false;
  }
  return true;
}

QString ArchiveReader::readString() {
  bool wide = false;
  std::uint64_t length = readU8();
  if (length == 0xFF) {
    std::uint16_t w = readU16();
    if (w == 0xFFFE) {
      wide = true;
      length = readU8();
      if (length == 0xFF) w = readU16();
    }
    if (length == 0xFF) {
      length = w;
      if (w == 0xFFFF) {
        length = readU32();
        if (length == 0xFFFFFFFFu) {
          fail(ArchiveError::TooLarge, QStringLiteral("A text of the file is longer than this program accepts."));
          return QString();
        }
      }
    }
  }
  if (!ok()) return QString();
  if (length > kMaxArchiveStringChars) {
    fail(ArchiveError::TooLarge, QStringLiteral("A text of the file is longer than this program accepts."));
    return QString();
  }
  const std::int64_t bytes = std::int64_t(length) * (wide ? 2 : 1);
  if (bytes > remaining()) {
    failShort();
    return QString();
  }
  if (length == 0) return QString();
  if (wide) {
    QString text(qsizetype(length), Qt::Uninitialized);
    if (!readBytes(text.data(), bytes)) return QString();
    return text;
  }
  QByteArray narrow(qsizetype(length), Qt::Uninitialized);
  if (!readBytes(narrow.data(), bytes)) return QString();
  return QString::fromLatin1(narrow);
}

bool ArchiveReader::checkCount(std::uint64_t count, std::uint64_t minBytesEach, const char *what) {
  if (!ok()) return false;
  const std::uint64_t left = std::uint64_t(remaining());
  if (minBytesEach && count > left / minBytesEach) {
    fail(ArchiveError::Corrupt,
         QStringLiteral("The file claims more %1 than it can hold.").arg(QString::fromLatin1(what)));
    return false;
  }
  return true;
}

std::shared_ptr<ArchiveBytes> ArchiveReader::retainBytes() {
  if (!m_retainTried) {
    m_retainTried = true;
    m_retained = ArchiveBytes::forDevice(m_device);
  }
  return m_retained;
}

ArchiveWriter::ArchiveWriter(QIODevice &device) : m_device(device) { m_buffer.reserve(kBufferSize); }

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::fail(ArchiveError::Kind kind, const QString &text) {
  if (!m_error.isError()) m_error = ArchiveError::make(kind, text);
}

bool ArchiveWriter::flush() {
  if (!ok()) return false;
  std::size_t done = 0;
  while (done < m_buffer.size()) {
    const qint64 n = m_device.write(m_buffer.data() + done, qint64(m_buffer.size() - done));
    if (n <= 0) {
      fail(ArchiveError::IO, QStringLiteral("The file could not be written: %1").arg(m_device.errorString()));
      m_buffer.clear();
      return false;
    }
    done += std::size_t(n);
  }
  m_written += std::int64_t(m_buffer.size());
  m_buffer.clear();
  return true;
}

void ArchiveWriter::writeBytes(const void *data, std::int64_t count) {
  if (!ok() || count <= 0) return;
  const char *p = static_cast<const char *>(data);
  if (m_buffer.size() + std::size_t(count) > kBufferSize) {
    if (!flush()) return;
    if (std::size_t(count) >= kBufferSize) {
      // Large blocks go straight to the device.
      std::int64_t done = 0;
      while (done < count) {
        const qint64 n = m_device.write(p + done, count - done);
        if (n <= 0) {
          fail(ArchiveError::IO, QStringLiteral("The file could not be written: %1").arg(m_device.errorString()));
          return;
        }
        done += n;
      }
      m_written += count;
      return;
    }
  }
  m_buffer.insert(m_buffer.end(), p, p + count);
}

void ArchiveWriter::writeU8(std::uint8_t v) { writeBytes(&v, 1); }
void ArchiveWriter::writeU16(std::uint16_t v) { writeBytes(&v, 2); }
void ArchiveWriter::writeU32(std::uint32_t v) { writeBytes(&v, 4); }

void ArchiveWriter::writeString(const QString &text) {
  const std::uint64_t length = std::uint64_t(text.size());
  // A text the reader would refuse must not be written: the album would not open again.
  if (length > kMaxArchiveStringChars) {
    fail(ArchiveError::TooLarge, QStringLiteral("A text is longer than an album can hold."));
    return;
  }
  writeU8(0xFF);
  writeU16(0xFFFE);
  if (length < 0xFF) {
    writeU8(std::uint8_t(length));
  } else if (length < 0xFFFE) {
    writeU8(0xFF);
    writeU16(std::uint16_t(length));
  } else {
    writeU8(0xFF);
    writeU16(0xFFFF);
    writeU32(std::uint32_t(length));
  }
  writeBytes(text.constData(), std::int64_t(length) * 2);
}
