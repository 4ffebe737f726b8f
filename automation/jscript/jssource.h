// JScript text made ready for the JavaScript engine underneath, which reads a stricter language:
// numbers with a leading zero (08 and 09 decimal, 010 octal) and the octal escapes of strings
// ("\052") are written in forms it reads; a break or continue whose loop carries a label that the
// engine loses track of is given that loop's label by name; and where each function's text lies is
// noted, so that a function's toString gives the script's own text. Lines stay where they are, so
// that errors name the script's own lines. A text that does not read as script is handed on as it
// stands from the place where it stops reading, for the engine to report.
#pragma once

#include <QtCore/QString>
#include <vector>

namespace jscript {

struct FunctionSource {
  int line = 0;    // 1-based line of the "function" keyword, in the prepared text as in the script
  int column = 0;  // 1-based column of the keyword in the prepared text
  QString text;    // the function as the script wrote it, from "function" to its closing brace
};

struct PreparedSource {
  QString text;
  std::vector<FunctionSource> functions;
};

PreparedSource prepareSource(const QString &script);

}  // namespace jscript
