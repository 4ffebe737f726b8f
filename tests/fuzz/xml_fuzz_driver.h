// What the XML fuzz target does with one input, shared with the ordinary tests that replay past
// finds: the input is parsed (or refused with a message), everything the index points to is read,
// and a few navigation and edit steps chosen by the input run; after each edit the index must
// equal what a fresh parse of the edited text builds. Returns an empty text, or what went wrong.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "core/xmldocument.h"

namespace xml_fuzz {

inline bool sameTree(const CXmlDocument &a, int ea, const CXmlDocument &b, int eb) {
  for (; ea != 0 || eb != 0;) {
    const XmlElementRecord *ra = a.GetElementRecord(ea);
    const XmlElementRecord *rb = b.GetElementRecord(eb);
    if (!ra || !rb) return false;
    if (ra->nStart != rb->nStart || ra->nStartTagEnd != rb->nStartTagEnd || ra->nEndTagStart != rb->nEndTagStart ||
        ra->nEndTagEnd != rb->nEndTagEnd || ra->nEnd != rb->nEnd)
      return false;
    if (!sameTree(a, ra->nFirstChild, b, rb->nFirstChild)) return false;
    ea = ra->nNextSibling;
    eb = rb->nNextSibling;
  }
  return true;
}

// The first byte counts the step bytes that follow (0 to 16); the rest is the document in UTF-8.
inline QString run(const std::uint8_t *data, std::size_t size) {
  std::size_t steps = size ? data[0] % 17 : 0;
  if (1 + steps > size) steps = size ? size - 1 : 0;
  const std::uint8_t *step = data + 1;
  const std::size_t offset = size ? 1 + steps : 0;
  CXmlDocument doc;
  if (!doc.SetText(QString::fromUtf8(reinterpret_cast<const char *>(data + offset), qsizetype(size - offset)))) {
    if (doc.GetLastError().isEmpty()) return QStringLiteral("refused without a message");
    if (doc.GetElementCount() != 1) return QStringLiteral("refused but the index is not empty");
    return QString();
  }
  for (int i = 1; i < doc.GetElementCount(); ++i) {
    const QString name = doc.GetElementName(i);
    doc.GetElementText(i);
    doc.GetElementAttribute(i, QStringLiteral("x"));
    doc.GetElementAttribute(i, name);
  }
  const QString texts[] = {QString(), QStringLiteral("t"), QStringLiteral("<&>\"']]>"), QStringLiteral("]]")};
  for (std::size_t s = 0; s < steps; ++s) {
    const unsigned b = step[s];
    const QString &t = texts[(b >> 3) & 3];
    bool edited = false;
    switch (b & 7) {
      case 0: doc.FindNextChild(); break;
      case 1: doc.EnterChild(); break;
      case 2: doc.LeaveElement(); break;
      case 3: doc.FindNextElement(); break;
      case 4: edited = doc.AppendChild(QStringLiteral("n"), t); break;
      case 5: edited = doc.AppendElement(QStringLiteral("m"), t); break;
      case 6: edited = doc.SetChildAttribute(QStringLiteral("k"), t); break;
      case 7: {
        const int target = (b & 0x20) ? doc.GetCurrentElement() : doc.GetCurrentChild();
        edited = doc.SetElementText(target, t, b & 0x40);
        if (edited && doc.GetElementText(target) != t)
          return QStringLiteral("step %1: the text set does not read back").arg(s);
        break;
      }
    }
    if (!edited) continue;
    CXmlDocument fresh;
    if (!fresh.SetText(doc.GetText()))
      return QStringLiteral("step %1: the edited text does not parse: %2\n%3").arg(s).arg(fresh.GetLastError(), doc.GetText());
    if (!sameTree(doc, doc.GetRootElement(), fresh, fresh.GetRootElement()))
      return QStringLiteral("step %1: the index differs from a fresh parse\n%2").arg(s).arg(doc.GetText());
  }
  return QString();
}

}  // namespace xml_fuzz
