// Tokens of VBScript text: numbers with their literal subtypes (Integer, Long, Double; &H and &O
// forms), strings with doubled quotes, #date# literals, bracketed names.
#include "automation/vbscript/vbslexer.h"

#include <QtCore/QHash>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "automation/autodate.h"

namespace vbs {

namespace {

// Splits a script into tokens in one left-to-right pass. The loop in tokenize picks a branch by
// the current character, and the branch either pushes a token or skips text, then moves the index
// past what it read. Words are looked up in a table built once from the keyword list, and decimal
// literals get their value from decimalValue. The position, line number, line start and
// pending-blank flag are shared by the branches, so a branch that crosses a line end must update
// them together. A lexical error throws at once with its position, and no partial token list is
// returned.
struct KeywordName {
  const char *name;
  Kw kw;
};
// Names must be in lower case, because tokenize looks a word up by its lower-case form. Words
// mapped to Kw::Reserved still become Keyword tokens, so they cannot pass as plain identifiers
// unless bracketed.
const KeywordName kKeywords[] = {
    {"and", Kw::And},         {"as", Kw::As},         {"byref", Kw::ByRef},       {"byval", Kw::ByVal},
    {"call", Kw::Call},       {"case", Kw::Case},     {"class", Kw::Class},       {"const", Kw::Const},
    {"default", Kw::Default}, {"dim", Kw::Dim},       {"do", Kw::Do},             {"each", Kw::Each},
    {"else", Kw::Else},       {"elseif", Kw::ElseIf}, {"empty", Kw::Empty},       {"end", Kw::End},
    {"eqv", Kw::Eqv},         {"erase", Kw::Erase},   {"error", Kw::Error},       {"exit", Kw::Exit},
    {"explicit", Kw::Explicit}, {"false", Kw::False}, {"for", Kw::For},           {"function", Kw::Function},
    {"get", Kw::Get},         {"goto", Kw::GoTo},     {"if", Kw::If},             {"imp", Kw::Imp},
    {"in", Kw::In},           {"is", Kw::Is},         {"let", Kw::Let},           {"loop", Kw::Loop},
    {"me", Kw::Me},           {"mod", Kw::Mod},       {"new", Kw::New},           {"next", Kw::Next},
    {"not", Kw::Not},         {"nothing", Kw::Nothing}, {"null", Kw::Null},       {"on", Kw::On},
    {"option", Kw::Option},   {"or", Kw::Or},         {"preserve", Kw::Preserve}, {"private", Kw::Private},
    {"property", Kw::Property}, {"public", Kw::Public}, {"redim", Kw::ReDim},     {"resume", Kw::Resume},
    {"select", Kw::Select},   {"set", Kw::Set},       {"step", Kw::Step},         {"stop", Kw::Stop},
    {"sub", Kw::Sub},         {"then", Kw::Then},     {"to", Kw::To},             {"true", Kw::True},
    {"until", Kw::Until},     {"wend", Kw::WEnd},     {"while", Kw::While},       {"with", Kw::With},
    {"xor", Kw::Xor},
    {"boolean", Kw::Reserved}, {"byte", Kw::Reserved}, {"currency", Kw::Reserved}, {"double", Kw::Reserved},
    {"enum", Kw::Reserved},    {"event", Kw::Reserved}, {"gosub", Kw::Reserved},  {"implements", Kw::Reserved},
    {"integer", Kw::Reserved}, {"like", Kw::Reserved}, {"long", Kw::Reserved},    {"lset", Kw::Reserved},
    {"optional", Kw::Reserved}, {"paramarray", Kw::Reserved}, {"raiseevent", Kw::Reserved},
    {"rset", Kw::Reserved},    {"shared", Kw::Reserved}, {"single", Kw::Reserved}, {"static", Kw::Reserved},
    {"type", Kw::Reserved},    {"typeof", Kw::Reserved}, {"variant", Kw::Reserved},
};

// The table is filled on the first call and only read afterwards, so the iterators tokenize takes
// from it stay valid.
const QHash<QString, Kw> &keywordTable() {
  static const QHash<QString, Kw> table = [] {
    QHash<QString, Kw> t;
    for (const KeywordName &k : kKeywords) t.insert(QString::fromLatin1(k.name), k.kw);
    return t;
  }();
  return table;
}

// Counts the characters of the name itself: 255 pass and 256 raise 1030. For a bracketed name the
// brackets are not counted.
constexpr int kMaxIdentifier = 255;

// The value of a decimal literal from its digits (with a point or not) and its exponent's text
// (sign and digits, or empty). An exponent of any length is read: a value too small for a
// Double is 0; one too large, or digits of another script, are nothing.
std::optional<double> decimalValue(QStringView mantissa, QStringView exponent) {
  QByteArray digits;
  // Power of ten that puts the point back after it is dropped from the digits: "12.50" leaves
  // digits 1250 and scale -2.
  long long scale = 0;
  bool afterPoint = false;
  for (QChar c : mantissa) {
    if (c == u'.') {
      afterPoint = true;
      continue;
    }
    // The caller finds digits with QChar::isDigit, which also accepts digits of other scripts;
    // strtod would not read those, so they are refused here.
    if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
    // Leading zeros are not stored, but those after the point still shift the scale: "0.05" leaves
    // digit 5 and scale -2.
    if (digits.isEmpty() && c == u'0') {
      if (afterPoint) --scale;
      continue;
    }
    digits += char(c.unicode());
    if (afterPoint) --scale;
  }
  // Only zeros were read, so the value is 0 whatever the exponent says. The lines below also need
  // at least one digit.
  if (digits.isEmpty()) return 0.0;
  // The exponent saturates far beyond the Double range, so that a thousand digits of it cannot
  // overflow the count.
  constexpr long long kFar = 100000;
  long long e = 0;
  bool negative = false;
  for (QChar c : exponent) {
    if (c == u'-') negative = true;
    else if (c.unicode() >= '0' && c.unicode() <= '9') e = std::min(kFar, e * 10 + (c.unicode() - '0'));
    else if (c != u'+') return std::nullopt;
  }
  // For "12.5" with exponent "3" the digits are 125 and the scale -1, so e becomes 2 and the value
  // is 125e2, or 12500.
  e = (negative ? -e : e) + scale;
  const long long leading = e + digits.size() - 1;  // the power of ten of the first digit
  // A Double spans roughly 1e-324 to 1e308, so beyond 400 either way the answer is known without
  // converting.
  if (leading < -400) return 0.0;
  if (leading > 400) return std::nullopt;
  // Digits and a power of ten, no decimal point: the conversion is the same in every locale.
  digits += 'e';
  digits += QByteArray::number(e);
  const double v = std::strtod(digits.constData(), nullptr);
  // Values between the Double maximum and the cut-off above reach strtod, which returns infinity
  // for them.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// An underscore may continue a name but not start one, which leaves a lone "_" free to mark a line
// continuation.
bool isIdentStart(QChar c) { return c.isLetter(); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

bool isSoftKeyword(Kw kw) {
  switch (kw) {
    case Kw::Default:
    case Kw::Erase:
    case Kw::Error:
    case Kw::Explicit:
    case Kw::Get:
    case Kw::Let:
    case Kw::Property:
    case Kw::Step:
    case Kw::Preserve:
    case Kw::Resume:
      return true;
    default:
      return false;
  }
}

// Returns the lower-case spelling from the list, not the one used in the script. Kw::None has no
// row and gives an empty string.
QString keywordText(Kw kw) {
  for (const KeywordName &k : kKeywords)
    if (k.kw == kw) return QString::fromLatin1(k.name);
  return QString();
}

std::vector<Token> tokenize(const QString &text) {
  std::vector<Token> out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  int line = 1;
  qsizetype lineStart = 0;
  // Set by blanks and line continuations, then handed to the next token and cleared by push. Code
  // that needs the flag has to read it before pushing.
  bool space = false;
  auto column = [&](qsizetype at) { return int(at - lineStart) + 1; };
  // The returned reference points into the vector and is good only until the next push, so callers
  // fill in text or value straight away.
  auto push = [&](Tok kind, qsizetype at) -> Token & {
    Token t;
    t.kind = kind;
    t.line = line;
    t.column = column(at);
    t.spaceBefore = space;
    space = false;
    out.push_back(std::move(t));
    return out.back();
  };
  // The token is pushed before the line count moves, so it carries the number of the line it ends.
  // A CR LF pair counts as one line end.
  auto newline = [&](qsizetype at) {
    // Consecutive line ends give one token each so that lines keep their numbers in errors.
    push(Tok::Newline, at);
    if (text[at] == u'\r' && at + 1 < n && text[at + 1] == u'\n') ++at;
    i = at + 1;
    ++line;
    lineStart = i;
  };
  // Stops in front of the line end, so the main loop still emits a Newline after a comment.
  auto skipToLineEnd = [&] {
    while (i < n && text[i] != u'\n' && text[i] != u'\r') ++i;
  };

  while (i < n) {
    const QChar c = text[i];
    if (c == u' ' || c == u'\t' || c == QChar(0xA0) || c == u'\f' || c == u'\v') {
      space = true;
      ++i;
      continue;
    }
    if (c == u'\n' || c == u'\r') {
      newline(i);
      continue;
    }
    if (c == u'\'') {
      skipToLineEnd();
      continue;
    }
    // A colon separates statements like a line end does, but the line number and column count run
    // on.
    if (c == u':') {
      push(Tok::Newline, i).colon = true;
      ++i;
      continue;
    }
    // With a name character after it, the underscore falls through to the final switch and raises
    // 1032.
    if (c == u'_' && (i + 1 >= n || !isIdentChar(text[i + 1]))) {
      // A line continuation: only blanks may follow before the line ends.
      qsizetype j = i + 1;
      while (j < n && (text[j] == u' ' || text[j] == u'\t')) ++j;
      // An underscore with nothing but blanks up to the end of the text is dropped.
      if (j >= n) {
        i = j;
        continue;
      }
      if (text[j] == u'\n' || text[j] == u'\r') {
        if (text[j] == u'\r' && j + 1 < n && text[j + 1] == u'\n') ++j;
        // The line count advances without a Newline token, so the statement goes on. The break
        // counts as a blank between the tokens around it.
        i = j + 1;
        ++line;
        lineStart = i;
        space = true;
        continue;
      }
      throw LexError{1032, line, column(i)};
    }
    if (isIdentStart(c)) {
      qsizetype j = i;
      while (j < n && isIdentChar(text[j])) ++j;
      if (j - i > kMaxIdentifier) throw LexError{1030, line, column(i)};
      const QString word = text.mid(i, j - i);
      const QString lower = word.toLower();
      // After a dot, Rem names a member; elsewhere it starts a comment.
      const bool member = !out.empty() && out.back().kind == Tok::Dot && !space;
      if (lower == u"rem" && !member) {
        i = j;
        skipToLineEnd();
        continue;
      }
      const auto kw = keywordTable().constFind(lower);
      Token &t = push(kw == keywordTable().constEnd() ? Tok::Ident : Tok::Keyword, i);
      // A keyword token also keeps the spelling of the script, so it can still serve as a name.
      t.text = word;
      if (kw != keywordTable().constEnd()) t.keyword = *kw;
      i = j;
      continue;
    }
    // Bracketed text skips the keyword lookup, so [next] is an identifier. Anything but "]" and
    // line ends may stand inside.
    if (c == u'[') {
      qsizetype j = i + 1;
      while (j < n && text[j] != u']' && text[j] != u'\n' && text[j] != u'\r') ++j;
      // The column reported is where the search stopped, not where the bracket opened.
      if (j >= n || text[j] != u']') throw LexError{1007, line, column(j)};
      if (j - i - 1 > kMaxIdentifier) throw LexError{1030, line, column(i)};
      Token &t = push(Tok::Ident, i);
      t.text = text.mid(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    if (c == u'"') {
      QString s;
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n || text[j] == u'\n' || text[j] == u'\r') throw LexError{1033, line, column(i)};
        if (text[j] == u'"') {
          // A doubled quote has to be tested before a single one is taken as the end: "a""b"
          // yields a"b.
          if (j + 1 < n && text[j + 1] == u'"') {
            s += u'"';
            j += 2;
            continue;
          }
          break;
        }
        s += text[j++];
      }
      Token &t = push(Tok::String, i);
      t.text = s;
      i = j + 1;
      continue;
    }
    // The text between the two # signs must be a date that autodate::parse accepts; otherwise 1002
    // points at the opening sign.
    if (c == u'#') {
      qsizetype j = i + 1;
      while (j < n && text[j] != u'#' && text[j] != u'\n' && text[j] != u'\r') ++j;
      if (j >= n || text[j] != u'#') throw LexError{1002, line, column(i)};
      const auto date = autodate::parse(QStringView(text).mid(i + 1, j - i - 1));
      if (!date) throw LexError{1002, line, column(i)};
      Token &t = push(Tok::Date, i);
      t.value = AutoVariant::fromDate(*date);
      i = j + 1;
      continue;
    }
    // An ampersand is either the start of a hex or octal literal or the concatenation operator. A
    // digit right after it means octal, so &17 is 15. If no literal is found, control falls
    // through to the switch, which emits Amp.
    if (c == u'&' && i + 1 < n &&
        (text[i + 1] == u'H' || text[i + 1] == u'h' || text[i + 1] == u'O' || text[i + 1] == u'o' ||
         text[i + 1].isDigit())) {
      const bool hex = text[i + 1] == u'H' || text[i + 1] == u'h';
      qsizetype j = i + (text[i + 1].isDigit() ? 1 : 2);
      const int base = hex ? 16 : 8;
      std::uint64_t v = 0;
      qsizetype digits = 0;
      bool badDigit = false;
      while (j < n) {
        const QChar d = text[j].toLower();
        int dv = -1;
        if (d.isDigit() && d.unicode() < 128) dv = d.unicode() - '0';
        else if (hex && d >= u'a' && d <= u'f') dv = d.unicode() - 'a' + 10;
        if (dv < 0) break;
        // Only octal gets here, with 8 or 9. &O18 is an error, while &18 is read as the operator
        // followed by the number 18.
        if (dv >= base) {
          badDigit = true;
          break;
        }
        v = v * base + dv;
        // Tested after each digit, so v is at most 32 bits wide before the next multiplication and
        // the 64-bit sum cannot wrap.
        if (v > 0xFFFFFFFFull) throw LexError{1031, line, column(i)};
        ++digits;
        ++j;
      }
      // "x" &hi and "x" &9 are concatenations: the & starts no number when no digit of its base
      // follows it.
      const bool prefixed = !text[i + 1].isDigit();
      if (badDigit && prefixed) throw LexError{1031, line, column(i)};
      if (digits > 0 && !badDigit) {
        bool forceLong = false;
        if (j < n && text[j] == u'&') {
          forceLong = true;
          ++j;
        }
        Token &t = push(Tok::Number, i);
        // The bits are kept and read as signed: &HFFFF is the Integer -1, while &HFFFF& is the
        // Long 65535. &HFFFFFFFF is the Long -1.
        if (!forceLong && v <= 0xFFFF) t.value = AutoVariant::fromInteger(std::int16_t(std::uint16_t(v)));
        else t.value = AutoVariant::fromLong(std::int32_t(std::uint32_t(v)));
        i = j;
        continue;
      }
    }
    // A point directly after an identifier is member access, so "a.5" gives a Dot while "a .5"
    // gives the number 0.5.
    if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit() &&
                        (out.empty() || out.back().kind != Tok::Ident || space))) {
      qsizetype j = i;
      while (j < n && text[j].isDigit()) ++j;
      bool isFloat = false;
      if (j < n && text[j] == u'.') {
        isFloat = true;
        ++j;
        while (j < n && text[j].isDigit()) ++j;
      }
      const qsizetype mantissaEnd = j;
      qsizetype exponentStart = j;
      if (j < n && (text[j] == u'e' || text[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < n && (text[k] == u'+' || text[k] == u'-')) ++k;
        // The "e" belongs to the number only if a digit follows it, with or without a sign. In
        // "1else" the number ends at 1 and Else is read as a keyword.
        if (k < n && text[k].isDigit()) {
          exponentStart = j + 1;
          while (k < n && text[k].isDigit()) ++k;
          j = k;
          isFloat = true;
        }
      }
      const std::optional<double> parsed =
          decimalValue(QStringView(text).mid(i, mantissaEnd - i), QStringView(text).mid(exponentStart, j - exponentStart));
      if (!parsed) {
        // An ASCII literal can fail only by being too large, which is error 6; digits of another
        // script give 1031.
        const bool ascii = std::all_of(text.begin() + i, text.begin() + j, [](QChar d) { return d.unicode() < 128; });
        throw LexError{ascii ? 6 : 1031, line, column(i)};
      }
      const double v = *parsed;
      Token &t = push(Tok::Number, i);
      // 32767 is an Integer, 32768 a Long and 2147483648 a Double. A point or exponent makes it a
      // Double at any size, as in 1e2. The sign is a separate token, so -32768 arrives as Minus
      // and the Long 32768.
      if (!isFloat && v <= 32767) t.value = AutoVariant::fromInteger(std::int16_t(v));
      else if (!isFloat && v <= 2147483647.0) t.value = AutoVariant::fromLong(std::int32_t(v));
      else t.value = AutoVariant::fromDouble(v);
      // A type suffix such as "&" after a decimal number makes it a Long where it fits.
      if (j < n && text[j] == u'&' && !isFloat && !(j + 1 < n && isIdentChar(text[j + 1]))) {
        if (v > 2147483647.0) throw LexError{1031, line, column(i)};
        t.value = AutoVariant::fromLong(std::int32_t(v));
        ++j;
      }
      i = j;
      continue;
    }
    Tok kind;
    qsizetype len = 1;
    switch (c.unicode()) {
      case '(': kind = Tok::LParen; break;
      case ')': kind = Tok::RParen; break;
      case ',': kind = Tok::Comma; break;
      case '.': kind = Tok::Dot; break;
      case '=':
        // "=>" and "=<" are the comparisons written the other way round.
        if (i + 1 < n && text[i + 1] == u'>') kind = Tok::Ge, len = 2;
        else if (i + 1 < n && text[i + 1] == u'<') kind = Tok::Le, len = 2;
        else kind = Tok::Eq;
        break;
      case '+': kind = Tok::Plus; break;
      case '-': kind = Tok::Minus; break;
      case '*': kind = Tok::Star; break;
      case '/': kind = Tok::Slash; break;
      case '\\': kind = Tok::Backslash; break;
      case '^': kind = Tok::Caret; break;
      case '&': kind = Tok::Amp; break;
      case '<':
        if (i + 1 < n && text[i + 1] == u'>') kind = Tok::Ne, len = 2;
        else if (i + 1 < n && text[i + 1] == u'=') kind = Tok::Le, len = 2;
        else kind = Tok::Lt;
        break;
      case '>':
        if (i + 1 < n && text[i + 1] == u'=') kind = Tok::Ge, len = 2;
        else kind = Tok::Gt;
        break;
      // Any character that no branch above has claimed ends the scan here.
      default:
        throw LexError{1032, line, column(i)};
    }
    push(kind, i);
    i += len;
  }
  // Placed one past the last character, so errors about a missing end have a position to report.
  Token &end = push(Tok::End, n);
  (void)end;
  return out;
}

}  // namespace vbs
