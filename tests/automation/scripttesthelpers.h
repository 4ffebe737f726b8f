// Runs a VBScript text the way the script host does and shows a routine's result as
// "TypeName:text", so that tables of scripts can state the values the language defines.
#pragma once

#include <QtCore/QString>
#include <memory>

#include "automation/scriptengine.h"
#include "tests/automation/fakeautomation.h"

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace scripttest {

inline QString show(const AutoVariant &v) {
  QString text;
  if (v.isArray()) {
    QStringList parts;
    for (std::size_t i = 0; i < v.arrayValue()->size(); ++i) parts << show(v.arrayValue()->item(i));
    text = parts.join(u'|');
  } else if (!v.isNull() && !v.isObject()) {
    text = v.toString();
  }
  return v.typeName() + u':' + text;
}

struct ScriptRun {
  std::unique_ptr<ScriptEngine> engine = createVbScriptEngine();
  fakeauto::RecordingSite site;
  ScriptRun() { engine->setSite(&site); }

  // Adds and runs the script, then calls Main; the result shown, or "error N line L: text".
  QString main(const QString &script) {
    if (!engine->addCode(script) || !engine->run()) return failure();
    if (!engine->hasRoutine(QStringLiteral("Main"))) return QStringLiteral("no Main");
    AutoVariant r;
    if (!engine->callRoutine(QStringLiteral("Main"), {}, &r)) return failure();
    return show(r);
  }
  QString failure() const {
    const ScriptError &e = engine->lastError();
    return QStringLiteral("error %1 line %2: %3").arg(e.number).arg(e.line).arg(e.description);
  }
};

}  // namespace scripttest
