// Temporary file beside the target, synced, then renamed over it.
#include "platform/replacefile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QRandomGenerator>

#include <atomic>
#include <chrono>
#include <memory>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_hookLock;
ReplaceFileWriter::FaultHook g_faultHook;
// Whether a hook is set: every step of every write asks, on every thread of an export, and
// outside tests the answer is no without taking the lock.
std::atomic<bool> g_hookSet{false};

QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A file's bytes are handed to the disk in steps of this size as they are written: the system
// would otherwise keep them all in memory until the sync, which then writes the whole file while
// the saver waits.
constexpr std::uint64_t kWritebackStep = std::uint64_t(8) << 20;

// The temporary file of a target "name": ".name." and eight hexadecimal digits and ".tmp".
constexpr int kTempDigits = 8;

QString temporaryName(const QString &targetName, quint32 random) {
  return QStringLiteral(".%1.%2.tmp").arg(targetName).arg(random, kTempDigits, 16, QLatin1Char('0'));
}

bool isTemporaryOf(const char *entry, const QByteArray &targetName) {
  const std::size_t length = std::strlen(entry), nameLength = std::size_t(targetName.size());
  if (length != 1 + nameLength + 1 + kTempDigits + 4 || entry[0] != '.') return false;
  if (std::memcmp(entry + 1, targetName.constData(), nameLength) != 0 || entry[1 + nameLength] != '.') return false;
  const char *digits = entry + 1 + nameLength + 1;
  for (int i = 0; i < kTempDigits; ++i)
    if (!((digits[i] >= '0' && digits[i] <= '9') || (digits[i] >= 'a' && digits[i] <= 'f'))) return false;
  return std::memcmp(digits + kTempDigits, ".tmp", 4) == 0;
}

