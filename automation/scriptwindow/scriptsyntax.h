// The line parsers that colour scripts in the editor: VBScript, JScript and Perl-like scripts. A
// parser takes the state carried from the previous line and the line's text, and gives the colour
// blocks of the line (start and colour index) and the state for the next line. The colour
// indices are those of the editor's colour scheme (ScriptColorIndex).
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

// The editor's colour scheme.
enum ScriptColorIndex {
  kColorWhiteSpace = 0,
  kColorBackground = 1,
  kColorNormalText = 2,
  kColorSelMargin = 3,
  kColorSelBackground = 4,
  kColorSelText = 5,
  kColorKeyword = 6,
  kColorComment = 7,
  kColorNumber = 8,
  kColorOperator = 9,
  kColorString = 10,
  kColorPreprocessor = 11,
};

// States carried from line to line.
enum ScriptLineState : int {
  kStateLineComment = 0x01,
  kStatePreprocessor = 0x02,
  kStateBlockComment = 0x04,
  kStateDoubleString = 0x08,
  kStateSingleString = 0x10,
};

struct ScriptColorBlock {
  int start = 0;
  int color = kColorNormalText;
  bool operator==(const ScriptColorBlock &) const = default;
};

enum class ScriptSyntax { None, VBScript, JScript, Perl };

// The colouring rules of a language id: 2 VBScript, 3 JScript; an engine of the profile (100 + n)
// with the extension ".pl" or ".pls" is coloured as Perl; any other language is not coloured.
ScriptSyntax SyntaxOfLanguage(int language, const QString &engineExtension = QString());

// Parses one line: appends its blocks and returns the state for the next line. None adds no
// blocks (the line is normal text) and passes no state on.
int ParseScriptLine(ScriptSyntax syntax, int state, const QString &line, QList<ScriptColorBlock> &blocks);

bool IsCNumber(QStringView text);
bool IsBasicNumber(QStringView text);
