// VBScript's text functions: pieces of strings, searching and replacing, splitting and joining,
// character codes, and the number, currency, percent and date formats (English conventions).
#include <QtCore/QRegularExpression>
#include <cmath>

#include "automation/autodate.h"
#include "automation/vbscript/vbsbuiltins.h"
#include "automation/vbscript/vbsops.h"

namespace vbs {

using namespace builtins;

namespace {

Qt::CaseSensitivity cs(bool textCompare) { return textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive; }

// Null goes through as Null rather than as an error or a length of 0. Left, Right, Mid, the case
// functions and the Trim functions treat a Null text the same way.
AutoVariant fnLen(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant::fromLong(int(text(a[0]).size()));
}

// The count is checked before the text: Left(Null, -1) fails, while Left(Null, 1) gives Null. A
// count beyond the end gives the whole text, as QString::left does.
AutoVariant fnLeft(Engine &, Frame &, Args a) {
  const int n = whole(a[1]);
  if (n < 0) fail(autoerr::kInvalidCall);
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(text(a[0]).left(n));
}

AutoVariant fnRight(Engine &, Frame &, Args a) {
  const int n = whole(a[1]);
  if (n < 0) fail(autoerr::kInvalidCall);
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(text(a[0]).right(n));
}

AutoVariant fnMid(Engine &, Frame &, Args a) {
  // Every argument is converted before any is checked: Mid("x", 0, Null) is Invalid use of Null.
  const int start = whole(a[1]);
  // A length left out becomes -1, which QString::mid reads as "to the end". The check below asks
  // given() again so that -1 written by the script is still refused.
  const int length = given(a, 2) ? whole(a[2]) : -1;
  if (start < 1 || (given(a, 2) && length < 0)) fail(autoerr::kInvalidCall);
  if (a[0].isNull()) return AutoVariant::null();
  const QString s = text(a[0]);
  // The last character is still in reach: Mid("abc", 3) has start 3, not above size 3, and mid(2)
  // gives "c". From start 4 on the result is empty text.
  if (start > s.size()) return AutoVariant(QString());
  return AutoVariant(s.mid(start - 1, length));
}

AutoVariant fnInStr(Engine &, Frame &, Args a) {
  // With three or more arguments the first is the start, so both texts move up by one place and i
  // becomes 1. With two arguments the search starts at 1.
  std::size_t i = 0;
  int start = 1;
  if (a.size() >= 3) {
    start = whole(a[0]);
    if (start < 1) fail(autoerr::kInvalidCall);
    i = 1;
  }
  // The compare mode can be given only together with a start, so it is looked for at index 3 and
  // only when four arguments came.
  const bool tc = a.size() >= 4 && textCompare(a, 3);
  if (a[i].isNull() || a[i + 1].isNull()) return AutoVariant::null();
  const QString s1 = text(a[i]), s2 = text(a[i + 1]);
  if (start > s1.size()) return AutoVariant::fromLong(s2.isEmpty() && start == 1 ? 1 : 0);
  if (s2.isEmpty()) return AutoVariant::fromLong(start);
  // Script positions count from 1 and Qt's from 0. The + 1 also turns "not found", -1, into 0.
  // InStr(3, "abcabc", "a") searches from index 2, hits index 3 and returns 4.
  return AutoVariant::fromLong(int(s1.indexOf(s2, start - 1, cs(tc))) + 1);
}

AutoVariant fnInStrRev(Engine &, Frame &, Args a) {
  // Here -1 is a valid value from the script too and means the end of the text; 0 and lower
  // numbers are errors.
  const int start = given(a, 2) ? whole(a[2]) : -1;
  if (start == 0 || start < -1) fail(autoerr::kInvalidCall);
  const bool tc = textCompare(a, 3);
  if (a[0].isNull() || a[1].isNull()) return AutoVariant::null();
  const QString s1 = text(a[0]), s2 = text(a[1]);
  const int from = start == -1 ? int(s1.size()) : start;
  // An empty text has nothing to find, not even the empty text; nor has a start past the end.
  if (s1.isEmpty() || from > s1.size()) return AutoVariant::fromLong(0);
  if (s2.isEmpty()) return AutoVariant::fromLong(from);
  // The match must end at or before from, so this is the last index where it may begin.
  // InStrRev("abcabc", "bc", 5) gives last = 5 - 2 = 3, which skips the hit at index 4 and finds
  // the one at 1, so the result is 2.
  const int last = from - int(s2.size());
  // QString::lastIndexOf counts a negative start from the end of the text, so a search text longer
  // than the allowed part has to be answered here.
  if (last < 0) return AutoVariant::fromLong(0);
  return AutoVariant::fromLong(int(s1.lastIndexOf(s2, last, cs(tc))) + 1);
}

AutoVariant fnLCase(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(text(a[0]).toLower());
}
AutoVariant fnUCase(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(text(a[0]).toUpper());
}

// Strips the plain space only; tabs and line breaks stay, which is why QString::trimmed is not
// used. For a text of spaces alone b reaches e, the second loop stops at once and the slice is
// empty.
QString trimSpaces(const QString &s, bool left, bool right) {
  qsizetype b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == u' ') ++b;
  if (right)
    while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}
AutoVariant fnTrim(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(trimSpaces(text(a[0]), true, true));
}
AutoVariant fnLTrim(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(trimSpaces(text(a[0]), true, false));
}
AutoVariant fnRTrim(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(trimSpaces(text(a[0]), false, true));
}

AutoVariant fnReplace(Engine &, Frame &, Args a) {
  const QString expr = text(a[0]);
  const QString find = text(a[1]);
  const QString with = text(a[2]);
  const int start = given(a, 3) ? whole(a[3]) : 1;
  const int count = given(a, 4) ? whole(a[4]) : -1;
  const bool tc = textCompare(a, 5);
  if (start < 1 || count < -1) fail(autoerr::kInvalidCall);
  if (start > expr.size()) return AutoVariant(QString());
  // Whatever lies before the start is dropped from the result, not copied: Replace("abcabc", "a",
  // "x", 4) gives "xbc".
  QString s = expr.mid(start - 1);
  // An empty search text has to leave here. It would match at pos again and again without moving
  // forward, and the loop below would not end.
  if (find.isEmpty() || count == 0) return AutoVariant(s);
  QString out;
  qsizetype pos = 0;
  int done = 0;
  for (;;) {
    if (count != -1 && done >= count) break;
    const qsizetype hit = s.indexOf(find, pos, cs(tc));
    if (hit < 0) break;
    out += QStringView(s).mid(pos, hit - pos);
    // The length is checked on each turn, before the replacement is added, so a result that grows
    // with every hit is measured along the way and not only at the end.
    checkStringLength(out.size() + with.size());
    out += with;
    // The search goes on behind the hit in the source, not in the output, so inserted text is not
    // searched again: Replace("aa", "a", "aa") gives "aaaa" and stops.
    pos = hit + find.size();
    ++done;
  }
  out += QStringView(s).mid(pos);
  return AutoVariant(out);
}

AutoVariant fnSplit(Engine &, Frame &, Args a) {
  const QString expr = text(a[0]);
  const QString delim = given(a, 1) ? text(a[1]) : QStringLiteral(" ");
  const int count = given(a, 2) ? whole(a[2]) : -1;
  const bool tc = textCompare(a, 3);
  if (count < -1) fail(autoerr::kInvalidCall);
  std::vector<AutoVariant> parts;
  // Empty text or a count of 0 gives an array without elements, not one holding an empty text.
  if (!expr.isEmpty() && count != 0) {
    if (delim.isEmpty()) {
      parts.emplace_back(expr);
    } else {
      qsizetype pos = 0;
      for (;;) {
        // The last piece allowed takes the rest undivided: Split("a,b,c", ",", 2) gives "a" and
        // "b,c". A count of -1 sets no limit.
        if (count != -1 && int(parts.size()) == count - 1) {
          parts.emplace_back(expr.mid(pos));
          break;
        }
        const qsizetype hit = expr.indexOf(delim, pos, cs(tc));
        // Text that ends in the delimiter gets an empty last piece: for "a," pos is 2 after the
        // first hit, nothing more is found, and mid(2) is empty.
        if (hit < 0) {
          parts.emplace_back(expr.mid(pos));
          break;
        }
        parts.emplace_back(expr.mid(pos, hit - pos));
        pos = hit + delim.size();
      }
    }
  }
  return AutoVariant::fromArray(AutoArray::fromValues(std::move(parts)));
}

AutoVariant fnJoin(Engine &, Frame &, Args a) {
  if (!a[0].isArray()) fail(autoerr::kTypeMismatch);
  const AutoArray *arr = a[0].arrayValue();
  if (arr->dimensions() > 1) fail(autoerr::kSubscriptOutOfRange);
  const QString delim = given(a, 1) ? text(a[1]) : QStringLiteral(" ");
  QString out;
  for (std::size_t i = 0; i < arr->size(); ++i) {
    if (i) out += delim;
    const AutoVariant &v = arr->item(i);
    // A Null element adds no text, but its delimiter stays: "a", Null, "b" joined with "-" gives
    // "a--b".
    if (!v.isNull()) out += text(v);
    checkStringLength(out.size());
  }
  return AutoVariant(out);
}

AutoVariant fnStrComp(Engine &, Frame &, Args a) {
  const bool tc = textCompare(a, 2);
  if (a[0].isNull() || a[1].isNull()) return AutoVariant::null();
  const int c = QString::compare(text(a[0]), text(a[1]), cs(tc));
  // QString::compare promises a sign, not a size, so the result is brought to -1, 0 or 1. Without
  // text comparison code units decide: "a" (97) against "B" (66) gives 1, with it -1.
  return AutoVariant::fromInteger(std::int16_t(c < 0 ? -1 : c > 0 ? 1 : 0));
}

AutoVariant fnStrReverse(Engine &, Frame &, Args a) {
  QString s = text(a[0]);
  std::reverse(s.begin(), s.end());
  return AutoVariant(s);
}

AutoVariant fnSpace(Engine &, Frame &, Args a) {
  const int n = whole(a[0]);
  if (n < 0) fail(autoerr::kInvalidCall);
  // The length is checked before the text is built, so the check comes ahead of the allocation.
  checkStringLength(n);
  return AutoVariant(QString(n, u' '));
}

AutoVariant fnString(Engine &, Frame &, Args a) {
  const int n = whole(a[0]);
  if (n < 0) fail(autoerr::kInvalidCall);
  checkStringLength(n);
  if (a[1].isNull()) return AutoVariant::null();
  QChar c;
  if (a[1].isString()) {
    if (a[1].stringValue().isEmpty()) fail(autoerr::kInvalidCall);
    c = a[1].stringValue()[0];
  } else {
    // Only the low byte of a number counts: 321 & 0xFF is 65, so String(3, 321) gives "AAA".
    c = QChar(char16_t(whole(a[1]) & 0xFF));
  }
  return AutoVariant(QString(n, c));
}

AutoVariant fnAsc(Engine &, Frame &, Args a) {
  const QString s = text(a[0]);
  if (s.isEmpty()) fail(autoerr::kInvalidCall);
  // The result is a 16-bit Integer, so code units from 0x8000 up come out negative: U+FFFF gives
  // -1. ChrW takes such negative numbers back.
  return AutoVariant::fromInteger(std::int16_t(s[0].unicode()));
}

AutoVariant fnChr(Engine &, Frame &, Args a) {
  const int n = whole(a[0]);
  if (n < 0 || n > 255) fail(autoerr::kInvalidCall);
  return AutoVariant(QString(QChar(char16_t(n))));
}

AutoVariant fnChrW(Engine &, Frame &, Args a) {
  const int n = whole(a[0]);
  if (n < -32768 || n > 65535) fail(autoerr::kInvalidCall);
  // The mask maps the negative half onto the upper code units: -1 becomes 0xFFFF and -32768
  // becomes 0x8000.
  return AutoVariant(QString(QChar(char16_t(n & 0xFFFF))));
}

AutoVariant fnFilter(Engine &, Frame &, Args a) {
  if (!a[0].isArray()) fail(autoerr::kTypeMismatch);
  const AutoArray *arr = a[0].arrayValue();
  if (arr->dimensions() > 1) fail(autoerr::kTypeMismatch);
  const QString value = text(a[1]);
  const bool include = given(a, 2) ? a[2].toBool() : true;
  const bool tc = textCompare(a, 3);
  std::vector<AutoVariant> out;
  for (std::size_t i = 0; i < arr->size(); ++i) {
    const QString s = arr->item(i).isNull() ? QString() : text(arr->item(i));
    // One comparison serves both directions: with include false, the elements that do not contain
    // the value stay. An empty value is contained in every text, so include true then keeps each
    // element.
    if (s.contains(value, cs(tc)) == include) out.emplace_back(s);
  }
  return AutoVariant::fromArray(AutoArray::fromValues(std::move(out)));
}

// A tri-state argument: -1 true, 0 false, -2 (or left out) the default.
bool triState(Args a, std::size_t i, bool fallback) {
  if (!given(a, i)) return fallback;
  const int v = whole(a[i]);
  // Numbers other than the three named count as true unless zero, so 1 works like -1.
  if (v == -2) return fallback;
  return v != 0;
}

// Fixed-point text of |value| rounded half away from zero to the digits.
QString fixedDigits(double value, int digits) {
  const double scale = std::pow(10.0, digits);
  // Scaling first lets std::round settle the half: 0.125 with two digits becomes 12.5, then 13,
  // and ends as "0.13".
  const double scaled = std::round(std::fabs(value) * scale);
  // Below 9e15, which is under 2^53, a double holds whole numbers exactly, so the digits printed
  // are the true ones. Larger values, and an infinite product, go to Qt's own formatting below.
  if (scaled < 9e15) {
    QString s = QString::number(scaled, 'f', 0);
    // Zeros are put in front until a digit stands before the point: 0.05 with two digits is "5",
    // padded to "005", and the point goes in at 3 - 2 = 1 for "0.05".
    if (digits > 0) {
      while (s.size() <= digits) s.prepend(u'0');
      s.insert(s.size() - digits, u'.');
    }
    return s;
  }
  return QString::number(std::fabs(value), 'f', digits);
}

QString formatNumber(double value, int digits, bool leadingDigit, bool parens, bool group) {
  if (digits < -1 || digits > 255) fail(autoerr::kInvalidCall);
  if (digits == -1) digits = 2;
  QString s = fixedDigits(value, digits);
  // The sign depends on the rounded text: -0.001 with two digits is "0.00" and gets neither minus
  // nor parentheses.
  const bool negative = value < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
  qsizetype dot = s.indexOf(u'.');
  if (dot < 0) dot = s.size();
  // Commas go in from right to left, so the positions still to come do not shift: "1234567.00" has
  // its point at 7, gets a comma at 4, then at 1, and reads "1,234,567.00".
  if (group)
    for (qsizetype i = dot - 3; i > 0; i -= 3) s.insert(i, u',');
  if (!leadingDigit && s.startsWith(QStringLiteral("0."))) s.remove(0, 1);
  if (negative) s = parens ? u'(' + s + u')' : u'-' + s;
  return s;
}

double numberArg(const AutoVariant &v) {
  if (v.isNull()) fail(autoerr::kInvalidUseOfNull);
  return v.toDouble();
}

AutoVariant fnFormatNumber(Engine &, Frame &, Args a) {
  const int digits = given(a, 1) ? whole(a[1]) : -1;
  return AutoVariant(formatNumber(numberArg(a[0]), digits, triState(a, 2, true), triState(a, 3, false),
                                  triState(a, 4, true)));
}

AutoVariant fnFormatPercent(Engine &, Frame &, Args a) {
  const int digits = given(a, 1) ? whole(a[1]) : -1;
  return AutoVariant(formatNumber(numberArg(a[0]) * 100.0, digits, triState(a, 2, true), triState(a, 3, false),
                                  triState(a, 4, true)) +
                     u'%');
}

AutoVariant fnFormatCurrency(Engine &, Frame &, Args a) {
  const int digits = given(a, 1) ? whole(a[1]) : -1;
  const double v = numberArg(a[0]);
  const bool parens = triState(a, 3, true);
  // The amount is formatted without its sign so that "$" ends up inside it: -1234.5 gives
  // "1,234.50", then "$1,234.50", then "($1,234.50)". Parentheses are the default here, unlike in
  // the number and percent formats.
  QString s = formatNumber(std::fabs(v), digits, triState(a, 2, true), false, triState(a, 4, true));
  s.prepend(u'$');
  if (v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")))) s = parens ? u'(' + s + u')' : u'-' + s;
  return AutoVariant(s);
}

AutoVariant fnFormatDateTime(Engine &, Frame &, Args a) {
  if (a[0].isNull()) fail(autoerr::kInvalidUseOfNull);
  const double d = a[0].toDate();
  const int format = given(a, 1) ? whole(a[1]) : 0;
  switch (format) {
    case 0: return AutoVariant(autodate::toText(d));
    case 1: return AutoVariant(autodate::longDate(d));
    case 2: return AutoVariant(autodate::shortDate(d));
    case 3: return AutoVariant(autodate::longTime(d));
    case 4: return AutoVariant(autodate::shortTime(d));
    default: fail(autoerr::kInvalidCall);
  }
}

AutoVariant fnEscape(Engine &, Frame &, Args a) {
  const QString s = text(a[0]);
  QString out;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '@' || u == '*' ||
        u == '_' || u == '+' || u == '-' || u == '.' || u == '/') {
      out += c;
    } else if (u < 256) {
      out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
    } else {
      // The second toUpper is meant for the hex digits but also changes the "%u" marker, so the
      // marker is put back. Code 8364 becomes "%U20AC" and then "%u20AC".
      out += QStringLiteral("%u%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("%U"), QStringLiteral("%u"));
    }
  }
  return AutoVariant(out);
}

AutoVariant fnUnescape(Engine &, Frame &, Args a) {
  const QString s = text(a[0]);
  QString out;
  auto hex = [&](qsizetype at, int n, int &value) {
    if (at + n > s.size()) return false;
    bool ok = false;
    // toInt alone would also take a sign or a space, as in "+1", so each character is tested as a
    // hex digit as well.
    value = s.mid(at, n).toInt(&ok, 16);
    for (qsizetype i = at; i < at + n; ++i)
      if (!isxdigit(s[i].toLatin1())) return false;
    return ok;
  };
  for (qsizetype i = 0; i < s.size(); ++i) {
    int v;
    if (s[i] == u'%' && i + 1 < s.size() && s[i + 1] == u'u' && hex(i + 2, 4, v)) {
      out += QChar(char16_t(v));
      // Five steps here and one from the loop pass the six characters of "%uXXXX". A "%" that
      // starts no valid sequence is copied as it stands.
      i += 5;
    } else if (s[i] == u'%' && hex(i + 1, 2, v)) {
      out += QChar(char16_t(v));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return AutoVariant(out);
}

}  // namespace

namespace builtins {
// The numbers are the fewest and the most arguments of each function. The bodies read their
// required arguments without a size check, so the lower number must cover every index used that
// way: fnMid reads a[0] and a[1] directly and asks given() about the third.
const BuiltinDef kTextFunctions[] = {
    {"Len", 1, 1, fnLen},
    {"Left", 2, 2, fnLeft},
    {"Right", 2, 2, fnRight},
    {"Mid", 2, 3, fnMid},
    {"InStr", 2, 4, fnInStr},
    {"InStrRev", 2, 4, fnInStrRev},
    {"LCase", 1, 1, fnLCase},
    {"UCase", 1, 1, fnUCase},
    {"Trim", 1, 1, fnTrim},
    {"LTrim", 1, 1, fnLTrim},
    {"RTrim", 1, 1, fnRTrim},
    {"Replace", 3, 6, fnReplace},
    {"Split", 1, 4, fnSplit},
    {"Join", 1, 2, fnJoin},
    {"StrComp", 2, 3, fnStrComp},
    {"StrReverse", 1, 1, fnStrReverse},
    {"Space", 1, 1, fnSpace},
    {"String", 2, 2, fnString},
    {"Asc", 1, 1, fnAsc},
    {"AscW", 1, 1, fnAsc},
    {"AscB", 1, 1, fnAsc},
    {"Chr", 1, 1, fnChr},
    {"ChrB", 1, 1, fnChr},
    {"ChrW", 1, 1, fnChrW},
    {"Filter", 2, 4, fnFilter},
    {"FormatNumber", 1, 5, fnFormatNumber},
    {"FormatPercent", 1, 5, fnFormatPercent},
    {"FormatCurrency", 1, 5, fnFormatCurrency},
    {"FormatDateTime", 1, 2, fnFormatDateTime},
    {"Escape", 1, 1, fnEscape},
    {"Unescape", 1, 1, fnUnescape},
    {nullptr, 0, 0, nullptr},
};
}  // namespace builtins

}  // namespace vbs
