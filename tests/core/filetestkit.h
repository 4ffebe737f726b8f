// Helpers of the file-operation, trash and folder-walk tests: a private data folder (and so a
// private home trash), scoped fault injectors and trash hooks, and small file helpers working on
// the file system's own bytes.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fileops.h"
#include "core/trash.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"

namespace filetest {

// A temporary folder under its real path (links resolved), with XDG_DATA_HOME pointed inside it.
class Sandbox {
 public:
  Sandbox() : m_root(QFileInfo(m_dir.path()).canonicalFilePath()), m_oldData(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + QStringLiteral("/data")));
  }
  ~Sandbox() {
    qputenv("XDG_DATA_HOME", m_oldData);
    // Leave nothing read-only behind for the folder's removal.
    QDir(m_root).removeRecursively();
  }
  const QString &root() const { return m_root; }
  QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
  QString homeTrash() const { return m_root + QStringLiteral("/data/Trash"); }
  bool write(const QString &relative, const QByteArray &data) const {
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile f(path(relative));
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
  }
  QByteArray read(const QString &relative) const {
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool exists(const QString &relative) const {
    struct stat st {};
    return ::lstat(QFile::encodeName(path(relative)).constData(), &st) == 0;
  }
  bool mkdir(const QString &relative) const { return QDir().mkpath(path(relative)); }
  bool symlink(const QString &target, const QString &relative) const {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()) == 0;
  }
  // Names in a folder, hidden ones included, sorted.
  QStringList list(const QString &relative) const {
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList names = QDir(path(relative)).entryList(all);
    names.sort();
    return names;
  }

 private:
  testing_support::TempDir m_dir;
  QString m_root;
  QByteArray m_oldData;
};

class ScopedFaults : public ScopedHook<FileFaultInjector> {
 public:
  explicit ScopedFaults(FileFaultInjector injector) : ScopedHook(SetFileFaultInjector, std::move(injector)) {}
};

class ScopedTrashHooks : public ScopedHook<TrashHooks> {
 public:
  explicit ScopedTrashHooks(TrashHooks hooks) : ScopedHook(SetTrashHooks, std::move(hooks)) {}
};

inline struct stat statOf(const QString &path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

// Sets a file's access and modification times to the given seconds and nanoseconds.
inline bool setTimes(const QString &path, time_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds - 1000, nanoseconds}, {seconds, nanoseconds}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Bytes that differ from block to block, so that a misplaced block shows.
inline QByteArray patternBytes(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 4096) & 0xFF);
  return bytes;
}

}  // namespace filetest
