// What the language-file fuzz target does with one input, shared with the ordinary tests that
// replay past finds: a refused input leaves the table as it was and says why; an accepted one holds
// only texts within the length bound, counts every problem it lists, and each of its strings
// written back in the file format reads as the same text. Returns an empty text, or what went
// wrong.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "platform/langfile.h"

namespace langfile_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  LanguageTable table;
  QString error;
  if (!table.load(bytes, &error)) {
    if (error.isEmpty()) return QStringLiteral("refused without a reason");
    if (!table.isEmpty()) return QStringLiteral("refused but texts were kept");
    return QString();
  }
  if (table.problems().size() > table.damagedLines()) return QStringLiteral("more problems listed than counted");
  QByteArray rewritten = QByteArray(LanguageTable::kHeader) + ' ' + QByteArray::number(LanguageTable::kVersion) +
                         "\n[Strings]\n";
  for (int id : table.stringIds()) {
    const QString text = table.string(id).value_or(QString());
    if (text.isEmpty()) return QStringLiteral("an empty string was kept");
    if (text.size() > LanguageTable::kMaxTextLength) return QStringLiteral("a text beyond the length bound was kept");
    rewritten += QByteArray::number(id) + '=' + LanguageTable::escape(text).toUtf8() + '\n';
  }
  LanguageTable again;
  if (!again.load(rewritten)) return QStringLiteral("the strings written back were refused");
  for (int id : table.stringIds())
    if (again.string(id) != table.string(id)) return QStringLiteral("string %1 does not read back the same").arg(id);
  return QString();
}

}  // namespace langfile_fuzz
