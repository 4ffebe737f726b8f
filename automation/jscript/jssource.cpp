// The preparation of JScript text: a lexer that knows strings, templates, comments, regular
// expressions and numbers well enough to rewrite the forms the engine refuses and to find the
// functions; and a reader of statements that follows loops, switches and labels, for the breaks
// and continues the engine would send to the wrong place, and loops and function bodies, for the
// host's turns.
#include "automation/jscript/jssource.h"

#include <QtCore/QStringView>
#include <algorithm>

namespace jscript {

namespace {

enum class Kind { Name, Number, String, Template, TemplateHead, TemplateMiddle, TemplateTail, Regex, Punct };

struct Token {
  Kind kind;
  qsizetype start;
  qsizetype end;
  bool newlineBefore;
};

// A piece of the script replaced in the prepared text (an insertion when start == end).
struct Edit {
  qsizetype start;
  qsizetype end;
  QString text;
};

bool isLineTerminator(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }
bool isBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == QChar(0xA0) || c == QChar(0xFEFF) ||
         c.category() == QChar::Separator_Space;
}
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isOctalDigit(QChar c) { return c >= u'0' && c <= u'7'; }
bool isNameStart(QChar c) { return c.isLetter() || c == u'$' || c == u'_' || c == u'\\'; }
bool isNamePart(QChar c) {
  return c.isLetterOrNumber() || c == u'$' || c == u'_' || c == u'\\' || c == QChar(0x200C) || c == QChar(0x200D) ||
         c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining ||
         c.category() == QChar::Punctuation_Connector;
}

// Words after which a slash starts a regular expression rather than a division.
bool opensExpression(QStringView word) {
  static const char16_t *const kWords[] = {u"return", u"typeof", u"instanceof", u"in",   u"of",    u"new",  u"delete",
                                           u"void",   u"throw",  u"case",       u"do",   u"else",  u"yield", u"await"};
  for (const char16_t *w : kWords)
    if (word == QStringView(w)) return true;
  return false;
}

// Words that name no variable and no label.
bool isReserved(QStringView word) {
  static const char16_t *const kWords[] = {
      u"break",  u"case",   u"catch", u"class",  u"const",  u"continue", u"debugger", u"default", u"delete",
      u"do",     u"else",   u"enum",  u"export", u"extends", u"false",   u"finally",  u"for",     u"function",
      u"if",     u"import", u"in",    u"instanceof", u"new", u"null",    u"return",   u"super",   u"switch",
      u"this",   u"throw",  u"true",  u"try",    u"typeof", u"var",      u"void",     u"while",   u"with"};
  for (const char16_t *w : kWords)
    if (word == QStringView(w)) return true;
  return false;
}

// The value of a legacy octal literal's digits as decimal text.
QString octalValue(QStringView digits) {
  if (digits.size() <= 21) {
    quint64 v = 0;
    for (QChar c : digits) v = v * 8 + quint64(c.unicode() - '0');
    return QString::number(v);
  }
  double v = 0;
  for (QChar c : digits) v = v * 8 + (c.unicode() - '0');
  return QString::number(v, 'g', 17);
}

class Lexer {
 public:
  explicit Lexer(const QString &s) : m_s(s), m_n(s.size()) {}

  // Reads the whole text; false when it stopped at something it cannot read (an unterminated
  // string or comment), the tokens and edits before that place being kept.
  bool run() {
    bool newline = false;
    qsizetype i = 0;
    while (i < m_n) {
      const QChar c = m_s[i];
      if (isLineTerminator(c)) {
        newline = true;
        ++i;
        continue;
      }
      if (isBlank(c)) {
        ++i;
        continue;
      }
      if (c == u'/' && i + 1 < m_n && m_s[i + 1] == u'/') {
        while (i < m_n && !isLineTerminator(m_s[i])) ++i;
        continue;
      }
      if (c == u'/' && i + 1 < m_n && m_s[i + 1] == u'*') {
        const qsizetype close = m_s.indexOf(QStringLiteral("*/"), i + 2);
        if (close < 0) return false;
        for (qsizetype k = i + 2; k < close && !newline; ++k) newline = isLineTerminator(m_s[k]);
        i = close + 2;
        continue;
      }
      const qsizetype start = i;
      Kind kind = Kind::Punct;
      if (isNameStart(c)) {
        kind = Kind::Name;
        while (i < m_n && isNamePart(m_s[i])) {
          // An escape with braces ("\u{65}") is part of the name.
          const qsizetype close = m_s[i] == u'\\' && i + 2 < m_n && m_s[i + 1] == u'u' && m_s[i + 2] == u'{'
                                      ? m_s.indexOf(u'}', i + 3) : -1;
          i = close >= 0 ? close + 1 : i + 1;
        }
      } else if (isDigit(c) || (c == u'.' && i + 1 < m_n && isDigit(m_s[i + 1]))) {
        kind = Kind::Number;
        i = number(i);
      } else if (c == u'"' || c == u'\'') {
        kind = Kind::String;
        i = string(i);
        if (i < 0) return false;
      } else if (c == u'`') {
        i = templatePart(i + 1, &kind, Kind::Template, Kind::TemplateHead);
        if (i < 0) return false;
      } else if (c == u'}' && !m_braces.empty() && m_braces.back() == u'T') {
        m_braces.pop_back();
        i = templatePart(i + 1, &kind, Kind::TemplateTail, Kind::TemplateMiddle);
        if (i < 0) return false;
      } else if (c == u'/' && regexAllowed()) {
        kind = Kind::Regex;
        i = regex(i);
        if (i < 0) return false;
      } else {
        i = punctuator(i);
        if (c == u'{') m_braces.push_back(u'B');
        else if (c == u'}' && !m_braces.empty()) m_braces.pop_back();
      }
      tokens.push_back({kind, start, i, newline});
      newline = false;
    }
    return true;
  }

