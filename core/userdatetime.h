// Reading a date and time that the user typed, in the forms of the user's locale (short and long
// date and time formats), the ISO forms, and the plain numeric forms "d/m/y", "y-m-d", "h:mm",
// "h:mm:ss PM" with the day-month order of the locale. Two-digit years 0-29 are 2000-2029, 30-99
// are 1930-1999.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QStringView>
#include <QtCore/QTime>

// False when the text is no date and no time. A text without a date gives an invalid date; one
// without a time gives 00:00:00.
bool ParseUserDateTime(QStringView text, QDate *date, QTime *time);
