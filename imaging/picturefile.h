// Writing picture files safely: every writer saves through a ReplaceFileWriter (a temporary file
// beside the target that replaces it only once every byte was written and synced), so a failed
// save never leaves a half-written picture behind or loses the old one, and every failure is
// reported through the codec error sink with a sentence.
#pragma once

#include <QtCore/QString>
#include <cstddef>

#include "platform/replacefile.h"

// Ends a picture write: commits when the encoder succeeded, else drops the temporary file. A
// failure is reported through ReportCodecError: the file's reason when the file failed, otherwise
// encoderError when it is not empty (an encoder that reported its own error passes none).
bool FinishPictureWrite(ReplaceFileWriter &out, bool encoded, const QString &encoderError = QString());

// A byte-stream writer for the formats written field by field (BMP, GIF): reports its first
// failure through the codec error sink and refuses everything after it.
class PictureFileWriter {
 public:
  explicit PictureFileWriter(const QString &path);
  PictureFileWriter(const PictureFileWriter &) = delete;
  PictureFileWriter &operator=(const PictureFileWriter &) = delete;

  // Creates the temporary file; false (reported) when that fails.
  bool open();
  // Appends bytes; after the first failure every later call fails too and nothing is committed.
  bool write(const void *data, std::size_t n);
  bool putByte(unsigned char b) { return write(&b, 1); }
  bool putU16(unsigned v);
  bool putU32(unsigned long v);
  bool failed() const { return m_failed; }
  // Renames the temporary file over the target; false (reported) after any failure.
  bool commit();

  // Test hook: the Nth write call from now fails (0 = no injected failure). Returns the count it
  // replaces, so that ScopedHook can put it back.
  static int failNthWriteForTests(int n);

 private:
  void fail(const QString &text);

  ReplaceFileWriter m_file;
  QString m_path;
  bool m_failed = false;
};