  std::vector<Token> tokens;
  std::vector<Edit> edits;

 private:
  bool regexAllowed() const {
    if (tokens.empty()) return true;
    const Token &t = tokens.back();
    const QStringView text = QStringView(m_s).mid(t.start, t.end - t.start);
    switch (t.kind) {
      case Kind::Name:
        return opensExpression(text);
      case Kind::Punct:
        return !(text == u")" || text == u"]" || text == u"++" || text == u"--");
      case Kind::TemplateHead:
      case Kind::TemplateMiddle:
        return true;
      default:
        return false;
    }
  }

  qsizetype number(qsizetype i) {
    qsizetype j = i;
    if (m_s[i] == u'0' && i + 1 < m_n && isDigit(m_s[i + 1])) {
      // A leading zero: all octal digits make an octal number (010 is 8); an 8 or a 9 among them
      // makes a decimal one (08, 09.5). The engine reads neither: the value is written out in
      // decimal, padded with blanks to the same length.
      bool octal = true;
      ++j;
      while (j < m_n && isDigit(m_s[j])) {
        octal = octal && isOctalDigit(m_s[j]);
        ++j;
      }
      QString value;
      if (octal) {
        value = octalValue(QStringView(m_s).mid(i + 1, j - i - 1));
      } else {
        if (j < m_n && m_s[j] == u'.') {
          ++j;
          while (j < m_n && isDigit(m_s[j])) ++j;
        }
        j = exponent(j);
        value = m_s.mid(i, j - i);
        while (value.size() > 1 && value[0] == u'0' && isDigit(value[1])) value.remove(0, 1);
      }
      value += QString(std::max<qsizetype>(0, j - i - value.size()), u' ');
      edits.push_back({i, j, value});
      return j;
    }
    if (m_s[i] == u'0' && i + 1 < m_n && QStringLiteral("xXoObB").contains(m_s[i + 1])) {
      j = i + 2;
    } else {
      while (j < m_n && isDigit(m_s[j])) ++j;
      if (j < m_n && m_s[j] == u'.') {
        ++j;
        while (j < m_n && isDigit(m_s[j])) ++j;
      }
      j = exponent(j);
    }
    // Suffixes and separators ("10n", "1_000") belong to the number as the engine reads it.
    while (j < m_n && (m_s[j].isLetterOrNumber() || m_s[j] == u'_')) ++j;
    return j;
  }

  qsizetype exponent(qsizetype j) const {
    if (j < m_n && (m_s[j] == u'e' || m_s[j] == u'E')) {
      qsizetype k = j + 1;
      if (k < m_n && (m_s[k] == u'+' || m_s[k] == u'-')) ++k;
      if (k < m_n && isDigit(m_s[k])) {
        while (k < m_n && isDigit(m_s[k])) ++k;
        return k;
      }
    }
    return j;
  }

