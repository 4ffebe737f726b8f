// What the VBScript parser fuzz target does with one input, shared with the ordinary tests that
// replay past finds: the text is read as a script (nothing runs); a refused text must give a
// compile error with a number, a description and a line inside the text, and an accepted one
// must be accepted again by a second engine. Returns an empty text, or what went wrong.
#pragma once

#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "automation/scriptengine.h"

namespace vbscript_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  auto engine = createVbScriptEngine();
  if (engine->addCode(text)) {
    auto again = createVbScriptEngine();
    if (!again->addCode(text)) return QStringLiteral("an accepted text was refused the second time");
    return QString();
  }
  const ScriptError &e = engine->lastError();
  if (!e.compile) return QStringLiteral("refused without a compile error");
  if (e.number == 0 || e.description.isEmpty()) return QStringLiteral("a compile error without number or text");
  const qsizetype lines = text.count(QRegularExpression(QStringLiteral("\r\n|\r|\n"))) + 1;
  if (e.line < 1 || e.line > lines) return QStringLiteral("error line %1 outside the %2 lines").arg(e.line).arg(lines);
  return QString();
}

}  // namespace vbscript_fuzz
