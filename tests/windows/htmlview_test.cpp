// The HTML view without the browser engine (an engine of the tests in its place): what a page may
// read, with the hostile files themselves (a page or a picture that is /dev/zero, a pipe, a link
// to /etc/shadow or /proc/self/environ, a link inside the album that leads out of it), the user's
// answers for files outside the trusted folders, where links may go, that the engine starts only
// with the first page shown, and what a modal HTML dialog gives back.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/messageservice.h"
#include "tests/support/testsupport.h"
#include "tests/windows/fakehtmlengine.h"
#include "windows/htmlview/htmldialog.h"
#include "windows/htmlview/htmlfileaccess.h"
#include "windows/htmlview/htmlview.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::TempDir;
using Verdict = HtmlFileAccess::Verdict;

// An album's folder with a page and its files, a folder beside it, a pipe and links out.
class PageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("album/sub")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("album2")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("outside")));
    dir.write(QStringLiteral("album/page.html"), "<html><body>page</body></html>");
    dir.write(QStringLiteral("album/pic.png"), "\x89PNG\r\n\x1a\n");
    dir.write(QStringLiteral("album/sub/style.css"), "body { color: red }");
    dir.write(QStringLiteral("album2/page.html"), "<p>a folder whose name starts as the album's</p>");
    dir.write(QStringLiteral("outside/other.html"), "<p>other</p>");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("album/pipe.html"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), Path(QStringLiteral("album/passwd.png"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("outside")), Path(QStringLiteral("album/out"))));
  }
  QString Path(const QString &name) const { return dir.file(name); }

  TempDir dir;
};