  // A string literal from its quote; the end, or -1 when it is not closed on its line. Octal
  // escapes ("\052", "\7") become \x escapes, and so do "\8" and "\9", which stand for their digits.
  qsizetype string(qsizetype i) {
    const QChar quote = m_s[i];
    QString rebuilt;
    qsizetype copied = i;
    qsizetype j = i + 1;
    for (;;) {
      if (j >= m_n || m_s[j] == u'\n' || m_s[j] == u'\r') return -1;
      const QChar c = m_s[j];
      if (c == quote) break;
      if (c != u'\\') {
        ++j;
        continue;
      }
      if (j + 1 >= m_n) return -1;
      const QChar d = m_s[j + 1];
      if (isOctalDigit(d) && !(d == u'0' && !(j + 2 < m_n && isDigit(m_s[j + 2])))) {
        int value = d.unicode() - '0';
        qsizetype k = j + 2;
        const int most = d <= u'3' ? 3 : 2;
        for (int count = 1; count < most && k < m_n && isOctalDigit(m_s[k]); ++count, ++k)
          value = value * 8 + (m_s[k].unicode() - '0');
        rebuilt += QStringView(m_s).mid(copied, j - copied);
        rebuilt += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
        copied = j = k;
        continue;
      }
      if (d == u'8' || d == u'9') {
        // Written as an escape too: a bare digit after "\0" would make an octal escape again.
        rebuilt += QStringView(m_s).mid(copied, j - copied);
        rebuilt += QStringLiteral("\\x3%1").arg(d);
        copied = j = j + 2;
        continue;
      }
      // Any other escape, a line continuation among them (CR LF taken whole).
      j += (d == u'\r' && j + 2 < m_n && m_s[j + 2] == u'\n') ? 3 : 2;
    }
    if (copied != i) {
      rebuilt += QStringView(m_s).mid(copied, j + 1 - copied);
      edits.push_back({i, j + 1, rebuilt});
    }
    return j + 1;
  }

  // The characters of a template up to its end (kind whole) or to a substitution (kind open);
  // the end, or -1 when it is not closed.
  qsizetype templatePart(qsizetype j, Kind *kind, Kind whole, Kind open) {
    while (j < m_n) {
      const QChar c = m_s[j];
      if (c == u'\\') {
        j += 2;
        continue;
      }
      if (c == u'`') {
        *kind = whole;
        return j + 1;
      }
      if (c == u'$' && j + 1 < m_n && m_s[j + 1] == u'{') {
        m_braces.push_back(u'T');
        *kind = open;
        return j + 2;
      }
      ++j;
    }
    return -1;
  }

  qsizetype regex(qsizetype i) const {
    qsizetype j = i + 1;
    bool inClass = false;
    for (;;) {
      if (j >= m_n || isLineTerminator(m_s[j])) return -1;
      const QChar c = m_s[j];
      if (c == u'\\') {
        j += 2;
        continue;
      }
      if (c == u'[') inClass = true;
      else if (c == u']') inClass = false;
      else if (c == u'/' && !inClass) break;
      ++j;
    }
    ++j;
    while (j < m_n && isNamePart(m_s[j])) ++j;
    return j;
  }

  qsizetype punctuator(qsizetype i) const {
    static const char16_t *const kLong[] = {u">>>=", u"...", u"===", u"!==", u"**=", u"<<=", u">>=", u">>>", u"&&=",
                                            u"||=",  u"\?\?=", u"=>",  u"==",  u"!=",  u"<=",  u">=",  u"&&",  u"||",
                                            u"\?\?",   u"++",  u"--",  u"+=",  u"-=",  u"*=",  u"/=",  u"%=",  u"&=",
                                            u"|=",   u"^=",  u"<<",  u">>",  u"**"};
    const QStringView rest = QStringView(m_s).mid(i);
    for (const char16_t *p : kLong)
      if (rest.startsWith(QStringView(p))) return i + QStringView(p).size();
    if (rest.startsWith(u"?.") && !(rest.size() > 2 && isDigit(rest[2]))) return i + 2;
    return i + 1;
  }

  const QString &m_s;
  const qsizetype m_n;
  // Open braces: 'B' a brace of the code, 'T' a template's substitution.
  std::vector<QChar> m_braces;
};

std::size_t closer(const QString &s, const std::vector<Token> &t, std::size_t k);

// A name as the engine reads it, its \u escapes ("\u0065val", "\u{65}val") decoded.
QString nameValue(QStringView text) {
  if (!text.contains(u'\\')) return text.toString();
  QString out;
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k] != u'\\' || k + 1 >= text.size() || text[k + 1] != u'u') {
      out += text[k];
      continue;
    }
    qsizetype from = k + 2, to = from + 4;
    if (from < text.size() && text[from] == u'{') {
      to = text.indexOf(u'}', from);
      if (to < 0) return text.toString();
      ++from;
    }
    bool ok = false;
    const uint code = text.mid(from, to - from).toUInt(&ok, 16);
    if (!ok || to > text.size()) return text.toString();
    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    k = (text[k + 2] == u'{' ? to : to - 1);
  }
  return out;
}

// Reads the statements of a script for its loops, switches and labels. The engine underneath
// lets a break without a label inside a labelled statement that is no loop (l: { break; }) end
// that statement instead of the loop around it, and refuses a continue naming any label of a
// loop but the last (a: b: while (...) continue a;). Such a break gets the loop's label (a label
// of its own when it has none), and such a continue the loop's last label.
//
// With turns, it also puts the host's turn into every loop and every function: into a for (;;),
// while or do loop's condition ("while (__qvTurn(), c)", an empty one of a for becoming the call
// alone), at the start of the body of a for-in or for-of loop (in braces of its own when it has
// none), after the directives of a function body, so that "use strict" stays one, and into a last
// parameter of an arrow function whose body is an expression (but a rest parameter); and it hands the text of every
// direct call of eval to the preparing function. A place that already holds the call gets none, so
// that a text prepared twice stays the same.
class Structure {
 public:
  Structure(const QString &s, const std::vector<Token> &t, bool turns) : m_s(s), m_t(t), m_turns(turns) {}

