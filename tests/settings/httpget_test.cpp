// The web download helper against loopback servers made by the test: bodies whatever the status,
// the one redirection and its refusals, password requests from a server and from a proxy answered
// through the prompt, TLS with a certificate trusted only here, time-outs, cancelling, the body
// limit, refused connections, and files that are replaced only by a whole body.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkProxyFactory>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtCore/QThread>
#include <atomic>
#include <thread>

#include "core/app.h"
#include "core/networkmodule.h"
#include "platform/messageservice.h"
#include "settings/httpget.h"
#include "tests/settings/httptestserver.h"
#include "tests/support/testsupport.h"

using http_test::Response;

namespace {

// Members are built before SetUp and destroyed after TearDown, so the current folder has moved
// back out of `work` before `work` is destroyed. Every test starts with a new server that has no
// routes and no recorded requests.
class HttpGet : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps googletest from running the test body, so a machine without
    // openssl reports this one cause and not a string of TLS errors.
    ASSERT_FALSE(http_test::Certificate().isNull()) << "openssl made no test certificate";
    // Downloads run through the network module beside the test program, as in the program. It
    // takes up the desktop's proxy when it loads: the tests' requests stay on the loopback
    // interface whatever the machine's proxy is.
    QString why;
    ASSERT_NE(TheNetworkModule(&why), nullptr) << why.toStdString();
    // Has to follow the loading of the module: loading takes up the desktop's proxy and would undo
    // a call made earlier.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    m_oldDebug = theApp.settings().nDebug;
    m_oldDir = QDir::currentPath();
    // Many tests look for lines in the log, so the setting is raised for the test and the old
    // value put back in TearDown.
    theApp.settings().nDebug = 1;
    QDir::setCurrent(work.path());  // the log goes to the current folder
  }
  void TearDown() override {
    QDir::setCurrent(m_oldDir);
    theApp.settings().nDebug = m_oldDebug;
  }
  // Reads the whole file at each call. A test can therefore check after a loop for a line that one
  // of the earlier rounds logged, and a check that something is absent covers everything logged so
  // far.
  QString Log() const { return QString::fromUtf8(work.read(QStringLiteral("Quirvel.log"))); }
  // Passing true asks for the body in `text`; with false the string is instead the path of the
  // file to write. On failure the same string comes back with the error message or empty, which is
  // why the tests check it as well as the result.
  int Get(const QByteArray &url, QString &text, const HttpGetOptions &options = {}) {
    return HttpGetUrl(QString::fromLatin1(url), text, true, options);
  }

  testing_support::ScopedProfile profile;
  testing_support::TempDir work;
  http_test::Server server;
  int m_oldDebug = 0;
  QString m_oldDir;
};

// Answers the credentials prompt: counts it, and fills it in or cancels it.
struct Prompter {
  // The order of the members matters: tests fill them by position, as in {user, password, accept},
  // and those left out keep their defaults.
  QString user, password;
  bool accept = true;
  int prompts = 0;
  // The handler captures this, so a Prompter must stay where it was built. Tests make it as a
  // local whose scope is the time during which prompts are answered.
  ScopedDialogHandler handler{[this](QDialog &dialog) {
    // Counted before the decision, so a cancelled prompt counts as one too.
    ++prompts;
    if (!accept) return int(QDialog::Rejected);
    // The line edits are found by object name, so the names here must match those the prompt gives
    // them; findChild returns null for an unknown name.
    dialog.findChild<QLineEdit *>(QStringLiteral("user"))->setText(user);
    dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);
    return int(QDialog::Accepted);
  }};
};

// The value a client sends for Basic authentication: the scheme, then user and password joined by
// a colon in base64. Basic("a", "b") gives "Basic YTpi".
QByteArray Basic(const char *user, const char *password) {
  return "Basic " + (QByteArray(user) + ':' + password).toBase64();
}

}  // namespace