TEST_F(PageFiles, TheOpenerReadsRegularFilesOnlyWithoutWaitingAndNoFurtherThanTheirSize) {
  const struct {
    QString path;
    bool opens;
    QByteArray bytes;
  } cases[] = {
      {Path(QStringLiteral("album/page.html")), true, "<html><body>page</body></html>"},
      {QStringLiteral("/dev/zero"), false, {}},
      {QStringLiteral("/dev/urandom"), false, {}},
      {Path(QStringLiteral("album")), false, {}},
      {Path(QStringLiteral("album/missing.html")), false, {}},
      // The system says it is a regular file of no bytes, and it yields some: it is read as empty.
      {QStringLiteral("/proc/self/environ"), true, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QString error;
    std::unique_ptr<QIODevice> device = HtmlFileAccess::Open(c.path, &error);
    ASSERT_EQ(device != nullptr, c.opens) << error.toStdString();
    if (device) EXPECT_EQ(device->readAll(), c.bytes);
    else EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
  }
  // A pipe without a writer is refused at once, not waited on.
  const QString pipe = Path(QStringLiteral("album/pipe.html"));
  bool opened = true;
  EXPECT_TRUE(testing_support::ReturnsAtOnce([&] { opened = HtmlFileAccess::Open(pipe, nullptr) != nullptr; }, pipe));
  EXPECT_FALSE(opened);

  // Larger than the limit (a sparse file: no disk is spent).
  const QString big = Path(QStringLiteral("album/big.html"));
  ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 0), -1);
  QFile(big).open(QIODevice::WriteOnly);
  ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), HtmlFileAccess::kMaxFileBytes + 1), 0);
  QString error;
  EXPECT_EQ(HtmlFileAccess::Open(big, &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();

  // A file that grows while it is read ends where it ended when it was opened.
  const QString growing = Path(QStringLiteral("album/growing.txt"));
  dir.write(QStringLiteral("album/growing.txt"), "12345");
  std::unique_ptr<QIODevice> device = HtmlFileAccess::Open(growing, nullptr);
  ASSERT_NE(device, nullptr);
  QFile more(growing);
  ASSERT_TRUE(more.open(QIODevice::Append));
  more.write(QByteArray(100000, 'x'));
  more.close();
  EXPECT_EQ(device->readAll(), QByteArray("12345"));
  EXPECT_EQ(device->size(), 5);
}

TEST_F(PageFiles, PagesReadTheirFoldersAndWhatTheUserAllowed) {
  HtmlFileAccess access;
  access.SetTrustedFolders({Path(QStringLiteral("album"))});
  const struct {
    QString path;
    Verdict verdict;
  } cases[] = {
      {Path(QStringLiteral("album/page.html")), Verdict::Allowed},
      {Path(QStringLiteral("album/sub/style.css")), Verdict::Allowed},
      {Path(QStringLiteral("album/sub/../pic.png")), Verdict::Allowed},
      {Path(QStringLiteral("album/missing.png")), Verdict::Refused},
      // A folder whose name begins with the album folder's is another folder.
      {Path(QStringLiteral("album2/page.html")), Verdict::Ask},
      {Path(QStringLiteral("album/../outside/other.html")), Verdict::Ask},
      // Links inside the album's folder are followed to where they lead.
      {Path(QStringLiteral("album/passwd.png")), Verdict::Ask},
      {Path(QStringLiteral("album/out/other.html")), Verdict::Ask},
      {QStringLiteral("/etc/shadow"), Verdict::Ask},
      {QStringLiteral("/proc/self/environ"), Verdict::Ask},
      // Nothing to ask about where nothing could be read.
      {QStringLiteral("/dev/zero"), Verdict::Refused},
      {Path(QStringLiteral("album/pipe.html")), Verdict::Refused},
      {Path(QStringLiteral("album")), Verdict::Refused},
  };
  for (const auto &c : cases) EXPECT_EQ(access.Check(c.path), c.verdict) << c.path.toStdString();

  // An answer holds for the file itself, by whatever name the page uses.
  access.Remember(Path(QStringLiteral("album/out/other.html")), true);
  access.Remember(QStringLiteral("/proc/self/environ"), false);
  EXPECT_EQ(access.Check(Path(QStringLiteral("outside/other.html"))), Verdict::Allowed);
  EXPECT_EQ(access.Check(QStringLiteral("/proc/self/environ")), Verdict::Refused);
  EXPECT_EQ(access.Check(Path(QStringLiteral("album2/page.html"))), Verdict::Ask);
  // Other trusted folders later: the answers stay.
  access.SetTrustedFolders({Path(QStringLiteral("album2"))});
  EXPECT_EQ(access.Check(Path(QStringLiteral("album/page.html"))), Verdict::Ask);
  EXPECT_EQ(access.Check(Path(QStringLiteral("outside/other.html"))), Verdict::Allowed);
}

class HtmlViewFake : public PageFiles {
 protected:
  void SetUp() override {
    PageFiles::SetUp();
    m_savedHooks = TheHtmlViewHooks();
    TheHtmlViewHooks().openExternal = [this](const QUrl &url) {
      external << url;
      return true;
    };
  }
  void TearDown() override { TheHtmlViewHooks() = m_savedHooks; }

  fake_html::Engine engine;
  MessageRecorder messages;
  QList<QUrl> external;

 private:
  HtmlViewHooks m_savedHooks;
};

TEST_F(HtmlViewFake, TheEngineStartsWithTheFirstPageShown) {
  CHtmlView view;
  view.SetTrustedFolders({Path(QStringLiteral("album"))});
  EXPECT_EQ(engine.created, 0);
  EXPECT_EQ(view.PageWidget(), nullptr);
  ASSERT_TRUE(view.Navigate(Path(QStringLiteral("album/page.html"))));
  EXPECT_EQ(engine.created, 1);
  ASSERT_NE(engine.Last(), nullptr);
  EXPECT_EQ(engine.Last()->loads, QList<QUrl>{htmlengine::LocalUrl(Path(QStringLiteral("album/page.html")))});
  EXPECT_EQ(view.PageWidget(), engine.Last()->widget);
  // Later pages, and pages of the web, come to the same page of the engine.
  ASSERT_TRUE(view.Navigate(QUrl::fromLocalFile(Path(QStringLiteral("album2/page.html"))).toString()));
  ASSERT_TRUE(view.Navigate(QStringLiteral("http://127.0.0.1:9/page.html")));
  EXPECT_EQ(engine.created, 1);
  EXPECT_EQ(engine.Last()->loads.size(), 3);
  EXPECT_EQ(engine.Last()->loads.back(), QUrl(QStringLiteral("http://127.0.0.1:9/page.html")));
  // A refresh waits for the page asked for: it would cancel it for the page before.
  view.Refresh(true);
  EXPECT_TRUE(engine.Last()->reloads.isEmpty());
  engine.Last()->host->LoadFinished(true);
  view.Refresh(true);
  view.Refresh(false);
  view.Blank();
  EXPECT_EQ(engine.Last()->reloads, QList<bool>{true});
  EXPECT_EQ(engine.Last()->loads.back(), QUrl(QStringLiteral("about:blank")));
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(HtmlViewFake, APageThatCannotBeReadShowsWhyWithoutStartingTheEngine) {
  const QString markup = Path(QStringLiteral("album/<b>bold</b>.html"));
  for (const QString &path : {QStringLiteral("/dev/zero"), Path(QStringLiteral("album/pipe.html")),
                              Path(QStringLiteral("album")), markup, QStringLiteral("ms-settings:display")}) {
    SCOPED_TRACE(path.toStdString());
    CHtmlView view;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(view.Navigate(path));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(engine.created, 0);
    auto *label = view.findChild<QLabel *>(QStringLiteral("htmlViewMessage"));
    ASSERT_NE(label, nullptr);
    // The reason names the file as it is, never as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().contains(path)) << label->text().toStdString();
    EXPECT_EQ(view.Failure(), label->text());
  }
}

TEST_F(HtmlViewFake, WhatAPageLoadsStaysInItsFoldersUnlessTheUserAllowsIt) {
  CHtmlView view;
  view.SetTrustedFolders({Path(QStringLiteral("album2"))});
  ASSERT_TRUE(view.Navigate(Path(QStringLiteral("album/page.html"))));
  fake_html::Page *page = engine.Last();
  ASSERT_NE(page, nullptr);
  page->current = htmlengine::LocalUrl(Path(QStringLiteral("album/page.html")));

  // In the page's own folder and the trusted one: read through the opener, asked about nothing.
  auto picture = page->ReadFile(Path(QStringLiteral("album/pic.png")));
  auto style = page->ReadFile(Path(QStringLiteral("album/sub/style.css")));
  auto trusted = page->ReadFile(Path(QStringLiteral("album2/page.html")));
  ASSERT_TRUE(picture->answered && style->answered && trusted->answered);
  EXPECT_EQ(picture->bytes, QByteArray("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(picture->mime, QByteArray("image/png"));
  EXPECT_EQ(style->mime, QByteArray("text/css"));
  EXPECT_TRUE(trusted->bytes.has_value());
  // A pipe in the page's folder is refused at once.
  auto pipe = page->ReadFile(Path(QStringLiteral("album/pipe.html")));
  EXPECT_TRUE(pipe->answered);
  EXPECT_FALSE(pipe->bytes.has_value());
  EXPECT_TRUE(messages.shown.isEmpty());

  // Outside: the user is asked once per file, after the request (the page goes on meanwhile), and
  // by default the answer is no; about what is no regular file (/dev/zero) nobody is asked.
  messages.answers = {mb::IDNO, mb::IDNO, mb::IDYES};
  auto shadow = page->ReadFile(QStringLiteral("/etc/shadow"));
  auto environ = page->ReadFile(QStringLiteral("/proc/self/environ"));
  auto other = page->ReadFile(Path(QStringLiteral("album/out/other.html")));
  auto zero = page->ReadFile(QStringLiteral("/dev/zero"));
  auto shadowAgain = page->ReadFile(QStringLiteral("/etc/shadow"));
  EXPECT_FALSE(shadow->answered);
  EXPECT_TRUE(zero->answered);
  EXPECT_TRUE(QTest::qWaitFor([&] { return other->answered; }, 5000));
  ASSERT_EQ(messages.shown.size(), 3);
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("/etc/shadow")));
  EXPECT_TRUE(messages.shown[0].text.contains(Path(QStringLiteral("album/page.html"))));
  EXPECT_EQ(messages.shown[0].type, mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2);
  EXPECT_EQ(MessageService::defaultAnswer(messages.shown[0].type), mb::IDNO);
  EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("/proc/")));
  EXPECT_TRUE(messages.shown[2].text.contains(Path(QStringLiteral("outside/other.html"))));
  EXPECT_TRUE(shadow->answered && shadowAgain->answered && environ->answered && other->answered);
  EXPECT_FALSE(shadow->bytes.has_value());
  EXPECT_FALSE(shadowAgain->bytes.has_value());
  EXPECT_FALSE(environ->bytes.has_value());
  EXPECT_EQ(other->bytes, QByteArray("<p>other</p>"));
  EXPECT_FALSE(zero->bytes.has_value());
  // Answered files are not asked about again.
  EXPECT_FALSE(page->ReadFile(QStringLiteral("/proc/self/environ"))->bytes.has_value());
  EXPECT_TRUE(page->ReadFile(Path(QStringLiteral("outside/other.html")))->bytes.has_value());
  EXPECT_EQ(messages.shown.size(), 3);
}