  // False when the text nests deeper than the reader follows: it is left to the engine as it stands.
  bool run(std::vector<Edit> &edits) {
    try {
      statements(false);
    } catch (const TooDeep &) {
      return false;
    }
    edits.insert(edits.end(), m_turnEdits.begin(), m_turnEdits.end());
    int synthetic = 0;
    auto labelOf = [&](Target &t) -> QString {
      if (t.labels.empty() && t.synthetic.isEmpty()) {
        t.synthetic = QStringLiteral("__qvLoop%1").arg(++synthetic);
        edits.push_back({m_t[t.keyword].start, m_t[t.keyword].start, t.synthetic + QStringLiteral(": ")});
      }
      return t.synthetic.isEmpty() ? t.labels.back().toString() : t.synthetic;
    };
    for (const Jump &b : m_breaks) {
      const QString label = labelOf(m_targets[std::size_t(b.target)]);
      edits.push_back({m_t[b.token].end, m_t[b.token].end, u' ' + label});
    }
    for (const Jump &c : m_continues) {
      const QString label = labelOf(m_targets[std::size_t(c.target)]);
      if (text(c.token) != label) edits.push_back({m_t[c.token].start, m_t[c.token].end, label});
    }
    return true;
  }

 private:
  struct TooDeep {};
  // A loop or switch, with its labels in the order written.
  struct Target {
    std::vector<QStringView> labels;
    std::size_t keyword;
    QString synthetic;
  };
  struct Frame {
    enum Kind { Loop, Switch, Labelled } kind;
    int target;  // Loop and Switch
  };
  struct Jump {
    std::size_t token;  // a break's keyword, a continue's label
    int target;
  };
  // Deeper than this the reader gives up rather than use the stack up.
  static constexpr int kMaxNesting = 400;
  struct Nest {
    explicit Nest(Structure &s) : s(s) {
      if (++s.m_nesting > kMaxNesting) throw TooDeep();
    }
    ~Nest() { --s.m_nesting; }
    Structure &s;
  };

  QStringView text(std::size_t k) const { return QStringView(m_s).mid(m_t[k].start, m_t[k].end - m_t[k].start); }
  bool atEnd() const { return i >= m_t.size(); }
  bool isPunct(std::size_t k, QStringView p) const { return k < m_t.size() && m_t[k].kind == Kind::Punct && text(k) == p; }
  bool isName(std::size_t k, QStringView w) const { return k < m_t.size() && m_t[k].kind == Kind::Name && text(k) == w; }
  bool isLabelName(std::size_t k) const { return k < m_t.size() && m_t[k].kind == Kind::Name && !isReserved(text(k)); }

  void statements(bool untilBrace) {
    while (!atEnd()) {
      if (untilBrace && isPunct(i, u"}")) return;
      const std::size_t before = i;
      statement({});
      if (i == before) ++i;
    }
  }

  void block() {
    if (!isPunct(i, u"{")) return;
    ++i;
    statements(true);
    if (isPunct(i, u"}")) ++i;
  }

  void parens() {
    if (!isPunct(i, u"(")) return;
    ++i;
    expression(1, false);
  }

  // A function's body from its brace: loops and labels outside do not reach into it.
  void functionBody() {
    std::vector<Frame> outer;
    outer.swap(m_frames);
    if (isPunct(i, u"{")) {
      const std::size_t first = afterDirectives(i + 1);
      // A last directive without its semicolon right before the closing brace gets one.
      const bool separate = first > i + 1 && m_t[first - 1].kind == Kind::String && first < m_t.size() && !m_t[first].newlineBefore;
      turnBefore(first, QStringLiteral("();"), separate ? QStringLiteral(";") : QString());
    }
    block();
    m_frames.swap(outer);
  }

