// The About dialog's update check against a loopback web site (newer, same and unreadable
// versions, the readme, the offered page opened only in the browser, the test files with Shift
// and the forced offer with Ctrl), version comparison, the site list and the language name; the
// Debug dialog's debug word, its way back to the built-in texts and the system report.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "core/app.h"
#include "core/helpers.h"
#include "platform/langfile.h"
#include "platform/messageservice.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "settings/aboutdlg.h"
#include "settings/debugdlg.h"
#include "tests/settings/httptestserver.h"
#include "tests/support/scopedlanguage.h"
#include "tests/support/testsupport.h"
#include "windows/controls/reportlistbox.h"

using http_test::Response;

namespace {


// Drives the About and Debug dialogs by calling their handlers directly, and checks the version,
// debug word and report functions behind them. For the update check, a language file written by
// the test points the site list at a loopback server, while hooks collect message boxes and opened
// addresses. A test sets the server's answer, calls a handler, then compares messages, requests
// and opened pages. Child widgets are looked up only after EnsureInitialized. Both fixtures change
// the global theApp, so they save the old value first and put it back.
TEST(AboutVersions, OfferedVersionsCompareByTheirNumbers) {
  // Parts compare as numbers, so 8.10 is newer than 8.9. A trailing line break or text such as "+
  // Beta 3" does not spoil the comparison, 1.0 is not newer than 1.0.0, and a part too long for a
  // 64-bit integer must still count as large.
  struct Case {
    const char *offered, *running;
    bool newer;
  } cases[] = {
      {"9.0", "8.3", true},      {"8.3", "8.3", false},    {"10.0", "9.1", true},  // not by characters
      {"8.3\r\n", "8.3", false}, {"8.10", "8.9", true},    {"1.0.1", "1.0", true},
      {"1.0", "1.0.0", false},   {"7.9", "8.0", false},    {"2.00+ Beta 3", "1.9", true},
      {"99999999999999999999999.0", "1.0", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.offered), QString::fromLatin1(c.running)), c.newer)
        << c.offered << " against " << c.running;
}

// Only the last dot counts, so a.b.html becomes a.bU.html. A name without a dot gets the U in
// front instead.
TEST(AboutVersions, TheUpdateNameTakesAUBeforeTheLastDot) {
  EXPECT_EQ(UpdateSetupName(QStringLiteral("setup.html")), QStringLiteral("setupU.html"));
  EXPECT_EQ(UpdateSetupName(QStringLiteral("a.b.html")), QStringLiteral("a.bU.html"));
  EXPECT_EQ(UpdateSetupName(QStringLiteral("setup")), QStringLiteral("Usetup"));
}

// The order of the members matters: they are destroyed from the bottom up, so each hook is gone
// before the list it writes to.
class AboutCheck : public testing::Test {
 protected:
  void SetUp() override {
    // The server's address is known only at run time, so the language text is put together around
    // it.
    const QByteArray base = server.Url("/");
    // Two sites (302 missing ends the list), both the loopback server.
    language = std::make_unique<ScopedLanguage>("QuirvelLanguage 1\n[Strings]\n300=" + base + "\n301=" + base +
                                                "mirror/\n50004=Deutsch\n");
    server.On("/readme.txt", [](const http_test::Request &) { return Response(200, "What is new\nin 9.9"); });
    server.On("/readme-test.txt", [](const http_test::Request &) { return Response(200, "test readme"); });
    // A fixed running version lets the cases offer a newer one (9.9) and the same one (8.3)
    // whatever the program's real version is.
    theApp.m_strVersion = QStringLiteral("8.3");
  }
  void TearDown() override { theApp.m_strVersion = m_oldVersion; }

  // Sets what the server answers for a version file. Loops call it again for the same path, and
  // the latest answer has to win. The lambda holds copies of body and status because it runs after
  // this method has returned.
  void Version(const QByteArray &body, const QByteArray &path = "/version.txt", int status = 200) {
    server.On(path, [body, status](const http_test::Request &) { return Response(status, body); });
  }
  // Lists the targets in the order of the server's log, which grows over the whole test; a caller
  // that wants one check's requests has to skip the earlier ones.
  QStringList Requested() const {
    QStringList targets;
    for (const http_test::Request &r : server.Requests()) targets << QString::fromLatin1(r.target);
    return targets;
  }

