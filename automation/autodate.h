// Automation dates: days since 30 December 1899 with the time of day as the fraction (for days
// before that date the fraction still counts forward from midnight). Splitting, building,
// parsing and the fixed English formats that scripts see when a date becomes text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <optional>

namespace autodate {

// 1 January 100 and 31 December 9999 23:59:59, the range automation dates may hold.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.999988426;

struct Parts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// Day number (0 = 30 December 1899) of a proleptic Gregorian date; month and day must be valid.
long long dayNumber(int year, int month, int day);
void civilDate(long long dayNumber, int &year, int &month, int &day);
int daysInMonth(int year, int month);

// A serial from a day number and a time of day in [0, 1).
double serial(long long dayNumber, double timeOfDay);
// The day number and the time of day (rounded to the second) of a serial.
long long dayOf(double serial);
double timeOf(double serial);
Parts split(double serial);
bool inRange(double serial);

// Weekday 1 (Sunday) to 7.
int weekday(double serial);

// Reads a date, a time or both the way scripts write them in English ("1/31/2024",
// "2024-01-31", "31 January 2024", "Jan 31, 2024 3:04 PM", "15:04:05"); nothing when the text
// is no date. A two-digit year below 30 is in the 2000s.
std::optional<double> parse(QStringView text);

// The text of a date as scripts get it: the date alone when there is no time, the time alone on
// day 0, else both.
QString toText(double serial);
QString shortDate(double serial);  // 1/31/2024
QString longDate(double serial);   // Wednesday, January 31, 2024
QString longTime(double serial);   // 3:04:05 PM
QString shortTime(double serial);  // 15:04

QString monthName(int month, bool abbreviate);
QString weekdayName(int weekday, bool abbreviate);  // 1 = Sunday

}  // namespace autodate