  // ---- turns ----
  bool isTurn(std::size_t k) const {
    if (isName(k, u"void")) ++k;
    return isName(k, QStringView(kTurnFunction));
  }
  // Puts the call, between `before` and `rest`, before token k.
  void turnBefore(std::size_t k, const QString &rest, const QString &before = QString()) {
    if (!m_turns || k >= m_t.size() || isTurn(k)) return;
    m_turnEdits.push_back({m_t[k].start, m_t[k].start, before + QString::fromUtf16(kTurnFunction) + rest});
  }
  // The first token of a function body after its directives ("use strict";).
  std::size_t afterDirectives(std::size_t k) const {
    while (k < m_t.size() && m_t[k].kind == Kind::String) {
      if (isPunct(k + 1, u";")) {
        k += 2;
      } else if (k + 1 >= m_t.size() || isPunct(k + 1, u"}")) {
        return k + 1;
      } else if (m_t[k + 1].newlineBefore && startsStatement(k + 1)) {
        ++k;
      } else {
        break;  // a string that starts an expression ("a".length) is no directive
      }
    }
    return k;
  }
  // The first semicolon between a for's parentheses, open and close, outside any bracket; 0 for
  // a for-in or for-of.
  std::size_t firstSemicolon(std::size_t open, std::size_t close) const {
    int depth = 0;
    for (std::size_t k = open + 1; k < close; ++k) {
      const QStringView p = text(k);
      if (m_t[k].kind == Kind::TemplateHead) ++depth;
      else if (m_t[k].kind == Kind::TemplateTail) --depth;
      else if (m_t[k].kind != Kind::Punct) continue;
      else if (p == u"(" || p == u"[" || p == u"{") ++depth;
      else if (p == u")" || p == u"]" || p == u"}") --depth;
      else if (depth == 0 && p == u";") return k;
    }
    return 0;
  }
  // The turn of a loop whose condition lies between the parentheses from `open` to `close`.
  void turnInCondition(std::size_t open, std::size_t close) {
    if (!isPunct(open, u"(") || close <= open + 1) return;
    turnBefore(open + 1, QStringLiteral("(), "));
  }
  // The turn of a for loop; false for a for-in or for-of, whose body takes it.
  bool turnInFor(std::size_t open, std::size_t close) {
    if (!isPunct(open, u"(")) return true;
    const std::size_t semicolon = firstSemicolon(open, close);
    if (semicolon == 0) return false;
    turnBefore(semicolon + 1, isPunct(semicolon + 1, u";") ? QStringLiteral("()") : QStringLiteral("(), "));
    return true;
  }
  // The turn at the start of a loop's body, from token `start` to `end` (not taken). It is void, so
  // that a body whose statements give no value (declarations) gives none in eval's result either.
  void turnInBody(std::size_t start, std::size_t end) {
    if (!m_turns || end <= start || end > m_t.size()) return;
    if (isPunct(start, u"{")) {
      turnBefore(start + 1, QStringLiteral("();"), QStringLiteral("void "));
      return;
    }
    if (isTurn(start)) return;
    m_turnEdits.push_back({m_t[start].start, m_t[start].start, QStringLiteral("{void ") + QString::fromUtf16(kTurnFunction) + QStringLiteral("(); ")});
    m_turnEdits.push_back({m_t[end - 1].end, m_t[end - 1].end, QStringLiteral(" }")});
  }
  // A direct call of eval at the name k: the name, not a member's and maybe in parentheses, right
  // before the call's parenthesis ("eval(x)", "(eval)(x)", "eval?.(x)"). The call's arguments go to
  // the preparing function, which returns the first: the others are still worked out in turn.
  void evalCall(std::size_t k) {
    if (!m_turns || (k > 0 && (isPunct(k - 1, u".") || isPunct(k - 1, u"?."))) || nameValue(text(k)) != u"eval") return;
    // Parentheses around the name, not those of a call it is an argument of (f(eval)(x)).
    std::size_t opened = 0;
    while (opened < k && isPunct(k - 1 - opened, u"(") && !(k - 1 - opened > 0 && endsExpression(k - 2 - opened))) ++opened;
    std::size_t j = k + 1;
    for (std::size_t closed = 0; closed < opened && isPunct(j, u")"); ++closed) ++j;
    if (isPunct(j, u"?.")) ++j;
    if (!isPunct(j, u"(")) return;
    if (isName(j + 1, QStringView(kPrepareFunction)) && isPunct(j + 2, u"(")) return;
    const std::size_t close = closer(m_s, m_t, j);
    if (close >= m_t.size()) return;
    m_turnEdits.push_back({m_t[j].end, m_t[j].end, QString::fromUtf16(kPrepareFunction) + u'('});
    m_turnEdits.push_back({m_t[close].start, m_t[close].start, QStringLiteral(")")});
  }
  // The turn of an arrow function whose body is an expression ("n => f(n)"), which has no start of
  // a body to take it: a last parameter whose default calls it at every call ("(n, __qvTurned =
  // __qvTurn()) => f(n)"), which leaves the function's length as it was. An arrow whose last
  // parameter is a rest parameter gets none.
  void turnInConciseArrow(std::size_t arrow) {
    if (!m_turns || arrow == 0 || arrow + 1 >= m_t.size() || isPunct(arrow + 1, u"{")) return;
    const QString parameter = QStringLiteral("__qvTurned = ") + QString::fromUtf16(kTurnFunction) + QStringLiteral("()");
    const std::size_t last = arrow - 1;
    if (m_t[last].kind == Kind::Name) {
      m_turnEdits.push_back({m_t[last].start, m_t[last].start, QStringLiteral("(")});
      m_turnEdits.push_back({m_t[last].end, m_t[last].end, QStringLiteral(", ") + parameter + u')'});
      return;
    }
    if (!isPunct(last, u")") || (last >= 3 && isName(last - 3, QStringView(kTurnFunction)))) return;
    // Back to the parentheses' opening, noting a rest parameter among them.
    int depth = 0;
    bool rest = false;
    for (std::size_t j = last + 1; j-- > 0;) {
      if (m_t[j].kind == Kind::TemplateTail) ++depth;
      else if (m_t[j].kind == Kind::TemplateHead) --depth;
      else if (m_t[j].kind != Kind::Punct) continue;
      else if (text(j) == u")" || text(j) == u"]" || text(j) == u"}") ++depth;
      else if (text(j) == u"(" || text(j) == u"[" || text(j) == u"{") --depth;
      else if (text(j) == u"..." && depth == 1) rest = true;
      if (depth == 0) {
        if (rest || !isPunct(j, u"(")) return;
        const bool first = j + 1 == last || isPunct(last - 1, u",");
        m_turnEdits.push_back({m_t[last].start, m_t[last].start, (first ? QString() : QStringLiteral(", ")) + parameter});
        return;
      }
    }
  }
  // Whether the parenthesis closed at k closes parameters, not the class of an "extends (...)".
  bool closesParameters(std::size_t k) const {
    int depth = 0;
    for (std::size_t j = k + 1; j-- > 0;) {
      if (isPunct(j, u")")) ++depth;
      else if (isPunct(j, u"(") && --depth == 0) return !(j > 0 && isName(j - 1, u"extends"));
    }
    return false;
  }