TEST_F(HtmlViewFake, LinksGoWhereTheViewLetsThem) {
  CHtmlView view;
  view.SetTrustedFolders({Path(QStringLiteral("album"))});
  ASSERT_TRUE(view.Navigate(Path(QStringLiteral("album/page.html"))));
  fake_html::Page *page = engine.Last();
  ASSERT_NE(page, nullptr);
  QSignalSpy programLinks(&view, &CHtmlView::programLink);
  const auto file = [this](const char *name) { return QUrl::fromLocalFile(Path(QString::fromUtf8(name))); };
  const struct {
    QUrl url;
    bool topFrame;
    bool goes;
  } cases[] = {
      {file("album/page.html"), true, true},
      {htmlengine::LocalUrl(Path(QStringLiteral("album/sub/style.css"))), true, true},
      {file("album/missing.html"), true, false},
      // A frame's file outside is asked about when the frame reads it.
      {file("outside/other.html"), false, true},
      {QUrl(QStringLiteral("http://127.0.0.1:9/x.html")), true, true},
      {QUrl(QStringLiteral("https://127.0.0.1:9/x.html")), true, true},
      {QUrl(QStringLiteral("about:blank")), true, true},
      {QUrl(QStringLiteral("mailto:someone@example.org")), true, false},
      {QUrl(QStringLiteral("ms-settings:display")), true, false},
      {QUrl(QStringLiteral("ssh://127.0.0.1/")), true, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(page->host->AcceptNavigation(c.url, c.topFrame), c.goes) << c.url.toString().toStdString();
  EXPECT_EQ(external, QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))});
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_EQ(programLinks.count(), 0);

  // The top frame stays on its page while the user is asked about a file outside, and goes there
  // only when allowed.
  const int loads = int(page->loads.size());
  messages.answers = {mb::IDNO, mb::IDNO, mb::IDYES};
  EXPECT_FALSE(page->host->AcceptNavigation(QUrl(QStringLiteral("file:///etc/shadow")), true));
  EXPECT_FALSE(page->host->AcceptNavigation(htmlengine::LocalUrl(QStringLiteral("/proc/self/environ")), true));
  EXPECT_FALSE(page->host->AcceptNavigation(file("album/out/other.html"), true));
  EXPECT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == 3 && page->loads.size() > loads; }, 5000));
  EXPECT_EQ(page->loads.mid(loads), QList<QUrl>{file("album/out/other.html")});
  EXPECT_TRUE(page->host->AcceptNavigation(file("album/out/other.html"), true));
  EXPECT_FALSE(page->host->AcceptNavigation(QUrl(QStringLiteral("file:///etc/shadow")), true));
  EXPECT_EQ(messages.shown.size(), 3);

  // The show's links come from the page's clicks, as the page wrote them. As addresses the engine
  // cannot carry them ("picture=3" is no host name): they go nowhere.
  page->host->ProgramLink(QStringLiteral("quirvel://GoToPic=My%20Photo.JPG/"));
  EXPECT_FALSE(page->host->AcceptNavigation(QUrl(QStringLiteral("quirvel://picture=3")), true));
  ASSERT_EQ(programLinks.count(), 1);
  EXPECT_EQ(programLinks.at(0).at(0).toString(), QStringLiteral("quirvel://GoToPic=My%20Photo.JPG/"));
}

