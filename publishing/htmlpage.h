// One exported HTML page (or image-map page), written in the character set its head declares. The
// export's encodings name a charset each: ISO-8859-1 for "Neutral" and "ASCII ISO-8859-1", UTF-16
// for "Unicode", UTF-8 for the other three. UTF-16 pages start with a byte-order mark, without
// which browsers do not read them as UTF-16; characters ISO-8859-1 lacks become numeric character
// references; and "UTF-7", which browsers refuse to read (a page in it could smuggle markup past
// any escaping), is written as UTF-8.
#pragma once

#include <QtCore/QString>
#include <memory>

#include "platform/dibtypes.h"

class ReplaceFileWriter;

class HtmlPageWriter {
 public:
  explicit HtmlPageWriter(int exportEncoding);
  // A page still open is dropped: the file at its path stays as it was.
  ~HtmlPageWriter();
  HtmlPageWriter(const HtmlPageWriter &) = delete;
  HtmlPageWriter &operator=(const HtmlPageWriter &) = delete;

  // The charset a page of the export encoding declares.
  static QString Charset(int exportEncoding);
  QString Charset() const { return Charset(m_encoding); }

  // Starts a page at the path (its missing folders made); false when the file cannot be created.
  bool Open(const QString &path);
  bool IsOpen() const { return m_file != nullptr; }
  const QString &Path() const { return m_path; }
  // Markup, written as it stands (texts from the album are escaped before they reach here).
  HtmlPageWriter &operator<<(const QString &markup) {
    m_text += markup;
    return *this;
  }
  HtmlPageWriter &operator<<(int number) {
    m_text += QString::number(number);
    return *this;
  }
  // Writes the page in its encoding, replacing any file at the path only once it is complete (as
  // an export's file: not synced on its own); false (with the reason) when it could not be written.
  bool Close(QString *error = nullptr);
  // Close in two steps, for a page written ahead of its turn: WriteOut writes the file, Commit
  // puts it in place. A writer dropped between the two leaves the path as it was.
  bool WriteOut(QString *error = nullptr);
  bool Commit(QString *error = nullptr);
  // The markup given so far (of a writer that was never opened: a part of a page).
  const QString &Markup() const { return m_text; }

  // The bytes a page text becomes in an export encoding.
  static QByteArray Encode(const QString &text, int exportEncoding);

 private:
  int m_encoding;
  QString m_path;
  QString m_text;
  std::unique_ptr<ReplaceFileWriter> m_file;
};

// A colour as HTML writes it: "#rrggbb", lower-case hex.
QString ColorToHtml(COLORREF colour);
