// Formatting with date and time pictures, and the user's formats as pictures.
#include "core/datepicture.h"

#include <QtCore/QLocale>

#include "core/fielddef.h"

namespace {

// Length of the run of the character at i.
int runLength(const QString &s, int i) {
  // The index must lie inside the text. The comparison is case-sensitive, so "Mm" is two runs of
  // one.
  int n = 1;
  while (i + n < s.size() && s[i + n] == s[i]) ++n;
  return n;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

// The picture is consumed one quoted literal or one run of equal characters at a time, and the run
// length selects the form of the field. The flag decides which letters are codes: an "H" in a date
// picture is copied as text.
QString FormatDatePicture(const SystemTime &t, const QString &picture, bool timeFormat) {
  const QLocale locale;
  QString out;
  for (int i = 0; i < picture.size();) {
    const QChar c = picture[i];
    if (c == QLatin1Char('\'')) {
      // Quoted literal; two quotes in a row stand for one.
      int j = i + 1;
      while (j < picture.size()) {
        if (picture[j] == QLatin1Char('\'')) {
          if (j + 1 < picture.size() && picture[j + 1] == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            j += 2;
            continue;
          }
          break;
        }
        out += picture[j++];
      }
      // Steps past the closing quote. Without one, the literal reaches the end of the picture and
      // this index ends the outer loop.
      i = j + 1;
      continue;
    }
    const int n = runLength(picture, i);
    const char16_t u = c.unicode();
    bool used = true;
    if (!timeFormat) {
      switch (u) {
        // QLocale numbers the days from 1 for Monday to 7 for Sunday, whereas Sunday is 0 in the
        // calendar fields, hence the mapping of 0 to 7.
        case u'd':
          if (n == 1) out += QString::number(t.wDay);
          else if (n == 2) out += twoDigits(t.wDay);
          else out += locale.dayName(t.wDayOfWeek == 0 ? 7 : t.wDayOfWeek, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
          break;
        case u'M':
          if (n == 1) out += QString::number(t.wMonth);
          else if (n == 2) out += twoDigits(t.wMonth);
          else out += locale.monthName(t.wMonth, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
          break;
        case u'y':
          // For 2005 one letter gives "5", two give "05", and three or more give "2005".
          if (n == 1) out += QString::number(t.wYear % 100);
          else if (n == 2) out += twoDigits(t.wYear % 100);
          else out += QString::number(t.wYear);
          break;
        case u'g':
          out += QStringLiteral("A.D.");
          break;
        default:
          used = false;
      }
    } else {
      switch (u) {
        case u'h': {
          // Hours 0 and 12 both show as 12, and 13 shows as 1.
          const int h12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
          out += n == 1 ? QString::number(h12) : twoDigits(h12);
          break;
        }
        case u'H':
          out += n == 1 ? QString::number(t.wHour) : twoDigits(t.wHour);
          break;
        case u'm':
          out += n == 1 ? QString::number(t.wMinute) : twoDigits(t.wMinute);
          break;
        case u's':
          out += n == 1 ? QString::number(t.wSecond) : twoDigits(t.wSecond);
          break;
        case u't': {
          const QString marker = t.wHour < 12 ? locale.amText() : locale.pmText();
          out += n == 1 ? marker.left(1) : marker;
          break;
        }
        default:
          used = false;
      }
    }
    // A run that is no code is copied at its full length, so separators survive.
    if (!used) out += QString(n, c);
    i += n;
  }
  return out;
}

QString QtFormatToDatePicture(const QString &qtFormat) {
  // In a Qt format "h" means the 12-hour clock only when an AM/PM marker is present, so this must
  // be known before the first hour run is converted.
  const bool twelveHour = qtFormat.contains(QLatin1Char('A')) || qtFormat.contains(QLatin1Char('a'));
  QString out;
  for (int i = 0; i < qtFormat.size();) {
    const QChar c = qtFormat[i];
    if (c == QLatin1Char('\'')) {
      const int end = qtFormat.indexOf(QLatin1Char('\''), i + 1);
      const int stop = end < 0 ? int(qtFormat.size()) : end + 1;
      // Quoted text is copied with its quotes, since the picture uses the same quoting. A doubled
      // quote inside comes through as two adjacent quoted pieces.
      out += qtFormat.mid(i, stop - i);
      i = stop;
      continue;
    }
    const int n = runLength(qtFormat, i);
    switch (c.unicode()) {
      case u'h':
      case u'H':
        out += QString(qMin(n, 2), twelveHour ? QLatin1Char('h') : QLatin1Char('H'));
        break;
      case u'A':
      case u'a':
        // "AP" / "ap" / "A" / "a" all become the AM/PM marker.
        out += QStringLiteral("tt");
        // Skips the "P" of "AP", which is a run of its own and would otherwise be copied after the
        // marker: "h:mm AP" becomes "h:mm tt".
        if (i + n < qtFormat.size() && (qtFormat[i + n] == QLatin1Char('P') || qtFormat[i + n] == QLatin1Char('p'))) ++i;
        break;
      case u'z':
      case u't':
        break;  // milliseconds and time zones have no place in a picture
      default:
        out += QString(n, c);
    }
    i += n;
  }
  // Dropping a time zone can leave the blank before it: "HH:mm:ss t" gives "HH:mm:ss " until
  // trimmed.
  return out.trimmed();
}

QString DefaultShortDatePicture() { return QtFormatToDatePicture(QLocale().dateFormat(QLocale::ShortFormat)); }
QString DefaultTimePicture() { return QtFormatToDatePicture(QLocale().timeFormat(QLocale::LongFormat)); }
