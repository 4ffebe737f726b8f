// A small XML reader and builder: the whole document is one text, and an index of element records
// points into it by character positions. It reads names, double-quoted attributes and texts (the
// five named entities and CDATA sections), navigates with a current element and a current child,
// and builds or edits by splicing text into place and shifting the positions behind the splice.
// Deliberately minimal: no DTDs, no namespaces, no numeric character references, one root
// element, and no entity ever refers to anything outside the text. The picture XML form, the
// sheet-layout files and the picture-sharing messages are written and read with it.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <vector>

// One element of the index; positions are character indexes into the document text.
struct XmlElementRecord {
  std::int32_t nStart = 0;          // the "<" of the start tag
  std::int32_t nStartTagEnd = 0;    // the ">" that ends the start tag
  std::int32_t nEndTagStart = 0;    // the "<" of the end tag; the "/" of an empty element's "/>"
  std::int32_t nEndTagEnd = 0;      // the ">" of the end tag; the start-tag end for an empty element
  std::int32_t nEnd = 0;            // the first "<" after the end tag (or the text's end)
  std::int32_t nParent = 0;         // 0 = the virtual root
  std::int32_t nFirstChild = 0;     // 0 = none
  std::int32_t nNextSibling = 0;    // 0 = none
};

class CXmlDocument {
 public:
  // Bounds on what a document may hold, so damaged or hostile input fails with a sentence rather
  // than exhausting the stack or the memory.
  static constexpr int kMaxDepth = 256;                       // elements nested in each other
  static constexpr int kMaxElements = 1000000;                // elements in one document
  static constexpr qsizetype kMaxTextLength = 256 * 1024 * 1024;  // characters of the document text

  CXmlDocument();
  CXmlDocument(const CXmlDocument &) = delete;
  CXmlDocument &operator=(const CXmlDocument &) = delete;
  virtual ~CXmlDocument();

  // Loading and saving.
  // Replaces the document and indexes its first top-level element; false (and the index left
  // empty, the reason in GetLastError) when there is none or it is damaged.
  bool SetText(const QString &text);
  bool IsValidDocument() const;
  bool LoadUtf8File(const QString &path);
  // Written beside the file and renamed into place; UTF-8 without a byte-order mark.
  bool SaveUtf8File(const QString &path);
  const QString &GetText() const { return m_strText; }
  const QString &GetLastError() const { return m_strLastError; }

  // Navigation (the current element and child are positions for the next calls).
  bool FindNextElement(const QString &name = QString());
  bool FindNextChild(const QString &name = QString());
  bool EnterChild();
  bool LeaveElement();
  QString GetChildText() const;
  QString GetChildAttribute(const QString &name) const;
  int GetCurrentElement() const { return m_nCurrentElement; }
  int GetCurrentChild() const { return m_nCurrentChild; }
  int GetDepth() const { return m_nDepth; }
  // The root element's index, 0 when there is none.
  int GetRootElement() const;

  // Reading an element by index (0 and indexes outside the index give empty texts).
  QString GetElementName(int index) const;
  QString GetElementAttribute(int index, const QString &name) const;
  QString GetElementText(int index) const;
  // The record of an element, or null for 0 and indexes outside the index.
  const XmlElementRecord *GetElementRecord(int index) const;
  // Number of records in use, the virtual root included.
  int GetElementCount() const { return m_nNextFree; }

  // Building and editing.
  bool AppendElement(const QString &name, const QString &text = QString());
  bool AppendChild(const QString &name, const QString &text = QString());
  bool SetChildAttribute(const QString &name, const QString &value);
  bool SetChildAttributeInt(const QString &name, int number);
  bool SetElementText(int index, const QString &text, bool cdata);
  static QString EscapeText(const QString &text, bool attribute);

 private:
  struct Token;
  bool NextToken(qsizetype &pos, Token &token) const;
  int ParseElement(int parent);
  int NewRecord();
  bool Fail(const QString &message);
  QString DecodeEntities(qsizetype from, qsizetype to) const;
  bool IsValidIndex(int index) const { return index > 0 && index < m_nNextFree; }
  int InsertElement(int parent, int previous, const QString &name, const QString &text);
  bool Splice(qsizetype pos, qsizetype removed, const QString &insert, int keep1, int keep2);
  int LevelOf(int index) const;
  QString CloseEmptyTag(int index) const;

  QString m_strText;                         // the whole document
  int m_nDepth = 0;                          // EnterChild steps not yet undone by LeaveElement
  QString m_strLastError;                    // message of the last failure
  std::vector<XmlElementRecord> m_elements;  // entry 0: the virtual root
  int m_nCurrentElement = 0;                 // 0 = none
  int m_nCurrentChild = 0;                   // 0 = none
  int m_nNextFree = 1;                       // next record to use
  int m_nParseLevel = 0;                     // nesting of the element being parsed
};
