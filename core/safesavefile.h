// Saving an album so that the old file is never harmed: a QIODevice over a ReplaceFileWriter (a
// temporary file beside the target, synchronised to disk and then renamed over the target in one
// step), with the failures told in the album's words.
#pragma once

#include <QtCore/QIODevice>
#include <QtCore/QString>
#include <functional>

#include "core/archive.h"
#include "platform/replacefile.h"

class SafeSaveFile : public QIODevice {
 public:
  enum class Operation { Write, Sync, Rename };
  // Tests install a function that decides whether an operation fails (fault injection); an empty
  // function restores normal behaviour. Returns the previous one.
  using FaultInjector = std::function<bool(Operation)>;
  static FaultInjector setFaultInjector(FaultInjector injector);

  explicit SafeSaveFile(QString targetPath);
  ~SafeSaveFile() override;

  // Creates the temporary file; the error says why it could not be.
  ArchiveError create();
  // Synchronises and renames the temporary file over the target.
  ArchiveError commit();
  // Drops the temporary file (also done by the destructor when commit did not succeed).
  void cancel();

  const QString &targetPath() const { return m_writer.target(); }
  QString temporaryPath() const { return m_writer.temporaryPath(); }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 len) override;

 private:
  ReplaceFileWriter m_writer;
};
