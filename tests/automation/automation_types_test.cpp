// The value and dispatch types: conversions between variant subtypes with the scripting rules,
// numbers and dates read from and written to text, arrays, and the table-driven dispatch of the
// program's objects (ids by position, names without case, argument checks and conversions).
#include <gtest/gtest.h>

#include <cmath>

#include "automation/autodate.h"
#include "automation/autoerror.h"
#include "tests/automation/scripttesthelpers.h"

namespace {

// Runs f and gives back the number of the AutoError it throws, or 0 when f returns normally. Other
// exception types are not caught here, so they reach gtest as failures of the test.
int errorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const AutoError &e) {
    return e.number();
  }
  return 0;
}

TEST(AutoVariant, ConversionsFollowTheScriptingRules) {
  // Halves round to the even neighbour: 2.5 gives 2 here and 3.5 gives 4 on the next line.
  // Rounding halves up would give 3 for the first, and cutting off would give 3 for the second.
  EXPECT_EQ(AutoVariant(QStringLiteral(" 2.5 ")).toInteger(), 2);
  EXPECT_EQ(AutoVariant(3.5).toLong(), 4);
  EXPECT_EQ(AutoVariant(QStringLiteral("&HFF")).toLong(), 255);
  EXPECT_EQ(AutoVariant(QStringLiteral("1,234")).toLong(), 1234);
  EXPECT_TRUE(AutoVariant(QStringLiteral("TRUE")).toBool());
  // The raw currency value counts ten-thousandths, so 12345 is 1.2345 and -15000 is -1.5, written
  // without its trailing zeros.
  EXPECT_EQ(AutoVariant::fromCurrency(12345).toString(), QStringLiteral("1.2345"));
  EXPECT_EQ(AutoVariant::fromCurrency(-15000).toString(), QStringLiteral("-1.5"));
  EXPECT_EQ(AutoVariant(true).toString(), QStringLiteral("True"));
  EXPECT_EQ(AutoVariant(-0.0).toString(), QStringLiteral("0"));
  EXPECT_EQ(AutoVariant().toLong(), 0);
  // An Integer has 16 bits and ends at 32767, so 40000 must raise an error and not wrap round.
  EXPECT_EQ(errorOf([] { AutoVariant(40000.0).toInteger(); }), autoerr::kOverflow);
  EXPECT_EQ(errorOf([] { AutoVariant(QStringLiteral("x1")).toDouble(); }), autoerr::kTypeMismatch);
  EXPECT_EQ(errorOf([] { AutoVariant::null().toString(); }), autoerr::kInvalidUseOfNull);
  EXPECT_EQ(errorOf([] { AutoVariant(1).toObject(); }), autoerr::kObjectRequired);
  EXPECT_FALSE(AutoVariant::parseNumber(QStringLiteral("")).has_value());
  // An exponent mark without digits makes the whole text invalid; the 1 before it is not taken
  // alone.
  EXPECT_FALSE(AutoVariant::parseNumber(QStringLiteral("1e")).has_value());
  // No digit is needed before the point: -.5 times 10 is -5.
  EXPECT_EQ(*AutoVariant::parseNumber(QStringLiteral("-.5e1")), -5.0);
}

TEST(AutoVariant, ReferencesAndArraysShareOnlyWhatTheyShould) {
  AutoVariant target(1);
  AutoVariant ref = AutoVariant::reference(&target);
  AutoVariant refToRef = AutoVariant::reference(&ref);
  ref.value() = AutoVariant(QStringLiteral("changed"));
  EXPECT_EQ(target.toString(), QStringLiteral("changed"));
  EXPECT_EQ(refToRef.value().toString(), QStringLiteral("changed")) << "a reference to a reference is one reference";

  // Each pair is a lower bound and a number of elements, not two bounds. The first index runs from
  // 0 to 1 and the second from 0 to 2, so {1, 2} is the last element and {2, 0} further down is
  // already outside.
  AutoVariant a = AutoVariant::fromArray(AutoArray::create({{0, 2}, {0, 3}}));
  const int idx[] = {1, 2};
  *a.mutableArray().at(idx) = AutoVariant(7);
  AutoVariant b = a;
  *b.mutableArray().at(idx) = AutoVariant(8);
  // Writing 8 through b must leave the 7 in a, although b began as a copy of a.
  EXPECT_EQ(a.arrayValue()->at(idx)->toLong(), 7);
  EXPECT_EQ(b.arrayValue()->at(idx)->toLong(), 8);
  const int outside[] = {2, 0};
  EXPECT_EQ(a.arrayValue()->at(outside), nullptr);
  // The last argument asks to keep the elements. The second dimension grows from 3 to 5 while the
  // first stays at 2.
  b.mutableArray().resize({{0, 2}, {0, 5}}, true);
  EXPECT_EQ(b.arrayValue()->at(idx)->toLong(), 8) << "changing the last dimension keeps elements";
  // Only the last dimension may change while elements are kept; here the first would go from 2 to
  // 3.
  EXPECT_EQ(errorOf([&] { b.mutableArray().resize({{0, 3}, {0, 5}}, true); }), autoerr::kSubscriptOutOfRange);
  // The product is 10,000,000,000 elements, more than 32 bits can count, and must be refused with
  // an error.
  EXPECT_EQ(errorOf([] { AutoArray::create({{0, 100000}, {0, 100000}}); }), autoerr::kOutOfMemory);
}

