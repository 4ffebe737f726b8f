// VBScript's date, time and mathematical functions: parts of dates, DateAdd, DateDiff, DatePart,
// DateSerial with its carrying of months and days, the random number generator scripts expect
// (the same sequence for the same seed), banker's Round, Hex and Oct.
#include <QtCore/QDateTime>
#include <cmath>
#include <cstring>

#include "automation/autodate.h"
#include "automation/vbscript/vbsbuiltins.h"

namespace vbs {

using namespace builtins;

namespace {

// Null is an error here. Functions that answer Null with Null must therefore test for it before
// they call this.
double dateArg(const AutoVariant &v) {
  if (v.isNull()) fail(autoerr::kInvalidUseOfNull);
  return v.toDate();
}

// Last step of the functions that compute a date: a result outside the calendar's range becomes an
// "invalid call" error instead of a Date value that can't be shown.
AutoVariant dateResult(double serial) {
  if (!std::isfinite(serial) || !autodate::inRange(serial)) fail(autoerr::kInvalidCall);
  return AutoVariant::fromDate(serial);
}

double nowSerial() {
  // The clock is read once and then split. With two readings, midnight could fall between them and
  // pair the old day with the new time. Milliseconds are dropped; 18:00:00 becomes the fraction
  // 64800 / 86400 = 0.75.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return autodate::serial(autodate::dayNumber(d.year(), d.month(), d.day()),
                          (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0);
}

AutoVariant fnNow(Engine &, Frame &, Args) { return AutoVariant::fromDate(nowSerial()); }
AutoVariant fnDate(Engine &, Frame &, Args) { return AutoVariant::fromDate(double(autodate::dayOf(nowSerial()))); }
AutoVariant fnTime(Engine &, Frame &, Args) { return AutoVariant::fromDate(autodate::timeOf(nowSerial())); }
// Seconds since midnight with their fraction, so the value starts again from 0 each day. Late in
// the day a Single resolves only steps of 1/128 second.
AutoVariant fnTimer(Engine &, Frame &, Args) {
  const QTime t = QTime::currentTime();
  return AutoVariant::fromSingle(float(t.msecsSinceStartOfDay() / 1000.0));
}

// The pointer to member selects which field of the split date is returned, so the six functions
// below share the handling of Null.
AutoVariant part(const AutoVariant &v, int autodate::Parts::*field) {
  if (v.isNull()) return AutoVariant::null();
  return AutoVariant::fromInteger(std::int16_t(autodate::split(dateArg(v)).*field));
}
AutoVariant fnYear(Engine &, Frame &, Args a) { return part(a[0], &autodate::Parts::year); }
AutoVariant fnMonth(Engine &, Frame &, Args a) { return part(a[0], &autodate::Parts::month); }
AutoVariant fnDay(Engine &, Frame &, Args a) { return part(a[0], &autodate::Parts::day); }
AutoVariant fnHour(Engine &, Frame &, Args a) { return part(a[0], &autodate::Parts::hour); }
AutoVariant fnMinute(Engine &, Frame &, Args a) { return part(a[0], &autodate::Parts::minute); }
AutoVariant fnSecond(Engine &, Frame &, Args a) { return part(a[0], &autodate::Parts::second); }

// A missing argument and 0 (vbUseSystem) both mean Sunday. Callers therefore get a number from 1
// to 7, which the modulo arithmetic below depends on.
int firstDayArg(Args a, std::size_t i) {
  if (!given(a, i)) return 1;
  const int d = whole(a[i]);
  if (d < 0 || d > 7) fail(autoerr::kInvalidCall);
  return d == 0 ? 1 : d;
}

// Position of the day in a week that begins on firstDay, 1 to 7. Weekday 1 in a week starting on
// day 2 gives (1 - 2 + 7) % 7 + 1 = 7. The added 7 keeps the left side of % from being negative.
int weekdayFrom(double serial, int firstDay) { return (autodate::weekday(serial) - firstDay + 7) % 7 + 1; }

AutoVariant fnWeekday(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant::fromInteger(std::int16_t(weekdayFrom(dateArg(a[0]), firstDayArg(a, 1))));
}

AutoVariant fnWeekdayName(Engine &, Frame &, Args a) {
  const int n = whole(a[0]);
  const bool abbreviate = given(a, 1) && a[1].toBool();
  const int first = firstDayArg(a, 2);
  if (n < 1 || n > 7) fail(autoerr::kInvalidCall);
  // The reverse of weekdayFrom: a position in the week becomes a weekday number. With the week
  // starting on day 2, position 1 gives 2 and position 7 gives (6 + 1) % 7 + 1 = 1.
  return AutoVariant(autodate::weekdayName((n - 1 + first - 1) % 7 + 1, abbreviate));
}

AutoVariant fnMonthName(Engine &, Frame &, Args a) {
  const int n = whole(a[0]);
  if (n < 1 || n > 12) fail(autoerr::kInvalidCall);
  return AutoVariant(autodate::monthName(n, given(a, 1) && a[1].toBool()));
}

// Year and month after adding months, with the day kept within the month.
long long addMonths(long long day, long long months) {
  int y, m, d;
  autodate::civilDate(day, y, m, d);
  // Counts months from year 0, so that carrying into the year is a plain division. 31 January 2023
  // plus one month is 2023 * 12 + 0 + 1 = 24277, which splits into year 2023 and month 2; the day
  // is then cut from 31 to 28.
  long long total = (long long)y * 12 + (m - 1) + months;
  // Limits the result to the years 100 to 9999. This has to come before the narrowing to int, and
  // it keeps total positive, as the / and % below need.
  if (total < 100 * 12 || total > 9999 * 12 + 11) fail(autoerr::kInvalidCall);
  const int ny = int(total / 12), nm = int(total % 12) + 1;
  return autodate::dayNumber(ny, nm, std::min(d, autodate::daysInMonth(ny, nm)));
}

// Brings seconds into 0 to 86399 and carries the rest into the day. Negative counts round
// downwards: -1 second gives extra = -1, thus the day before at 86399 seconds. Plain division
// would give 0 and leave a negative time.
double fromDaySeconds(long long day, long long seconds) {
  long long extra = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  day += extra;
  seconds -= extra * 86400;
  return autodate::serial(day, double(seconds) / 86400.0);
}

// Rounds because most times have no exact binary fraction; cutting would lose a second now and
// then. A time just before midnight can round up to 86400, which fromDaySeconds carries into the
// next day.
long long secondsOfDay(double serial) { return std::llround(autodate::timeOf(serial) * 86400.0); }

QString intervalArg(const AutoVariant &v) { return text(v).toLower(); }

AutoVariant fnDateAdd(Engine &, Frame &, Args a) {
  const QString interval = intervalArg(a[0]);
  // Null is answered before the interval is compared, so an unknown interval together with a Null
  // gives Null and no error.
  if (a[1].isNull() || a[2].isNull()) return AutoVariant::null();
  const double number = a[1].toDouble();
  const double d = dateArg(a[2]);
  // Ten thousand years are some 3.2e11 seconds: a larger count leaves the dates in every unit,
  // and a smaller one is counted exactly (Unix times of today are past 1e9 seconds).
  if (!(std::fabs(number) <= 1e13)) fail(autoerr::kInvalidCall);
  // Fractions round to the even neighbour: 2.5 months add 2, 3.5 add 4. The limit above also stops
  // NaN, and it keeps n * 3600 (at most 3.6e16) within 64 bits.
  const long long n = (long long)AutoVariant::roundHalfEven(number);
  long long day = autodate::dayOf(d);
  long long secs = secondsOfDay(d);
  // Units of months go through addMonths, which keeps the day within the target month. Units of
  // days move the day number and the smaller ones the seconds. The names "y", "d" and "w" all add
  // single days.
  if (interval == u"yyyy") day = addMonths(day, n * 12);
  else if (interval == u"q") day = addMonths(day, n * 3);
  else if (interval == u"m") day = addMonths(day, n);
  else if (interval == u"y" || interval == u"d" || interval == u"w") day += n;
  else if (interval == u"ww") day += n * 7;
  else if (interval == u"h") secs += n * 3600;
  else if (interval == u"n") secs += n * 60;
  else if (interval == u"s") secs += n;
  else fail(autoerr::kInvalidCall);
  // Only here are the seconds carried into the day. 25 hours after 18:00 is 64800 + 90000 = 154800
  // seconds, which becomes the next day at 68400, or 19:00.
  return dateResult(fromDaySeconds(day, secs));
}

// Division that rounds down for negative values too, for a positive b: floorDiv(-1, 12) is -1
// where C++ division gives 0. Without it, the units on either side of zero would merge into one.
long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The nearest day, at or before the given one, that begins a week under firstDay.
long long weekStart(long long day, int firstDay) {
  const int wd = weekdayFrom(double(day), firstDay);
  return day - (wd - 1);
}

AutoVariant fnDateDiff(Engine &, Frame &, Args a) {
  const QString interval = intervalArg(a[0]);
  if (a[1].isNull() || a[2].isNull()) return AutoVariant::null();
  const double d1 = dateArg(a[1]), d2 = dateArg(a[2]);
  const int first = firstDayArg(a, 3);
  const autodate::Parts p1 = autodate::split(d1), p2 = autodate::split(d2);
  const long long day1 = autodate::dayOf(d1), day2 = autodate::dayOf(d2);
  // Both moments as whole seconds on one scale, so that hours, minutes and seconds can be compared
  // across days.
  const long long abs1 = day1 * 86400 + secondsOfDay(d1), abs2 = day2 * 86400 + secondsOfDay(d2);
  long long r;
  // Most intervals count the boundaries crossed, not the time elapsed: 31 December to 1 January is
  // 1 "yyyy", and 10:59:59 to 11:00:00 is 1 "h". "w" is the exception and counts full spans of
  // seven days, while "ww" counts the week starts passed, which is where the first day matters.
  if (interval == u"yyyy") r = p2.year - p1.year;
  else if (interval == u"q") r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
  else if (interval == u"m") r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
  else if (interval == u"y" || interval == u"d") r = day2 - day1;
  else if (interval == u"w") r = (day2 - day1) / 7;
  else if (interval == u"ww") r = (weekStart(day2, first) - weekStart(day1, first)) / 7;
  else if (interval == u"h") r = floorDiv(abs2, 3600) - floorDiv(abs1, 3600);
  else if (interval == u"n") r = floorDiv(abs2, 60) - floorDiv(abs1, 60);
  else if (interval == u"s") r = abs2 - abs1;
  else fail(autoerr::kInvalidCall);
  // Seconds leave the Long range after about 68 years. That is reported as an overflow, since the
  // cast below would wrap to a wrong number.
  if (r < INT32_MIN || r > INT32_MAX) fail(autoerr::kOverflow);
  return AutoVariant::fromLong(std::int32_t(r));
}

// First day of week 1 of a year under the rule (1: the week of 1 January, 2: the first week of
// four days or more, 3: the first full week).
long long firstWeekStart(int year, int firstDay, int rule) {
  const long long jan1 = autodate::dayNumber(year, 1, 1);
  const long long start = weekStart(jan1, firstDay);
  // How many days of the week holding 1 January lie in the new year, 1 to 7. If 1 January is the
  // fourth day of its week, start is jan1 - 3 and this is 4: rule 2 keeps that week, rule 3 moves
  // on to jan1 + 4.
  const long long daysInFirst = start + 7 - jan1;
  if (rule == 2 && daysInFirst < 4) return start + 7;
  if (rule == 3 && daysInFirst < 7) return start + 7;
  return start;
}

AutoVariant fnDatePart(Engine &, Frame &, Args a) {
  const QString interval = intervalArg(a[0]);
  if (a[1].isNull()) return AutoVariant::null();
  const double d = dateArg(a[1]);
  const int first = firstDayArg(a, 2);
  int rule = given(a, 3) ? whole(a[3]) : 1;
  if (rule < 0 || rule > 3) fail(autoerr::kInvalidCall);
  // 0 (vbUseSystem) is taken as the rule of 1 January, so firstWeekStart only gets 1 to 3.
  if (rule == 0) rule = 1;
  const autodate::Parts p = autodate::split(d);
  const long long day = autodate::dayOf(d);
  int r;
  // Quarters come from whole division: May gives (5 - 1) / 3 + 1 = 2. The day of the year is the
  // distance from 1 January plus 1.
  if (interval == u"yyyy") r = p.year;
  else if (interval == u"q") r = (p.month - 1) / 3 + 1;
  else if (interval == u"m") r = p.month;
  else if (interval == u"y") r = int(day - autodate::dayNumber(p.year, 1, 1)) + 1;
  else if (interval == u"d") r = p.day;
  else if (interval == u"w") r = weekdayFrom(d, first);
  else if (interval == u"ww") {
    long long start = firstWeekStart(p.year, first, rule);
    // Under rules 2 and 3 the first days of January can lie before week 1. They belong to the last
    // week of the year before, so they are counted from that year's start.
    if (day < start) start = firstWeekStart(p.year - 1, first, rule);
    r = int((day - start) / 7) + 1;
  } else if (interval == u"h") r = p.hour;
  else if (interval == u"n") r = p.minute;
  else if (interval == u"s") r = p.second;
  else fail(autoerr::kInvalidCall);
  return AutoVariant::fromInteger(std::int16_t(r));
}

AutoVariant fnDateSerial(Engine &, Frame &, Args a) {
  long long y = whole(a[0]);
  const long long m = whole(a[1]);
  const long long d = whole(a[2]);
  // Two-digit years fall in the window the system gives them: 1930 to 2029.
  if (y >= 0 && y <= 29) y += 2000;
  else if (y >= 30 && y <= 99) y += 1900;
  // Months are made zero-based and joined with the year, so any month number carries.
  // DateSerial(2024, 0, 1) gives 24288 - 1 = 24287, which floorDiv splits into year 2023 and month
  // 12. The two-digit window was applied to the year as given, before this carrying.
  const long long total = y * 12 + (m - 1);
  const long long ny = floorDiv(total, 12);
  const int nm = int(total - ny * 12) + 1;
  // Checked before the cast to int and before the days are added. dateResult then checks the final
  // date again, since the days can lead out of the range.
  if (ny < 100 || ny > 9999) fail(autoerr::kInvalidCall);
  // The day is an offset from the first of the month, so it may be zero, negative or beyond the
  // month's end: DateSerial(2024, 3, 0) is the day before 1 March, 29 February.
  return dateResult(double(autodate::dayNumber(int(ny), nm, 1) + d - 1));
}

AutoVariant fnTimeSerial(Engine &, Frame &, Args a) {
  // Calculated in 64 bits because a large hour count times 3600 would overflow an int. Parts may
  // be negative: TimeSerial(12, -15, 0) is 43200 - 900 = 42300 seconds, or 11:45.
  const long long secs = (long long)whole(a[0]) * 3600 + (long long)whole(a[1]) * 60 + whole(a[2]);
  return dateResult(fromDaySeconds(0, secs));
}

AutoVariant fnDateValue(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant::fromDate(double(autodate::dayOf(dateArg(a[0]))));
}

AutoVariant fnTimeValue(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant::fromDate(autodate::timeOf(dateArg(a[0])));
}

// Only a Date or a string that parses as one answers True; a number answers False.
AutoVariant fnIsDate(Engine &, Frame &, Args a) {
  const AutoVariant &v = a[0];
  if (v.type() == VarType::Date) return AutoVariant(true);
  if (v.isString()) return AutoVariant(autodate::parse(v.stringValue()).has_value());
  return AutoVariant(false);
}

// ---- mathematics ----

AutoVariant fnAbs(Engine &, Frame &, Args a) {
  const AutoVariant v = a[0].scalar();
  switch (v.type()) {
    case VarType::Null: return v;
    case VarType::Empty: return AutoVariant::fromInteger(0);
    case VarType::Byte: return v;
    // True is -1 as a number, so its absolute value is 1, given as an Integer.
    case VarType::Boolean: return AutoVariant::fromInteger(v.boolValue() ? 1 : 0);
    case VarType::Integer:
      // -32768 has no positive counterpart among Integers, so the result widens to Long. The
      // lowest Long widens to Double below for the same reason.
      return v.integerValue() == -32768 ? AutoVariant::fromLong(32768)
                                        : AutoVariant::fromInteger(std::int16_t(std::abs(v.integerValue())));
    case VarType::Long:
      return v.longValue() == INT32_MIN ? AutoVariant::fromDouble(2147483648.0)
                                        : AutoVariant::fromLong(std::abs(v.longValue()));
    case VarType::Single: return AutoVariant::fromSingle(std::fabs(v.singleValue()));
    // A Currency is held as a whole number of ten-thousandths, so its sign can be dropped without
    // passing through Double.
    case VarType::Currency: return AutoVariant::fromCurrency(std::llabs(v.currencyValue()));
    default: return AutoVariant::fromDouble(std::fabs(v.toDouble()));
  }
}

// Runs one of the C functions and turns its special results into script errors: NaN becomes an
// invalid call, infinity an overflow. Exp(1000), for example, is an overflow.
AutoVariant math(const AutoVariant &v, double (*f)(double)) {
  if (v.isNull()) return AutoVariant::null();
  const double r = f(v.toDouble());
  if (std::isnan(r)) fail(autoerr::kInvalidCall);
  if (std::isinf(r)) fail(autoerr::kOverflow);
  return AutoVariant::fromDouble(r);
}
AutoVariant fnAtn(Engine &, Frame &, Args a) { return math(a[0], [](double x) { return std::atan(x); }); }
AutoVariant fnCos(Engine &, Frame &, Args a) { return math(a[0], [](double x) { return std::cos(x); }); }
AutoVariant fnSin(Engine &, Frame &, Args a) { return math(a[0], [](double x) { return std::sin(x); }); }
AutoVariant fnTan(Engine &, Frame &, Args a) { return math(a[0], [](double x) { return std::tan(x); }); }
AutoVariant fnExp(Engine &, Frame &, Args a) { return math(a[0], [](double x) { return std::exp(x); }); }
AutoVariant fnLog(Engine &, Frame &, Args a) {
  // The C logarithm of 0 is minus infinity, which math would report as an overflow; this test
  // makes it an invalid call. Null is let through so that math can return it.
  if (!a[0].isNull() && a[0].toDouble() <= 0) fail(autoerr::kInvalidCall);
  return math(a[0], [](double x) { return std::log(x); });
}
AutoVariant fnSqr(Engine &, Frame &, Args a) {
  if (!a[0].isNull() && a[0].toDouble() < 0) fail(autoerr::kInvalidCall);
  return math(a[0], [](double x) { return std::sqrt(x); });
}

// Int and Fix differ only below zero: for -2.5 Int gives -3 and Fix gives -2. The result keeps the
// type of the argument where it can, and whole types come back unchanged.
AutoVariant wholePart(const AutoVariant &v0, bool floorIt) {
  const AutoVariant v = v0.scalar();
  auto cut = [&](double x) { return floorIt ? std::floor(x) : std::trunc(x); };
  switch (v.type()) {
    case VarType::Null:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
      return v;
    case VarType::Empty: return AutoVariant::fromInteger(0);
    case VarType::Boolean: return AutoVariant::fromInteger(v.boolValue() ? -1 : 0);
    case VarType::Single: return AutoVariant::fromSingle(float(cut(v.singleValue())));
    case VarType::Currency: {
      const long long c = v.currencyValue();
      long long q = c / 10000;
      // Division cuts towards zero, so Int needs one step down when a negative amount has a
      // fraction. -2.5 is held as -25000: q is -2 with a remainder, and becomes -3. An exact
      // -20000 has no remainder and stays -2.
      if (floorIt && c < 0 && c % 10000) --q;
      return AutoVariant::fromCurrency(q * 10000);
    }
    case VarType::Date: return AutoVariant::fromDate(cut(v.dateValue()));
    default: return AutoVariant::fromDouble(cut(v.toDouble()));
  }
}
AutoVariant fnInt(Engine &, Frame &, Args a) { return wholePart(a[0], true); }
AutoVariant fnFix(Engine &, Frame &, Args a) { return wholePart(a[0], false); }

AutoVariant fnSgn(Engine &, Frame &, Args a) {
  // Null is an error here, whereas Abs, Int and Round pass it through.
  if (a[0].isNull()) fail(autoerr::kInvalidUseOfNull);
  const double d = a[0].toDouble();
  return AutoVariant::fromInteger(std::int16_t(d < 0 ? -1 : d > 0 ? 1 : 0));
}

AutoVariant fnRound(Engine &, Frame &, Args a) {
  const AutoVariant v = a[0].scalar();
  const int digits = given(a, 1) ? whole(a[1]) : 0;
  // Tested before the type, so a negative digit count fails even for whole numbers and for Null.
  if (digits < 0) fail(autoerr::kInvalidCall);
  switch (v.type()) {
    case VarType::Null: return v;
    case VarType::Empty: return AutoVariant::fromInteger(0);
    case VarType::Byte: case VarType::Integer: case VarType::Long: return v;
    case VarType::Boolean: return AutoVariant::fromInteger(v.boolValue() ? -1 : 0);
    default: break;
  }
  const double x = v.toDouble();
  // 10^22 is the largest power of ten that a Double holds exactly, so more digits than that are
  // treated as 22.
  const double scale = std::pow(10.0, std::min(digits, 22));
  // Halves go to the even neighbour: Round(2.5) is 2, and Round(0.125, 2) scales to 12.5, rounds
  // to 12 and gives 0.12.
  double r = AutoVariant::roundHalfEven(x * scale) / scale;
  // Beyond 1e16 a scaled Double has no fraction left to round, and scaling back could only add
  // error. The value is then kept as it was, as it is when scaling overflows.
  if (!std::isfinite(r) || std::fabs(x * scale) > 1e16) r = x;
  switch (v.type()) {
    case VarType::Single: return AutoVariant::fromSingle(float(r));
    case VarType::Currency: return AutoVariant::fromCurrency(AutoVariant::fromDouble(r).toCurrency());
    case VarType::Date: return AutoVariant::fromDate(r);
    default: return AutoVariant::fromDouble(r);
  }
}

// The digits show the two's complement bits in the width of the argument's type, so an Integer -1
// gives FFFF in Hex and a Long -1 gives FFFFFFFF.
QString radix(const AutoVariant &v0, int base) {
  const AutoVariant v = v0.scalar();
  std::uint32_t bits;
  switch (v.type()) {
    case VarType::Empty: return QStringLiteral("0");
    case VarType::Byte: bits = v.byteValue(); break;
    // The cast to 16 bits comes before the widening; without it the sign would fill the upper half
    // and -1 would print as a Long.
    case VarType::Integer: bits = std::uint16_t(v.integerValue()); break;
    case VarType::Boolean: bits = v.boolValue() ? 0xFFFF : 0; break;
    default: bits = std::uint32_t(v.toLong()); break;
  }
  return QString::number(bits, base).toUpper();
}
AutoVariant fnHex(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(radix(a[0], 16));
}
AutoVariant fnOct(Engine &, Frame &, Args a) {
  if (a[0].isNull()) return AutoVariant::null();
  return AutoVariant(radix(a[0], 8));
}

// The generator: x = (x * 1140671485 + 12820163) mod 2^24, the value x / 2^24.
float nextRnd(Engine &e) {
  // The unsigned product may wrap, which does no harm: it wraps at a multiple of 2^24 and the mask
  // keeps only the low 24 bits. A seed of 0 becomes 12820163, which gives about 0.764.
  e.rndSeed = (e.rndSeed * 1140671485u + 12820163u) & 0xFFFFFFu;
  // A Single holds every 24-bit whole number exactly, so the quotient is never rounded up to 1.
  return float(e.rndSeed) / 16777216.0f;
}

AutoVariant fnRnd(Engine &e, Frame &, Args a) {
  if (given(a, 0)) {
    const float n = a[0].toSingle();
    // Rnd(0) repeats the number last made; before the first one, that is the seed's own.
    if (n == 0) return AutoVariant::fromSingle(float(e.rndSeed) / 16777216.0f);
    // A negative argument sets the seed from its own bits, so the same argument gives the same
    // number and sequence each time. -1 has the bits BF800000; adding the top byte and masking
    // gives 8000BF. Control then goes on to nextRnd, while a positive argument leaves the seed
    // alone and only draws the next number.
    if (n < 0) {
      std::uint32_t bits;
      std::memcpy(&bits, &n, sizeof bits);
      e.rndSeed = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
  }
  return AutoVariant::fromSingle(nextRnd(e));
}

AutoVariant fnRandomize(Engine &e, Frame &, Args a) {
  // Without an argument the time of day is the seed, so runs at different times get different
  // sequences.
  const double seed = given(a, 0) ? a[0].toDouble() : double(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0;
  std::uint64_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  std::uint32_t hi = std::uint32_t(bits >> 32);
  // Only the upper half of the Double is used. Its two 16-bit halves are combined and moved to
  // bits 8 to 23: 1.0 has the upper half 3FF00000, which gives 3FF0 and then 3FF000.
  hi = ((hi & 0xFFFF) ^ (hi >> 16)) << 8;
  // The lowest byte of the old seed survives, so the same argument to Randomize repeats a sequence
  // only if that byte is the same too. A script gets this by calling Rnd with a fixed negative
  // number first.
  e.rndSeed = (e.rndSeed & 0xFF) | (hi & 0xFFFF00u);
  return AutoVariant();
}

}  // namespace

namespace builtins {
// Same form as kOtherFunctions: name, fewest and most arguments, function. A function that gains
// an optional argument needs a higher maximum here and a given() test before it reads the
// argument. The null row ends the table.
const BuiltinDef kDateMathFunctions[] = {
    {"Now", 0, 0, fnNow},
    {"Date", 0, 0, fnDate},
    {"Time", 0, 0, fnTime},
    {"Timer", 0, 0, fnTimer},
    {"Year", 1, 1, fnYear},
    {"Month", 1, 1, fnMonth},
    {"Day", 1, 1, fnDay},
    {"Hour", 1, 1, fnHour},
    {"Minute", 1, 1, fnMinute},
    {"Second", 1, 1, fnSecond},
    {"Weekday", 1, 2, fnWeekday},
    {"WeekdayName", 1, 3, fnWeekdayName},
    {"MonthName", 1, 2, fnMonthName},
    {"DateAdd", 3, 3, fnDateAdd},
    {"DateDiff", 3, 5, fnDateDiff},
    {"DatePart", 2, 4, fnDatePart},
    {"DateSerial", 3, 3, fnDateSerial},
    {"TimeSerial", 3, 3, fnTimeSerial},
    {"DateValue", 1, 1, fnDateValue},
    {"TimeValue", 1, 1, fnTimeValue},
    {"IsDate", 1, 1, fnIsDate},
    {"Abs", 1, 1, fnAbs},
    {"Atn", 1, 1, fnAtn},
    {"Cos", 1, 1, fnCos},
    {"Sin", 1, 1, fnSin},
    {"Tan", 1, 1, fnTan},
    {"Exp", 1, 1, fnExp},
    {"Log", 1, 1, fnLog},
    {"Sqr", 1, 1, fnSqr},
    {"Int", 1, 1, fnInt},
    {"Fix", 1, 1, fnFix},
    {"Sgn", 1, 1, fnSgn},
    {"Round", 1, 2, fnRound},
    {"Hex", 1, 1, fnHex},
    {"Oct", 1, 1, fnOct},
    {"Rnd", 0, 1, fnRnd},
    {"Randomize", 0, 1, fnRandomize},
    {nullptr, 0, 0, nullptr},
};
}  // namespace builtins

}  // namespace vbs