  int newTarget(std::vector<QStringView> labels) {
    m_targets.push_back({std::move(labels), i, QString()});
    return int(m_targets.size()) - 1;
  }

  void statement(std::vector<QStringView> labels) {
    const Nest nest(*this);
    if (atEnd()) return;
    if (isLabelName(i) && isPunct(i + 1, u":")) {
      labels.push_back(text(i));
      i += 2;
      statement(std::move(labels));
      return;
    }
    if (isName(i, u"for") || isName(i, u"while") || isName(i, u"do")) {
      loop(std::move(labels));
      return;
    }
    if (isName(i, u"switch")) {
      switchStatement(std::move(labels));
      return;
    }
    if (!labels.empty()) {
      m_frames.push_back({Frame::Labelled, -1});
      plainStatement();
      m_frames.pop_back();
      return;
    }
    plainStatement();
  }

  void loop(std::vector<QStringView> labels) {
    const int target = newTarget(std::move(labels));
    const bool isDo = isName(i, u"do");
    ++i;
    if (isDo) {
      m_frames.push_back({Frame::Loop, target});
      statement({});
      m_frames.pop_back();
      if (isName(i, u"while")) {
        ++i;
        const std::size_t open = i;
        parens();
        turnInCondition(open, i - 1);
      }
      if (isPunct(i, u";")) ++i;
      return;
    }
    const bool isFor = isName(i - 1, u"for");
    if (isName(i, u"await")) ++i;
    const std::size_t open = i;
    parens();
    const bool turnTaken = isFor ? turnInFor(open, i - 1) : (turnInCondition(open, i - 1), true);
    const std::size_t body = i;
    m_frames.push_back({Frame::Loop, target});
    statement({});
    m_frames.pop_back();
    if (!turnTaken) turnInBody(body, i);
  }

  void switchStatement(std::vector<QStringView> labels) {
    const int target = newTarget(std::move(labels));
    ++i;
    parens();
    if (!isPunct(i, u"{")) return;
    ++i;
    m_frames.push_back({Frame::Switch, target});
    while (!atEnd() && !isPunct(i, u"}")) {
      if (isName(i, u"case")) {
        ++i;
        expression(0, true);
        if (isPunct(i, u":")) ++i;
        continue;
      }
      if (isName(i, u"default") && isPunct(i + 1, u":")) {
        i += 2;
        continue;
      }
      const std::size_t before = i;
      statement({});
      if (i == before) ++i;
    }
    m_frames.pop_back();
    if (!atEnd()) ++i;
  }

