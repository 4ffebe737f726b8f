// Text from an album made safe for the place it lands in an exported file. Titles, comments, file
// names and the display strings themselves come from whoever made the album: in a page they are
// text, never markup or script; in a list they are one cell each.
#pragma once

#include <QtCore/QString>

// Text in an HTML element: & < > escaped (and " so that the same text can go into an attribute).
QString HtmlText(const QString &text);
// A value between double quotes of an HTML attribute.
inline QString HtmlAttribute(const QString &text) { return HtmlText(text); }
// Album text shown in a page: escaped as HtmlText, but a link written as
// <a href="http://..."> ... </a> (or https) stays a link: the pages' footer of a new album is one.
// Any other markup shows as the text it is.
QString HtmlTextWithLinks(const QString &text);
// The inside of a single- or double-quoted JavaScript string: backslash, both quotes, line breaks,
// "<" and the line separators escaped, so that nothing in it ends the string or the script.
QString JavaScriptString(const QString &text);
// One field of a CSV row: as it is when it holds no separator, quote, CR or LF, else quoted with
// every quote doubled.
QString CsvField(const QString &text, QChar separator = QLatin1Char(';'));
// The same, always quoted.
QString CsvQuoted(const QString &text);