// An error status is still a successful download here: 404 and 500 give kOk and their body. So
// does a 307 with a Location, unlike the 301, 302 and 303 of the redirection test.
TEST_F(HttpGet, TheFirstResponsesBodyIsDeliveredWhateverItsStatus) {
  struct Case {
    const char *path;
    int status;
    QByteArray body;
    QByteArray headers = {};
  };
  const QByteArray kilobyte(1024, 'k');
  // The /zero body is given its length, 6 + 1 + 5 = 12 bytes, because a QByteArray made from a
  // plain literal would end at the zero byte. The first body holds two-byte UTF-8 letters, which
  // shows that text is decoded as UTF-8.
  const Case cases[] = {
      {"/ok", 200, "h\xc3\xa9llo w\xc3\xb6rld"},
      {"/missing", 404, "<h1>not here</h1>"},
      {"/broken", 500, "server fault"},
      {"/empty", 200, ""},
      {"/kilobyte", 200, kilobyte},
      {"/zero", 200, QByteArray("before\0after", 12)},
      {"/temporary", 307, "not followed", "Location: /ok\r\n"},
  };
  for (const Case &c : cases) {
    // The case is captured by value because the route stays in the fixture's server, which
    // outlives the local table.
    server.On(c.path, [c](const http_test::Request &) { return Response(c.status, c.body, c.headers); });
    // Old content makes the /empty case mean something: an empty body has to clear the string, not
    // leave it alone.
    QString text = QStringLiteral("old");
    EXPECT_EQ(Get(server.Url(c.path), text), http::kOk) << c.path;
    EXPECT_EQ(text, QString::fromUtf8(c.body)) << c.path;
  }
  // One request for each of the seven cases. Had the 307 been followed, its request for /ok would
  // be an eighth.
  ASSERT_EQ(server.Requests().size(), qsizetype(std::size(cases)));
  const http_test::Request &r = server.Requests().first();
  EXPECT_EQ(r.method, "GET");
  // The server stores header names in lower case, so they are looked up that way.
  EXPECT_EQ(r.headers.value("user-agent"), "Quirvel");
  EXPECT_EQ(r.headers.value("accept"), "*/*");
}

TEST_F(HttpGet, NotAWebAddressIsRefusedWithoutTraffic) {
  const QByteArray port = QByteArray::number(server.Port());
  // The ftp address carries the test server's own port, so a helper that ignored the scheme would
  // connect to a live listener. The others are free text, nothing at all, a local file, and a web
  // scheme without a host.
  for (const QByteArray &url : {"ftp://127.0.0.1:" + port + "/x", QByteArray("not a url"), QByteArray(""),
                               QByteArray("file:///etc/hostname"), QByteArray("http://")}) {
    QString text = QStringLiteral("old");
    EXPECT_EQ(Get(url, text), http::kRefused) << url.constData();
    EXPECT_TRUE(text.isEmpty());
  }
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_TRUE(Log().contains(QStringLiteral("[HTTP]\tError: can only use URLs beginning with http://")));
}

