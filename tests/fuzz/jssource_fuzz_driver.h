// What the JScript preparation fuzz target does with one input, shared with the ordinary tests
// that replay its seeds and past finds: the text is prepared for the engine, without the host's
// turns and with them (nothing runs). The prepared text must keep the script's lines, preparing it
// again must change nothing, and every function found must be a piece of the script that starts
// with "function" and ends with "}", at a place inside the prepared text. Returns an empty text, or
// what went wrong.
#pragma once

#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "automation/jscript/jssource.h"

namespace jssource_fuzz {

inline qsizetype lineBreaks(const QString &text) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
  return text.count(breaks);
}

inline QString runWith(const QString &script, jscript::Turns turns) {
  const jscript::PreparedSource prepared = jscript::prepareSource(script, turns);
  if (lineBreaks(prepared.text) != lineBreaks(script)) return QStringLiteral("the prepared text has other lines");
  if (jscript::prepareSource(prepared.text, turns).text != prepared.text) return QStringLiteral("preparing twice changed the text");
  const qsizetype lines = lineBreaks(prepared.text) + 1;
  for (const jscript::FunctionSource &f : prepared.functions) {
    if (!f.text.startsWith(QLatin1String("function")) || !f.text.endsWith(u'}') || !script.contains(f.text))
      return QStringLiteral("a function's text is no function of the script: %1").arg(f.text.left(40));
    if (f.line < 1 || f.line > lines || f.column < 1) return QStringLiteral("a function outside the text");
  }
  return QString();
}

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString plain = runWith(script, jscript::Turns::Leave);
  return plain.isEmpty() ? runWith(script, jscript::Turns::Insert) : plain;
}

}  // namespace jssource_fuzz
