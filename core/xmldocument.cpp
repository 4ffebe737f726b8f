// The XML document: tokenizer, parser into the element index, readers of names, attributes and
// texts, navigation, and the builders that splice text in and shift the positions behind it.
#include "core/xmldocument.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringView>
#include <algorithm>

#include "imaging/openfile.h"

namespace {

bool isWhite(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// Characters that are a token each.
bool isDelimiter(QChar c) {
  switch (c.unicode()) {
    case u'<': case u'>': case u'=': case u'\\': case u'/': case u'?': case u'!':
      return true;
    default:
      return false;
  }
}

// A name the builders may write: one token that reads back as itself.
bool isWritableName(const QString &name) {
  if (name.isEmpty()) return false;
  for (QChar c : name) {
    if (isWhite(c) || isDelimiter(c) || c == u'"' || c == u'&' || c == u'\'' || c.unicode() < 0x20) return false;
  }
  return true;
}

const QString kCdataOpen = QStringLiteral("<![CDATA[");
const QString kCdataClose = QStringLiteral("]]>");

struct Entity {
  const char16_t *name;  // after the "&", with its ";"
  qsizetype length;
  char16_t character;
};
const Entity kEntities[] = {
    {u"lt;", 3, u'<'}, {u"amp;", 4, u'&'}, {u"gt;", 3, u'>'}, {u"apos;", 5, u'\''}, {u"quot;", 5, u'"'},
};

}  // namespace

// A token: its text is [start, start + length) (between the quotes for a quoted one); at is where
// it begins in the text (the opening quote for a quoted one).
struct CXmlDocument::Token {
  qsizetype at = 0;
  qsizetype start = 0;
  qsizetype length = 0;
  bool quoted = false;
};

CXmlDocument::CXmlDocument() : m_elements(8) {}

CXmlDocument::~CXmlDocument() = default;

// ---------------------------------------------------------------------------------------------
// Tokens and entities

bool CXmlDocument::NextToken(qsizetype &pos, Token &token) const {
  const qsizetype length = m_strText.size();
  while (pos < length && isWhite(m_strText[pos])) ++pos;
  if (pos >= length) return false;
  token.at = pos;
  const QChar c = m_strText[pos];
  if (c == u'"') {
    // A quoted token runs to the next double quote, or to the end of the text.
    token.quoted = true;
    token.start = pos + 1;
    qsizetype close = m_strText.indexOf(u'"', token.start);
    if (close < 0) close = length;
    token.length = close - token.start;
    pos = std::min(close + 1, length);
    return true;
  }
  token.quoted = false;
  token.start = pos;
  if (isDelimiter(c)) {
    token.length = 1;
    ++pos;
    return true;
  }
  while (pos < length && !isWhite(m_strText[pos]) && !isDelimiter(m_strText[pos])) ++pos;
  token.length = pos - token.start;
  return true;
}

QString CXmlDocument::DecodeEntities(qsizetype from, qsizetype to) const {
  QString result;
  result.reserve(to - from);
  const QStringView text(m_strText);
  qsizetype i = from;
  while (i < to) {
    const qsizetype amp = text.sliced(i, to - i).indexOf(u'&');
    if (amp < 0) {
      result += text.sliced(i, to - i);
      break;
    }
    result += text.sliced(i, amp);
    i += amp;
    // Only the five named entities are replaced; anything else after "&" (numeric references
    // included) stays as written.
    const Entity *found = nullptr;
    for (const Entity &e : kEntities) {
      if (i + 1 + e.length <= to && text.sliced(i + 1, e.length) == QStringView(e.name, e.length)) {
        found = &e;
        break;
      }
    }
    if (found) {
      result += QChar(found->character);
      i += 1 + found->length;
    } else {
      result += u'&';
      ++i;
    }
  }
  return result;
}

QString CXmlDocument::EscapeText(const QString &text, bool attribute) {
  QString out;
  out.reserve(text.size() + text.size() / 10 + 7);
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'<': out += QLatin1String("&lt;"); break;
      case u'&': out += QLatin1String("&amp;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'\'':
        if (attribute) out += QLatin1String("&apos;");
        else out += c;
        break;
      case u'"':
        if (attribute) out += QLatin1String("&quot;");
        else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Loading and parsing

bool CXmlDocument::Fail(const QString &message) {
  m_strLastError = message;
  return false;
}

int CXmlDocument::NewRecord() {
  if (m_nNextFree > kMaxElements) {
    Fail(QStringLiteral("The document holds too many elements"));
    return -1;
  }
  if (size_t(m_nNextFree) >= m_elements.size()) {
    const size_t count = m_elements.size();
    m_elements.resize(std::min<size_t>(std::max(count + count / 2, count + 1), size_t(kMaxElements) + 1));
  }
  m_elements[m_nNextFree] = XmlElementRecord();
  return m_nNextFree++;
}

bool CXmlDocument::SetText(const QString &text) {
  m_strLastError.clear();
  m_nDepth = 0;
  m_nCurrentElement = 0;
  m_nCurrentChild = 0;
  m_nNextFree = 1;
  m_nParseLevel = 0;
  if (text.size() > kMaxTextLength) {
    m_strText.clear();
    m_elements.assign(8, XmlElementRecord());
    return Fail(QStringLiteral("The document is too large"));
  }
  m_strText = text;
  m_elements.assign(size_t(std::min<qsizetype>(text.size() / 64 + 8, kMaxElements + 1)), XmlElementRecord());
  const int root = ParseElement(0);
  if (root <= 0) {
    // An end tag where the root should start leaves no root either.
    if (root == 0) Fail(QStringLiteral("Element tag not found"));
    m_nNextFree = 1;
    m_elements[0] = XmlElementRecord();
    return false;
  }
  m_elements[0].nFirstChild = root;
  return true;
}

// Parses one element under parent from the parent's scan position (its end-tag start field while
// its children are read). Returns the new element, 0 when the parent's end tag comes next, -1 on
// an error (the message in the last error).
int CXmlDocument::ParseElement(int parent) {
  // The record is taken once a start tag is found, so that the probe that meets the parent's end
  // tag never counts against the element limit.
  int n = -1;
  const qsizetype length = m_strText.size();
  QString name;
  auto fail = [&](const QString &message) {
    Fail(message.contains(QLatin1String("%1")) ? message.arg(name) : message);
    if (n > 0) m_nNextFree = n;
    return -1;
  };
  qsizetype scan = m_elements[parent].nEndTagStart;
  Token token;
  qsizetype gt = -1;
  for (;;) {
    const qsizetype lt = m_strText.indexOf(u'<', scan);
    if (lt < 0) return fail(QStringLiteral("Element tag not found"));
    m_elements[parent].nEndTagStart = std::int32_t(lt);
    qsizetype pos = lt + 1;
    if (!NextToken(pos, token)) return fail(QStringLiteral("Abrupt end within tag"));
    if (token.quoted) return fail(QStringLiteral("Tag starts with quote"));
    const QChar first = m_strText[token.start];
    if (first == u'?' || first == u'!') {
      // Processing instructions, declarations, comments and CDATA between elements are skipped.
      QString marker = QStringLiteral("?>");
      if (first == u'!') {
        const QChar after = token.start + 1 < length ? m_strText[token.start + 1] : QChar();
        marker = after == u'[' ? kCdataClose : after == u'-' ? QStringLiteral("-->") : QStringLiteral(">");
      }
      const qsizetype end = m_strText.indexOf(marker, token.start);
      if (end < 0) return fail(QStringLiteral("End of tag not found"));
      scan = end;
      continue;
    }
    if (first == u'/' && token.length == 1) return 0;  // the parent's end tag
    if (m_nParseLevel >= kMaxDepth) return fail(QStringLiteral("Elements are nested too deeply"));
    n = NewRecord();
    if (n < 0) return -1;
    name = m_strText.mid(token.start, token.length);
    m_elements[n].nParent = parent;
    m_elements[n].nStart = std::int32_t(lt);
    gt = m_strText.indexOf(u'>', token.start + token.length);
    if (gt < 0) return fail(QStringLiteral("End of tag not found"));
    break;
  }
  m_elements[n].nStartTagEnd = std::int32_t(gt);
  if (m_strText[gt - 1] == u'/') {
    m_elements[n].nEndTagStart = std::int32_t(gt - 1);
    m_elements[n].nEndTagEnd = std::int32_t(gt);
  } else {
    m_elements[n].nEndTagStart = std::int32_t(gt + 1);
    int previous = 0;
    ++m_nParseLevel;
    for (;;) {
      const int child = ParseElement(n);
      if (child < 0) {
        --m_nParseLevel;
        m_nNextFree = n;
        return -1;
      }
      if (child == 0) break;
      if (previous == 0) m_elements[n].nFirstChild = child;
      else m_elements[previous].nNextSibling = child;
      previous = child;
      m_elements[n].nEndTagStart = m_elements[child].nEndTagEnd + 1;
    }
    --m_nParseLevel;
    // The scan position now holds the "<" of this element's end tag.
    const qsizetype endTag = m_elements[n].nEndTagStart;
    if (endTag >= length) return fail(QStringLiteral("End tag of %1 element not found"));
    qsizetype pos = endTag + 1;
    if (!NextToken(pos, token)) return fail(QStringLiteral("End tag not completed for element %1"));
    if (token.quoted || token.length != 1 || m_strText[token.start] != u'/')
      return fail(QStringLiteral("Expecting end tag of element %1"));
    if (!NextToken(pos, token)) return fail(QStringLiteral("End tag not completed for element %1"));
    if (token.quoted || QStringView(m_strText).sliced(token.start, token.length) != name)
      return fail(QStringLiteral("End tag does not correspond to %1"));
    if (!NextToken(pos, token) || token.quoted || token.length != 1 || m_strText[token.start] != u'>')
      return fail(QStringLiteral("End tag not completed for element %1"));
    m_elements[n].nEndTagEnd = std::int32_t(token.start);
  }
  const qsizetype next = m_strText.indexOf(u'<', m_elements[n].nEndTagEnd + 1);
  m_elements[n].nEnd = std::int32_t(next < 0 ? length : next);
  return n;
}

bool CXmlDocument::IsValidDocument() const { return GetRootElement() != 0; }

int CXmlDocument::GetRootElement() const { return m_nNextFree > 1 ? m_elements[0].nFirstChild : 0; }

bool CXmlDocument::LoadUtf8File(const QString &path) {
  QFile file;
  QString why;
  if (!OpenPictureFile(file, path, &why)) return Fail(why);
  // A file far too large is refused before it is read; a device that never ends is read in
  // pieces only up to the same limit.
  if (!file.isSequential() && file.size() > kMaxTextLength) return Fail(QStringLiteral("The document is too large"));
  QByteArray data;
  for (;;) {
    const QByteArray piece = file.read(1 << 20);
    if (piece.isEmpty()) break;
    if (data.size() + piece.size() > kMaxTextLength) return Fail(QStringLiteral("The document is too large"));
    data += piece;
  }
  if (file.error() != QFileDevice::NoError)
    return Fail(QStringLiteral("%1 could not be read: %2").arg(path, file.errorString()));
  // A byte-order mark stays as a character before the root, which the parser skips.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return SetText(decoder.decode(data));
}

bool CXmlDocument::SaveUtf8File(const QString &path) {
  QSaveFile file(path);
  const QByteArray data = m_strText.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    return Fail(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool CXmlDocument::FindNextElement(const QString &name) {
  int e = m_nCurrentElement ? m_elements[m_nCurrentElement].nNextSibling : GetRootElement();
  for (; e != 0; e = m_elements[e].nNextSibling) {
    if (name.isEmpty() || GetElementName(e) == name) {
      m_nCurrentElement = e;
      m_nCurrentChild = 0;
      return true;
    }
  }
  return false;
}

bool CXmlDocument::FindNextChild(const QString &name) {
  if (m_nCurrentElement == 0) {
    const int root = GetRootElement();
    if (root == 0) return false;
    m_nCurrentElement = root;
    m_nCurrentChild = 0;
  }
  const XmlElementRecord &current = m_elements[m_nCurrentElement];
  if (current.nEndTagEnd == current.nStartTagEnd) return false;  // an empty element
  int c = m_nCurrentChild ? m_elements[m_nCurrentChild].nNextSibling : current.nFirstChild;
  for (; c != 0; c = m_elements[c].nNextSibling) {
    if (name.isEmpty() || GetElementName(c) == name) {
      m_nCurrentChild = c;
      return true;
    }
  }
  return false;
}

bool CXmlDocument::EnterChild() {
  if (m_nCurrentChild == 0 && !FindNextChild()) return false;
  m_nCurrentElement = m_nCurrentChild;
  m_nCurrentChild = 0;
  ++m_nDepth;
  return true;
}

bool CXmlDocument::LeaveElement() {
  if (m_nCurrentElement == 0 || m_nDepth <= 0) return false;
  const int parent = m_elements[m_nCurrentElement].nParent;
  if (parent == 0) return false;
  m_nCurrentChild = m_nCurrentElement;
  m_nCurrentElement = parent;
  --m_nDepth;
  return true;
}

QString CXmlDocument::GetChildText() const { return GetElementText(m_nCurrentChild); }

QString CXmlDocument::GetChildAttribute(const QString &name) const {
  return GetElementAttribute(m_nCurrentChild, name);
}

// ---------------------------------------------------------------------------------------------
// Reading elements

const XmlElementRecord *CXmlDocument::GetElementRecord(int index) const {
  return IsValidIndex(index) ? &m_elements[index] : nullptr;
}

QString CXmlDocument::GetElementName(int index) const {
  if (!IsValidIndex(index)) return QString();
  qsizetype pos = m_elements[index].nStart + 1;
  Token token;
  if (!NextToken(pos, token)) return QString();
  return m_strText.mid(token.start, token.length);
}

QString CXmlDocument::GetElementAttribute(int index, const QString &name) const {
  if (!IsValidIndex(index) || name.isEmpty()) return QString();
  const XmlElementRecord &rec = m_elements[index];
  const qsizetype tagEnd = rec.nStartTagEnd;
  const QStringView text(m_strText);
  auto isChar = [&](const Token &t, char16_t c) { return !t.quoted && t.length == 1 && text[t.start] == c; };
  // Reads the next token of the start tag; false at its end ("/", ">" or past the tag).
  auto nextInTag = [&](qsizetype &pos, Token &t) {
    return NextToken(pos, t) && t.at < tagEnd && !isChar(t, u'/') && !isChar(t, u'>');
  };
  qsizetype pos = rec.nStart + 1;
  Token token;
  if (!NextToken(pos, token)) return QString();  // the element's name
  while (nextInTag(pos, token)) {
    if (token.quoted || isChar(token, u'=')) continue;
    if (text.sliced(token.start, token.length) != name) continue;
    qsizetype afterName = pos;
    Token equals;
    if (!nextInTag(pos, equals)) return QString();
    if (!isChar(equals, u'=')) {
      pos = afterName;  // a name without a value: read on from the next token
      continue;
    }
    Token value;
    const qsizetype afterEquals = pos;
    if (!nextInTag(pos, value)) return QString();
    if (value.quoted) return DecodeEntities(value.start, value.start + value.length);
    // A value without double quotes is never read; the token may still be the next name.
    pos = afterEquals;
  }
  return QString();
}

QString CXmlDocument::GetElementText(int index) const {
  if (!IsValidIndex(index)) return QString();
  const XmlElementRecord &rec = m_elements[index];
  if (rec.nFirstChild != 0 || rec.nEndTagEnd == rec.nStartTagEnd) return QString();
  const qsizetype from = rec.nStartTagEnd + 1;
  const qsizetype to = rec.nEndTagStart;
  if (from >= to) return QString();
  const QStringView content = QStringView(m_strText).sliced(from, to - from);
  qsizetype first = 0;
  while (first < content.size() && isWhite(content[first])) ++first;
  if (content.sliced(first).startsWith(kCdataOpen)) {
    const qsizetype open = first + kCdataOpen.size();
    const qsizetype close = content.indexOf(kCdataClose, open);
    if (close >= 0) return content.sliced(open, close - open).toString();
  }
  return DecodeEntities(from, to);
}

// ---------------------------------------------------------------------------------------------
// Building and editing

int CXmlDocument::LevelOf(int index) const {
  int level = 0;
  for (int e = m_elements[index].nParent; e != 0 && level <= kMaxDepth; e = m_elements[e].nParent) ++level;
  return level;
}

// Replaces removed characters at pos by insert and shifts the positions behind the change: the
// elements that enclose it move their end tags and ends, the elements that begin after it move
// whole. The records named by keep1 and keep2 are left to the caller.
bool CXmlDocument::Splice(qsizetype pos, qsizetype removed, const QString &insert, int keep1, int keep2) {
  if (m_strText.size() - removed + insert.size() > kMaxTextLength)
    return Fail(QStringLiteral("The document is too large"));
  m_strText.replace(pos, removed, insert);
  const std::int32_t d = std::int32_t(insert.size() - removed);
  for (int r = 1; r < m_nNextFree; ++r) {
    if (r == keep1 || r == keep2) continue;
    XmlElementRecord &e = m_elements[r];
    if (e.nStart >= pos) {
      e.nStart += d;
      e.nStartTagEnd += d;
      e.nEndTagStart += d;
      e.nEndTagEnd += d;
      e.nEnd += d;
    } else if (e.nEndTagStart >= pos) {
      e.nEndTagStart += d;
      e.nEndTagEnd += d;
      e.nEnd += d;
    } else if (e.nEnd > pos) {
      e.nEnd += d;
    }
  }
  return true;
}

// What replaces the "/" of an empty element that gets content: ">", or " >" when the "/" follows
// another "/" (which would otherwise still read as the end of an empty element).
QString CXmlDocument::CloseEmptyTag(int index) const {
  const qsizetype slash = m_elements[index].nEndTagStart;
  return slash > 0 && m_strText[slash - 1] == u'/' ? QStringLiteral(" >") : QStringLiteral(">");
}

// Inserts a new element under parent after previous (0: as the first child); returns its index,
// or -1 when refused.
int CXmlDocument::InsertElement(int parent, int previous, const QString &name, const QString &text) {
  if (!isWritableName(name)) {
    Fail(QStringLiteral("\"%1\" is not a valid element name").arg(name));
    return -1;
  }
  if (parent != 0 && LevelOf(parent) + 1 >= kMaxDepth) {
    Fail(QStringLiteral("Elements are nested too deeply"));
    return -1;
  }
  const QString content = text.isEmpty() ? QString() : EscapeText(text, false);
  const QString piece = text.isEmpty() ? QStringLiteral("<%1/>\r\n").arg(name)
                                       : QStringLiteral("<%1>%2</%1>\r\n").arg(name, content);
  const int n = NewRecord();
  if (n < 0) return -1;

  const XmlElementRecord p = m_elements[parent];
  const bool parentEmpty = parent != 0 && p.nEndTagEnd == p.nStartTagEnd;
  // The parent's "/" becomes a ">" (after a blank when another "/" precedes it).
  const QString close = parentEmpty ? CloseEmptyTag(parent) : QString();
  qsizetype start;
  if (previous != 0) start = m_elements[previous].nEnd;
  else if (parent == 0) start = 0;
  else if (p.nFirstChild != 0) start = m_elements[p.nFirstChild].nStart;
  else if (parentEmpty) start = p.nEndTagStart + close.size() + 2;  // after the ">\r\n"
  else start = p.nEndTagStart;

  if (parentEmpty) {
    // The parent gets a start tag, a line break, the new element's line and its own end tag.
    const QString parentName = GetElementName(parent);
    const QString insert = close + QStringLiteral("\r\n") + piece + QStringLiteral("</") + parentName;
    if (!Splice(p.nEndTagStart, 1, insert, n, parent)) {
      m_nNextFree = n;
      return -1;
    }
    XmlElementRecord &pr = m_elements[parent];
    pr.nStartTagEnd = std::int32_t(p.nEndTagStart + close.size() - 1);
    pr.nEndTagStart = std::int32_t(start + piece.size());
    pr.nEndTagEnd = std::int32_t(pr.nEndTagStart + 2 + parentName.size());
    pr.nEnd = std::int32_t(p.nEnd + insert.size() - 1);
  } else if (!Splice(start, 0, piece, n, 0)) {
    m_nNextFree = n;
    return -1;
  }

  XmlElementRecord &e = m_elements[n];
  e.nParent = parent;
  e.nStart = std::int32_t(start);
  const std::int32_t nameLength = std::int32_t(name.size());
  if (text.isEmpty()) {
    e.nStartTagEnd = e.nStart + nameLength + 2;
    e.nEndTagStart = e.nStartTagEnd - 1;
    e.nEndTagEnd = e.nEndTagStart + 1;
  } else {
    e.nStartTagEnd = e.nStart + nameLength + 1;
    e.nEndTagStart = e.nStartTagEnd + std::int32_t(content.size()) + 1;
    e.nEndTagEnd = e.nEndTagStart + nameLength + 2;
  }
  e.nEnd = e.nEndTagEnd + 3;
  if (previous != 0) {
    e.nNextSibling = m_elements[previous].nNextSibling;
    m_elements[previous].nNextSibling = n;
  } else {
    e.nNextSibling = m_elements[parent].nFirstChild;
    m_elements[parent].nFirstChild = n;
  }
  return n;
}

bool CXmlDocument::AppendElement(const QString &name, const QString &text) {
  const int current = m_nCurrentElement;
  const int parent = current != 0 ? m_elements[current].nParent : 0;
  int n;
  if (parent == 0) {
    // At the top level only a first element is accepted: a document has one root.
    if (GetRootElement() != 0) return Fail(QStringLiteral("The document already has a root element"));
    if (!isWritableName(name)) return Fail(QStringLiteral("\"%1\" is not a valid element name").arg(name));
    m_strText.clear();
    m_nNextFree = 1;
    m_elements[0] = XmlElementRecord();
    m_nDepth = 0;
    n = InsertElement(0, 0, name, text);
  } else {
    n = InsertElement(parent, current, name, text);
  }
  if (n < 0) return false;
  m_nCurrentElement = n;
  m_nCurrentChild = 0;
  return true;
}

bool CXmlDocument::AppendChild(const QString &name, const QString &text) {
  if (m_nCurrentElement == 0) return false;
  int previous = m_nCurrentChild;
  if (previous == 0) {
    for (int c = m_elements[m_nCurrentElement].nFirstChild; c != 0; c = m_elements[c].nNextSibling) previous = c;
  }
  const int n = InsertElement(m_nCurrentElement, previous, name, text);
  if (n < 0) return false;
  m_nCurrentChild = n;
  return true;
}

bool CXmlDocument::SetChildAttribute(const QString &name, const QString &value) {
  const int child = m_nCurrentChild;
  if (child == 0) return false;
  if (!isWritableName(name)) return Fail(QStringLiteral("\"%1\" is not a valid attribute name").arg(name));
  XmlElementRecord rec = m_elements[child];
  const bool empty = rec.nEndTagEnd == rec.nStartTagEnd;
  const qsizetype pos = empty ? rec.nEndTagStart : rec.nStartTagEnd;
  const QString insert = QStringLiteral(" %1=\"%2\"").arg(name, EscapeText(value, true));
  if (!Splice(pos, 0, insert, child, 0)) return false;
  const std::int32_t d = std::int32_t(insert.size());
  XmlElementRecord &e = m_elements[child];
  e.nStartTagEnd += d;
  e.nEndTagStart += d;
  e.nEndTagEnd += d;
  e.nEnd += d;
  return true;
}

bool CXmlDocument::SetChildAttributeInt(const QString &name, int number) {
  return SetChildAttribute(name, QString::number(number));
}

bool CXmlDocument::SetElementText(int index, const QString &text, bool cdata) {
  if (!IsValidIndex(index)) return false;
  const XmlElementRecord rec = m_elements[index];
  if (rec.nFirstChild != 0) return false;
  // A CDATA section cannot hold its own closing marker: such a text is escaped instead.
  const QString content =
      cdata && !text.contains(kCdataClose) ? kCdataOpen + text + kCdataClose : EscapeText(text, false);
  if (rec.nEndTagEnd == rec.nStartTagEnd) {
    // An empty element: its "/" becomes ">", the content and the end tag up to the kept ">".
    const QString name = GetElementName(index);
    const QString close = CloseEmptyTag(index);
    const QString insert = close + content + QStringLiteral("</") + name;
    if (!Splice(rec.nEndTagStart, 1, insert, index, 0)) return false;
    XmlElementRecord &e = m_elements[index];
    e.nStartTagEnd = std::int32_t(rec.nEndTagStart + close.size() - 1);
    e.nEndTagStart = std::int32_t(e.nStartTagEnd + 1 + content.size());
    e.nEndTagEnd = std::int32_t(e.nEndTagStart + 2 + name.size());
    e.nEnd = std::int32_t(rec.nEnd + insert.size() - 1);
    return true;
  }
  const qsizetype from = rec.nStartTagEnd + 1;
  const qsizetype removed = rec.nEndTagStart - from;
  if (!Splice(from, removed, content, index, 0)) return false;
  const std::int32_t d = std::int32_t(content.size() - removed);
  XmlElementRecord &e = m_elements[index];
  e.nEndTagStart += d;
  e.nEndTagEnd += d;
  e.nEnd += d;
  return true;
}
