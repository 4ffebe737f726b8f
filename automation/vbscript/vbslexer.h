// The VBScript lexer: turns a script text into tokens with their line and column. Comments
// (' and Rem) and line continuations (" _" at the end of a line) disappear here; keywords are
// recognised without regard to case.
#pragma once

#include <QtCore/QString>
#include <vector>

#include "automation/autovariant.h"

namespace vbs {

enum class Tok {
  End,
  Newline,  // end of line or ":"
  Ident,
  Keyword,
  Number,
  String,
  Date,
  LParen,
  RParen,
  Comma,
  Dot,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Plus,
  Minus,
  Star,
  Slash,
  Backslash,
  Caret,
  Amp,
};

enum class Kw {
  None,
  And, As, ByRef, ByVal, Call, Case, Class, Const, Default, Dim, Do, Each, Else, ElseIf, Empty, End, Eqv,
  Erase, Error, Exit, Explicit, False, For, Function, Get, GoTo, If, Imp, In, Is, Let, Loop, Me, Mod, New,
  Next, Not, Nothing, Null, On, Option, Or, Preserve, Private, Property, Public, ReDim, Resume, Select,
  Set, Step, Stop, Sub, Then, To, True, Until, WEnd, While, With, Xor,
  // Words of the wider Basic family that this language keeps but gives no meaning: a script that
  // uses them meets a syntax error where it stands instead of a failing call when it runs.
  Reserved,
};

struct Token {
  Tok kind = Tok::End;
  Kw keyword = Kw::None;
  QString text;          // identifier as written, string contents
  AutoVariant value;     // number and date literals
  int line = 1;          // 1-based, within the text
  int column = 1;        // 1-based
  bool spaceBefore = false;
  bool colon = false;    // a Newline token that was ":"
};

// Keywords that may still name variables and members where no statement starts with them.
bool isSoftKeyword(Kw kw);
QString keywordText(Kw kw);

struct LexError {
  int number;
  int line;
  int column;
};

// The tokens of the text, ending with one End token. Throws LexError.
std::vector<Token> tokenize(const QString &text);

}  // namespace vbs