  void plainStatement() {
    if (isPunct(i, u"{")) {
      block();
      return;
    }
    if (isPunct(i, u";")) {
      ++i;
      return;
    }
    if (isName(i, u"if")) {
      ++i;
      parens();
      statement({});
      if (isName(i, u"else")) {
        ++i;
        statement({});
      }
      return;
    }
    if (isName(i, u"try")) {
      ++i;
      block();
      if (isName(i, u"catch")) {
        ++i;
        parens();
        block();
      }
      if (isName(i, u"finally")) {
        ++i;
        block();
      }
      return;
    }
    if (isName(i, u"with")) {
      ++i;
      parens();
      statement({});
      return;
    }
    if (isName(i, u"function") || (isName(i, u"async") && isName(i + 1, u"function") && !m_t[i + 1].newlineBefore)) {
      while (!atEnd() && !isPunct(i, u"(") && !isPunct(i, u"{")) ++i;
      parens();
      if (isPunct(i, u"{")) functionBody();
      return;
    }
    if (isName(i, u"return") || isName(i, u"throw")) {
      ++i;
      if (!atEnd() && !m_t[i].newlineBefore && !isPunct(i, u";") && !isPunct(i, u"}")) expression(0, false);
      if (isPunct(i, u";")) ++i;
      return;
    }
    if (isName(i, u"break") || isName(i, u"continue")) {
      jump();
      return;
    }
    expression(0, false);
    if (isPunct(i, u";")) ++i;
  }

  void jump() {
    const bool isBreak = isName(i, u"break");
    const std::size_t keyword = i++;
    if (!atEnd() && !m_t[i].newlineBefore && isLabelName(i)) {
      const std::size_t label = i++;
      if (!isBreak) {
        for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f) {
          if (f->kind != Frame::Loop) continue;
          const std::vector<QStringView> &labels = m_targets[std::size_t(f->target)].labels;
          if (std::find(labels.begin(), labels.end(), text(label)) != labels.end()) {
            m_continues.push_back({label, f->target});
            break;
          }
        }
      }
    } else if (isBreak) {
      bool labelled = false;
      for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f) {
        if (f->kind == Frame::Labelled) {
          labelled = true;
          continue;
        }
        if (labelled) m_breaks.push_back({keyword, f->target});
        break;
      }
    }
    if (isPunct(i, u";")) ++i;
  }

  // Whether the token can end an expression, and whether one can start a statement: a line break
  // between two such tokens ends the statement.
  bool endsExpression(std::size_t k) const {
    switch (m_t[k].kind) {
      case Kind::Name:
        return !opensExpression(text(k)) && text(k) != u"new";
      case Kind::Punct:
        return text(k) == u")" || text(k) == u"]" || text(k) == u"}" || text(k) == u"++" || text(k) == u"--";
      case Kind::TemplateHead:
      case Kind::TemplateMiddle:
        return false;
      default:
        return true;
    }
  }
  bool startsStatement(std::size_t k) const {
    switch (m_t[k].kind) {
      case Kind::Name:
        return text(k) != u"in" && text(k) != u"instanceof" && text(k) != u"of";
      case Kind::Punct:
        return text(k) == u"{" || text(k) == u"!" || text(k) == u"~" || text(k) == u"++" || text(k) == u"--";
      case Kind::Template:
      case Kind::TemplateHead:
        return false;  // a template after a line break tags the expression before it
      default:
        return true;
    }
  }
  // Words that end an expression where they stand (after the statement before them).
  bool endsStatementHere(std::size_t k) const {
    if (m_t[k].kind != Kind::Name || (k > 0 && (isPunct(k - 1, u".") || isPunct(k - 1, u"?.")))) return false;
    const QStringView w = text(k);
    return w == u"else" || w == u"catch" || w == u"finally" || w == u"case" || w == u"default";
  }

  // Skips an expression. From depth 0 up to the end of its statement (not taken); from depth 1
  // (after an opening parenthesis) up to and with the closing one. Function bodies inside are read
  // as statements.
  void expression(int depth, bool stopAtColon) {
    const Nest nest(*this);
    const bool enclosed = depth > 0;
    const std::size_t start = i;
    int conditionals = 0;
    while (!atEnd()) {
      const Token &t = m_t[i];
      const QStringView p = text(i);
      if (depth == 0) {
        if (i > start && t.newlineBefore && endsExpression(i - 1) && startsStatement(i)) return;
        if (t.kind == Kind::Punct && (p == u";" || p == u")" || p == u"]" || p == u"}")) return;
        if (endsStatementHere(i)) return;
        if (stopAtColon && t.kind == Kind::Punct && p == u":" && conditionals-- == 0) return;
        if (stopAtColon && t.kind == Kind::Punct && p == u"?") ++conditionals;
      }
      switch (t.kind) {
        case Kind::Punct:
          if (p == u"(" || p == u"[") {
            ++depth;
          } else if (p == u"{") {
            if (i > 0 && (isPunct(i - 1, u"=>") || (isPunct(i - 1, u")") && closesParameters(i - 1)))) {
              functionBody();
              continue;
            }
            ++depth;
          } else if (p == u")" || p == u"]" || p == u"}") {
            --depth;
            if (enclosed && depth == 0) {
              ++i;
              return;
            }
          } else if (p == u"=>") {
            turnInConciseArrow(i);
          }
          break;
        case Kind::TemplateHead:
          ++depth;
          break;
        case Kind::TemplateTail:
          --depth;
          break;
        case Kind::Name:
          evalCall(i);
          break;
        default:
          break;
      }
      ++i;
    }
  }

  const QString &m_s;
  const std::vector<Token> &m_t;
  std::size_t i = 0;
  int m_nesting = 0;
  std::vector<Target> m_targets;
  std::vector<Frame> m_frames;
  std::vector<Jump> m_breaks;
  std::vector<Jump> m_continues;
  const bool m_turns;
  std::vector<Edit> m_turnEdits;
};