TEST_F(HttpGet, OneRedirectionIsFollowedAndTheRestRefused) {
  http_test::Server secure(true);
  // Trust lasts for the whole test because both the 303 case and the /down request need a client
  // that accepts the TLS server's certificate.
  const http_test::ScopedTrust trust;
  secure.On("/ok", [](const http_test::Request &) { return Response(200, "secure target"); });
  secure.On("/down", [&](const http_test::Request &) {
    return Response(302, "moved", "Location: " + server.Url("/ok") + "\r\n");
  });
  server.On("/ok", [](const http_test::Request &) { return Response(200, "target"); });
  server.On("/missing", [](const http_test::Request &) { return Response(404, "gone"); });
  struct Case {
    int status;
    QByteArray location;  // empty: no Location header
    int result;
    const char *text;
    const char *log;
  };
  // The second case has a relative Location, resolved against the address that was asked for. In
  // the fourth, /from leads to /again, which redirects once more; the second 302 is not followed
  // but reported as the final status. After a redirection a 404 is a failure too, though a first
  // response with 404 is delivered.
  const Case cases[] = {
      {302, server.Url("/ok"), http::kOk, "target", nullptr},
      {301, "/ok", http::kOk, "target", nullptr},
      {303, secure.Url("/ok"), http::kOk, "secure target", nullptr},
      {302, server.Url("/again"), http::kFailed, "", "Error: Got status code 302"},
      {302, server.Url("/missing"), http::kFailed, "", "Error: Got status code 404"},
      {302, "", http::kFailed, "", "Error: Site redirects with no new location"},
      {302, "ftp://127.0.0.1/file", http::kFailed, "", "Error: the redirected URL does not reference a HTTP resource."},
      {302, "http://[::1", http::kFailed, "", "Error: the redirected URL could not be parsed."},
  };
  for (const Case &c : cases) {
    server.On("/again", [&](const http_test::Request &) {
      return Response(302, "moved", "Location: " + server.Url("/ok") + "\r\n");
    });
    // Replaces the route of the previous round. Capturing the case by reference is enough, since
    // the request is answered before this round's Get returns.
    server.On("/from", [&c](const http_test::Request &) {
      return Response(c.status, "moved", c.location.isEmpty() ? QByteArray() : "Location: " + c.location + "\r\n");
    });
    QString text;
    EXPECT_EQ(Get(server.Url("/from"), text), c.result) << c.location.constData();
    EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.location.constData();
    if (c.log) {
      EXPECT_TRUE(Log().contains(QString::fromLatin1(c.log))) << c.log;
    }
  }
  // From https the redirection never goes to plain http.
  const qsizetype plainRequests = server.Requests().size();
  QString text;
  // The request count of the plain server must not move: the refusal has to come before anything
  // is sent to the new address, not after its answer.
  EXPECT_EQ(Get(secure.Url("/down"), text), http::kFailed);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(server.Requests().size(), plainRequests);
  EXPECT_TRUE(Log().contains(QStringLiteral("leaves a secure connection")));
}

TEST_F(HttpGet, PasswordRequestsOfTheServerAreAnsweredOnceThroughThePrompt) {
  // Answers 401 until the right credentials arrive, so a successful download takes two requests:
  // one without them and one with what the prompt returned.
  server.On("/secret", [](const http_test::Request &r) {
    if (r.headers.value("authorization") == Basic("ann", "s3cret")) return Response(200, "secret body");
    return Response(401, "who are you", "WWW-Authenticate: Basic realm=\"pictures\"\r\n");
  });
  server.On("/to-secret", [&](const http_test::Request &) {
    return Response(302, "", "Location: " + server.Url("/secret") + "\r\n");
  });
  struct Case {
    const char *password;
    bool accept;
    int result;
    const char *text;
  };
  // A wrong password and a cancelled prompt both end in kRefused with empty text. The second case
  // also shows that a rejected password does not bring the prompt up again.
  const Case cases[] = {{"s3cret", true, http::kOk, "secret body"},
                        {"wrong", true, http::kRefused, ""},
                        {"s3cret", false, http::kRefused, ""}};
  for (const Case &c : cases) {
    Prompter prompter{QStringLiteral("ann"), QString::fromLatin1(c.password), c.accept};
    QString text;
    EXPECT_EQ(Get(server.Url("/secret"), text), c.result) << c.password << c.accept;
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    EXPECT_EQ(prompter.prompts, 1);
  }
  EXPECT_TRUE(Log().contains(QStringLiteral("Access denied: Invalid password")));
  {
    // After the redirection nobody is asked.
    Prompter prompter{QStringLiteral("ann"), QStringLiteral("s3cret")};
    QString text;
    // The 401 of the redirected request is an ordinary bad status, so the result is kFailed and
    // not the kRefused of a denied password.
    EXPECT_EQ(Get(server.Url("/to-secret"), text), http::kFailed);
    EXPECT_EQ(prompter.prompts, 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("Error: Got status code 401")));
  }
  // Both are plain substring searches over the whole log, so any logged word containing "ann",
  // such as "cannot", would fail the second one.
  EXPECT_FALSE(Log().contains(QStringLiteral("s3cret")));
  EXPECT_FALSE(Log().contains(QStringLiteral("ann")));
}