TEST(HtmlDialogFeatures, TheOptionsTextShapesTheDialog) {
  const struct {
    const char *options;
    std::optional<int> width, height, left, top;
    bool center, resizable, scroll;
  } cases[] = {
      {"", {}, {}, {}, {}, true, false, true},
      {"dialogWidth:400px; dialogHeight:300px", 400, 300, {}, {}, true, false, true},
      {"DIALOGWIDTH=25em,dialogheight=3in;center:no;resizable:yes;scroll:no", 400, 288, {}, {}, false, true, false},
      {"dialogLeft:10px;dialogTop:-5;dialogWidth:abc;dialogHeight:0", {}, {}, 10, -5, true, false, true},
      {"resizable:maybe; scroll; :; dialogWidth:99999999999px", {}, {}, {}, {}, true, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.options);
    const HtmlDialogFeatures f = ParseHtmlDialogFeatures(QString::fromUtf8(c.options));
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.center, c.center);
    EXPECT_EQ(f.resizable, c.resizable);
    EXPECT_EQ(f.scroll, c.scroll);
  }
}

TEST_F(HtmlViewFake, ADialogGivesBackWhatItsPageLeaves) {
  const QString page = Path(QStringLiteral("album/page.html"));
  const QString longText(300, QLatin1Char('x'));
  const struct {
    const char *what;
    QVariant left;  // what the page's window.returnValue reads as, as [isString, value]
    bool closedByPage;
    QString result;
  } cases[] = {
      {"a string", QVariantList{true, QStringLiteral("hello")}, true, QStringLiteral("hello")},
      {"an empty string", QVariantList{true, QString()}, true, QString()},
      {"300 characters", QVariantList{true, longText}, true, longText.left(259)},
      {"no value, or one that is no string", QVariantList{false}, true, QStringLiteral("-")},
      {"a page gone before it answered", QVariant(), true, QString()},
      {"cancelled", QVariantList{true, QStringLiteral("hello")}, false, QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int shown = 0;
    QSize size;
    ScopedDialogHandler handler([&](QDialog &dialog) {
      ++shown;
      size = dialog.size();
      fake_html::Page *p = engine.Last();
      if (!p || !c.closedByPage) return int(QDialog::Rejected);
      p->scriptValue = c.left;
      p->host->CloseRequested();
      return dialog.result();
    });
    QString result = QStringLiteral("stale");
    EXPECT_EQ(RunHtmlDialog(nullptr, page, QStringLiteral("Ann"), QStringLiteral("dialogWidth:300px;dialogHeight:200px"),
                            &result),
              0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(size, QSize(300, 200));
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(HtmlViewFake, TheDialogsPageGetsItsArgumentAsAStringOnly) {
  // Quotes, a line break, a script end and a backslash stay characters of the string.
  const QString argument = QStringLiteral("a\"b'c\n</script><script>alert(1)</script>\\");
  // The page goes with its dialog: what it was given is read while the dialog is open.
  fake_html::Page *page = nullptr;
  QString startScript;
  ScopedDialogHandler handler([&](QDialog &) {
    page = engine.Last();
    if (page) startScript = page->startScript;
    return int(QDialog::Rejected);
  });
  QString result;
  RunHtmlDialog(nullptr, QUrl::fromLocalFile(Path(QStringLiteral("album/page.html"))).toString(), argument,
                QStringLiteral("scroll:no"), &result);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(engine.lastOptions.scrollBars);
  const QString prefix = QStringLiteral("window.dialogArguments = "), suffix = QStringLiteral("[0];");
  ASSERT_TRUE(startScript.startsWith(prefix) && startScript.endsWith(suffix)) << startScript.toStdString();
  const QString literal = startScript.mid(prefix.size(), startScript.size() - prefix.size() - suffix.size());
  EXPECT_FALSE(literal.contains(QLatin1Char('\n')));
  const QJsonDocument parsed = QJsonDocument::fromJson(literal.toUtf8());
  ASSERT_TRUE(parsed.isArray());
  EXPECT_EQ(parsed.array().at(0).toString(), argument);

  // Addresses that name no page show nothing at all.
  for (const QString &address : {QString(), QStringLiteral("page.html"), QStringLiteral("/dev/zero"),
                                 Path(QStringLiteral("album/pipe.html")), Path(QStringLiteral("album/missing.html"))}) {
    page = nullptr;
    result = QStringLiteral("stale");
    const int before = engine.created;
    EXPECT_EQ(RunHtmlDialog(nullptr, address, QString(), QString(), &result), 0);
    EXPECT_EQ(page, nullptr) << address.toStdString();
    EXPECT_EQ(engine.created, before);
    EXPECT_EQ(result, QString());
  }
}

}  // namespace
