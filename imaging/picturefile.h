// Writing a picture file safely: the bytes go to a temporary file beside the target, which
// replaces the target only once every byte was written and flushed, so a failed save never
// leaves a half-written picture behind or loses the old one. Every failure is reported through
// the codec error sink with a sentence.
#pragma once

#include <QtCore/QSaveFile>
#include <QtCore/QString>
#include <cstddef>

class PictureFileWriter {
 public:
  explicit PictureFileWriter(const QString &path);
  ~PictureFileWriter();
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

  // Test hook: the Nth write call from now fails (0 = no injected failure).
  static void failNthWriteForTests(int n);

 private:
  void fail(const QString &text);

  QSaveFile m_file;
  QString m_path;
  bool m_failed = false;
  bool m_open = false;
};