TEST_F(HttpGet, PasswordRequestsOfTheProxyAreAnsweredThroughThePrompt) {
  // The test server stands in for a proxy: the request line carries the whole address.
  const QNetworkProxy previous = QNetworkProxy::applicationProxy();
  // The application proxy belongs to the whole process. The checks below are EXPECT and not
  // ASSERT, so the test always gets to the line that puts the previous proxy back.
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.Port()));
  // A fallback and not a route, because a request sent through a proxy has the full address as its
  // target. The host name is left to the proxy and need not exist.
  server.Fallback([](const http_test::Request &r) {
    if (r.headers.value("proxy-authorization") != Basic("bob", "pr0xy"))
      return Response(407, "proxy says no", "Proxy-Authenticate: Basic realm=\"office\"\r\n");
    return Response(200, "via proxy " + r.target);
  });
  for (const bool accept : {true, false}) {
    Prompter prompter{QStringLiteral("bob"), QStringLiteral("pr0xy"), accept};
    QString text;
    EXPECT_EQ(Get("http://pictures.example/page", text), accept ? http::kOk : http::kRefused);
    EXPECT_EQ(text, accept ? QStringLiteral("via proxy http://pictures.example/page") : QString());
    // The second round asks again although the first one succeeded: credentials given for one
    // download are not carried over to the next.
    EXPECT_EQ(prompter.prompts, 1);
  }
  QNetworkProxy::setApplicationProxy(previous);
  EXPECT_FALSE(Log().contains(QStringLiteral("pr0xy")));
}

TEST_F(HttpGet, CertificatesAreVerified) {
  http_test::Server secure(true);
  secure.On("/ok", [](const http_test::Request &) { return Response(200, "secure body"); });
  QString text;
  EXPECT_EQ(Get(secure.Url("/ok"), text), http::kFailed) << "a certificate nobody vouches for";
  // The string was empty before the call, so what it holds now is the error message.
  EXPECT_FALSE(text.isEmpty());
  EXPECT_TRUE(secure.Requests().isEmpty()) << "nothing is sent before the peer is verified";
  {
    const http_test::ScopedTrust trust;
    EXPECT_EQ(Get(secure.Url("/ok"), text), http::kOk);
    EXPECT_EQ(text, QStringLiteral("secure body"));
  }
  // A new download takes up the default TLS configuration of its own time, so the success inside
  // the scope has no effect here.
  EXPECT_EQ(Get(secure.Url("/ok"), text), http::kFailed) << "trusted only for the scope";
}

TEST_F(HttpGet, StalledServersCancelsAndLargeBodiesEndTheTransfer) {
  // An empty answer tells the test server to keep the connection open and send nothing.
  server.On("/silent", [](const http_test::Request &) { return QByteArray(); });
  server.On("/big", [](const http_test::Request &) { return Response(200, QByteArray(5000, 'b')); });
  QElapsedTimer clock;
  clock.start();
  QString text;
  HttpGetOptions quick;
  quick.nStallTimeoutMs = 300;
  EXPECT_EQ(Get(server.Url("/silent"), text, quick), http::kFailed);
  EXPECT_TRUE(text.contains(QStringLiteral("sent nothing"))) << text.toStdString();
  // Far above the 300 ms limit, so a busy machine passes while a helper that ignored the option
  // and kept waiting would not.
  EXPECT_LT(clock.elapsed(), 10000);

  std::atomic_bool cancel{false};
  HttpGetOptions cancellable;
  // The options hold only a pointer, so the flag must live until the download has returned.
  cancellable.pCancel = &cancel;
  // The timer fires in the event loop the helper runs while it waits, so the flag changes in the
  // middle of the transfer.
  QTimer::singleShot(100, [&] { cancel = true; });
  EXPECT_EQ(Get(server.Url("/silent"), text, cancellable), http::kFailed);
  EXPECT_TRUE(text.contains(QStringLiteral("cancelled")));

  HttpGetOptions limited;
  limited.nMaxBytes = 4096;
  EXPECT_EQ(Get(server.Url("/big"), text, limited), http::kFailed);
  EXPECT_TRUE(text.contains(QStringLiteral("larger than 4096"))) << text.toStdString();
  // The limit is inclusive: 5000 bytes pass a limit of 5000, while the same body failed at 4096.
  limited.nMaxBytes = 5000;
  EXPECT_EQ(Get(server.Url("/big"), text, limited), http::kOk);
  EXPECT_EQ(text.size(), 5000);
}