int lockFile(int fd, int how) {
  int result;
  do {
    result = ::flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

namespace {
thread_local bool t_exportWrites = false;
thread_local int t_exportCreated = 0;  // export files this thread created under their own names
}

ReplaceFileWriter::ScopedExportWrites::ScopedExportWrites()
    : m_previous(t_exportWrites), m_createdBefore(t_exportCreated) {
  t_exportWrites = true;
}
ReplaceFileWriter::ScopedExportWrites::~ScopedExportWrites() { t_exportWrites = m_previous; }
int ReplaceFileWriter::ScopedExportWrites::Created() const { return t_exportCreated - m_createdBefore; }

int ReplaceFileWriter::RemoveStaleTemporaries(const QString &target) {
  const QFileInfo info(target);
  const QByteArray name = QFile::encodeName(info.fileName());
  if (name.isEmpty()) return 0;
  DIR *folder = ::opendir(QFile::encodeName(info.absolutePath()).constData());
  if (!folder) return 0;
  const int dirFd = ::dirfd(folder);
  int removed = 0;
  while (const struct dirent *entry = ::readdir(folder)) {
    if (!isTemporaryOf(entry->d_name, name)) continue;
    // Never a link, a pipe or anything else that only bears the name.
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // A writer that lives holds the lock; one that died let go of it with its process. A file
    // system without locks keeps every temporary file: no writer there could be told apart.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockFile(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named) &&
        ::unlinkat(dirFd, entry->d_name, 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(folder);
  return removed;
}

ReplaceFileWriter::FaultHook ReplaceFileWriter::SetFaultHook(FaultHook hook) {
  QMutexLocker lock(&g_hookLock);
  std::swap(g_faultHook, hook);
  g_hookSet.store(bool(g_faultHook), std::memory_order_release);
  return hook;
}

ReplaceFileWriter::FaultHook ReplaceFileWriter::NthStepFails(int failAtOperation) {
  if (failAtOperation <= 0) return {};
  auto countdown = std::make_shared<std::atomic<int>>(failAtOperation);
  return [countdown](Operation) { return countdown->fetch_sub(1) == 1; };
}

void ReplaceFileWriter::SetFaultForTests(int failAtOperation) { SetFaultHook(NthStepFails(failAtOperation)); }

bool ReplaceFileWriter::faultInjected(Operation op) {
  if (!g_hookSet.load(std::memory_order_acquire)) return false;
  FaultHook hook;
  {
    QMutexLocker lock(&g_hookLock);
    hook = g_faultHook;
  }
  return hook && hook(op);
}

ReplaceFileWriter::ReplaceFileWriter(const QString &target) : m_target(target) {
  // An export's new file is looked at only when it turns out to exist (open()).
  if (!t_exportWrites) resolveLink();
}

void ReplaceFileWriter::resolveLink() {
  // Saving over a link writes the file the link points to, and keeps the link.
  const QFileInfo info(m_target);
  if (info.isSymLink()) {
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty()) m_target = resolved;
  }
}

ReplaceFileWriter::~ReplaceFileWriter() {
  if (!m_committed) discard();
}

bool ReplaceFileWriter::fail(Operation op, const QString &what, int error) {
  if (!m_failed) {
    m_failed = true;
    m_failedOperation = op;
    m_systemError = describe(error);
    m_error = QStringLiteral("%1 '%2': %3").arg(what, QDir::toNativeSeparators(m_target), m_systemError);
  }
  return false;
}

bool ReplaceFileWriter::open() {
  if (m_file || m_failed) return false;
  if (faultInjected(Operation::Open)) return fail(Operation::Open, QStringLiteral("Cannot create a file beside"), ENOSPC);
  m_relaxed = t_exportWrites;
  if (m_relaxed) {
    // An export's file that does not exist yet: nothing to keep, it is written under its own name,
    // created exclusively (a link or anything else already there makes it take the usual way);
    // opened as a stream at once ("x": exclusive, "e": closed on exec).
    m_file = std::fopen(QFile::encodeName(m_target).constData(), "w+bxe");
    if (m_file) {
      m_direct = true;
      m_tempPath = m_target;
      return true;
    }
    if (errno != EEXIST) return fail(Operation::Open, QStringLiteral("Cannot create"), errno);
    resolveLink();
  }
  const QFileInfo info(m_target);
  const bool exists = info.exists();
  // A file the user may not write stays as it is, even though its folder would take the rename.
  if (exists && ::access(QFile::encodeName(m_target).constData(), W_OK) != 0)
    return fail(Operation::Open, QStringLiteral("Cannot write"), errno);
  const QString dir = info.absolutePath();
  int fd = -1;
  if (!m_relaxed) RemoveStaleTemporaries(m_target);
  // A random name beside the target, created exclusively: never an existing file, never a link.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    m_tempPath = QDir(dir).filePath(temporaryName(info.fileName(), QRandomGenerator::global()->generate()));
    const QByteArray path = QFile::encodeName(m_tempPath);
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
    if (fd < 0) continue;
    // Locked before anything is written. Between its creation and the lock another writer's
    // clean-up may have taken the file for a dead one: then the name no longer leads to it, and
    // another name is taken.
    struct stat opened {}, named {};
    if (lockFile(fd, LOCK_EX) == 0 &&
        (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || !sameFile(opened, named))) {
      ::close(fd);
      fd = -1;
      errno = EEXIST;
    }
  }
  if (fd < 0) {
    const int error = errno;
    m_tempPath.clear();
    return fail(Operation::Open, QStringLiteral("Cannot create a file beside"), error);
  }
  m_lockFd = fd;
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  if (::stat(QFile::encodeName(m_target).constData(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  // The stream has a descriptor of its own on the same open file: closing it before the rename
  // keeps the lock, which goes with the last of the two.
  const int streamFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  m_file = streamFd >= 0 ? ::fdopen(streamFd, "w+b") : nullptr;
  if (!m_file) {
    const int error = errno;
    if (streamFd >= 0) ::close(streamFd);
    discard();
    return fail(Operation::Open, QStringLiteral("Cannot write"), error);
  }
  return true;
}

bool ReplaceFileWriter::write(const void *data, std::size_t size) {
  if (!m_file || m_failed) return false;
  if (faultInjected(Operation::Write)) return fail(Operation::Write, QStringLiteral("Cannot write"), ENOSPC);
  errno = 0;
  if (size && std::fwrite(data, 1, size, m_file) != size) return fail(Operation::Write, QStringLiteral("Cannot write"), errno ? errno : EIO);
  m_notWrittenBack += size;
  return m_notWrittenBack < kWritebackStep || startWriteback();
}

bool ReplaceFileWriter::startWriteback() {
  m_notWrittenBack = 0;
  errno = 0;
  if (std::fflush(m_file) != 0) return fail(Operation::Write, QStringLiteral("Cannot write"), errno ? errno : EIO);
  if (m_lockFd < 0) return true;  // an export's new file: the system takes it in its own time
  // The system takes the bytes at the disk's pace: on a thread of its own, so that the writer
  // goes on. While it is busy, the next step waits for the one after.
  if (m_writeback.valid() && m_writeback.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
  const off_t end = ::ftello(m_file);
  if (end > off_t(m_writtenBackTo)) {
    // Only a start: commit() still syncs, and reports what failed. Bytes rewritten after a seek
    // simply go to the disk again.
    const off_t from = off_t(m_writtenBackTo);
    auto start = [fd = m_lockFd, from, end] { ::sync_file_range(fd, from, end - from, SYNC_FILE_RANGE_WRITE); };
    try {
      m_writeback = std::async(std::launch::async, start);
    } catch (const std::system_error &) {
      start();  // no thread to be had: the writer hands the bytes over itself
    }
  }
  if (end >= 0) m_writtenBackTo = std::uint64_t(end);
  return true;
}

void ReplaceFileWriter::waitForWriteback() {
  if (m_writeback.valid()) m_writeback.wait();
}

bool ReplaceFileWriter::seek(std::uint64_t offset) {
  if (!m_file || m_failed) return false;
  if (faultInjected(Operation::Seek)) return fail(Operation::Seek, QStringLiteral("Cannot write"), EIO);
  if (::fseeko(m_file, off_t(offset), SEEK_SET) != 0) return fail(Operation::Seek, QStringLiteral("Cannot write"), errno);
  return true;
}

std::uint64_t ReplaceFileWriter::position() {
  if (!m_file) return 0;
  const off_t pos = ::ftello(m_file);
  return pos < 0 ? 0 : std::uint64_t(pos);
}

std::uint64_t ReplaceFileWriter::size() {
  if (!m_file) return 0;
  std::fflush(m_file);
  struct stat st;
  if (::fstat(::fileno(m_file), &st) != 0) return 0;
  return std::uint64_t(st.st_size);
}

std::size_t ReplaceFileWriter::read(void *data, std::size_t size) {
  if (!m_file || m_failed) return 0;
  // The stream switches from writing to reading only through a positioning call.
  if (::fseeko(m_file, 0, SEEK_CUR) != 0) return 0;
  return std::fread(data, 1, size, m_file);
}

bool ReplaceFileWriter::writeOut() {
  if (m_writtenOut) return !m_failed;
  if (!m_file || m_failed) return false;
  bool ok = true;
  if (faultInjected(Operation::Flush)) ok = fail(Operation::Flush, QStringLiteral("Cannot write"), ENOSPC);
  else if (std::fflush(m_file) != 0) ok = fail(Operation::Flush, QStringLiteral("Cannot write"), errno);
  if (m_relaxed) {
    // An export's file: the system writes it back in its own time.
  } else if (ok && faultInjected(Operation::Sync)) {
    ok = fail(Operation::Sync, QStringLiteral("Cannot write"), EIO);
  } else if (ok && ::fsync(::fileno(m_file)) != 0) {
    ok = fail(Operation::Sync, QStringLiteral("Cannot write"), errno);
  }
  waitForWriteback();
  const int closeResult = std::fclose(m_file);
  const int closeError = errno;
  m_file = nullptr;
  m_writtenOut = true;
  if (ok && closeResult != 0) ok = fail(Operation::Close, QStringLiteral("Cannot write"), closeError);
  return ok;
}

bool ReplaceFileWriter::commit() {
  if (m_committed || (!m_writtenOut && !m_file) || !writeOut()) {
    discard();
    return false;
  }
  bool ok = true;
  if (m_direct) {
    // Written under its own name already.
  } else if (faultInjected(Operation::Rename)) {
    ok = fail(Operation::Rename, QStringLiteral("Cannot replace"), EIO);
  } else if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
    ok = fail(Operation::Rename, QStringLiteral("Cannot replace"), errno);
  }
  if (!ok) {
    discard();
    return false;
  }
  m_committed = true;
  if (m_direct) ++t_exportCreated;
  if (m_lockFd >= 0) ::close(m_lockFd);
  m_lockFd = -1;
  if (m_relaxed) return true;
  // Make the rename itself durable; a failure here leaves the new file in place.
  const int dirFd = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void ReplaceFileWriter::discard() {
  // The descriptor the system is given bytes through stays open until it is done.
  waitForWriteback();
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_tempPath.isEmpty() && !m_committed) {
    ::unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
  }
  if (m_lockFd >= 0) {
    ::close(m_lockFd);
    m_lockFd = -1;
  }
}
