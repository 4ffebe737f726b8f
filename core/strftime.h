// Date and time formatting with strftime-style conversions ("%Y/%m/%d - %H:%M:%S"), in local time,
// as the "DateTimeFormat" setting and the display strings use it. Written here rather than taken
// from the C library so that every format is safe: an unknown conversion is copied as it stands
// instead of being undefined, and the output never grows past the length the caller allows.
//
// Conversions: %a %A %b %B (day and month names of the default locale), %c (date and time),
// %d %H %I %j %m %M %S %U %w %W %y %Y (numbers), %p (AM/PM text), %x (date), %X (time),
// %z (offset from UTC, "+hhmm"), %Z (time-zone abbreviation), %% ("%"). The "#" flag after "%"
// removes leading zeros from the numbers and makes %c and %x use the long date form; it changes
// nothing for the other conversions.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <cstdint>

// Formats a time value (seconds since 1 January 1970 UTC) as local time. At most maxLength
// characters are produced (never half a surrogate pair). A time the system cannot convert gives
// an empty text.
QString FormatLocalTime(std::int64_t time, QStringView format, qsizetype maxLength);
