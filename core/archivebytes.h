// Random access to the bytes of an album file after it was read, for the parts the album reads only
// when it needs them (its thumbnails): the file kept open, or the bytes kept in memory when the
// album came from memory. Reads are positional and may come from any thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>

class QIODevice;

class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  // Copies `length` bytes at `offset` into `destination`. False when they cannot be read: the file
  // ends before them, or another program changed it in place since it was opened (its bytes can
  // no longer be trusted then, and every later read fails too).
  virtual bool read(std::int64_t offset, void *destination, std::size_t length) = 0;
  // The bytes there are, as they were when the file was opened.
  virtual std::int64_t size() const = 0;
  // Whether reads failed because the file was changed by another program.
  virtual bool changedElsewhere() const { return false; }
  // A file's path, for messages; empty for bytes in memory.
  virtual QString path() const { return QString(); }
  // Whether the bytes lie in memory (kept alive by whoever reads them) rather than in a file.
  virtual bool inMemory() const { return false; }
  // True the first time only: whoever tells the user of a failed read asks this first, so that a
  // whole page of unreadable thumbnails is told once.
  bool firstToTell() { return !m_told.exchange(true); }

  // The bytes behind a device being read: its file (kept open) or its buffer (shared); null for
  // any other device, whose bytes the reader must copy.
  static std::shared_ptr<ArchiveBytes> forDevice(QIODevice &device);
  // Bytes in memory: a buffer being read (shared with its owner) or a copy made for this object.
  static std::shared_ptr<ArchiveBytes> fromBytes(QByteArray bytes);
  // The file at a path as it is now, when it holds exactly `expectedSize` bytes; null otherwise.
  static std::shared_ptr<ArchiveBytes> openFile(const QString &path, std::int64_t expectedSize);

 private:
  std::atomic_bool m_told{false};
};
