// strftime-style formatting of local times (see strftime.h).
#include "core/strftime.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <ctime>

namespace {

// Collects the output and refuses what goes past the caller's length.
class Sink {
 public:
  // A negative length counts as 0, which makes the sink full from the start.
  explicit Sink(qsizetype maxLength) : m_max(std::max<qsizetype>(maxLength, 0)) {}

  bool full() const { return m_text.size() >= m_max; }

  void add(QChar c) {
    if (!full()) m_text.append(c);
  }

  void add(QStringView s) {
    const qsizetype room = m_max - m_text.size();
    if (room <= 0) return;
    if (s.size() <= room) {
      m_text.append(s);
      return;
    }
    qsizetype n = room;
    // There is room for at least one unit here, so the index is valid. With room for 3 and a high
    // surrogate third, 2 units are kept.
    if (s[n - 1].isHighSurrogate()) --n;  // never half a pair
    m_text.append(s.left(n));
    // Dropping a surrogate leaves one unit of room, which a later short piece could fill; lowering
    // the limit makes full() true and ends the formatting loop.
    m_max = m_text.size();  // nothing may follow a cut
  }

  // A number of at least `width` digits with leading zeros (width 0: no padding).
  void number(long long value, int width) {
    char16_t digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude no
    // long long can hold.
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // The body runs once even for 0, giving "0". Digits come out lowest first and are reversed
    // below.
    do {
      digits[n++] = char16_t(u'0' + v % 10);
      v /= 10;
    } while (v);
    while (n < width && n < 20) digits[n++] = u'0';
    // The sign follows the padding, so width counts digits only: -5 with width 2 becomes "-05".
    if (negative) digits[n++] = u'-';
    char16_t ordered[24];
    for (int i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
    add(QStringView(ordered, n));
  }

  QString take() { return std::move(m_text); }

 private:
  QString m_text;
  qsizetype m_max;
};

// Week of the year with weeks starting on the given weekday (0 Sunday, 1 Monday); days before the
// first such weekday are in week 0.
int weekOfYear(const std::tm &t, int firstWeekday) {
  // Days since the week began: with Monday as first day, Wednesday gives 2 and Sunday 6.
  const int weekdayFromFirst = (t.tm_wday + 7 - firstWeekday) % 7;
  // If 1 January is a Wednesday and weeks start on Monday, that day gives (0 + 7 - 2) / 7 = 0, and
  // Monday 6 January gives (5 + 7 - 0) / 7 = 1.
  return (t.tm_yday + 7 - weekdayFromFirst) / 7;
}

// std::tm counts years from 1900 and months from 0; QDate takes the calendar values.
QDate dateOf(const std::tm &t) { return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }

void addTime(Sink &out, const std::tm &t, bool noZeros) {
  // Only the hour can lose its zero; minutes and seconds keep two digits, as in "7:05:09".
  out.number(t.tm_hour, noZeros ? 0 : 2);
  out.add(QLatin1Char(':'));
  out.number(t.tm_min, 2);
  out.add(QLatin1Char(':'));
  out.number(t.tm_sec, 2);
}

void addDate(Sink &out, const std::tm &t, bool longForm) {
  out.add(QLocale().toString(dateOf(t), longForm ? QLocale::LongFormat : QLocale::ShortFormat));
}

// One conversion; false when the character names none.
bool convert(Sink &out, const std::tm &t, char16_t c, bool alternate) {
  const int pad = alternate ? 0 : 2;
  switch (c) {
    case u'a':
    case u'A':
      // QLocale numbers the days from Monday 1 to Sunday 7, while tm_wday has Sunday as 0, so only
      // Sunday needs mapping.
      out.add(QLocale().dayName(t.tm_wday == 0 ? 7 : t.tm_wday, c == u'a' ? QLocale::ShortFormat : QLocale::LongFormat));
      return true;
    case u'b':
    case u'B':
      out.add(QLocale().monthName(t.tm_mon + 1, c == u'b' ? QLocale::ShortFormat : QLocale::LongFormat));
      return true;
    case u'c':
      addDate(out, t, alternate);
      out.add(QLatin1Char(' '));
      addTime(out, t, false);
      return true;
    case u'd': out.number(t.tm_mday, pad); return true;
    case u'H': out.number(t.tm_hour, pad); return true;
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    case u'I': out.number(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, pad); return true;
    case u'j': out.number(t.tm_yday + 1, alternate ? 0 : 3); return true;
    case u'm': out.number(t.tm_mon + 1, pad); return true;
    case u'M': out.number(t.tm_min, pad); return true;
    case u'p': out.add(t.tm_hour < 12 ? QLocale().amText() : QLocale().pmText()); return true;
    case u'S': out.number(t.tm_sec, pad); return true;
    case u'U': out.number(weekOfYear(t, 0), pad); return true;
    case u'w': out.number(t.tm_wday, 0); return true;
    case u'W': out.number(weekOfYear(t, 1), pad); return true;
    case u'x': addDate(out, t, alternate); return true;
    case u'X': addTime(out, t, alternate); return true;
    case u'y': out.number((t.tm_year + 1900) % 100, pad); return true;
    case u'Y': out.number(static_cast<long long>(t.tm_year) + 1900, alternate ? 0 : 4); return true;
    case u'z': {
      const long offset = t.tm_gmtoff;
      out.add(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'));
      // The sign is already written, so the magnitude is split: -12600 seconds are 210 minutes,
      // giving "-0330".
      const long minutes = (offset < 0 ? -offset : offset) / 60;
      out.number(minutes / 60, 2);
      out.number(minutes % 60, 2);
      return true;
    }
    case u'Z':
      // A missing abbreviation adds nothing but still counts as converted, so "%Z" is not copied
      // into the text.
      if (t.tm_zone) out.add(QString::fromLocal8Bit(t.tm_zone));
      return true;
    case u'%': out.add(QLatin1Char('%')); return true;
    // Nothing has been written at this point, so the caller can copy the original characters
    // instead.
    default: return false;
  }
}

}  // namespace

QString FormatLocalTime(std::int64_t time, QStringView format, qsizetype maxLength) {
  const std::time_t value = static_cast<std::time_t>(time);
  std::tm t{};
  // The comparison catches a value that does not fit time_t; localtime_r returns null for a time
  // it cannot convert.
  if (static_cast<std::int64_t>(value) != time || !localtime_r(&value, &t)) return QString();
  Sink out(maxLength);
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n && !out.full();) {
    const QChar c = format[i];
    if (c != QLatin1Char('%')) {
      // Literal text is added as one run up to the next "%", so the sink can see surrogate pairs
      // whole when it cuts.
      qsizetype j = i + 1;
      while (j < n && format[j] != QLatin1Char('%')) ++j;
      out.add(format.mid(i, j - i));
      i = j;
      continue;
    }
    // "%", an optional "#", then the conversion; whatever does not form one is copied as it is.
    qsizetype j = i + 1;
    const bool alternate = j < n && format[j] == QLatin1Char('#');
    if (alternate) ++j;
    if (j < n && convert(out, t, format[j].unicode(), alternate)) {
      i = j + 1;
      continue;
    }
    // The limit covers a format ending in "%" or "%#", where j already equals n. Otherwise the
    // unknown character is included, so "%#q" is copied as three characters.
    const qsizetype end = std::min(j + 1, n);
    out.add(format.mid(i, end - i));
    i = end;
  }
  return out.take();
}