// Where a token's matching closer is: the index of the token that closes the bracket opened at
// k (parentheses, or braces with the substitutions of templates), or tokens.size().
std::size_t closer(const QString &s, const std::vector<Token> &t, std::size_t k) {
  const bool paren = t[k].kind == Kind::Punct && QStringView(s).mid(t[k].start, 1) == u"(";
  int depth = 0;
  for (std::size_t j = k; j < t.size(); ++j) {
    const QChar c = s[t[j].start];
    if (t[j].kind == Kind::Punct && t[j].end - t[j].start == 1) {
      if (paren ? c == u'(' : c == u'{') ++depth;
      else if (paren ? c == u')' : c == u'}') --depth;
    } else if (!paren && t[j].kind == Kind::TemplateHead) {
      ++depth;
    } else if (!paren && t[j].kind == Kind::TemplateTail) {
      --depth;
    }
    if (depth == 0) return j;
  }
  return t.size();
}

// The script's functions written with the keyword: from "function" to the brace that closes the
// body, as offsets in the script.
std::vector<std::pair<qsizetype, qsizetype>> functionRanges(const QString &s, const std::vector<Token> &t) {
  std::vector<std::pair<qsizetype, qsizetype>> ranges;
  auto is = [&](std::size_t k, Kind kind, QStringView text) {
    return k < t.size() && t[k].kind == kind && QStringView(s).mid(t[k].start, t[k].end - t[k].start) == text;
  };
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (!is(k, Kind::Name, u"function") || (k > 0 && (is(k - 1, Kind::Punct, u".") || is(k - 1, Kind::Punct, u"?."))))
      continue;
    std::size_t j = k + 1;
    if (is(j, Kind::Punct, u"*")) ++j;
    if (j < t.size() && t[j].kind == Kind::Name) ++j;
    if (!is(j, Kind::Punct, u"(")) continue;
    j = closer(s, t, j) + 1;
    if (!is(j, Kind::Punct, u"{")) continue;
    const std::size_t end = closer(s, t, j);
    if (end < t.size()) ranges.emplace_back(t[k].start, t[end].end);
  }
  return ranges;
}

}  // namespace

PreparedSource prepareSource(const QString &script, Turns turns) {
  Lexer lexer(script);
  const bool whole = lexer.run();
  std::vector<Edit> edits = std::move(lexer.edits);
  // The statements are only read in a text the lexer read to its end.
  const bool read = whole && Structure(script, lexer.tokens, turns == Turns::Insert).run(edits);
  // At one place an insertion goes before a replacement (a turn's closing brace before a number
  // written out).
  std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
    return a.start < b.start || (a.start == b.start && a.start == a.end && b.start != b.end);
  });

  PreparedSource out;
  out.complete = read;
  qsizetype copied = 0;
  for (const Edit &e : edits) {
    out.text += QStringView(script).mid(copied, e.start - copied);
    out.text += e.text;
    copied = e.end;
  }
  out.text += QStringView(script).mid(copied);

  // Where each function starts in the prepared text: its offset moved by the edits before it, its
  // line and column counted as the engine counts them.
  const auto ranges = functionRanges(script, lexer.tokens);
  std::size_t edit = 0;
  qsizetype shift = 0;
  qsizetype scanned = 0;
  int line = 1;
  qsizetype lineStart = 0;
  for (const auto &[start, end] : ranges) {
    while (edit < edits.size() && edits[edit].end <= start) {
      shift += edits[edit].text.size() - (edits[edit].end - edits[edit].start);
      ++edit;
    }
    const qsizetype at = start + shift;
    for (; scanned < at; ++scanned) {
      const QChar c = out.text[scanned];
      const bool crlf = c == u'\r' && scanned + 1 < out.text.size() && out.text[scanned + 1] == u'\n';
      if (isLineTerminator(c) && !crlf) {
        ++line;
        lineStart = scanned + 1;
      }
    }
    out.functions.push_back({line, int(at - lineStart) + 1, script.mid(start, end - start)});
  }
  return out;
}

}  // namespace jscript