  testing_support::ScopedProfile profile;
  http_test::Server server;
  std::unique_ptr<ScopedLanguage> language;
  // Initialised while the fixture is constructed, before SetUp overwrites the version, so TearDown
  // restores the real one.
  QString m_oldVersion = theApp.m_strVersion;
  QStringList messages;
  int answer = mb::IDNO;
  // Records the text and answers at once, where a real box would wait for a user. It reads answer
  // at the time of the call, so a test can change it between checks.
  ScopedMessageHandler handler{[this](const MessageRequest &r) {
    messages << r.text;
    return answer;
  }};
  QList<QUrl> opened;
  // Notes the address and returns true without starting a browser.
  ScopedHook<UrlOpener> opener{SetUrlOpener, [this](const QUrl &url) {
                      opened << url;
                      return true;
                    }};
};

TEST_F(AboutCheck, OpeningListsTheSitesAndTheLanguage) {
  CAboutDlg dialog;
  dialog.EnsureInitialized();
  auto *sites = dialog.findChild<QComboBox *>(QStringLiteral("sites"));
  ASSERT_EQ(sites->count(), 2);
  EXPECT_EQ(sites->currentIndex(), 0);
  // The name is string 50004 of the language text made in SetUp.
  EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("language"))->text(), QStringLiteral("Deutsch"));
  // The translations come from a language file beside the program.
  QStringList labels;
  for (const QLabel *label : dialog.findChildren<QLabel *>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Language file:")));
  EXPECT_TRUE(dialog.m_strVersion.startsWith(QStringLiteral("Quirvel Version 8.3 - ")));
  EXPECT_TRUE(dialog.m_strVersion.endsWith(QStringLiteral(" [Unicode]")));
  // The acknowledgements come from the program when the language file has none.
  EXPECT_TRUE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("credits"))->toPlainText().contains(
      QStringLiteral("libjpeg-turbo")));
}

// Shift switches the version file, the readme and the page name to their test variants; Ctrl makes
// an offer even when the versions are equal.
TEST_F(AboutCheck, ANewerVersionIsOfferedAndOnlyItsPageOpens) {
  struct Case {
    const char *what;
    QByteArray offered;
    bool test, force;
    int answer;
    bool offer;
    const char *openedName;  // null: nothing opens
  } cases[] = {
      {"newer, yes", "9.9\r\n", false, false, mb::IDYES, true, "quirvel-setupU.html"},
      {"newer, no", "9.9", false, false, mb::IDNO, true, nullptr},
      {"same", "8.3", false, false, mb::IDYES, false, nullptr},
      {"same, Ctrl", "8.3", false, true, mb::IDYES, true, "quirvel-setupU.html"},
      {"test files, Shift", "9.9", true, false, mb::IDYES, true, "quirvel-setup-testU.html"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Version(c.offered, c.test ? "/version-test.txt" : "/version.txt");
    messages.clear();
    opened.clear();
    answer = c.answer;
    CAboutDlg dialog;
    dialog.EnsureInitialized();
    // The server's log still holds the requests of the earlier cases, so only those after this
    // mark belong to this check.
    const qsizetype before = server.Requests().size();
    dialog.OnCheckNewVersion(c.test, c.force);
    ASSERT_EQ(messages.size(), 1);
    const QStringList asked = Requested().mid(before);
    const QString credits = dialog.findChild<QPlainTextEdit *>(QStringLiteral("credits"))->toPlainText();
    if (c.offer) {
      // The body may end in a line break, as "9.9\r\n" does, so it is trimmed before being looked
      // for in the message.
      EXPECT_TRUE(messages[0].contains(QStringLiteral("Version ") + QString::fromLatin1(c.offered).trimmed()));
      // An offer costs two requests, the version and then the readme. The offered page is not
      // among them, as it goes to the opener only. The readme is shown even when the answer is No.
      EXPECT_EQ(asked.size(), 2);
      EXPECT_EQ(credits, c.test ? QStringLiteral("test readme") : QStringLiteral("What is new\nin 9.9"));
    } else {
      EXPECT_EQ(messages[0], theApp.LoadString(ids::IDS_LATEST_VERSION));
      EXPECT_EQ(asked.size(), 1);
    }
    if (c.openedName) {
      ASSERT_EQ(opened.size(), 1);
      EXPECT_EQ(opened[0].toString(), QString::fromLatin1(server.Url("/") + c.openedName));
    } else {
      EXPECT_TRUE(opened.isEmpty());
    }
    // The button stays usable after any readable version, whether or not it was offered or
    // accepted.
    EXPECT_TRUE(dialog.findChild<QPushButton *>(QStringLiteral("checkVersion"))->isEnabled());
  }
}

// All three bodies lead to the same result: no message box, a disabled button and an explanation
// in the credits field. The site did answer here, but with nothing usable as a version.
TEST_F(AboutCheck, AnUnreadableVersionDisablesTheCheckWithoutAMessage) {
  struct Case {
    const char *what;
    QByteArray body;
    int status;
  } cases[] = {{"not a version", "<html>moved</html>", 200}, {"empty", "", 200}, {"error page", "Not Found", 404}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Version(c.body, "/version.txt", c.status);
    CAboutDlg dialog;
    dialog.EnsureInitialized();
    // Cleared after the dialog is set up, so that only messages from the check itself count.
    messages.clear();
    dialog.OnCheckNewVersion(false, false);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("checkVersion"))->isEnabled());
    EXPECT_EQ(dialog.findChild<QPlainTextEdit *>(QStringLiteral("credits"))->toPlainText(),
              QStringLiteral("Unable to access Quirvel Web site.\nThe computer may have no network connection, or the site does not answer."));
  }
}