TEST_F(HttpGet, FilesAreReplacedOnlyByAWholeBody) {
  // 3006 bytes that are not valid UTF-8 and begin with zeros, so any text conversion or stop at a
  // zero byte on the way to the file would show.
  const QByteArray binary = QByteArray(3000, '\0') + "\xff\xfe end";
  server.On("/file", [&](const http_test::Request &) { return Response(200, binary); });
  server.On("/empty", [](const http_test::Request &) { return Response(200, ""); });
  server.On("/big", [](const http_test::Request &) { return Response(200, QByteArray(9000, 'b')); });
  const QString target = work.file(QStringLiteral("download.bin"));

  QString path = target;
  EXPECT_EQ(HttpGetUrl(QString::fromLatin1(server.Url("/file")), path, false), http::kOk);
  // On success the path comes back unchanged; only then can the caller go on using the string as a
  // file name.
  EXPECT_EQ(path, target);
  EXPECT_EQ(work.read(QStringLiteral("download.bin")), binary);

  // A body over the limit and a refused connection leave the old file; the message replaces the path.
  HttpGetOptions limited;
  limited.nMaxBytes = 8000;
  path = target;
  EXPECT_EQ(HttpGetUrl(QString::fromLatin1(server.Url("/big")), path, false, limited), http::kFailed);
  EXPECT_TRUE(path.contains(QStringLiteral("larger than")));
  // Listening on port 0 takes a free port, and the probe closes at the end of its scope. The port
  // then has no listener, so connecting to it is refused.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  path = target;
  EXPECT_EQ(HttpGetUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(closedPort), path, false), http::kFailed);
  EXPECT_NE(path, target);
  EXPECT_FALSE(path.isEmpty());
  EXPECT_EQ(work.read(QStringLiteral("download.bin")), binary);
  // The two files are download.bin and the log. Hidden files are listed as well, so a temporary
  // file with a leading dot would be counted.
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";

  path = target;
  EXPECT_EQ(HttpGetUrl(QString::fromLatin1(server.Url("/empty")), path, false), http::kOk);
  EXPECT_TRUE(QFileInfo::exists(target));
  // An empty body is still a whole body: the 3006 bytes written before are replaced by an empty
  // file.
  EXPECT_EQ(QFileInfo(target).size(), 0);

  path = work.file(QStringLiteral("no/such/folder/x.bin"));
  EXPECT_EQ(HttpGetUrl(QString::fromLatin1(server.Url("/file")), path, false), http::kFailed);
  // Folders are not created. Unlike the failures above, this one leaves the path as it was and
  // gives its reason only in the log.
  EXPECT_EQ(path, work.file(QStringLiteral("no/such/folder/x.bin")));
  EXPECT_TRUE(Log().contains(QStringLiteral("Output file could not be opened")));
}

TEST_F(HttpGet, ADownloadOnAWorkerThreadAsksThroughTheUserInterfaceThread) {
  server.On("/secret", [](const http_test::Request &r) {
    if (r.headers.value("authorization") == Basic("ann", "s3cret")) return Response(200, "secret body");
    return Response(401, "who are you", "WWW-Authenticate: Basic realm=\"pictures\"\r\n");
  });
  // Built on this thread, so the worker never touches the server object.
  const QString url = QString::fromLatin1(server.Url("/secret"));
  std::atomic_bool done{false};
  QString text;
  int result = -1;
  QThread *const uiThread = QThread::currentThread();
  QThread *promptThread = nullptr;
  ScopedDialogHandler handler([&](QDialog &dialog) {
    promptThread = QThread::currentThread();
    dialog.findChild<QLineEdit *>(QStringLiteral("user"))->setText(QStringLiteral("ann"));
    dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("s3cret"));
    return int(QDialog::Accepted);
  });
  // `result` and `text` are plain variables written by the worker. Only the atomic `done` is read
  // while it runs; the others are read after join, which makes the writes visible here.
  std::thread worker([&] {
    result = HttpGetUrl(url, text, true);
    done = true;
  });
  // The server and the prompt are served here while the worker waits.
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  EXPECT_EQ(result, http::kOk);
  EXPECT_EQ(text, QStringLiteral("secret body"));
  // Widgets belong to the user interface thread, so the prompt must run there even though the
  // download that needs it waits on another thread.
  EXPECT_EQ(promptThread, uiThread);
}