TEST(AutoDate, ReadsAndWritesDates) {
  struct Case {
    const char *text;
    // What toText makes of the parsed date, or nullptr where parse must refuse the text. Two-digit
    // years turn at 30: 29 is 2029 and 30 is 1930.
    const char *written;
  } cases[] = {
      {"1/31/2024", "1/31/2024"},
      {"2024-01-31", "1/31/2024"},
      {"31 January 2024", "1/31/2024"},
      {"Jan 31, 2024 3:04 PM", "1/31/2024 3:04:00 PM"},
      {"15:04:05", "3:04:05 PM"},
      {"12:00 AM", "12:00:00 AM"},
      {"1/1/29", "1/1/2029"},
      {"1/1/30", "1/1/1930"},
      {"2/29/2023", nullptr},
      {"13/13/2024", nullptr},
      {"25:00", nullptr},
      {"hello", nullptr},
  };
  for (const Case &c : cases) {
    const auto d = autodate::parse(QString::fromLatin1(c.text));
    if (!c.written) {
      EXPECT_FALSE(d.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(autodate::toText(*d), QString::fromLatin1(c.written)) << c.text;
  }
  // Before 30 December 1899 the fraction still counts forward from midnight.
  const autodate::Parts p = autodate::split(-1.25);
  // The whole part, -1, is the day before 30 December 1899, and 0.25 of 24 hours is 6 o'clock.
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  EXPECT_EQ(autodate::dayNumber(2024, 1, 31), 45322);
}

TEST(TableDispatch, IdsByPositionNamesWithoutCaseAndArgumentChecks) {
  AutoObject item(new fakeauto::FakeItem(QStringLiteral("Name"), QStringLiteral("/a.jpg"), 5, 1));
  EXPECT_EQ(item->memberId(u"SFILENAME"), 2);
  EXPECT_EQ(item->memberId(u"describe"), 5);
  EXPECT_EQ(item->memberId(u"nothing"), AutoDispatch::kUnknownMember);
  EXPECT_EQ(item->invoke(AutoDispatch::kDefaultMember, autoinvoke::kPropertyGet, {}).toString(), QStringLiteral("Name"));
  AutoVariant width(QStringLiteral("42"));
  // The text "42" is converted before it is stored, which the Long read back next shows.
  item->invoke(3, autoinvoke::kPropertyPut, std::span<AutoVariant>(&width, 1));
  EXPECT_EQ(item->invoke(3, autoinvoke::kPropertyGet, {}).type(), VarType::Long) << "arguments take the declared type";
  EXPECT_EQ(item->invoke(3, autoinvoke::kPropertyGet, {}).toLong(), 42);
  AutoVariant two[] = {AutoVariant(QStringLiteral("a")), AutoVariant(1)};
  // The span covers just the first of the two elements, so the call passes one argument; the
  // second parameter can be left out, but the first cannot, as the next check shows.
  EXPECT_EQ(item->invoke(5, autoinvoke::kMethod, std::span<AutoVariant>(two, 1)).toString(), QStringLiteral("a Name"));
  EXPECT_EQ(errorOf([&] { item->invoke(5, autoinvoke::kMethod, {}); }), autoerr::kWrongArgumentCount);
  EXPECT_EQ(errorOf([&] { item->invoke(99, autoinvoke::kMethod, {}); }), autoerr::kNoSuchMember);
  AutoVariant bad(QStringLiteral("wide"));
  EXPECT_EQ(errorOf([&] { item->invoke(3, autoinvoke::kPropertyPut, std::span<AutoVariant>(&bad, 1)); }), autoerr::kTypeMismatch);
  AutoVariant index = AutoVariant::fromLong(0);
  EXPECT_EQ(errorOf([&] { item->invoke(1, autoinvoke::kPropertyGet, std::span<AutoVariant>(&index, 1)); }),
            autoerr::kWrongArgumentCount)
      << "an index on a text property";
  AutoObject list(new fakeauto::FakeCollection(1, false));
  EXPECT_EQ(errorOf([&] { list->invoke(AutoDispatch::kDefaultMember, autoinvoke::kPropertyGet, {}); }), autoerr::kNoSuchMember)
      << "an object without a default member";
}

}  // namespace