TEST_F(AboutCheck, GoToWebSiteOpensTheSelectedSitesHomePage) {
  CAboutDlg dialog;
  dialog.EnsureInitialized();
  // Index 1 is the site from string 301, whose base ends in "mirror/", so the home page becomes
  // /mirror/index.html. The first site would give /index.html.
  dialog.findChild<QComboBox *>(QStringLiteral("sites"))->setCurrentIndex(1);
  dialog.OnGoToWebSite();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), QString::fromLatin1(server.Url("/mirror/index.html")));
  dialog.grab().save(testing_support::testOutputDir() + QStringLiteral("/about.png"));
}

// Leading blanks and a 0x prefix are skipped, then hexadecimal digits are read up to the first
// other character: "ffzz" gives 0xFF and "00000010" gives 16. Without any digit the word is 0.
// 0xDEADBEEF needs all 32 bits, hence the unsigned type.
TEST(DebugWord, TypedTextReadsAsHexadecimal) {
  struct Case {
    const char *typed;
    std::uint32_t word;
  } cases[] = {{"3", 3},         {"  0x1F", 0x1F}, {"00000010", 16}, {"ffzz", 0xFF},
               {"not hex", 0},   {"", 0},          {"0X", 0},        {"DeadBeef", 0xDEADBEEF}};
  for (const Case &c : cases) EXPECT_EQ(ParseDebugWord(QString::fromLatin1(c.typed)), c.word) << c.typed;
}

class DebugDialog : public testing::Test {
 protected:
  testing_support::ScopedProfile profile;
  int m_oldDebug = theApp.settings().nDebug;
  // The debug word lives in the global settings, so it is put back even when a test stops at a
  // failed assertion.
  ~DebugDialog() override { theApp.settings().nDebug = m_oldDebug; }
};

TEST_F(DebugDialog, TheWordShowsInEightDigitsAndChangesOnOkOnly) {
  theApp.settings().nDebug = 1;
  {
    CDebugDlg dialog;
    dialog.EnsureInitialized();
    auto *word = dialog.findChild<QLineEdit *>(QStringLiteral("debugWord"));
    EXPECT_EQ(word->text(), QStringLiteral("00000001"));
    word->setText(QStringLiteral("3"));
    dialog.OnCancel();
    EXPECT_EQ(theApp.settings().nDebug, 1);
  }
  // The first pass leaves 3 in the settings, so the 0 from "nonsense", which does not begin with a
  // hexadecimal digit, is a real change and not a leftover.
  for (const auto &[typed, expected] : {std::pair{"3", 3}, std::pair{"nonsense", 0}}) {
    CDebugDlg dialog;
    dialog.EnsureInitialized();
    dialog.findChild<QLineEdit *>(QStringLiteral("debugWord"))->setText(QString::fromLatin1(typed));
    dialog.OnOK();
    EXPECT_EQ(theApp.settings().nDebug, expected) << typed;
  }
}

TEST_F(DebugDialog, BackToEnglishDropsTheLanguageFileOnly) {
  CDebugDlg dialog;
  dialog.EnsureInitialized();
  dialog.OnBackToEnglish();  // without a language file: nothing happens
  EXPECT_FALSE(theApp.HasLanguageLibrary());
  ScopedLanguage language("QuirvelLanguage 1\n[Strings]\n40151=Erreur !\n");
  // The captions are held as loaded texts, so they are loaded again to pick up string 40151. After
  // OnBackToEnglish the test makes no such call: the handler has to bring the built-in caption
  // back itself.
  theApp.LoadCaptions();
  EXPECT_EQ(theApp.messages().strCaptionError, QStringLiteral("Erreur !"));
  dialog.OnBackToEnglish();
  EXPECT_FALSE(theApp.HasLanguageLibrary());
  EXPECT_EQ(theApp.messages().strCaptionError, QStringLiteral("Error !"));
}

