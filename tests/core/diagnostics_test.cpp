// The version texts, the system text and the support link.
#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include "core/app.h"
#include "core/diagnostics.h"
#include "core/helpers.h"
#include "platform/scopedhook.h"

namespace {

// The tests compare the texts that describe the program and the system, then follow them into the
// support mail. The formatting functions take their input as arguments and so can be checked
// against fixed strings, while the texts of the running program and machine are checked only for
// their form or against each other. A revision of 0 is left out of the version and a build of 0
// drops the Beta part, but the minor number always stays.
TEST(Diagnostics, VersionText) {
  struct Case { int major, minor, revision, build; const char *text; } cases[] = {
      {6, 2, 0, 0, "6.2"},
      {6, 2, 1, 3, "6.2.1+ Beta  3"},  // the build right-aligned in two places, no blank before "+"
      {6, 2, 0, 12, "6.2+ Beta 12"},
      {1, 10, 0, 0, "1.10"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatModuleVersion(c.major, c.minor, c.revision, c.build), QString::fromUtf8(c.text)) << c.text;
  EXPECT_FALSE(GetModuleVersionString().isEmpty());
  CQuirvelApp app;
  app.LoadVersionString();
  EXPECT_EQ(app.m_strVersion, GetModuleVersionString());
}

TEST(Diagnostics, SystemTextFromOsReleaseAndTheKernel) {
  // The name comes from NAME, not PRETTY_NAME, and VERSION_ID is read as two numbers: "12" becomes
  // 12.0 and, in the next check, "22.04" becomes 22.4.
  EXPECT_EQ(FormatOSVersionText("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                "VERSION_ID=\"12\"\n",
                                QStringLiteral("6.1.0-18-amd64"), QStringLiteral("x86_64")),
            QStringLiteral("Debian GNU/Linux 12.0 Build 6.1.0-18-amd64 x86_64)"));
  EXPECT_EQ(FormatOSVersionText("NAME=Ubuntu\nVERSION_ID=22.04\n", QStringLiteral("5.15"), QStringLiteral("aarch64")),
            QStringLiteral("Ubuntu 22.4 Build 5.15 aarch64)"));
  EXPECT_EQ(FormatOSVersionText("", QStringLiteral("6.1"), QStringLiteral("x86_64")),
            QStringLiteral("?? 0.0 Build 6.1 x86_64)"));
  // Names from the file are taken as they are, even with format markers in them.
  EXPECT_EQ(FormatOSVersionText("NAME=%1 %2\n", QString(), QString()), QStringLiteral("%1 %2 0.0 Build  )"));

  CQuirvelApp app;
  const QString text = app.GetOSVersionText();
  EXPECT_TRUE(text.endsWith(QLatin1Char(')')));
  EXPECT_EQ(app.m_strOSVersion, text);  // built once, then kept
}

TEST(Diagnostics, SupportMailOpensALinkThatNothingInItCanBreak) {
  // The system text holds "&" and "#", which in a link end a query value and start the fragment;
  // left unencoded, the subject would stop after "Odd ".
  const QString link = BuildSupportMailLink(QStringLiteral("mailto:help@example.org?subject=Quirvel"),
                                            QStringLiteral("1.0"), QStringLiteral("Odd & Co #1 Build 6 x)"));
  const QUrl url(link);
  ASSERT_TRUE(url.isValid());
  EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(url.path(), QStringLiteral("help@example.org"));
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            QStringLiteral("Quirvel (V1.0 [Unicode] - Odd & Co #1 Build 6 x)"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
            QStringLiteral("[Use only English or French / Utilisez seulement le Français ou l'Anglais]"));

  QList<QUrl> opened;
  {
    // The hook records the link and reports success, so no mail program is started. It captures
    // the list by reference, so the list is declared outside the hook's scope.
    ScopedHook opener(SetUrlOpener, [&](const QUrl &u) {
      opened << u;
      return true;
    });
    theApp.m_strVersion = QStringLiteral("9.9");
    EXPECT_TRUE(SendSupportMail());
  }
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  // Only the beginning is compared, because the system text after the dash depends on the machine.
  EXPECT_TRUE(QUrlQuery(opened[0]).queryItemValue("subject", QUrl::FullyDecoded).startsWith("Quirvel (V9.9 [Unicode] - "));
}

}  // namespace
