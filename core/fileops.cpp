// Copying, moving and renaming files without replacing another file by surprise or leaving a
// half-written one, and the batch of the Copy pictures and Move pictures commands.
#include "core/fileops.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/app.h"
#include "core/fileops_p.h"
#include "core/picture.h"
#include "core/trash.h"
#include "platform/messageservice.h"
#include "resources/ids/app_ids.h"
#include "resources/ids/viewops_ids.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

FileFaultInjector &faultInjector() {
  static FileFaultInjector injector;
  return injector;
}

// Large enough that a picture takes a few system calls, small enough to stay off the heap's
// huge-allocation path.
constexpr std::size_t kCopyChunk = 256 * 1024;

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameContentState(const struct stat &a, const struct stat &b) {
  return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

QString folderOf(const QString &path) {
  const int offset = FileNameOffset(path);
  if (offset <= 1) return offset == 1 ? QStringLiteral("/") : QStringLiteral(".");
  return path.left(offset - 1);
}

// The failure of a copy or a move from a system error number, with the sentence that fits it.
FileOpResult systemFailure(int error, int sentenceId, const QString &source, const QString &target) {
  switch (error) {
    case ENOENT:
      return FileOpResult::make(FileOpResult::NotFound, theApp.LoadString(ids::IDS_FILEOP_NOT_FOUND).arg(source),
                                error);
    case EEXIST:
      return FileOpResult::make(FileOpResult::Exists, theApp.LoadString(ids::IDS_FILEOP_EXISTS).arg(target), error);
    case ENOSPC:
    case EDQUOT:
      return FileOpResult::make(FileOpResult::NoSpace,
                                theApp.LoadString(ids::IDS_FILEOP_NO_SPACE).arg(folderOf(target), source), error);
    default:
      break;
  }
  const FileOpResult::Kind kind =
      (error == EACCES || error == EPERM || error == EROFS) ? FileOpResult::Refused : FileOpResult::IO;
  return FileOpResult::make(kind, theApp.LoadString(sentenceId).arg(source, target, fileio::errorText(error)), error);
}

// A new hidden file in the target's folder, created exclusively; its path in *path.
int createTemporaryBeside(const QByteArray &target, QByteArray *path) {
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A leading dot keeps the file out of folder walks while it is being written.
    *path = folder + ".quirvel-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
    const int fd = fileio::openFile(*path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Whether the file at `copy` holds exactly the bytes of the open source.
bool readsBackTheSame(int sourceFd, const QByteArray &sourcePath, const QByteArray &copy) {
  fileio::FileHandle in(fileio::openFile(copy, O_RDONLY));
  if (!in.valid() || ::lseek(sourceFd, 0, SEEK_SET) != 0) return false;
  std::vector<char> a(kCopyChunk), b(kCopyChunk);
  for (;;) {
    const ssize_t n = fileio::readSome(sourceFd, sourcePath, a.data(), a.size());
    if (n < 0) return false;
    // Reads of a regular file come back whole except at its end.
    ssize_t m = 0;
    while (m < n) {
      const ssize_t got = fileio::readSome(in.get(), copy, b.data() + m, std::size_t(n - m));
      if (got <= 0) return false;
      m += got;
    }
    if (std::memcmp(a.data(), b.data(), std::size_t(n)) != 0) return false;
    if (n == 0) return fileio::readSome(in.get(), copy, b.data(), 1) == 0;
  }
}

// Writes a complete copy of the open source into a new hidden file beside the target: contents,
// permission bits and times, synced to disk, and read back when `verify` is set. On success
// *temporary names the file; on failure nothing is left.
FileOpResult writeTemporaryCopy(int sourceFd, const struct stat &before, const QString &source, const QString &target,
                                bool verify, int failureSentence, QByteArray *temporary) {
  const QByteArray sourcePath = QFile::encodeName(source);
  int fd = createTemporaryBeside(QFile::encodeName(target), temporary);
  if (fd < 0) return systemFailure(errno, failureSentence, source, target);
  fileio::FileHandle out(fd);
  auto fail = [&](FileOpResult result) {
    if (out.valid()) ::close(out.release());
    fileio::unlinkFile(*temporary);
    temporary->clear();
    return result;
  };
  auto failErrno = [&](int error) { return fail(systemFailure(error, failureSentence, source, target)); };

  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t n = fileio::readSome(sourceFd, sourcePath, buffer.data(), buffer.size());
    if (n < 0) return failErrno(errno);
    if (n == 0) break;
    if (!fileio::writeAll(out.get(), *temporary, buffer.data(), std::size_t(n))) return failErrno(errno);
  }
  struct stat after {};
  if (::fstat(sourceFd, &after) != 0) return failErrno(errno);
  if (!sameContentState(before, after))
    return fail(FileOpResult::make(FileOpResult::Changed, theApp.LoadString(ids::IDS_FILEOP_CHANGED).arg(source)));
  // Read back before the times are set: reading would move the copy's access time.
  if (verify && !readsBackTheSame(sourceFd, sourcePath, *temporary))
    return fail(
        FileOpResult::make(FileOpResult::IO, theApp.LoadString(ids::IDS_FILEOP_VERIFY_FAILED).arg(source), EIO));
  // The copy keeps the original's permission bits and times. File systems that cannot store them
  // (FAT keeps no permission bits) still get the contents: those two are kept where they can be.
  ::fchmod(out.get(), before.st_mode & 0777);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::futimens(out.get(), times);
  if (!fileio::syncFile(out.get(), *temporary)) return failErrno(errno);
  const int closing = out.release();
  if (!fileio::closeFile(closing, *temporary)) return failErrno(errno);
  return {};
}

bool renameNoReplaceBytes(const QByteArray &a, const QByteArray &b) {
  int result = fileio::injectedFault(FileOperation::Rename, a)
                   ? -1
                   : ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
  if (result == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  // No no-replace rename here: a new link fails by itself when the name is taken.
  result = fileio::injectedFault(FileOperation::Link, b) ? -1 : ::link(a.constData(), b.constData());
  if (result == 0) {
    if (::unlink(a.constData()) == 0) return true;
    const int saved = errno;
    ::unlink(b.constData());
    errno = saved;
    return false;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return false;
  // No hard links either (FAT): take the name by creating it exclusively, then rename over the
  // empty file that is ours.
  const int fd = ::open(b.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  if (::rename(a.constData(), b.constData()) == 0) return true;
  const int saved = errno;
  ::unlink(b.constData());
  errno = saved;
  return false;
}

enum class Existing { Fail, Replace };

FileOpResult copyFile(const QString &source, const QString &target, Existing existing) {
  const QByteArray sourcePath = QFile::encodeName(source), targetPath = QFile::encodeName(target);
  const int failure = ids::IDS_FILEOP_COPY_FAILED;
  fileio::FileHandle in(fileio::openFile(sourcePath, O_RDONLY | O_NONBLOCK));
  if (!in.valid()) return systemFailure(errno, failure, source, target);
  struct stat from {};
  if (::fstat(in.get(), &from) != 0) return systemFailure(errno, failure, source, target);
  if (!S_ISREG(from.st_mode))
    return FileOpResult::make(FileOpResult::NotRegular, theApp.LoadString(ids::IDS_FILEOP_NOT_REGULAR).arg(source));
  struct stat there {};
  if (::lstat(targetPath.constData(), &there) == 0) {
    // The target is the source itself: replacing it by its own copy would change nothing.
    if (sameFile(from, there) && existing == Existing::Replace) return {};
    if (existing == Existing::Fail) return systemFailure(EEXIST, failure, source, target);
  }
  QByteArray temporary;
  FileOpResult written = writeTemporaryCopy(in.get(), from, source, target, false, failure, &temporary);
  if (!written.ok()) return written;
  const bool placed = existing == Existing::Replace ? fileio::renameReplacing(temporary, targetPath)
                                                    : renameNoReplaceBytes(temporary, targetPath);
  if (placed) return {};
  const int error = errno;
  fileio::unlinkFile(temporary);
  return systemFailure(error, failure, source, target);
}

// A move across file systems: the contents go over, are compared, and only then is the original
// removed; when it cannot be, the copy goes again so that the file stays where it was.
FileOpResult moveAcross(const QString &source, const QString &target, const struct stat &link) {
  const QByteArray sourcePath = QFile::encodeName(source), targetPath = QFile::encodeName(target);
  const int failure = ids::IDS_FILEOP_MOVE_FAILED;
  // Nothing is copied when the original could not be removed afterwards anyway.
  if (::access(QFile::encodeName(folderOf(source)).constData(), W_OK | X_OK) != 0)
    return systemFailure(errno, failure, source, target);
  auto removeOriginal = [&]() -> FileOpResult {
    if (fileio::unlinkFile(sourcePath)) return {};
    const int error = errno;
    fileio::unlinkFile(targetPath);
    const QString text = theApp.LoadString(ids::IDS_FILEOP_SOURCE_KEPT).arg(source, target, fileio::errorText(error));
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    return FileOpResult::make(refused ? FileOpResult::Refused : FileOpResult::IO, text, error);
  };
  if (S_ISLNK(link.st_mode)) {
    // A symbolic link moves as a link: the same link text at the new place.
    QByteArray text(std::max<qint64>(link.st_size, 255) + 1, '\0');
    const ssize_t n = ::readlink(sourcePath.constData(), text.data(), std::size_t(text.size()));
    if (n < 0 || n >= text.size()) return systemFailure(n < 0 ? errno : ENAMETOOLONG, failure, source, target);
    text.truncate(n);
    if (::symlink(text.constData(), targetPath.constData()) != 0) return systemFailure(errno, failure, source, target);
    return removeOriginal();
  }
  if (!S_ISREG(link.st_mode))
    return FileOpResult::make(FileOpResult::NotRegular, theApp.LoadString(ids::IDS_FILEOP_NOT_REGULAR).arg(source));
  fileio::FileHandle in(fileio::openFile(sourcePath, O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  if (!in.valid()) return systemFailure(errno, failure, source, target);
  struct stat from {};
  if (::fstat(in.get(), &from) != 0) return systemFailure(errno, failure, source, target);
  struct stat there {};
  if (::lstat(targetPath.constData(), &there) == 0) return systemFailure(EEXIST, failure, source, target);
  QByteArray temporary;
  FileOpResult written = writeTemporaryCopy(in.get(), from, source, target, true, failure, &temporary);
  if (!written.ok()) return written;
  if (!renameNoReplaceBytes(temporary, targetPath)) {
    const int error = errno;
    fileio::unlinkFile(temporary);
    return systemFailure(error, failure, source, target);
  }
  return removeOriginal();
}

}  // namespace

// --- the system calls ---

namespace fileio {

bool injectedFault(FileOperation operation, const QByteArray &path) {
  const FileFaultInjector &injector = faultInjector();
  if (!injector) return false;
  const int error = injector(operation, QFile::decodeName(path));
  if (error == 0) return false;
  errno = error;
  return true;
}

int openFile(const QByteArray &path, int flags, mode_t mode) {
  if (injectedFault(FileOperation::Open, path)) return -1;
  int fd;
  do {
    fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t readSome(int fd, const QByteArray &path, char *buffer, std::size_t size) {
  if (injectedFault(FileOperation::Read, path)) return -1;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool writeAll(int fd, const QByteArray &path, const char *data, std::size_t size) {
  while (size > 0) {
    if (injectedFault(FileOperation::Write, path)) return false;
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

bool syncFile(int fd, const QByteArray &path) { return !injectedFault(FileOperation::Sync, path) && ::fsync(fd) == 0; }

bool closeFile(int fd, const QByteArray &path) {
  if (injectedFault(FileOperation::Close, path)) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  // After an interrupted close the descriptor is gone on Linux: never close it twice.
  return ::close(fd) == 0 || errno == EINTR;
}

bool unlinkFile(const QByteArray &path) {
  return !injectedFault(FileOperation::Unlink, path) && ::unlink(path.constData()) == 0;
}

bool makeFolder(const QByteArray &path, mode_t mode) {
  return !injectedFault(FileOperation::MakeFolder, path) && ::mkdir(path.constData(), mode) == 0;
}

bool renameReplacing(const QByteArray &from, const QByteArray &to) {
  return !injectedFault(FileOperation::Rename, from) && ::rename(from.constData(), to.constData()) == 0;
}

FileHandle::~FileHandle() {
  if (m_fd >= 0) ::close(m_fd);
}

int FileHandle::release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace fileio

// --- single files ---

FileFaultInjector SetFileFaultInjector(FileFaultInjector injector) {
  FileFaultInjector previous = std::move(faultInjector());
  faultInjector() = std::move(injector);
  return previous;
}

bool RenameNoReplace(const QString &from, const QString &to, int *error) {
  const bool ok = renameNoReplaceBytes(QFile::encodeName(from), QFile::encodeName(to));
  if (error) *error = ok ? 0 : errno;
  return ok;
}

FileOpResult CopyFileNoReplace(const QString &source, const QString &target) {
  return copyFile(source, target, Existing::Fail);
}

FileOpResult CopyFileReplacing(const QString &source, const QString &target) {
  return copyFile(source, target, Existing::Replace);
}

FileOpResult MoveFileNoReplace(const QString &source, const QString &target) {
  const QByteArray sourcePath = QFile::encodeName(source);
  struct stat link {};
  if (::lstat(sourcePath.constData(), &link) != 0)
    return systemFailure(errno, ids::IDS_FILEOP_MOVE_FAILED, source, target);
  int error = 0;
  if (RenameNoReplace(source, target, &error)) return {};
  if (error != EXDEV) return systemFailure(error, ids::IDS_FILEOP_MOVE_FAILED, source, target);
  return moveAcross(source, target, link);
}

// --- the batch ---

namespace {

// A copy onto a name that is taken, as the policy says. Returns the final result of the file:
// Done, Skipped, Cancelled or a failure.
FileOpResult resolveClash(const QString &source, const QString &target, const TransferOptions &options) {
  if (options.clash == ClashPolicy::Skip) return FileOpResult::make(FileOpResult::Skipped, QString());
  if (options.clash == ClashPolicy::Replace) {
    struct stat from {}, there {};
    const bool same = ::stat(QFile::encodeName(source).constData(), &from) == 0 &&
                      ::stat(QFile::encodeName(target).constData(), &there) == 0 && sameFile(from, there);
    if (same) return {};
    // Replacing without a question is only safe when the old file can be had back.
    if (::lstat(QFile::encodeName(target).constData(), &there) == 0 && !S_ISDIR(there.st_mode) &&
        MoveToTrash(target).ok()) {
      FileOpResult again = CopyFileNoReplace(source, target);
      if (again.kind != FileOpResult::Exists) return again;
    }
  }
  const QString caption = theApp.LoadString(ids::IDS_APP_NAME).isEmpty() ? QStringLiteral("Quirvel")
                                                                          : theApp.LoadString(ids::IDS_APP_NAME);
  FileOpResult result = FileOpResult::make(FileOpResult::Exists, QString(), EEXIST);
  while (result.kind == FileOpResult::Exists) {
    // The question names the file that would be overwritten, the one in the destination: naming
    // the original under "Target file already exists" would let the user think it is at stake.
    const int answer = MessageService::show(theApp.LoadString(ids::IDS_COPY_TARGET_EXISTS).arg(target), caption,
                                            mb::MB_YESNOCANCEL | mb::MB_ICONWARNING, options.parent);
    if (answer == mb::IDCANCEL) return FileOpResult::make(FileOpResult::Cancelled, QString());
    if (answer != mb::IDYES) return FileOpResult::make(FileOpResult::Skipped, QString());
    result = CopyFileReplacing(source, target);
  }
  return result;
}

}  // namespace

TransferReport TransferFiles(const QStringList &sources, const QString &folder, const TransferOptions &options) {
  TransferReport report;
  QString destination = folder;
  while (destination.size() > 1 && destination.endsWith(QLatin1Char('/'))) destination.chop(1);
  const bool move = options.mode == TransferMode::Move;
  for (int i = 0; i < sources.size(); ++i) {
    if (options.proceed && !options.proceed(i)) {
      report.cancelled = true;
      break;
    }
    const QString &source = sources[i];
    // The name comes from an album: it must name a file inside the destination, nothing else.
    const QString name = source.mid(FileNameOffset(source));
    const QString target =
        destination == QStringLiteral("/") ? destination + name : destination + QLatin1Char('/') + name;
    FileOpResult result;
    if (destination.isEmpty())  // no folder chosen: "/" + name would be the root of the file system
      result = FileOpResult::make(FileOpResult::NotFound, theApp.LoadString(ids::IDS_FILEOP_NOT_FOUND).arg(folder),
                                  ENOENT);
    else if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
      result = FileOpResult::make(FileOpResult::Refused, theApp.LoadString(ids::IDS_FILEOP_BAD_NAME).arg(source));
    else
      result = move ? MoveFileNoReplace(source, target) : CopyFileNoReplace(source, target);
    if (!move && result.kind == FileOpResult::Exists) result = resolveClash(source, target, options);
    if (result.kind == FileOpResult::Cancelled) {
      report.cancelled = true;
      break;
    }
    if (result.kind == FileOpResult::Skipped) {
      report.skipped << i;
      continue;
    }
    if (!result.ok()) {
      report.failedIndex = i;
      report.failure = result;
      const int message = move ? ids::IDS_MOVE_ERROR_ABORTING : ids::IDS_COPY_ERROR_ABORTING;
      MessageService::show(theApp.LoadString(message).arg(source) + QStringLiteral("\n\n") + result.text,
                           theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, options.parent);
      break;
    }
    report.done << i;
    if (options.done) options.done(i, target);
  }
  return report;
}
