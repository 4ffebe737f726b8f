// The argument reader of the display strings: blanks, quotes, commas and the closing bracket, and
// every way a list fails to read.
#include <gtest/gtest.h>

#include "core/displaystring.h"
#include "tests/core/albumfixtures.h"

namespace {

struct ArgCase {
  const char16_t *text;
  bool ok;
  const char16_t *first;
  const char16_t *second;
  int end;  // the position after reading (unchanged on failure)
};

TEST(DisplayStringArgs, ReadingRules) {
  const ArgCase cases[] = {
      {u"x", true, u"", u"", 0},
      {u"", true, u"", u"", 0},
      {u"[]", true, u"", u"", 2},
      {u"[ \t]rest", true, u"", u"", 4},
      {u"[a]", true, u"a", u"", 3},
      {u"[a,b]", true, u"a", u"b", 5},
      {u"[ a ,\tb ]", true, u"a", u"b", 9},
      {u"[a,b,c]", true, u"a", u"c", 7},
      {u"[a,]", true, u"a", u"", 4},
      {u"[%FN,3]tail", true, u"%FN", u"3", 7},
      {u"[\"a, b]\",c]", true, u"a, b]", u"c", 11},
      {u"[\"a\"\"b\"]", true, u"a\"\"b", u"", 8},
      {u"[\"\",b]", true, u"", u"b", 6},
      {u"[\"a\" , b]", true, u"a", u"b", 9},
      {u"[a[b]", true, u"a[b", u"", 5},
      // Failures: text after an argument, commas without an argument before them, quotes that open
      // late or are followed by text, the end of the text before "]".
      {u"[a b]", false, u"", u"", 0},
      {u"[,a]", false, u"", u"", 0},
      {u"[a,,b]", false, u"", u"", 0},
      {u"[a\"b\"]", false, u"", u"", 0},
      {u"[\"a\"b]", false, u"", u"", 0},
      {u"[a", false, u"", u"", 0},
      {u"[\"a]", false, u"", u"", 0},
      {u"[a,b", false, u"", u"", 0},
      {u"[", false, u"", u"", 0},
  };
  for (const ArgCase &c : cases) {
    const QString text = QString::fromUtf16(c.text);
    QString first = QStringLiteral("stale"), second = QStringLiteral("stale");
    qsizetype pos = 0;
    EXPECT_EQ(ParseDisplayStringArgs(text, pos, first, second), c.ok) << text.toStdString();
    EXPECT_EQ(first, QString::fromUtf16(c.first)) << text.toStdString();
    EXPECT_EQ(second, QString::fromUtf16(c.second)) << text.toStdString();
    EXPECT_EQ(pos, c.end) << text.toStdString();
  }
}

TEST(DisplayStringArgs, ReadsFromTheGivenPosition) {
  const QString text = QStringLiteral("%LE[abc,2] and more");
  qsizetype pos = 3;
  QString first, second;
  ASSERT_TRUE(ParseDisplayStringArgs(text, pos, first, second));
  EXPECT_EQ(first, QStringLiteral("abc"));
  EXPECT_EQ(second, QStringLiteral("2"));
  EXPECT_EQ(text.mid(pos), QStringLiteral(" and more"));
  pos = text.size();
  EXPECT_TRUE(ParseDisplayStringArgs(text, pos, first, second));
  EXPECT_EQ(pos, text.size());
}

}  // namespace
