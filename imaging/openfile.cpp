// Regular files only, opened without blocking; logs never through a link.
#include "imaging/openfile.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenPictureFile(const QString &path, QString *error) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  int fd;
  do {
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = QStringLiteral("Cannot open the file '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = QStringLiteral("'%1' is not a regular file.").arg(path);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE *OpenPictureStream(const QString &path, QString *error) {
  const int fd = OpenPictureFile(path, error);
  if (fd < 0) return nullptr;
  std::FILE *file = ::fdopen(fd, "rb");
  if (!file) {
    if (error) *error = QStringLiteral("Cannot open the file '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
  }
  return file;
}

bool OpenPictureFile(QFile &file, const QString &path, QString *error) {
  const int fd = OpenPictureFile(path, error);
  if (fd < 0) return false;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (error) *error = QStringLiteral("Cannot open the file '%1': %2").arg(path, file.errorString());
    ::close(fd);
    return false;
  }
  return true;
}

bool ReadWholeFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error) {
  QFile file;
  if (!OpenPictureFile(file, path, error)) return false;
  if (file.size() > maxBytes) {
    if (error) *error = QStringLiteral("'%1' is larger than %2 bytes.").arg(path).arg(maxBytes);
    return false;
  }
  // As much as the file holds and a byte more, to see whether it grew meanwhile: asking for the
  // whole limit at once would reserve that much memory for every small file. One that grew is
  // read on, but never more than a byte past the limit.
  const qint64 expected = file.size() + 1;
  *bytes = file.read(expected);
  if (bytes->size() == expected && expected <= maxBytes) bytes->append(file.read(maxBytes + 1 - expected));
  if (bytes->size() > maxBytes || file.error() != QFileDevice::NoError) {
    if (error)
      *error = bytes->size() > maxBytes ? QStringLiteral("'%1' is larger than %2 bytes.").arg(path).arg(maxBytes)
                                        : QStringLiteral("Cannot read the file '%1': %2").arg(path, file.errorString());
    bytes->clear();
    return false;
  }
  return true;
}

bool OpenLogFile(QFile &file, const QString &path, bool truncate, QString *error) {
  const auto failed = [&](const QString &why) {
    if (error) *error = QStringLiteral("Cannot open the file '%1': %2").arg(path, why);
    return false;
  };
  int fd;
  do {
    fd = ::open(QFile::encodeName(path).constData(),
                O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno == ELOOP ? QStringLiteral("it is a symbolic link") : QString::fromLocal8Bit(std::strerror(errno)));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed(QStringLiteral("it is not a regular file"));
  }
  // Emptied only once it is known to be the program's own kind of file.
  if (truncate && ::ftruncate(fd, 0) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return failed(why);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return failed(file.errorString());
  }
  return true;
}
