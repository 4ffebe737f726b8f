// Script errors as one line of text.
#include "automation/scriptengine.h"

QString ScriptError::text() const {
  QString s = source.isEmpty() ? description : source + QStringLiteral(": ") + description;
  if (line > 0) s += QStringLiteral(" (line %1)").arg(line);
  return s;
}
