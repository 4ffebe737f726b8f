// The text forms of colours, fonts, rectangles and number lists.
#include <gtest/gtest.h>

#include "core/valueforms.h"

namespace {

TEST(ValueForms, ColourReadsThreeComponentsOfEightBits) {
  struct Case { const char *text; COLORREF expected; } cases[] = {
      {"192,192,192", RGB(192, 192, 192)},
      {"10 20 30", RGB(10, 20, 30)},          // blanks separate like commas
      {"10, 20 ,30", RGB(10, 20, 30)},         // runs of separators are one
      {"300,0,0", RGB(44, 0, 0)},              // low 8 bits
      {"1,2,3,4,5", RGB(1, 2, 3)},             // later numbers ignored
      {"7", RGB(7, 0, 0)},                     // missing ones are 0
      {"", RGB(0, 0, 0)},
      {"x,12abc,-1", RGB(0, 12, 255)},         // leading digits; -1 keeps its low byte
  };
  for (const Case &c : cases) EXPECT_EQ(StringToColor(QString::fromUtf8(c.text)), c.expected) << c.text;
  EXPECT_EQ(ColorToString(RGB(1, 128, 255)), QStringLiteral("1,128,255"));
}

TEST(ValueForms, FontReadsFaceAndNumbersInOrder) {
  LOGFONT lf = StringToLogFont(QStringLiteral("Arial,-13,2,700,1,1,1,900,450"));
  EXPECT_EQ(lf.lfFaceName, QStringLiteral("Arial"));
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWidth, 2);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfOrientation, 450);
  EXPECT_EQ(lf.lfCharSet, LOGFONT::DEFAULT_CHARSET);
  EXPECT_EQ(LogFontToString(lf), QStringLiteral("Arial,-13,2,700,1,1,1,900,450"));

  // Escapement and orientation are written only when one of them is set.
  const LOGFONT plain = StringToLogFont(QStringLiteral("Courier New,16,0,400,0,0,0"));
  EXPECT_EQ(LogFontToString(plain), QStringLiteral("Courier New,16,0,400,0,0,0"));

  // Missing numbers stay 0; an empty text is an all-zero record; long faces are cut to 31.
  const LOGFONT partial = StringToLogFont(QStringLiteral("Arial,8"));
  EXPECT_EQ(partial.lfHeight, 8);
  EXPECT_EQ(partial.lfWeight, 0);
  EXPECT_EQ(StringToLogFont(QString()), LOGFONT());
  EXPECT_EQ(StringToLogFont(QString(40, QLatin1Char('F')) + QStringLiteral(",1")).lfFaceName.size(), 31);
  // Only the first 255 characters count.
  const LOGFONT cut = StringToLogFont(QStringLiteral("A,") + QString(253, QLatin1Char('0')) + QStringLiteral("7,9"));
  EXPECT_EQ(cut.lfHeight, 0);
  EXPECT_EQ(cut.lfWidth, 0);
}

TEST(ValueForms, RectanglesAndNumberLists) {
  EXPECT_EQ(StringToRect(QStringLiteral("-1,-1,799,599")), (RECT{-1, -1, 799, 599}));
  EXPECT_EQ(StringToRect(QStringLiteral("5,6")), (RECT{5, 6, 0, 0}));
  EXPECT_EQ(StringToRect(QStringLiteral("1,,2,3,4")), (RECT{1, 2, 3, 4}));  // empty field skipped
  EXPECT_EQ(RectToString(RECT{1, -2, 3, 4}), QStringLiteral("1,-2,3,4"));

  // A missing number leaves its value unchanged.
  int values[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(StringToNumbers(QStringLiteral("1,2,3"), values, 6), 3);
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(values[3], 9);
}

}  // namespace
