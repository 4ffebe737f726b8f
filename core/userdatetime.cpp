// Lenient reading of typed dates and times (see userdatetime.h).
#include "core/userdatetime.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace {

// Tries the short format before the long one, and within each a date with time, then a date alone,
// then a time alone. The first valid reading wins and fills both outputs: a date alone gets
// midnight, a time alone a null date. On false neither output is touched.
bool fromLocale(const QLocale &locale, const QString &text, QDate *date, QTime *time) {
  for (QLocale::FormatType form : {QLocale::ShortFormat, QLocale::LongFormat}) {
    const QDateTime dt = locale.toDateTime(text, form);
    if (dt.isValid()) {
      *date = dt.date();
      *time = dt.time();
      return true;
    }
    const QDate d = locale.toDate(text, form);
    if (d.isValid()) {
      *date = d;
      *time = QTime(0, 0);
      return true;
    }
    const QTime t = locale.toTime(text, form);
    if (t.isValid()) {
      *date = QDate();
      *time = t;
      return true;
    }
  }
  return false;
}

// Accepts a full ISO date and time, or a bare date, which gets midnight. A bare time such as
// "9:30" is neither and is left to fromNumbers.
bool fromIso(const QString &text, QDate *date, QTime *time) {
  const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
  if (dt.isValid()) {
    *date = dt.date();
    *time = dt.time();
    return true;
  }
  // The ISO date reader looks at the first ten characters only: anything after them is no date.
  const QDate d = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
  if (d.isValid()) {
    *date = d;
    *time = QTime(0, 0);
    return true;
  }
  return false;
}

// The count of typed digits decides, not the value: "05" becomes 2005, while "0005" stays the year
// 5. With two digits 29 gives 2029 and 30 gives 1930.
int fullYear(int year, qsizetype digits) {
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// Numbers separated by "/", "-" or "."; then optionally a time with an AM/PM mark.
bool fromNumbers(const QString &text, QDate *date, QTime *time) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(?:(\d{1,4})[/.\-](\d{1,2})[/.\-](\d{1,4}))?\s*[-,T]?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*(\S+)?)?$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return false;
  const bool hasDate = m.capturedLength(1) > 0;
  const bool hasTime = m.capturedLength(4) > 0;
  // Both halves of the pattern are optional, so a lone "-" matches too; it is turned away here.
  if (!hasDate && !hasTime) return false;
  *date = QDate();
  *time = QTime(0, 0);
  if (hasDate) {
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
    // Three or four leading digits can only be a year, which fixes the order as year, month, day:
    // "2024-3-5" is 5 March 2024.
    if (m.capturedLength(1) > 2) {
      *date = QDate(a, b, c);
    } else {
      // Day and month in the order the locale writes them.
      const QString form = QLocale().dateFormat(QLocale::ShortFormat);
      // With a locale form like "d/M/yy", "5/3/24" is 5 March 2024; with "M/d/yy" it is 3 May
      // 2024.
      const bool dayFirst = form.indexOf(QLatin1Char('d')) >= 0 && form.indexOf(QLatin1Char('d')) < form.indexOf(QLatin1Char('M'));
      const int year = fullYear(c, m.capturedLength(3));
      *date = dayFirst ? QDate(year, b, a) : QDate(year, a, b);
    }
    if (!date->isValid()) return false;
  }
  if (hasTime) {
    int hour = m.captured(4).toInt();
    const QString mark = m.captured(7);
    if (!mark.isEmpty()) {
      const QLocale locale;
      const bool pm = mark.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ||
                      mark.compare(locale.pmText(), Qt::CaseInsensitive) == 0;
      const bool am = mark.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 ||
                      mark.compare(locale.amText(), Qt::CaseInsensitive) == 0;
      // A mark needs a twelve-hour clock value, so "13:00 PM" fails, as does any trailing word
      // that is not a mark.
      if ((!am && !pm) || hour < 1 || hour > 12) return false;
      // The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
      hour = hour % 12 + (pm ? 12 : 0);
    }
    *time = QTime(hour, m.captured(5).toInt(), m.captured(6).toInt());
    if (!time->isValid()) return false;
  }
  return true;
}

}  // namespace

// The readers run in a fixed order and the first success ends the search, so the locale's reading
// of an ambiguous text beats the numeric one. They work on local variables because fromNumbers may
// write before it fails; the caller's values change only on success.
bool ParseUserDateTime(QStringView text, QDate *date, QTime *time) {
  const QString trimmed = text.trimmed().toString();
  if (trimmed.isEmpty()) return false;
  QDate d;
  QTime t;
  const bool found = fromLocale(QLocale(), trimmed, &d, &t) || fromLocale(QLocale::system(), trimmed, &d, &t) ||
                     fromIso(trimmed, &d, &t) || fromNumbers(trimmed, &d, &t);
  if (!found) return false;
  *date = d;
  *time = t;
  return true;
}
