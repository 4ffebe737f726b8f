// The system calls under the file operations and the trash, each passing the test fault injector
// first, so that a test can fail any one of them as a full disk or another file system would.
// Paths are the file system's bytes (QFile::encodeName); errors are left in errno.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "core/fileops.h"

namespace fileio {

// Whether the injector fails the operation; when it does, errno holds its error.
bool injectedFault(FileOperation operation, const QByteArray &path);

// open(2) with O_CLOEXEC; -1 and errno on failure.
int openFile(const QByteArray &path, int flags, mode_t mode = 0);
// Reads up to size bytes (retrying interrupted reads); -1 and errno on failure, 0 at the end.
ssize_t readSome(int fd, const QByteArray &path, char *buffer, std::size_t size);
// Writes all bytes; false and errno on failure (a short write of a full disk counts as ENOSPC).
bool writeAll(int fd, const QByteArray &path, const char *data, std::size_t size);
bool syncFile(int fd, const QByteArray &path);
// close(2) whose error counts (a network file system reports late write errors there).
bool closeFile(int fd, const QByteArray &path);
bool unlinkFile(const QByteArray &path);
bool makeFolder(const QByteArray &path, mode_t mode);
bool renameReplacing(const QByteArray &from, const QByteArray &to);

// Keeps an open descriptor and closes it when it goes out of scope (an error there is ignored:
// paths that care close explicitly).
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : m_fd(fd) {}
  ~FileHandle();
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Gives the descriptor up without closing it.
  int release();

 private:
  int m_fd;
};

// The system's sentence for an error number.
QString errorText(int error);

}  // namespace fileio
