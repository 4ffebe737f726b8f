// Date and time formats: every conversion, the "#" flag, time zones, formats that name no
// conversion, and the length limit.
#include <gtest/gtest.h>

#include "core/strftime.h"
#include "tests/core/albumfixtures.h"
#include "tests/core/displaystring_fixture.h"

namespace {

using dstest::AppStateGuard;

constexpr std::int64_t kThursday = 1577934245;  // 2020-01-02 03:04:05 UTC
constexpr std::int64_t kMonday = 1615827600;    // 2021-03-15 17:00:00 UTC
constexpr std::int64_t kSunday = 1672531200;    // 2023-01-01 00:00:00 UTC

// Pins the zone to UTC and the default locale to US English before each test, because day names,
// %p, %x and the hour depend on them. gtest builds a new fixture for each test, so a zone set
// inside one test is UTC again in the next.
class StrftimeTest : public ::testing::Test {
 protected:
  StrftimeTest() {
    AppStateGuard::SetTimeZone("UTC");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  AppStateGuard state;
};

TEST_F(StrftimeTest, EveryConversion) {
  struct Case {
    std::int64_t time;
    const char16_t *format;
    const char16_t *expected;
  };
  // The three times tell apart conversions that often agree. 2023-01-01 is a Sunday, so %U, whose
  // weeks start on Sunday, gives 01 while %W, whose weeks start on Monday, still gives 00.
  // Conversions that do not exist, such as %Q, come out as written, flag included.
  const Case cases[] = {
      {kThursday, u"%Y/%m/%d - %H:%M:%S", u"2020/01/02 - 03:04:05"},
      {kThursday, u"%a %A %b %B", u"Thu Thursday Jan January"},
      {kThursday, u"%d %H %I %j %m %M %p %S", u"02 03 03 002 01 04 AM 05"},
      {kThursday, u"%y %Y %w %U %W", u"20 2020 4 00 00"},
      {kMonday, u"%U %W %j %w %I %p", u"11 11 074 1 05 PM"},
      {kSunday, u"%U %W %I %p", u"01 00 12 AM"},
      {kThursday, u"%x|%X|%c", u"1/2/20|03:04:05|1/2/20 03:04:05"},
      {kThursday, u"%#x|%#c", u"Thursday, January 2, 2020|Thursday, January 2, 2020 03:04:05"},
      {kThursday, u"%#d/%#m/%#y %#H:%#M %#j %#I %#X", u"2/1/20 3:4 2 3 3:04:05"},
      {kThursday, u"%#a %#B %#p %#%", u"Thu January AM %"},
      {kThursday, u"%z %Z", u"+0000 UTC"},
      {kThursday, u"100%% %Q %#Q %", u"100% %Q %#Q %"},
      {kThursday, u"%#", u"%#"},
      {kThursday, u"", u""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatLocalTime(c.time, QString::fromUtf16(c.format), 1000), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.format).toStdString();
}

TEST_F(StrftimeTest, LocalTimeFollowsTheTimeZone) {
  // POSIX zone strings count hours west of UTC, so ABC-2 lies two hours east and 03:04 becomes
  // 05:04. XYZ+5:30 lies west: 03:04 less 5:30 is 21:34 on the day before, hence day 01.
  AppStateGuard::SetTimeZone("ABC-2");
  EXPECT_EQ(FormatLocalTime(kThursday, u"%H:%M %z %Z", 100), QStringLiteral("05:04 +0200 ABC"));
  AppStateGuard::SetTimeZone("XYZ+5:30");
  EXPECT_EQ(FormatLocalTime(kThursday, u"%d %H:%M %z", 100), QStringLiteral("01 21:34 -0530"));
}

TEST_F(StrftimeTest, OutputStopsAtTheGivenLength) {
  EXPECT_EQ(FormatLocalTime(kThursday, u"%A%A%A", 5), QStringLiteral("Thurs"));
  EXPECT_EQ(FormatLocalTime(kThursday, u"%Y", 0), QString());
  // The 100000 signs form 50000 pairs of one % each, so the uncut output would be 50001
  // characters.
  EXPECT_EQ(FormatLocalTime(kThursday, QString(100000, QLatin1Char('%')).append(QLatin1Char('c')), 64).size(), 64);
}

TEST_F(StrftimeTest, TimesBeforeAndFarAfter1970) {
  EXPECT_EQ(FormatLocalTime(-86400, u"%Y-%m-%d", 100), QStringLiteral("1969-12-31"));
  // The last second of the year 9999, a value that needs more than 32 bits.
  EXPECT_EQ(FormatLocalTime(253402300799, u"%Y-%m-%d %H:%M:%S", 100), QStringLiteral("9999-12-31 23:59:59"));
  // A time the system cannot break down gives nothing rather than garbage.
  EXPECT_EQ(FormatLocalTime(INT64_MAX, u"%Y", 100), QString());
}

}  // namespace
