// The bounded archive reader and the buffered archive writer.
#include "core/archive.h"

#include "core/archivebytes.h"

#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Files from this size on are read ahead: an album of many pictures is mostly thumbnails, whose
// bytes the reader passes over, so the reading of the file and the taking apart of its records
// go side by side on two cores.
constexpr std::int64_t kReadAheadFrom = 8 << 20;

}  // namespace

// Reads the file in blocks on threads of their own (two: one core copies a file from the cache
// at about half the speed the records are taken apart), a few blocks ahead of the reader, handed
// over in file order from where it was last told to start. Each block has room in front of it
// for the reader's unread bytes of the block before, so that a record never straddles two blocks.
struct ArchiveReader::ReadAhead {
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::size_t kRoom = kBufferSize;
  static constexpr int kBlocks = 6;
  static constexpr int kReaders = 2;
  struct Block {
    std::unique_ptr<char[]> memory{new char[kRoom + kBlock]};
    std::int64_t pos = 0;
    std::size_t size = 0;
    std::uint64_t sequence = 0;
    int error = 0;  // errno of a failed read; EIO when the file ended early
    char *bytes() { return memory.get() + kRoom; }
  };

  ReadAhead(int descriptor, std::int64_t start, std::int64_t end)
      : fd(descriptor), next(start), end(end), nextTaken(start) {
    for (Block &b : blocks) idle.push_back(&b);
    for (int i = 0; i < kReaders; ++i) workers.emplace_back([this] { run(); });
  }
  ~ReadAhead() {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread &worker : workers) worker.join();
    ::close(fd);
  }

  // The next block in order; the caller gives it back with release once done with its bytes.
  // Only called while bytes are left before the end, so that one comes.
  Block *take() {
    std::unique_lock lock(mutex);
    std::vector<Block *>::iterator found;
    changed.wait(lock, [&] {
      found = std::find_if(ready.begin(), ready.end(), [&](const Block *b) { return b->sequence == taken; });
      return found != ready.end();
    });
    Block *b = *found;
    ready.erase(found);
    ++taken;
    nextTaken = b->pos + std::int64_t(b->size);
    return b;
  }
  void release(Block *b) {
    if (!b) return;
    {
      const std::lock_guard lock(mutex);
      idle.push_back(b);
    }
    changed.notify_all();
  }
  // Blocks from offset on from now; those read ahead of it are dropped.
  void restart(std::int64_t offset) {
    {
      const std::lock_guard lock(mutex);
      ++generation;
      idle.insert(idle.end(), ready.begin(), ready.end());
      ready.clear();
      next = nextTaken = offset;
      claimed = taken = 0;
    }
    changed.notify_all();
  }
  // Where the next block handed over starts.
  std::int64_t readingFrom() {
    const std::lock_guard lock(mutex);
    return nextTaken;
  }

 private:
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stop || (!idle.empty() && next < end); });
      if (stop) return;
      Block *b = idle.back();
      idle.pop_back();
      const std::int64_t pos = next;
      const std::uint64_t asked = generation, sequence = claimed++;
      const std::size_t want = std::size_t(std::min<std::int64_t>(std::int64_t(kBlock), end - pos));
      next = pos + std::int64_t(want);
      lock.unlock();
      std::size_t got = 0;
      int error = 0;
      while (got < want) {
        const ssize_t n = ::pread(fd, b->bytes() + got, want - got, pos + std::int64_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          error = n < 0 ? errno : EIO;
          break;
        }
        got += std::size_t(n);
      }
      lock.lock();
      if (asked != generation) {
        idle.push_back(b);
        changed.notify_all();
        continue;
      }
      b->pos = pos;
      b->size = got;
      b->sequence = sequence;
      b->error = error;
      // Nothing is asked for after a failed read: the reader stops at it.
      if (error) next = end;
      ready.push_back(b);
      changed.notify_all();
    }
  }

  const int fd;
  std::mutex mutex;
  std::condition_variable changed;
  Block blocks[kBlocks];
  std::vector<Block *> idle, ready;
  std::int64_t next;
  const std::int64_t end;
  std::int64_t nextTaken;
  std::uint64_t generation = 0, claimed = 0, taken = 0;
  bool stop = false;
  std::vector<std::thread> workers;

 public:
  Block *current = nullptr;  // the block whose bytes the reader has at hand
};

ArchiveReader::ArchiveReader(QIODevice &device, std::int64_t end)
    : m_device(device), m_end(end), m_bufferPos(device.pos()) {
  if (m_end < m_bufferPos) m_end = m_bufferPos;
  auto *file = qobject_cast<QFile *>(&device);
  const int fd = file && m_end - m_bufferPos >= kReadAheadFrom ? ::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd >= 0) {
    m_ahead = std::make_unique<ReadAhead>(fd, m_bufferPos, m_end);
  } else {
    m_buffer.resize(kBufferSize);
    m_data = m_buffer.data();
  }
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::fail(ArchiveError::Kind kind, const QString &text) {
  if (!m_error.isError()) m_error = ArchiveError::make(kind, text);
}

