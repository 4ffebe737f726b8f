// Album saving through the program's safe file writer.
#include "core/safesavefile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// Passes an album's bytes from QIODevice writes to a ReplaceFileWriter and turns the writer's
// failed operation into an ArchiveError. The order is create, then writes, then commit; cancel
// discards instead. The fault injector is one static function shared by the whole process, not a
// member of each file.
SafeSaveFile::FaultInjector &injector() {
  static SafeSaveFile::FaultInjector f;
  return f;
}

}  // namespace

SafeSaveFile::FaultInjector SafeSaveFile::setFaultInjector(FaultInjector f) {
  FaultInjector old = std::move(injector());
  injector() = std::move(f);
  if (injector()) {
    // The album's three steps map onto the writer's: writing, synchronising, renaming.
    ReplaceFileWriter::SetFaultHook([](ReplaceFileWriter::Operation op) {
      // The hook captures nothing and looks the injector up at each operation; it is tested first
      // because calling an empty std::function throws.
      switch (op) {
        case ReplaceFileWriter::Operation::Write: return injector() && injector()(Operation::Write);
        case ReplaceFileWriter::Operation::Sync: return injector() && injector()(Operation::Sync);
        case ReplaceFileWriter::Operation::Rename: return injector() && injector()(Operation::Rename);
        default: return false;
      }
    });
  } else {
    ReplaceFileWriter::SetFaultHook({});
  }
  return old;
}

// Making the path absolute here keeps the target fixed if the working directory changes later.
SafeSaveFile::SafeSaveFile(QString targetPath) : m_writer(QFileInfo(targetPath).absoluteFilePath()) {}

// This runs after a successful commit too, so discard has to accept a writer that has already
// finished.
SafeSaveFile::~SafeSaveFile() { cancel(); }

ArchiveError SafeSaveFile::create() {
  const QFileInfo info(m_writer.target());
  if (info.exists() && !info.isFile())
    return ArchiveError::make(ArchiveError::IO, QStringLiteral("\"%1\" is not a file.").arg(m_writer.target()));
  if (!m_writer.open())
    return ArchiveError::make(ArchiveError::IO, QStringLiteral("The folder \"%1\" cannot take a new file: %2")
                                                    .arg(QDir::toNativeSeparators(info.absolutePath()),
                                                         m_writer.systemErrorText()));
  // The device opens only once the writer has its file; after a failed create it stays closed, and
  // QIODevice refuses writes without calling writeData.
  QIODevice::open(QIODevice::WriteOnly);
  return {};
}

qint64 SafeSaveFile::writeData(const char *data, qint64 len) {
  if (!m_writer.write(data, std::size_t(len))) {
    setErrorString(m_writer.systemErrorText());
    return -1;
  }
  return len;
}

ArchiveError SafeSaveFile::commit() {
  // A writer neither open nor failed has nothing to commit. A failed one passes this test, so an
  // earlier write error can still be reported with its own reason below.
  if (!m_writer.isOpen() && !m_writer.failed())
    return ArchiveError::make(ArchiveError::IO, QStringLiteral("The album was not written."));
  const bool ok = m_writer.commit();
  QIODevice::close();
  if (ok) return {};
  const QString reason = m_writer.systemErrorText();
  switch (m_writer.failedOperation()) {
    case ReplaceFileWriter::Operation::Sync:
      return ArchiveError::make(ArchiveError::IO, QStringLiteral("The album could not be written to the disk: %1").arg(reason));
    case ReplaceFileWriter::Operation::Rename:
      return ArchiveError::make(ArchiveError::IO, QStringLiteral("The album could not replace \"%1\": %2")
                                                      .arg(QDir::toNativeSeparators(m_writer.target()), reason));
    default:
      return ArchiveError::make(ArchiveError::IO, QStringLiteral("The album could not be written: %1").arg(reason));
  }
}

void SafeSaveFile::cancel() {
  m_writer.discard();
  if (isOpen()) QIODevice::close();
}
