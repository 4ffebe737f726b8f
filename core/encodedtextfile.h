// A text file writer with six output encodings, used by the text, CSV and HTML exporters, the
// advanced search's script file and the script window's trace. Every write converts the text on
// the way out; texts of any length are written whole.
//
//   0 Neutral, 2 Unicode   UTF-16, low byte first, no byte-order mark
//   1 ASCII ISO-8859-1     one byte per character; characters outside Latin-1 become "?"
//   3 UTF-8                UTF-8 without byte-order mark
//   4 UTF-8 ASCII encoded  characters below 128 as they are, every other as "&#<code point>;"
//   5 UTF-7                RFC 2152 (only letters, digits, '(),-./:? blank, tab, CR and LF direct)
//
// The file is written beside its target and replaces it when closed, so an export that fails
// leaves the old file as it was. A write error is kept (HasError, ErrorString) and makes Close
// fail; every later write is then skipped.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <memory>

class QIODevice;
class QSaveFile;

class CEncodedTextFile {
 public:
  enum Encoding : std::int32_t { Neutral = 0, Ansi = 1, Unicode = 2, Utf8 = 3, Utf8Ascii = 4, Utf7 = 5 };

  CEncodedTextFile();
  // Commits the file unless a write failed (then the old file stays).
  ~CEncodedTextFile();
  CEncodedTextFile(const CEncodedTextFile &) = delete;
  CEncodedTextFile &operator=(const CEncodedTextFile &) = delete;

  // Opens a file for writing (created, or replaced when closed); sets m_bOpen.
  bool Open(const QString &path, QString *error = nullptr);
  // Writes to a device the caller owns and keeps open (a buffer, a socket).
  void Attach(QIODevice *device);
  // Finishes the file: true when everything was written and the file is in place.
  bool Close(QString *error = nullptr);
  // Drops what was written; the old file stays.
  void Abort();

  void SetEncoding(std::int32_t encoding) { m_nEncoding = encoding; }
  std::int32_t GetEncoding() const { return m_nEncoding; }

  CEncodedTextFile &WriteText(const QString &text);
  CEncodedTextFile &WriteChar(QChar c);
  CEncodedTextFile &WriteShort(std::int16_t value);
  CEncodedTextFile &WriteInt(std::int32_t value);
  CEncodedTextFile &WriteLong(std::int32_t value);

  bool HasError() const { return !m_error.isEmpty(); }
  const QString &ErrorString() const { return m_error; }

  // The bytes of a text in an encoding (empty for an unknown one).
  static QByteArray Encode(const QString &text, std::int32_t encoding);
  static QByteArray EncodeUtf7(const QString &text);

  std::int32_t m_bOpen = 0;

 private:
  void writeBytes(const QByteArray &bytes);

  std::int32_t m_nEncoding = Neutral;
  std::unique_ptr<QSaveFile> m_file;
  QIODevice *m_device = nullptr;
  QString m_error;
};
