// Writing a file so that the old one is never lost: the bytes go into a temporary file beside the
// target, which is synced and then renamed over the target. Until commit() succeeds the target is
// untouched; a writer that fails or is dropped removes its temporary file. Every picture writer
// saves through this class.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class ReplaceFileWriter {
 public:
  explicit ReplaceFileWriter(const QString &target);
  ~ReplaceFileWriter();
  ReplaceFileWriter(const ReplaceFileWriter &) = delete;
  ReplaceFileWriter &operator=(const ReplaceFileWriter &) = delete;

  // Creates the temporary file. False (with errorString()) when the folder cannot take it.
  bool open();
  bool write(const void *data, std::size_t size);
  // Random access for formats that patch earlier bytes (TIFF directories).
  bool seek(std::uint64_t offset);
  std::uint64_t position();
  std::uint64_t size();
  // Reads back written bytes (libtiff does so while it writes); returns the bytes read.
  std::size_t read(void *data, std::size_t size);
  // Flushes, syncs and renames the temporary file over the target. False when any step failed
  // before or now; the target then still holds its old content.
  bool commit();
  // Drops the temporary file; the target stays as it was.
  void discard();

  bool isOpen() const { return m_file != nullptr; }
  bool failed() const { return m_failed; }
  const QString &target() const { return m_target; }
  const QString &temporaryPath() const { return m_tempPath; }
  // The reason of the first failure, a sentence naming the file.
  const QString &errorString() const { return m_error; }

  // Tests: the n-th file operation (open, write, seek, flush, sync, rename) from now on fails as a
  // full disk would; 0 switches the fault off.
  static void SetFaultForTests(int failAtOperation);

 private:
  bool fail(const QString &what, int error);
  bool faultInjected();

  QString m_target;
  QString m_tempPath;
  std::FILE *m_file = nullptr;
  bool m_failed = false;
  bool m_committed = false;
  QString m_error;
};

// Ends a picture write: commits when the encoder succeeded, else drops the temporary file. A
// failure is reported through ReportCodecError: the file's reason when the file failed, otherwise
// encoderError when it is not empty (an encoder that reported its own error passes none).
bool FinishPictureWrite(ReplaceFileWriter &out, bool encoded, const QString &encoderError = QString());
