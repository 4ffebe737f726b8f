// The display-string reader: the template is read once from its first to its last character;
// plain characters are copied, "%" starts a code whose text is appended at the current end of the
// output, and the output stops growing at the limit (where the expansion ends). Codes that the
// language does not know, and arguments that do not read, stay in the result as literal text.
#include "core/displaystring.h"

#include "core/albumdoc.h"
#include "core/displaystring_p.h"

namespace displaystring {

void Output::append(QStringView s) {
  if (m_full) return;
  const qsizetype room = m_capacity - m_text.size();
  if (s.size() < room) {
    m_text.append(s);
    return;
  }
  qsizetype n = std::min(s.size(), room);
  if (n > 0 && n < s.size() && s[n - 1].isHighSurrogate()) --n;  // never half a pair
  m_text.append(s.left(n));
  m_full = true;
}

void Output::append(QChar c) { append(QStringView(&c, 1)); }

void Output::appendNumber(long long value, int minDigits) {
  if (m_full) return;
  minDigits = std::clamp(minDigits, 0, int(m_capacity));
  char16_t digits[24];
  int n = 0;
  unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[n++] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v);
  // printf's "%0*d": the width counts the sign, the zeros go between the sign and the digits.
  const int signWidth = value < 0 ? 1 : 0;
  if (signWidth) append(QLatin1Char('-'));
  for (int zeros = minDigits - signWidth - n; zeros > 0 && !m_full; --zeros) append(QLatin1Char('0'));
  char16_t ordered[24];
  for (int i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
  append(QStringView(ordered, n));
}

Context::Context(CView *v, CQuirvelDoc *a, MyPicture *p) : view(v), album(a), picture(p), albumGuard(a) {}

void Context::RecheckAfterScript(bool pictureWasInAlbum) {
  if (!albumGuard) {
    view = nullptr;
    album = nullptr;
    picture = nullptr;
    stopped = true;
    return;
  }
  // Only pointers are compared: a deleted picture or view is never touched.
  if (picture && pictureWasInAlbum && album->GetPictureIndex(picture) < 0) picture = nullptr;
  if (view && !album->GetViews().contains(view)) view = nullptr;
}

std::int32_t ReadDecimal(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || (text[i].unicode() >= 9 && text[i].unicode() <= 13))) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) negative = text[i++] == QLatin1Char('-');
  std::int64_t value = 0;
  for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text[i].unicode() - u'0');
    if (value > std::int64_t(INT32_MAX) + 1) value = std::int64_t(INT32_MAX) + 1;  // saturated
  }
  if (negative) value = -value;
  return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A template argument of %LE, %RI, %LN, %ML and %MU, expanded for the same context.
QString ExpandArgument(Context &ctx, const QString &templ) {
  if (ctx.depth >= kMaxNesting) return QString();
  ++ctx.depth;
  Output out;
  ExpandInto(ctx, templ, out);
  --ctx.depth;
  return out.take();
}

void ExpandInto(Context &ctx, QStringView t, Output &out) {
  const qsizetype n = t.size();
  qsizetype i = 0;
  while (i < n && !out.full() && !ctx.stopped) {
    if (t[i] != QLatin1Char('%')) {
      qsizetype j = t.indexOf(QLatin1Char('%'), i);
      if (j < 0) j = n;
      out.append(t.mid(i, j - i));
      i = j;
      continue;
    }
    if (i + 1 >= n) {  // a "%" at the very end stays
      out.append(QLatin1Char('%'));
      break;
    }
    const QChar c1 = t[i + 1];
    if (c1 == QLatin1Char('%')) {
      out.append(QLatin1Char('%'));
      i += 2;
      continue;
    }
    if (c1 == QLatin1Char('|')) {
      out.append(u"\r\n");
      i += 2;
      continue;
    }
    if (i + 2 >= n) {  // "%" and one character at the end: not a code
      out.append(t.mid(i));
      break;
    }
    if (c1 == QLatin1Char('C') || c1 == QLatin1Char('c')) {
      ExpandCustomField(ctx, c1 == QLatin1Char('C'), t[i + 2], out);
      i += 3;
      continue;
    }
    const int code = Code(c1.unicode(), t[i + 2].unicode());
    const qsizetype codeStart = i;
    i += 3;
    QString first, second;
    if (CodeTakesArguments(code)) {
      qsizetype p = i;
      // Arguments that do not read: the code gives nothing and the "[" on is plain text.
      if (!ParseDisplayStringArgs(t, p, first, second)) continue;
      i = p;
      if (CodeExpandsArguments(code)) {
        first = ExpandArgument(ctx, first);
        second = ExpandArgument(ctx, second);
      }
    }
    if (!ExpandCode(ctx, code, first, second, out)) out.append(t.mid(codeStart, 3));
  }
}

}  // namespace displaystring

using namespace displaystring;

bool ParseDisplayStringArgs(QStringView text, qsizetype &pos, QString &first, QString &second) {
  first.clear();
  second.clear();
  const qsizetype n = text.size();
  if (pos < 0 || pos >= n || text[pos] != QLatin1Char('[')) return true;
  auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  auto fail = [&] {
    first.clear();
    second.clear();
    return false;
  };
  qsizetype i = pos + 1;
  int index = 0;         // 0 the first argument, 1 the second and any later one
  bool haveArg = false;  // an argument was read since the "[" or the last comma
  for (;;) {
    while (i < n && isBlank(text[i])) ++i;
    if (i >= n) return fail();
    const QChar c = text[i];
    if (c == QLatin1Char(']')) {
      pos = i + 1;
      return true;
    }
    if (c == QLatin1Char(',')) {
      if (!haveArg) return fail();
      index = 1;
      haveArg = false;
      ++i;
      continue;
    }
    // After an argument only blanks may come before the comma or "]".
    if (haveArg) return fail();
    QString arg;
    if (c == QLatin1Char('"')) {
      // Blanks, commas and "]" belong to a quoted argument; two quotes in a row are both kept.
      const qsizetype start = ++i;
      for (;;) {
        if (i >= n) return fail();
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      arg = text.mid(start, i - start).toString();
      ++i;  // past the closing quote
    } else {
      const qsizetype start = i;
      while (i < n && !isBlank(text[i]) && text[i] != QLatin1Char(',') && text[i] != QLatin1Char(']')) {
        if (text[i] == QLatin1Char('"')) return fail();  // a quote after other argument text
        ++i;
      }
      arg = text.mid(start, i - start).toString();
    }
    (index == 0 ? first : second) = std::move(arg);
    haveArg = true;
  }
}

int CustomFieldIdFromChar(QChar c) {
  const int code = c.unicode();
  if (code <= 57) return code - 48;
  if (code <= 90) return code - 55;
  if (code <= 122) return code - 61;
  return code;
}

void ExpandDisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const QString &templ, QString &result) {
  // A copy shares the text: it stays readable even when a script closes the album that holds it.
  const QString keep = templ;
  Context ctx(view, album, picture);
  Output out;
  ExpandInto(ctx, keep, out);
  result = out.take();
}
