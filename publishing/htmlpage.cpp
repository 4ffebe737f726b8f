// Exported pages in the charset they declare.
#include "publishing/htmlpage.h"


#include "core/encodedtextfile.h"
#include "core/helpers.h"
#include "platform/replacefile.h"

namespace {

// Charset and Encode both ask this, so for these two encodings the declared charset and the bytes
// written stay in step.
bool isLatin1Page(int encoding) { return encoding == CEncodedTextFile::Neutral || encoding == CEncodedTextFile::Ansi; }

// Characters above ISO-8859-1 as numeric character references (whole code points).
QString latin1WithReferences(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() <= 0xFF) {
      out += c;
      continue;
    }
    char32_t code = c.unicode();
    // A surrogate pair must become one reference: U+1F600, stored as D83D DE00, gives "&#128512;".
    // The ++i consumes the low half; an unpaired surrogate goes out under its own number.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      code = QChar::surrogateToUcs4(c, text[++i]);
    out += QStringLiteral("&#%1;").arg(quint32(code));
  }
  return out;
}

}  // namespace

QString HtmlPageWriter::Charset(int exportEncoding) {
  if (isLatin1Page(exportEncoding)) return QStringLiteral("iso-8859-1");
  if (exportEncoding == CEncodedTextFile::Unicode) return QStringLiteral("utf-16");
  return QStringLiteral("utf-8");
}

QByteArray HtmlPageWriter::Encode(const QString &text, int exportEncoding) {
  // References go in before the conversion, while the characters are still there to be read.
  if (isLatin1Page(exportEncoding)) return CEncodedTextFile::Encode(latin1WithReferences(text), CEncodedTextFile::Ansi);
  if (exportEncoding == CEncodedTextFile::Unicode)
    return CEncodedTextFile::Encode(QChar(0xFEFF) + text, CEncodedTextFile::Unicode);
  if (exportEncoding == CEncodedTextFile::Utf8Ascii) return CEncodedTextFile::Encode(text, CEncodedTextFile::Utf8Ascii);
  return CEncodedTextFile::Encode(text, CEncodedTextFile::Utf8);
}

HtmlPageWriter::HtmlPageWriter(int exportEncoding) : m_encoding(exportEncoding) {}

HtmlPageWriter::~HtmlPageWriter() = default;

bool HtmlPageWriter::Open(const QString &path) {
  // Opening again drops the text and the file of an earlier page. After a failure m_file stays
  // null, so WriteOut and Commit return false.
  m_text.clear();
  m_file.reset();
  m_path = path;
  if (path.isEmpty() || !CreateDirectoryPath(path, true)) return false;
  // Made in the export's scope too: a new page is not looked at before it is written.
  ReplaceFileWriter::ScopedExportWrites exportWrites;
  auto file = std::make_unique<ReplaceFileWriter>(path);
  if (!file->open()) return false;
  m_file = std::move(file);
  return true;
}

// Call it once per Open, since the text is gone afterwards. A failed write also drops the file, so
// a later Commit has nothing to put in place.
bool HtmlPageWriter::WriteOut(QString *error) {
  if (!m_file) return false;
  const QByteArray bytes = Encode(m_text, m_encoding);
  m_text.clear();
  if (!m_file->write(bytes.constData(), std::size_t(bytes.size())) || !m_file->writeOut()) {
    if (error) *error = m_file->errorString();
    m_file.reset();
    return false;
  }
  return true;
}

bool HtmlPageWriter::Commit(QString *error) {
  if (!m_file) return false;
  // Taken out of the member first: the page counts as closed whether or not the commit succeeds.
  std::unique_ptr<ReplaceFileWriter> file = std::move(m_file);
  if (file->commit()) return true;
  if (error) *error = file->errorString();
  return false;
}

// Commit is skipped after a failed WriteOut, so the error keeps the first reason.
bool HtmlPageWriter::Close(QString *error) { return WriteOut(error) && Commit(error); }

// COLORREF holds red in its lowest byte, HTML wants it first: 0x000080FF becomes "#ff8000". Each
// part is padded to two digits.
QString ColorToHtml(COLORREF colour) {
  return QStringLiteral("#%1%2%3")
      .arg(GetRValue(colour), 2, 16, QLatin1Char('0'))
      .arg(GetGValue(colour), 2, 16, QLatin1Char('0'))
      .arg(GetBValue(colour), 2, 16, QLatin1Char('0'));
}
