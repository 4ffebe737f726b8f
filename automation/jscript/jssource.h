// JScript text made ready for the JavaScript engine underneath, which reads a stricter language:
// numbers with a leading zero (08 and 09 decimal, 010 octal) and the octal escapes of strings
// ("\052") are written in forms it reads; a break or continue whose loop carries a label that the
// engine loses track of is given that loop's label by name; and where each function's text lies is
// noted, so that a function's toString gives the script's own text. Lines stay where they are, so
// that errors name the script's own lines. A text that does not read as script is handed on as it
// stands from the place where it stops reading, for the engine to report.
//
// With turns, every step of a loop and every start of a function also calls kTurnFunction, the
// host's turn (jsruncontrol.h): a script that never ends then still lets the windows paint and the
// user stop it, while the engine compiles its code to machine code as it would without the call.
// A direct call of eval gets its text through kPrepareFunction, which prepares it the same way
// when it is a string (eval(x) becomes eval(__qvPrep(x)), still a direct call that sees the
// caller's variables); calls of a member named eval are left as they are.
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
  // Whether the whole text was read: false when the lexer stopped or the text nests deeper than
  // the reader follows, and the rest is left as it stands, without turns.
  bool complete = true;
};

// The function the turns call; it returns true, so that it can stand in a loop's condition.
inline constexpr const char16_t *kTurnFunction = u"__qvTurn";

// The function that prepares a direct eval's text; it returns anything but a string unchanged.
inline constexpr const char16_t *kPrepareFunction = u"__qvPrep";

enum class Turns { Leave, Insert };

PreparedSource prepareSource(const QString &script, Turns turns = Turns::Leave);

}  // namespace jscript
