// Calendar arithmetic, reading and writing of automation dates.
#include "automation/autodate.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <cmath>

namespace autodate {

namespace {
// 30 December 1899 counted from 1 January 1970.
constexpr long long kEpochOffset = 25569;

// Indexed by month minus one. The first three letters serve as the abbreviation and as the
// shortest form parse accepts, so they must differ from name to name.
const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char *const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
}  // namespace

long long dayNumber(int year, int month, int day) {
  // Days from civil, counted from 1 March of year 0 so that leap days fall at the end.
  const long long y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted by 399 first to land in the
  // 400-year era below.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // With March as month 0, this gives the days before the month. For 31 January 2024, y is 2023,
  // era 5, yoe 23 and doy 306 + 30 = 336; doe is then 8736 and the result 45322.
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kEpochOffset;
}

// The inverse of dayNumber, through the same March-based years. Day 45322 gives z 739221, era 5,
// doe 8736, yoe 23, doy 336 and mp 10, which is 31 January; January and February then take the
// year one up, to 2024.
void civilDate(long long n, int &year, int &month, int &day) {
  const long long z = n - kEpochOffset + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
  // spill into the next year.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int daysInMonth(int year, int month) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  // The month must be at least 1, since 0 would index before the table.
  return kLengths[(month - 1) % 12];
}

// Before day 0 the time is subtracted, so the whole part stays the day: day -1 at 06:00 is -1.25,
// not -0.75. dayAndSeconds undoes this with trunc and fabs.
double serial(long long day, double timeOfDay) {
  return day >= 0 ? double(day) + timeOfDay : double(day) - timeOfDay;
}

namespace {
// Whole seconds since midnight and the day, with a time that rounds up to midnight moving on.
void dayAndSeconds(double value, long long &day, long long &seconds) {
  const double whole = std::trunc(value);
  day = (long long)whole;
  // Rounding to whole seconds absorbs the binary error of the fraction, which truncating could
  // turn into a second too few.
  seconds = (long long)std::llround(std::fabs(value - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += value < 0 ? -1 : 1;
  }
}
}  // namespace

long long dayOf(double value) {
  long long day, seconds;
  dayAndSeconds(value, day, seconds);
  return day;
}

double timeOf(double value) {
  long long day, seconds;
  dayAndSeconds(value, day, seconds);
  return double(seconds) / 86400.0;
}

Parts split(double value) {
  long long day, seconds;
  dayAndSeconds(value, day, seconds);
  Parts p;
  civilDate(day, p.year, p.month, p.day);
  p.hour = int(seconds / 3600);
  p.minute = int(seconds / 60 % 60);
  p.second = int(seconds % 60);
  return p;
}

// The slack of a millionth of a day, about 0.09 seconds, lets in 23:59:59 on the last day even
// when arithmetic left it slightly high. NaN fails both comparisons.
bool inRange(double value) { return value >= kMinDate && value < kMaxDate + 1e-6; }

int weekday(double value) {
  // Day 0 was a Saturday.
  const long long d = dayOf(value);
  // The % operator keeps the sign, so 7 is added for negative days: day -7 gives -1, then 6, then
  // 7, Saturday. Day 45322 gives 3 + 1 = 4, Wednesday.
  return int(((d + 6) % 7 + 7) % 7) + 1;
}

namespace {

struct Token {
  enum Kind { Number, Word } kind = Number;
  int value = 0;
  // Counts digits as typed, leading zeros included, so that 0024 is taken as the year 24 and not
  // as 2024.
  int digits = 0;
  QString word;
  QChar before;  // separator that came before it
};

int monthFromWord(const QString &word) {
  if (word.size() < 3) return 0;
  for (int i = 0; i < 12; ++i) {
    const QString name = QString::fromLatin1(kMonths[i]);
    // A prefix of three or more letters is enough: "sept" gives 9. The 0 returned for no match
    // also serves as false in parse.
    if (name.startsWith(word, Qt::CaseInsensitive)) return i + 1;
  }
  return 0;
}

bool isWeekdayWord(const QString &word) {
  if (word.size() < 3) return false;
  for (const char *d : kDays)
    if (QString::fromLatin1(d).startsWith(word, Qt::CaseInsensitive)) return true;
  return false;
}

int fullYear(int value, int digits) {
  // 29 becomes 2029 and 30 becomes 1930; a year typed with three or more digits is kept as it is.
  if (digits <= 2) return value < 30 ? 2000 + value : 1900 + value;
  return value;
}

}  // namespace

// Works in three passes: cut the text into numbers and words, each with the separator before it;
// take out the time and its AM or PM; read what remains as a date. Text that fits no form gives
// nothing.
std::optional<double> parse(QStringView text) {
  QList<Token> tokens;
  QChar separator;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    if (c.isDigit()) {
      Token t;
      t.kind = Token::Number;
      qsizetype j = i;
      long long v = 0;
      while (j < text.size() && text[j].isDigit()) {
        v = v * 10 + text[j].digitValue();
        // Checked at each digit, so a long run of digits cannot overflow v and the value fits an
        // int.
        if (v > 99999) return std::nullopt;
        ++j;
      }
      t.value = int(v);
      t.digits = int(j - i);
      t.before = separator;
      separator = QChar();
      tokens.append(t);
      i = j;
    } else if (c.isLetter()) {
      qsizetype j = i;
      while (j < text.size() && text[j].isLetter()) ++j;
      Token t;
      t.kind = Token::Word;
      t.word = text.mid(i, j - i).toString();
      t.before = separator;
      separator = QChar();
      if (j < text.size() && text[j] == u'.') ++j;  // "Jan."
      tokens.append(t);
      i = j;
    } else if (c == u' ' || c == u'\t') {
      // A space leaves the pending separator alone, so "1 / 31" reads like "1/31".
      ++i;
    } else if (c == u'/' || c == u'-' || c == u':' || c == u',' || c == u'.') {
      // Two separators in a row are refused unless one is a comma; the later one then counts.
      if (!separator.isNull() && !(separator == u',' || c == u',')) return std::nullopt;
      separator = c;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (tokens.isEmpty()) return std::nullopt;

  // The time: numbers joined by ':' with an optional AM/PM word after them.
  int timeStart = -1;
  // In "1/31/2024 15:04" the 4 is the first number after a colon, so the time starts at the 15
  // before it.
  for (int i = 1; i < tokens.size(); ++i)
    if (tokens[i].kind == Token::Number && tokens[i].before == u':' && tokens[i - 1].kind == Token::Number) {
      timeStart = i - 1;
      break;
    }
  int ampm = 0;  // 1 AM, 2 PM
  int ampmIndex = -1;
  for (int i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Word) continue;
    const QString w = tokens[i].word.toUpper();
    if (w == u"AM" || w == u"A") ampm = 1;
    else if (w == u"PM" || w == u"P") ampm = 2;
    else continue;
    // The last such word wins. An earlier one stays among the date tokens and makes the text fail
    // there.
    ampmIndex = i;
  }
  bool hasTime = false;
  int hour = 0, minute = 0, second = 0;
  QList<Token> dateTokens;
  if (timeStart >= 0) {
    int end = timeStart + 1;
    while (end < tokens.size() && tokens[end].kind == Token::Number && tokens[end].before == u':') ++end;
    const int count = end - timeStart;
    if (count > 3) return std::nullopt;
    hour = tokens[timeStart].value;
    minute = tokens[timeStart + 1].value;
    second = count == 3 ? tokens[timeStart + 2].value : 0;
    hasTime = true;
    for (int i = 0; i < tokens.size(); ++i)
      if ((i < timeStart || i >= end) && i != ampmIndex) dateTokens.append(tokens[i]);
  } else if (ampm && ampmIndex > 0 && tokens[ampmIndex - 1].kind == Token::Number) {
    // "3 PM"
    hour = tokens[ampmIndex - 1].value;
    hasTime = true;
    for (int i = 0; i < tokens.size(); ++i)
      if (i != ampmIndex && i != ampmIndex - 1) dateTokens.append(tokens[i]);
  } else {
    // AM or PM with no number before it and no colon time is not a time.
    if (ampm) return std::nullopt;
    dateTokens = tokens;
  }
  if (ampm && !hasTime) return std::nullopt;
  if (hasTime) {
    if (ampm) {
      if (hour < 1 || hour > 12) return std::nullopt;
      // 12 AM becomes 0 and 12 PM becomes 0 + 12 = 12, while 3 PM becomes 15.
      if (hour == 12) hour = 0;
      if (ampm == 2) hour += 12;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }

  // The date: numbers and at most one month name; weekday names are ignored.
  QList<Token> numbers;
  int namedMonth = 0;
  for (const Token &t : dateTokens) {
    if (t.kind == Token::Number) {
      numbers.append(t);
    } else if (const int m = monthFromWord(t.word)) {
      if (namedMonth) return std::nullopt;
      namedMonth = m;
    } else if (!isWeekdayWord(t.word)) {
      return std::nullopt;
    }
  }
  const double timeOfDay = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Weekday names add nothing, so "Wed 15:04" is a bare time on day 0, and "Wed" alone is refused.
  if (numbers.isEmpty() && !namedMonth) {
    if (!hasTime) return std::nullopt;
    return timeOfDay;
  }
  int year = 0, month = 0, day = 0;
  const int thisYear = QDate::currentDate().year();
  if (namedMonth) {
    month = namedMonth;
    if (numbers.size() == 1) {
      // A number that cannot be a day is the year: "Jan 2024" is 1 January 2024, while "Jan 31" is
      // that day of the current year.
      if (numbers[0].digits > 2 || numbers[0].value > 31) {
        year = fullYear(numbers[0].value, numbers[0].digits);
        day = 1;
      } else {
        day = numbers[0].value;
        year = thisYear;
      }
    } else if (numbers.size() == 2) {
      if (numbers[0].digits > 2 || numbers[0].value > 31) {
        year = fullYear(numbers[0].value, numbers[0].digits);
        day = numbers[1].value;
      } else {
        day = numbers[0].value;
        year = fullYear(numbers[1].value, numbers[1].digits);
      }
    } else {
      return std::nullopt;
    }
  } else if (numbers.size() == 3) {
    if (numbers[0].digits > 2 || numbers[0].value > 31) {
      year = fullYear(numbers[0].value, numbers[0].digits);
      month = numbers[1].value;
      day = numbers[2].value;
    } else {
      month = numbers[0].value;
      day = numbers[1].value;
      year = fullYear(numbers[2].value, numbers[2].digits);
      // Month first is the rule, so 1/2/2024 is 2 January; only when that cannot hold, as in
      // 31/1/2024, are the two swapped.
      if (month > 12 && day <= 12) std::swap(month, day);
    }
  } else if (numbers.size() == 2) {
    // Two numbers parted by just a space or a comma are too vague for a date, so "1 31" is
    // refused.
    const bool dateSeparated = numbers[1].before == u'/' || numbers[1].before == u'-' || numbers[1].before == u'.';
    if (!dateSeparated) return std::nullopt;
    if (numbers[0].digits > 2 || numbers[0].value > 31) {
      year = fullYear(numbers[0].value, numbers[0].digits);
      month = numbers[1].value;
      day = 1;
    } else if (numbers[1].digits > 2 || numbers[1].value > 31) {
      month = numbers[0].value;
      year = fullYear(numbers[1].value, numbers[1].digits);
      day = 1;
    } else {
      month = numbers[0].value;
      day = numbers[1].value;
      year = thisYear;
      if (month > 12 && day <= 12) std::swap(month, day);
    }
  } else {
    return std::nullopt;
  }
  // The month is tested before daysInMonth is called, because that indexes its table by month.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
    return std::nullopt;
  return serial(dayNumber(year, month, day), timeOfDay);
}

QString shortDate(double value) {
  const Parts p = split(value);
  return QStringLiteral("%1/%2/%3").arg(p.month).arg(p.day).arg(p.year);
}

QString longDate(double value) {
  const Parts p = split(value);
  return QStringLiteral("%1, %2 %3, %4")
      .arg(weekdayName(weekday(value), false), monthName(p.month, false))
      .arg(p.day)
      .arg(p.year);
}

QString longTime(double value) {
  const Parts p = split(value);
  // Hours 0 and 12 both show as 12, so 00:05 reads 12:05:00 AM.
  const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  return QStringLiteral("%1:%2:%3 %4")
      .arg(h12)
      .arg(p.minute, 2, 10, QLatin1Char('0'))
      .arg(p.second, 2, 10, QLatin1Char('0'))
      .arg(p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString shortTime(double value) {
  const Parts p = split(value);
  return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
}

QString toText(double value) {
  const long long day = dayOf(value);
  const double time = timeOf(value);
  // Tested before the time, so a value of 0 reads "12:00:00 AM" and not as a date.
  if (day == 0) return longTime(value);
  // The exact comparison works because timeOf returns whole seconds: a fraction under half a
  // second has already become 0.
  if (time == 0.0) return shortDate(value);
  return shortDate(value) + u' ' + longTime(value);
}

QString monthName(int month, bool abbreviate) {
  if (month < 1 || month > 12) return QString();
  const QString name = QString::fromLatin1(kMonths[month - 1]);
  return abbreviate ? name.left(3) : name;
}

QString weekdayName(int day, bool abbreviate) {
  if (day < 1 || day > 7) return QString();
  const QString name = QString::fromLatin1(kDays[day - 1]);
  return abbreviate ? name.left(3) : name;
}

}  // namespace autodate
