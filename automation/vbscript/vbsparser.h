// The VBScript parser: reads a piece of code into a Unit (statements, procedures, classes and
// declarations), or one expression for Eval. Everything the language has that this engine does
// not run is a compile error with its line, never skipped.
#pragma once

#include <QtCore/QString>
#include <memory>

#include "automation/vbscript/vbsast.h"

namespace vbs {

struct CompileError {
  int number;
  int line;    // 1-based within the text
  int column;  // 1-based
};

enum class ParseMode {
  Code,        // a script or ExecuteGlobal: global code, procedures and classes
  Execute,     // Execute inside a procedure: names first reach that procedure's variables
  Expression,  // Eval: one expression
};

// Throws CompileError. scope: the procedure whose variables Execute code sees.
std::unique_ptr<Unit> parse(const QString &text, int firstLine, ParseMode mode, Procedure *scope = nullptr);

// The text of a compile error number ("Expected ')'").
QString compileErrorText(int number);

}  // namespace vbs
