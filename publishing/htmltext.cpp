// Escaping of album text for pages, scripts and lists.
#include "publishing/htmltext.h"

#include <QtCore/QRegularExpression>
#include <algorithm>

// Escapes album text character by character, with a different set of replacements for pages,
// scripts and CSV rows. HtmlText is the base for pages: HtmlTextWithLinks passes every piece
// through it, link or not. The functions keep no state, and each result fits only its own kind of
// place; escaping twice would show the escapes, "&lt;" becoming "&amp;lt;".
QString HtmlText(const QString &text) {
  // Most texts hold nothing to escape: they are shared, not copied.
  const auto special = [](QChar c) {
    return c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"');
  };
  if (std::none_of(text.begin(), text.end(), special)) return text;
  QString out;
  out.reserve(text.size() + 16);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default: out += c;
    }
  }
  return out;
}

QString HtmlTextWithLinks(const QString &text) {
  // Without a "<" there can be no link, so the pattern search is spared.
  if (!text.contains(QLatin1Char('<'))) return HtmlText(text);
  // <a href="http(s)://address"> text </a>; the address holds no quote, no angle bracket and no
  // blank, and the text no markup: both are escaped again when the link is written.
  static const QRegularExpression link(
      QStringLiteral("<a\\s+href\\s*=\\s*\"(https?://[^\"<>\\s]+)\"\\s*>([^<]*)</a\\s*>"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype from = 0;
  auto it = link.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // The text between two links is escaped as plain text: "a<b " before a link becomes "a&lt;b ".
    out += HtmlText(text.mid(from, m.capturedStart() - from));
    // The link is built anew from its address and text, so nothing else of the original tag gets
    // through.
    out += QLatin1String("<a href=\"") + HtmlAttribute(m.captured(1)) + QLatin1String("\">") +
           HtmlText(m.captured(2)) + QLatin1String("</a>");
    from = m.capturedEnd();
  }
  // The rest after the last link; with no match, from is still 0 and this is the whole text.
  out += HtmlText(text.mid(from));
  return out;
}

// "<", ">" and "&" become hex escapes, so "</script>" comes out as "\x3c/script\x3e" and the HTML
// parser sees no end tag.
QString JavaScriptString(const QString &text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '\'': out += QLatin1String("\\'"); break;
      case '"': out += QLatin1String("\\x22"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '<': out += QLatin1String("\\x3c"); break;
      case '>': out += QLatin1String("\\x3e"); break;
      case '&': out += QLatin1String("\\x26"); break;
      case 0x2028: out += QLatin1String("\\u2028"); break;
      case 0x2029: out += QLatin1String("\\u2029"); break;
      default:
        // Other control characters get exactly two hex digits, as "\x" requires: a tab becomes
        // "\x09".
        if (c.unicode() < 0x20) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
  }
  return out;
}

// The text a"b becomes "a""b", and empty text becomes a pair of quotes.
QString CsvQuoted(const QString &text) {
  QString out = text;
  out.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

// With ";" as separator, a;b is quoted while a,b stays bare; empty text stays empty.
QString CsvField(const QString &text, QChar separator) {
  for (QChar c : text)
    if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return CsvQuoted(text);
  return text;
}
