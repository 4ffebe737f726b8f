// Saving through a temporary file beside the target, synchronised and then renamed over it.
#include "core/safesavefile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

SafeSaveFile::FaultInjector &injector() {
  static SafeSaveFile::FaultInjector f;
  return f;
}

bool injected(SafeSaveFile::Operation op) { return injector() && injector()(op); }

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The file a save must replace: the target of a symbolic link rather than the link itself.
QString resolvedTarget(const QString &path) {
  const QFileInfo info(path);
  if (info.isSymLink()) {
    const QString target = info.symLinkTarget();
    if (!target.isEmpty()) return target;
  }
  return info.absoluteFilePath();
}

}  // namespace

SafeSaveFile::FaultInjector SafeSaveFile::setFaultInjector(FaultInjector f) {
  FaultInjector old = std::move(injector());
  injector() = std::move(f);
  return old;
}

SafeSaveFile::SafeSaveFile(QString targetPath) : m_target(resolvedTarget(targetPath)) {}

SafeSaveFile::~SafeSaveFile() { cancel(); }

ArchiveError SafeSaveFile::create() {
  const QFileInfo info(m_target);
  if (info.exists() && !info.isFile())
    return ArchiveError::make(ArchiveError::IO, QStringLiteral("\"%1\" is not a file.").arg(m_target));
  // The temporary file lies in the target's folder so that the final rename stays on one file system.
  m_temp.setFileTemplate(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
  m_temp.setAutoRemove(false);
  if (!m_temp.open())
    return ArchiveError::make(ArchiveError::IO, QStringLiteral("The folder \"%1\" cannot take a new file: %2")
                                                    .arg(QDir::toNativeSeparators(info.absolutePath()),
                                                         m_temp.errorString()));
  // A replaced file keeps its permissions; a new one gets the usual ones for documents.
  if (info.exists())
    m_temp.setPermissions(QFile::permissions(m_target));
  else
    m_temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);
  m_writeFailed = false;
  QIODevice::open(QIODevice::WriteOnly);
  return {};
}

qint64 SafeSaveFile::writeData(const char *data, qint64 len) {
  if (m_writeFailed) return -1;
  if (injected(Operation::Write)) {
    m_writeFailed = true;
    setErrorString(systemError(EIO));
    return -1;
  }
  const qint64 n = m_temp.write(data, len);
  if (n != len) {
    m_writeFailed = true;
    setErrorString(m_temp.errorString());
    return -1;
  }
  return n;
}

ArchiveError SafeSaveFile::commit() {
  if (!m_temp.isOpen())
    return ArchiveError::make(ArchiveError::IO, QStringLiteral("The album was not written."));
  auto failWith = [this](const QString &text) {
    cancel();
    return ArchiveError::make(ArchiveError::IO, text);
  };
  if (m_writeFailed) return failWith(QStringLiteral("The album could not be written: %1").arg(errorString()));
  if (!m_temp.flush()) return failWith(QStringLiteral("The album could not be written: %1").arg(m_temp.errorString()));
  errno = 0;
  if (injected(Operation::Sync) || ::fsync(m_temp.handle()) != 0)
    return failWith(QStringLiteral("The album could not be written to the disk: %1").arg(systemError(errno ? errno : EIO)));
  m_temp.close();
  const QByteArray from = QFile::encodeName(m_temp.fileName());
  const QByteArray to = QFile::encodeName(m_target);
  errno = 0;
  if (injected(Operation::Rename) || std::rename(from.constData(), to.constData()) != 0)
    return failWith(QStringLiteral("The album could not replace \"%1\": %2")
                        .arg(QDir::toNativeSeparators(m_target), systemError(errno ? errno : EIO)));
  // Make the rename itself durable: synchronise the folder that holds the new entry.
  const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
  if (FILE *dir = std::fopen(folder.constData(), "r")) {
    ::fsync(fileno(dir));
    std::fclose(dir);
  }
  m_temp.setFileName(QString());
  QIODevice::close();
  return {};
}

void SafeSaveFile::cancel() {
  if (m_temp.fileName().isEmpty()) return;
  if (m_temp.isOpen()) m_temp.close();
  QFile::remove(m_temp.fileName());
  m_temp.setFileName(QString());
  if (isOpen()) QIODevice::close();
}