// The facts are filled in by hand, so the expected lines do not depend on the machine running the
// test. Facts left unset, such as the session bus and joysticks, must show as absent.
TEST_F(DebugDialog, TheReportFollowsWhatTheMachineHas) {
  SystemFacts facts;
  facts.version = QStringLiteral("8.3");
  facts.osText = QStringLiteral("Debian GNU/Linux 12 (x86_64)");
  facts.monitors = 2;
  facts.width = 1920;
  facts.height = 1080;
  facts.depth = 24;
  facts.refreshHz = 60;
  facts.features = {{QStringLiteral("Colour management"), true}, {QStringLiteral("Media error texts"), false}};
  facts.libraries = {{QStringLiteral("zlib"), QStringLiteral("1.2.13")}};
  facts.scriptEngines = {{QStringLiteral("VBScript"), true}};
  const QList<SystemReportLine> plain = BuildSystemReport(facts);
  ASSERT_GE(plain.size(), 10);
  EXPECT_EQ(plain.first().text, QStringLiteral("Quirvel version 8.3 running on Debian GNU/Linux 12 (x86_64)"));
  EXPECT_EQ(plain.first().icon, 0);
  EXPECT_EQ(plain[1].text, QStringLiteral("Screen information:"));
  EXPECT_EQ(plain[2].text, QStringLiteral("  2 monitor(s) detected"));
  EXPECT_EQ(plain[3].text, QStringLiteral("  Current display resolution: 1920 x 1080, 24 bits/pixels @60 Hz"));
  // Finds a line by its text, because optional lines shift the positions of those after them. A
  // missing text fails the test, and -9 matches none of the icons expected here.
  const auto icon = [&](const QList<SystemReportLine> &lines, const QString &text) {
    for (const SystemReportLine &l : lines)
      if (l.text == text) return l.icon;
    ADD_FAILURE() << "no line " << text.toStdString();
    return -9;
  };
  // Icon -1 marks an ordinary line and 2 something that is lacking. A missing joystick is no
  // problem and keeps -1, while missing media formats get 2.
  EXPECT_EQ(icon(plain, QStringLiteral("  System function: Colour management: Yes")), -1);
  EXPECT_EQ(icon(plain, QStringLiteral("  System function: Media error texts: No")), 2);
  EXPECT_EQ(icon(plain, QStringLiteral("  Session bus: No")), 2);
  EXPECT_EQ(icon(plain, QStringLiteral("  Media playback: no formats (are the GStreamer plug-ins installed?)")), 2);
  EXPECT_EQ(icon(plain, QStringLiteral("  Joystick devices: none")), -1);
  EXPECT_EQ(plain.last().text, QStringLiteral("OK"));
  EXPECT_EQ(plain.last().icon, 1);

  facts.languageName = QStringLiteral("Deutsch");
  facts.sessionBus = true;
  facts.joysticks = {QStringLiteral("/dev/input/js0")};
  const QList<SystemReportLine> more = BuildSystemReport(facts);
  // The language line takes index 1, where the report without a language file had the screen
  // heading.
  EXPECT_EQ(more[1].text, QStringLiteral("Using the language file for Deutsch"));
  EXPECT_EQ(icon(more, QStringLiteral("  Session bus: Yes")), -1);
  EXPECT_EQ(icon(more, QStringLiteral("  Joystick devices: /dev/input/js0")), -1);
}

TEST_F(DebugDialog, CheckSystemFillsTheReportFromThisMachine) {
  CDebugDlg dialog;
  dialog.EnsureInitialized();
  for (int run = 0; run < 2; ++run) {  // the report is rebuilt, not appended to
    dialog.OnCheckSystem();
    CReportListBox *report = dialog.Report();
    ASSERT_GT(report->count(), 8);
    EXPECT_TRUE(report->item(0)->text().startsWith(QStringLiteral("Quirvel version ")));
    EXPECT_EQ(report->item(report->count() - 1)->text(), QStringLiteral("OK"));
    // The closing line is the current one, so the outcome is selected after each run.
    EXPECT_EQ(report->currentRow(), report->count() - 1);
    EXPECT_EQ(report->LineIconOf(report->count() - 1), 1);
    // Still 3 after the second run: rebuilding the report must not add the icons again.
    EXPECT_EQ(report->IconCount(), 3);
  }
  dialog.resize(640, 400);
  dialog.grab().save(testing_support::testOutputDir() + QStringLiteral("/debug-dialog.png"));
}

}  // namespace
