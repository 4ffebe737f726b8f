// Regular files only, opened without blocking.
#include "imaging/openfile.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenPictureFile(const QString &path, QString *error) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = QStringLiteral("Cannot open the file '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = QStringLiteral("'%1' is not a picture file.").arg(path);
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
