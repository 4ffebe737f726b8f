// The editor's line parsers. Each walks the line once: strings and comments open blocks in their
// colour, and a run of identifier characters is coloured as a keyword or a number when it ends.
#include "automation/scriptwindow/scriptsyntax.h"

#include <array>
#include <cstring>
#include <span>

namespace {

// Turns one line of script into colour changes and the state in which the next line starts.
// rulesOf gives the keywords, word characters and number test of a syntax. ParseScriptLine deals
// with an open comment, string or preprocessor line before it looks for words, so a keyword inside
// a string stays string. LineParser gathers the blocks in rising order of start. Lines must be
// parsed from the top down, because the passed state is the only sign that a comment is still
// open.
constexpr std::array<const char *, 22> kJScriptKeywords = {
    "if",       "else",  "for",  "break",  "continue", "do",     "while",   "var",  "new",  "delete", "in",
    "function", "return", "switch", "case", "default",  "typeof", "void",   "with", "this", "try",    "catch"};

constexpr std::array<const char *, 28> kPerlKeywords = {
    "for", "while", "until", "foreach", "next",     "each", "return", "if",  "else", "elsif",
    "unless", "new", "my",   "our",     "exit",     "local", "defined", "use", "local", "constant",
    "sub",  "die", "do",    "redo",     "goto",     "hex",  "last",    "package"};

constexpr std::array<const char *, 45> kVBScriptKeywords = {
    "dim",   "for",   "next",  "end",    "if",     "then",  "else",   "elseif", "not",   "or",   "xor",   "and",
    "eqv",   "imp",   "nothing", "null", "empty",  "function", "sub", "to",     "set",   "true", "false", "const",
    "each",  "in",    "is",    "select", "case",   "while", "wend",   "until",  "do",    "loop", "step",  "exit",
    "call",  "option", "on",   "error",  "resume", "rem",   "redim",  "byval",  "byref"};

bool inList(std::span<const char *const> list, QStringView word, Qt::CaseSensitivity cs) {
  for (const char *k : list)
    if (word.compare(QLatin1String(k), cs) == 0) return true;
  return false;
}

bool isHex(QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Only the first character must be a digit; signs, points and exponent letters may follow in any
// order. The parser's words hold no sign, so 1e+5 arrives as 1e and 5, both numbers.
bool decimalNumber(QStringView t) {
  if (t.isEmpty() || !t[0].isDigit()) return false;
  for (QChar c : t.mid(1))
    if (!c.isDigit() && c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E') return false;
  return true;
}

bool hexAfter(QStringView t) {
  // A prefix with no digits after it, such as 0x alone, is not a number.
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (!isHex(c)) return false;
  return true;
}

struct Rules {
  std::span<const char *const> keywords;
  Qt::CaseSensitivity keywordCase;
  // ASCII characters that belong to a word besides letters and digits. The point keeps 1.5 whole
  // and makes this.x one word, which is no keyword; the ampersand lets &HFF reach IsBasicNumber in
  // one piece.
  const char *extraIdent;
  bool (*number)(QStringView);
};

Rules rulesOf(ScriptSyntax syntax) {
  switch (syntax) {
    case ScriptSyntax::JScript: return {kJScriptKeywords, Qt::CaseSensitive, "_.", IsCNumber};
    case ScriptSyntax::Perl: return {kPerlKeywords, Qt::CaseInsensitive, "&._", IsBasicNumber};
    default: return {kVBScriptKeywords, Qt::CaseInsensitive, "&._", IsBasicNumber};
  }
}

class LineParser {
 public:
  LineParser(QList<ScriptColorBlock> &blocks) : m_blocks(blocks) {}
  // A block starting before the previous one is dropped; one at the same place replaces it.
  void open(int start, int color) {
    if (!m_blocks.isEmpty()) {
      ScriptColorBlock &last = m_blocks.last();
      if (start < last.start) return;
      if (start == last.start) {
        last.color = color;
        return;
      }
      // The colour is already running, so a new block would change nothing.
      if (last.color == color) return;
    }
    m_blocks.append({start, color});
  }

 private:
  QList<ScriptColorBlock> &m_blocks;
};

int colorOfState(int state) {
  // The comment test comes first because a // comment on a preprocessor line leaves both bits set,
  // and a trailing backslash can carry both to the next line.
  if (state & (kStateLineComment | kStateBlockComment)) return kColorComment;
  if (state & (kStateDoubleString | kStateSingleString)) return kColorString;
  if (state & kStatePreprocessor) return kColorPreprocessor;
  return kColorNormalText;
}

}  // namespace

bool IsCNumber(QStringView t) {
  if (t.size() >= 2 && t[0] == u'0' && t[1] == u'x') return hexAfter(t.mid(2));
  return decimalNumber(t);
}

bool IsBasicNumber(QStringView t) {
  if (t.size() >= 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h')) return hexAfter(t.mid(2));
  return decimalNumber(t);
}

ScriptSyntax SyntaxOfLanguage(int language, const QString &engineExtension) {
  if (language == 2) return ScriptSyntax::VBScript;
  if (language == 3) return ScriptSyntax::JScript;
  if (language >= 100 && (engineExtension == QLatin1String(".pl") || engineExtension == QLatin1String(".pls")))
    return ScriptSyntax::Perl;
  return ScriptSyntax::None;
}

int ParseScriptLine(ScriptSyntax syntax, int state, const QString &line, QList<ScriptColorBlock> &blocks) {
  if (syntax == ScriptSyntax::None) return 0;
  // An empty line ends strings, line comments and preprocessor lines; only a block comment passes
  // through it.
  if (line.isEmpty()) return state & kStateBlockComment;
  const Rules rules = rulesOf(syntax);
  const bool js = syntax == ScriptSyntax::JScript;
  const bool vb = syntax == ScriptSyntax::VBScript;
  // Taken before the walk changes state. A # after a comment that began on an earlier line and
  // closes on this one therefore opens no preprocessor line.
  const bool startedNormal = state == 0;
  LineParser out(blocks);
  out.open(0, colorOfState(state));

  const int n = int(line.size());
  // Positions outside the line give a null character, so looking ahead or back needs no range
  // check.
  auto at = [&](int i) { return i >= 0 && i < n ? line[i] : QChar(); };
  auto identChar = [&](QChar c) {
    return c.isLetterOrNumber() || (c.unicode() < 128 && std::strchr(rules.extraIdent, char(c.unicode())));
  };
  int identBegin = -1;
  bool seenNonBlank = false;
  // Takes the position just after the word. For "if x" it opens a keyword block at 0 and a normal
  // block at 2; a word that is neither keyword nor number adds no block.
  auto endIdentifier = [&](int end) {
    if (identBegin < 0) return;
    const QStringView word = QStringView(line).mid(identBegin, end - identBegin);
    int color = -1;
    if (inList(rules.keywords, word, rules.keywordCase)) color = kColorKeyword;
    else if (rules.number(word)) color = kColorNumber;
    if (color >= 0) {
      out.open(identBegin, color);
      out.open(end, kColorNormalText);
    }
    identBegin = -1;
  };

  for (int i = 0; i < n; ++i) {
    const QChar c = line[i];
    if (state & kStateLineComment) break;
    if (state & kStateBlockComment) {
      if (c == u'*' && at(i + 1) == u'/') {
        state &= ~kStateBlockComment;
        // Steps over the slash, so that it cannot open a new comment together with the character
        // after it.
        ++i;
        out.open(i + 1, colorOfState(state));
      }
      continue;
    }
    if (state & kStateDoubleString) {
      bool ends = c == u'"';
      // A quote after one backslash is escaped, but after two it ends the string, as the backslash
      // itself is the escaped one. The shortest such string has its quotes at 0 and 3, hence the
      // bound of 3.
      if (ends && js && at(i - 1) == u'\\') ends = i >= 3 && at(i - 2) == u'\\';
      if (ends) {
        state &= ~kStateDoubleString;
        // A doubled quote needs no case of its own. In "a""b" the quote at 2 opens a normal block
        // at 3, and the quote at 3 replaces it with a string block.
        out.open(i + 1, colorOfState(state));
      }
      continue;
    }
    if (state & kStateSingleString) {
      if (c == u'\'' && at(i - 1) != u'\\') {
        state &= ~kStateSingleString;
        out.open(i + 1, colorOfState(state));
      }
      continue;
    }
    if (state & kStatePreprocessor) {
      if (c == u'/' && at(i + 1) == u'/') {
        state |= kStateLineComment;
        out.open(i, kColorComment);
        break;
      }
      if (c == u'/' && at(i + 1) == u'*') {
        // The preprocessor bit is dropped here, so what follows the closing mark is coloured as
        // normal text.
        state = (state & ~kStatePreprocessor) | kStateBlockComment;
        out.open(i, kColorComment);
        ++i;
      }
      continue;
    }

    // Normal text.
    if (identChar(c)) {
      if (identBegin < 0) {
        // "rem" opens a comment at the start of the line or after a blank.
        if (vb && (i == 0 || isBlank(at(i - 1))) && QStringView(line).mid(i, 3).compare(QLatin1String("rem"), Qt::CaseInsensitive) == 0 &&
            isBlank(at(i + 3))) {
          state |= kStateLineComment;
          out.open(i, kColorComment);
          break;
        }
        identBegin = i;
      }
      seenNonBlank = true;
      continue;
    }
    // The pending word must be closed before anything opens at i, because LineParser drops a block
    // that starts before the last one.
    endIdentifier(i);
    const bool firstNonBlank = !seenNonBlank && !isBlank(c);
    if (!isBlank(c)) seenNonBlank = true;
    if (js) {
      if (c == u'/' && at(i + 1) == u'/') {
        state |= kStateLineComment;
        out.open(i, kColorComment);
        break;
      }
      if (c == u'/' && at(i + 1) == u'*') {
        state |= kStateBlockComment;
        out.open(i, kColorComment);
        ++i;
        continue;
      }
      if (c == u'#' && firstNonBlank && startedNormal) {
        state |= kStatePreprocessor;
        out.open(i, kColorPreprocessor);
        continue;
      }
    } else if (vb) {
      if (c == u'\'') {
        state |= kStateLineComment;
        out.open(i, kColorComment);
        break;
      }
    } else if (c == u'#') {
      state |= kStateLineComment;
      out.open(i, kColorComment);
      break;
    }
    if (c == u'"') {
      state |= kStateDoubleString;
      out.open(i, kColorString);
      continue;
    }
    if (c == u'\'' && !vb) {
      state |= kStateSingleString;
      out.open(i, kColorString);
      continue;
    }
  }
  // Colours a word that runs up to the end of the line. After a break into a comment no word is
  // pending and this does nothing.
  endIdentifier(n);

  // A trailing backslash carries the whole state on, so a JScript string can continue. Otherwise
  // an unclosed string ends with its line, except a double-quoted one in Perl.
  if (line.endsWith(u'\\')) return state;
  if (js || vb) return state & kStateBlockComment;
  return state & (kStateDoubleString | kStateBlockComment);
}
