// Temporary file beside the target, synced, then renamed over it.
#include "platform/replacefile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QRandomGenerator>

#include <atomic>
#include <memory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_hookLock;
ReplaceFileWriter::FaultHook g_faultHook;

QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

ReplaceFileWriter::FaultHook ReplaceFileWriter::SetFaultHook(FaultHook hook) {
  QMutexLocker lock(&g_hookLock);
  std::swap(g_faultHook, hook);
  return hook;
}

ReplaceFileWriter::FaultHook ReplaceFileWriter::NthStepFails(int failAtOperation) {
  if (failAtOperation <= 0) return {};
  auto countdown = std::make_shared<std::atomic<int>>(failAtOperation);
  return [countdown](Operation) { return countdown->fetch_sub(1) == 1; };
}

void ReplaceFileWriter::SetFaultForTests(int failAtOperation) { SetFaultHook(NthStepFails(failAtOperation)); }

bool ReplaceFileWriter::faultInjected(Operation op) {
  FaultHook hook;
  {
    QMutexLocker lock(&g_hookLock);
    hook = g_faultHook;
  }
  return hook && hook(op);
}

ReplaceFileWriter::ReplaceFileWriter(const QString &target) : m_target(target) {
  // Saving over a link writes the file the link points to, and keeps the link.
  const QFileInfo info(target);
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
  const QFileInfo info(m_target);
  // A file the user may not write stays as it is, even though its folder would take the rename.
  if (info.exists() && ::access(QFile::encodeName(m_target).constData(), W_OK) != 0)
    return fail(Operation::Open, QStringLiteral("Cannot write"), errno);
  const QString dir = info.absolutePath();
  int fd = -1;
  // A random name beside the target, created exclusively: never an existing file, never a link.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    m_tempPath = QDir(dir).filePath(QStringLiteral(".%1.%2.tmp")
                                        .arg(info.fileName())
                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    fd = ::open(QFile::encodeName(m_tempPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    m_tempPath.clear();
    return fail(Operation::Open, QStringLiteral("Cannot create a file beside"), error);
  }
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  if (::stat(QFile::encodeName(m_target).constData(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  m_file = ::fdopen(fd, "w+b");
  if (!m_file) {
    const int error = errno;
    ::close(fd);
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
  return true;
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

bool ReplaceFileWriter::commit() {
  if (!m_file || m_failed) {
    discard();
    return false;
  }
  const QByteArray temp = QFile::encodeName(m_tempPath);
  const QByteArray target = QFile::encodeName(m_target);
  bool ok = true;
  if (faultInjected(Operation::Flush)) ok = fail(Operation::Flush, QStringLiteral("Cannot write"), ENOSPC);
  else if (std::fflush(m_file) != 0) ok = fail(Operation::Flush, QStringLiteral("Cannot write"), errno);
  if (ok && faultInjected(Operation::Sync)) ok = fail(Operation::Sync, QStringLiteral("Cannot write"), EIO);
  else if (ok && ::fsync(::fileno(m_file)) != 0) ok = fail(Operation::Sync, QStringLiteral("Cannot write"), errno);
  const int closeResult = std::fclose(m_file);
  const int closeError = errno;
  m_file = nullptr;
  if (ok && closeResult != 0) ok = fail(Operation::Close, QStringLiteral("Cannot write"), closeError);
  if (ok && faultInjected(Operation::Rename)) ok = fail(Operation::Rename, QStringLiteral("Cannot replace"), EIO);
  else if (ok && ::rename(temp.constData(), target.constData()) != 0)
    ok = fail(Operation::Rename, QStringLiteral("Cannot replace"), errno);
  if (!ok) {
    discard();
    return false;
  }
  m_committed = true;
  // Make the rename itself durable; a failure here leaves the new file in place.
  const int dirFd = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void ReplaceFileWriter::discard() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_tempPath.isEmpty() && !m_committed) {
    ::unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
  }
}
