// Date and time pictures: the format texts that album files store for date and time custom fields
// ("dd/MM/yyyy", "HH:mm:ss", "h:mm tt", quoted literals in single quotes), as the system that
// wrote them defines them, and the user's default formats in that same form.
#pragma once

#include <QtCore/QString>

struct SystemTime;

// Formats calendar fields with a date picture (timeFormat false: d dd ddd dddd M MM MMM MMMM y yy
// yyyy gg) or a time picture (timeFormat true: h hh H HH m mm s ss t tt). Day and month names and
// the AM/PM texts come from the user's locale; other characters are copied.
QString FormatDatePicture(const SystemTime &time, const QString &picture, bool timeFormat);

// The user's short-date and time formats, as pictures.
QString DefaultShortDatePicture();
QString DefaultTimePicture();
// A Qt date/time format turned into a picture of the form above.
QString QtFormatToDatePicture(const QString &qtFormat);
