// The bytes of an album file read back on demand: a duplicated descriptor of the file read with
// pread, or a shared byte array.
#include "core/archivebytes.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Files from this size on are let go of on a thread of their own once they are gone from the disk.
constexpr off_t kLargeFile = off_t(16) << 20;

// What identifies a file's content as it was when it was opened. Our own saves never write into
// the file the album was read from (they rename a new file over it, leaving this one as it was);
// another program that rewrites it in place changes its size or its times. A program can put the
// modification time back, but not the change time: every write and every setting of the times
// moves it on. Removing the file's last name moves it too, without touching a byte: that is our
// own save replacing it, and a file without a name is no longer anyone else's to rewrite.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool named = true;

  // Only a regular file can be read again at an offset later; anything else is no file here.
  static bool of(int fd, FileStamp *out) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out->device = st.st_dev;
    out->inode = st.st_ino;
    out->size = st.st_size;
    out->modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    out->named = st.st_nlink > 0;
    return true;
  }
  // Whether the file now (this) still holds what it held when `opened` was taken.
  bool unchangedSince(const FileStamp &opened) const {
    return device == opened.device && inode == opened.inode && size == opened.size &&
           modifiedNs == opened.modifiedNs && (changedNs == opened.changedNs || !named);
  }
};

class FileBytes : public ArchiveBytes {
 public:
  FileBytes(int fd, const FileStamp &stamp, QString path) : m_fd(fd), m_stamp(stamp), m_path(std::move(path)) {}
  ~FileBytes() override {
    // A file replaced or removed since it was opened goes when its last reader lets go of it: the
    // system frees its blocks and cached pages then, which takes a noticeable while for a large
    // album. That happens beside the program, not in the save that replaced it.
    struct stat st;
    if (fstat(m_fd, &st) == 0 && st.st_nlink == 0 && st.st_size >= kLargeFile) {
      std::thread([fd = m_fd] { ::close(fd); }).detach();
      return;
    }
    ::close(m_fd);
  }

  bool read(std::int64_t offset, void *destination, std::size_t length) override {
    if (m_changed.load(std::memory_order_relaxed)) return false;
    FileStamp now;
    if (!FileStamp::of(m_fd, &now) || !now.unchangedSince(m_stamp)) {
      m_changed = true;
      return false;
    }
    auto *out = static_cast<char *>(destination);
    while (length > 0) {
      const ssize_t n = ::pread(m_fd, out, length, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += n;
      length -= std::size_t(n);
    }
    return true;
  }
  bool changedElsewhere() const override { return m_changed; }
  std::int64_t size() const override { return std::int64_t(m_stamp.size); }
  QString path() const override { return m_path; }

 private:
  int m_fd;
  FileStamp m_stamp;
  QString m_path;
  std::atomic_bool m_changed{false};
};

class MemoryBytes : public ArchiveBytes {
 public:
  explicit MemoryBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  bool read(std::int64_t offset, void *destination, std::size_t length) override {
    if (offset < 0 || offset > m_bytes.size() || std::int64_t(length) > m_bytes.size() - offset) return false;
    std::memcpy(destination, m_bytes.constData() + offset, length);
    return true;
  }
  std::int64_t size() const override { return m_bytes.size(); }
  bool inMemory() const override { return true; }

 private:
  const QByteArray m_bytes;
};

std::shared_ptr<ArchiveBytes> adoptDescriptor(int fd, QString path) {
  FileStamp stamp;
  if (fd < 0 || !FileStamp::of(fd, &stamp)) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // A file opened from a descriptor has no name of its own: the system knows it.
  if (path.isEmpty()) path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
  return std::make_shared<FileBytes>(fd, stamp, std::move(path));
}

}  // namespace

std::shared_ptr<ArchiveBytes> ArchiveBytes::forDevice(QIODevice &device) {
  if (auto *file = qobject_cast<QFile *>(&device)) {
    const int handle = file->handle();
    if (handle < 0) return nullptr;
    return adoptDescriptor(::fcntl(handle, F_DUPFD_CLOEXEC, 0), file->fileName());
  }
  if (auto *buffer = qobject_cast<QBuffer *>(&device)) return fromBytes(buffer->data());
  return nullptr;
}

std::shared_ptr<ArchiveBytes> ArchiveBytes::fromBytes(QByteArray bytes) {
  return std::make_shared<MemoryBytes>(std::move(bytes));
}

std::shared_ptr<ArchiveBytes> ArchiveBytes::openFile(const QString &path, std::int64_t expectedSize) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  FileStamp stamp;
  if (fd < 0 || !FileStamp::of(fd, &stamp) || stamp.size != expectedSize) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_shared<FileBytes>(fd, stamp, path);
}