void ArchiveReader::failShort() {
  fail(ArchiveError::Corrupt, QStringLiteral("The file ends before its last record is complete."));
}

bool ArchiveReader::seek(std::int64_t absolute) {
  if (!ok()) return false;
  if (absolute < 0 || absolute > m_end || (!m_ahead && !m_device.seek(absolute))) {
    fail(ArchiveError::IO, QStringLiteral("The file cannot be read again from its start."));
    return false;
  }
  if (m_ahead) {
    m_ahead->release(std::exchange(m_ahead->current, nullptr));
    m_ahead->restart(absolute);
    m_data = nullptr;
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
  if (m_ahead) return fillAhead(need);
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

// The same from the blocks read ahead: the unread tail goes into the room in front of the next
// block, whose bytes are then used where they lie. A record that reaches past the end of that block
// too (the reader leapt to a few bytes before it) goes on into the block after it the same way.
bool ArchiveReader::fillAhead(std::int64_t need) {
  auto failRead = [this](int error) {
    fail(ArchiveError::IO, QStringLiteral("The file could not be read: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    return false;
  };
  while (std::int64_t(m_filled - m_next) < need) {
    // Nothing is read after a failed read.
    if (m_ahead->current && m_ahead->current->error) return failRead(m_ahead->current->error);
    const std::size_t tail = m_filled - m_next;
    const std::int64_t wanted = m_bufferPos + std::int64_t(m_filled);  // the first byte not at hand
    ReadAhead::Block *block = nullptr;
    for (;;) {
      block = m_ahead->take();
      if (block->error || block->pos + std::int64_t(block->size) > wanted) break;
      // A block wholly before the bytes wanted: passed over.
      m_ahead->release(block);
    }
    if (block->pos > wanted || (block->error && block->pos + std::int64_t(block->size) <= wanted)) {
      const int error = block->error ? block->error : EIO;
      m_ahead->release(block);
      return failRead(error);
    }
    const std::size_t skipped = std::size_t(wanted - block->pos);
    char *start = block->bytes() + skipped - tail;
    if (tail) std::memcpy(start, m_data + m_next, tail);
    m_ahead->release(std::exchange(m_ahead->current, block));
    m_data = start;
    m_bufferPos = wanted - std::int64_t(tail);
    m_next = 0;
    m_filled = tail + block->size - skipped;
  }
  return true;
}

std::uint8_t ArchiveReader::readU8() {
  if (!fill(1)) return 0;
  return std::uint8_t(m_data[m_next++]);
}

std::uint16_t ArchiveReader::readU16() {
  if (!fill(2)) return 0;
  std::uint16_t v;
  std::memcpy(&v, m_data + m_next, 2);
  m_next += 2;
  return v;
}

std::uint32_t ArchiveReader::readU32() {
  if (!fill(4)) return 0;
  std::uint32_t v;
  std::memcpy(&v, m_data + m_next, 4);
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
  if (buffered) std::memcpy(out, m_data + m_next, buffered);
  m_next += buffered;
  std::int64_t left = count - std::int64_t(buffered);
  if (left == 0) return true;
  if (left < std::int64_t(kBufferSize)) {
    if (!fill(left)) return false;
    std::memcpy(out + buffered, m_data + m_next, std::size_t(left));
    m_next += std::size_t(left);
    return true;
  }
  if (m_ahead) {
    // Block by block from those read ahead.
    for (out += buffered; left > 0;) {
      if (!fill(std::min<std::int64_t>(left, std::int64_t(kBufferSize)))) return false;
      const std::size_t n = std::min<std::size_t>(m_filled - m_next, std::size_t(left));
      std::memcpy(out, m_data + m_next, n);
      m_next += n;
      out += n;
      left -= std::int64_t(n);
    }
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
  if (m_ahead) {
    // Within the blocks already on their way the reader passes over the bytes; a longer leap
    // starts the reading ahead again there.
    if (target >= m_ahead->readingFrom() + std::int64_t(ReadAhead::kBlocks * ReadAhead::kBlock)) {
      m_ahead->release(std::exchange(m_ahead->current, nullptr));
      m_ahead->restart(target);
    }
    m_data = nullptr;
    m_next = m_filled = 0;
    m_bufferPos = target;
    return true;
  }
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
  // A short narrow text is widened where it lies in the buffer.
  if (!wide && bytes <= std::int64_t(kBufferSize)) {
    if (!fill(bytes)) return QString();
    QString text = QString::fromLatin1(m_data + m_next, qsizetype(bytes));
    m_next += std::size_t(bytes);
    return text;
  }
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
