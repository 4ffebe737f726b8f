// The path, link and conversion helpers.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>

#include "core/app.h"
#include "core/helpers.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

TEST(Helpers, MakeRelativeURL) {
  struct Case { const char *path; const char *base; bool escape; const char *url; int absolute; } cases[] = {
      // Paths written on a system with drive letters keep their results.
      {"D:\\Album\\Pics\\a b.jpg", "D:\\Album", false, "Pics/a%20b.jpg", 0},
      {"D:\\Album\\Pics\\a b.jpg", "D:\\Album\\Other", false, "../Pics/a%20b.jpg", 0},
      {"D:\\Album\\Pics\\a b.jpg", "E:\\Web", false, "file:///D|/Album/Pics/a%20b.jpg", 1},
      {"D:\\album\\x.jpg", "d:\\ALBUM", false, "x.jpg", 0},  // drive paths compare without case
      {"C:\\x\\y.jpg", "", false, "file:///C|/x/y.jpg", 1},
      {"C:\\x\\y z.jpg", "", true, "file%3a///C%7c/x/y%20z.jpg", 1},  // the flag escapes from the start
      // Paths of this system.
      {"/home/x/web/pics/a b.jpg", "/home/x/web", false, "pics/a%20b.jpg", 0},
      {"/home/x/pics/a.jpg", "/home/x/web/", false, "../pics/a.jpg", 0},
      {"/home/x/a b.jpg", "/srv/web", false, "file:///home/x/a%20b.jpg", 1},
      {"/home/Web/a.jpg", "/home/web", false, "../Web/a.jpg", 0},  // case counts here
      {"/home/website/a.jpg", "/home/web", false, "../website/a.jpg", 0},  // a folder boundary
      {"pics/a#1.jpg", "", false, "pics/a%231.jpg", 0},
  };
  for (const Case &c : cases) {
    AbsoluteLinkCount() = 0;
    QString path = QString::fromUtf8(c.path);
    const QString &result = MakeRelativeURL(path, QString::fromUtf8(c.base), c.escape);
    EXPECT_EQ(result, QString::fromUtf8(c.url)) << c.path << " in " << c.base;
    EXPECT_EQ(&result, &path);
    EXPECT_EQ(AbsoluteLinkCount(), c.absolute) << c.path;
    // The form for worker threads gives the same link and counts nothing.
    bool absolute = c.absolute == 0;
    EXPECT_EQ(RelativeURL(QString::fromUtf8(c.path), QString::fromUtf8(c.base), c.escape, &absolute), result);
    EXPECT_EQ(absolute, c.absolute == 1) << c.path;
    EXPECT_EQ(AbsoluteLinkCount(), c.absolute) << c.path;
  }
}

TEST(Helpers, EscapeURL) {
  struct Case { const char *in; int start; const char *out; } cases[] = {
      {"50%", 0, "50%25"},
      {"a b;c?d:e@f&g=h+i$j,k\"l<m>n#o{p}q|r\\s^t[u]v`w", 0,
       "a%20b%3bc%3fd%3ae%40f%26g%3dh%2bi%24j%2ck%22l%3cm%3en%23o%7bp%7dq%7cr%5cs%5et%5bu%5dv%60w"},
      {"a b c", 2, "a b%20c"},
      {"/x/y-z_.~!*'()", 0, "/x/y-z_.~!*'()"},  // outside the set
      {"é ü", 0, "é%20ü"},                       // non-ASCII stays
  };
  for (const Case &c : cases) {
    QString text = QString::fromUtf8(c.in);
    EscapeURL(text, false, c.start);
    EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    QString flagged = QString::fromUtf8(c.in);
    EscapeURL(flagged, true, c.start);
    EXPECT_EQ(flagged, text) << "the flag does not change the set";
  }
}

TEST(Helpers, CreateDirectoryPath) {
  TempDir dir;
  // With the file flag the folders above the file are made, not the file.
  EXPECT_TRUE(CreateDirectoryPath(dir.file("a/b/c.txt"), true));
  EXPECT_TRUE(QFileInfo(dir.file("a/b")).isDir());
  EXPECT_FALSE(QFileInfo::exists(dir.file("a/b/c.txt")));
  // A path from elsewhere may separate with backslashes.
  EXPECT_TRUE(CreateDirectoryPath(dir.path() + QStringLiteral("\\d\\e"), false));
  EXPECT_TRUE(QFileInfo(dir.file("d/e")).isDir());
  EXPECT_TRUE(CreateDirectoryPath(dir.file("d/e"), false));  // existing: at once
  EXPECT_FALSE(CreateDirectoryPath(QStringLiteral("c.txt"), true));  // no folder part
  EXPECT_FALSE(CreateDirectoryPath(QStringLiteral("ab"), false));    // too short
  EXPECT_TRUE(CreateDirectoryPath(QStringLiteral("C:\\"), false));    // a drive root counts as there
  EXPECT_TRUE(CreateDirectoryPath(QStringLiteral("C:"), false));
  // A file in the way ends the walk with failure.
  ASSERT_TRUE(dir.write("f", "x"));
  EXPECT_FALSE(CreateDirectoryPath(dir.file("f/g/h"), false));
  EXPECT_FALSE(CreateDirectoryPath(dir.path() + QLatin1Char('/') + QString(5000, QLatin1Char('n')), false));
}

TEST(Helpers, FileNamesAndTheScreenSaver) {
  EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/c.jpg")), QStringLiteral("c.jpg"));
  EXPECT_EQ(ExtractFileName(QStringLiteral("C:\\a\\c.jpg")), QStringLiteral("c.jpg"));
  EXPECT_EQ(ExtractFileName(QStringLiteral("c.jpg")), QStringLiteral("c.jpg"));
  EXPECT_EQ(ExtractFileName(QStringLiteral("/a/")), QString());

  const QString path = GetScreenSaverPath(false);
  EXPECT_EQ(path, theApp.ProgramDirectory() + QStringLiteral("/quirvel-screensaver"));
  EXPECT_EQ(GetScreenSaverPath(true), QLatin1Char('"') + path + QLatin1Char('"'));
}

TEST(Helpers, WideToByteStringKeepsTheLowBits) {
  const QString text = QString::fromUtf16(u"A\u00e9\u20ac");
  EXPECT_EQ(WideToByteString(text), QByteArray("A\xe9\xac", 3));
  EXPECT_EQ(WideToByteString(QString()), QByteArray());
}

TEST(Helpers, OleDateToTime) {
  auto local = [](int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
  };
  struct Case { double date; std::int64_t time; } cases[] = {
      {45000.5, local(2023, 3, 15, 12, 0, 0)},
      {25569.0, local(1970, 1, 1, 0, 0, 0)},
      {45000.0 + 1.0 / 86400 * 0.6, local(2023, 3, 15, 0, 0, 1)},  // rounded to the nearest second
      {45000.99999999, local(2023, 3, 16, 0, 0, 0)},              // rounding carries into the next day
      {-1.25, local(1970, 1, 1, 6, 0, 0)},                          // before 1900: its time on 1 Jan 1970
      {-657434.0, local(1970, 1, 1, 0, 0, 0)},                      // 1 January 100
      {2958465.5, local(9999, 12, 31, 12, 0, 0)},
      {2958466.0, 0},                                                // after 9999
      {-657435.0, 0},                                                // before 100
      {std::nan(""), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(OleDateToTime(c.date), c.time) << c.date;
}

}  // namespace
