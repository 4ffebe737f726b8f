// The web requests of the download helper on QNetworkAccessManager: each session has its own
// manager, so that no password outlives it.
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include "platform/network/module/qtnetwork.h"

namespace {

// How often a cancel request is looked at.
constexpr int kCancelPollMs = 50;

// A session sends one GET at a time: Get starts the reply, waits in a local event loop and fills
// m_outcome, while the reply's signals pass body pieces to deliver and sink. Answer runs from
// inside that wait and writes to the same m_outcome, so Get must not be entered again before it
// returns. The outcome and m_allowAuth are set afresh by each Get; the two asked flags and the
// manager live as long as the session.
class QtHttpSession final : public HttpSession {
 public:
  explicit QtHttpSession(Options options) : m_options(std::move(options)) {
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QObject::connect(&m_manager, &QNetworkAccessManager::authenticationRequired, &m_manager,
                     [this](QNetworkReply *reply, QAuthenticator *auth) { Answer(false, reply->url().host(), auth); });
    QObject::connect(&m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, &m_manager,
                     [this](const QNetworkProxy &proxy, QAuthenticator *auth) { Answer(true, proxy.hostName(), auth); });
  }

  HttpOutcome Get(const QUrl &url, bool allowAuth, const Deliver &deliver, const Sink &sink) override {
    m_allowAuth = allowAuth;
    m_outcome = HttpOutcome();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("User-Agent", "Quirvel");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    // Each sign of progress restarts the single-shot timer, so the limit measures silence and not
    // the length of the whole download. With a limit of 0 the timer is never started.
    const auto alive = [&stall, this] {
      if (m_options.nStallTimeoutMs > 0) stall.start(m_options.nStallTimeoutMs);
    };
    QTimer cancelPoll;
    QNetworkReply *r = reply.get();
    // The flag is set before abort(), which finishes the reply with the same network error
    // whatever the reason; only the flag tells a timeout, a cancel and a failed sink apart.
    auto end = [&](bool HttpOutcome::*flag) {
      m_outcome.*flag = true;
      r->abort();
    };
    QObject::connect(&stall, &QTimer::timeout, r, [&] { end(&HttpOutcome::bTimedOut); });
    if (m_options.pCancel) {
      // An atomic flag sends no signal, so it is polled, and a cancel takes effect within about 50
      // ms.
      QObject::connect(&cancelPoll, &QTimer::timeout, r, [&] {
        if (m_options.pCancel->load()) end(&HttpOutcome::bCancelled);
      });
      cancelPoll.start(kCancelPollMs);
    }
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, alive);
    QObject::connect(r, &QNetworkReply::downloadProgress, r, alive);
    QObject::connect(r, &QNetworkReply::encrypted, r, alive);
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
      alive();
      // The bytes are taken before deliver is asked, so a body that is not wanted, say that of a
      // 404, is drained and dropped instead of piling up in the reply.
      const QByteArray bytes = r->readAll();
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (m_outcome.bSinkFailed || !deliver(status)) return;
      if (!sink(bytes)) end(&HttpOutcome::bSinkFailed);
    });
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    alive();
    // A cancel set before the call aborts here, and finished then reaches a loop that is not yet
    // running. The isFinished() test below keeps exec() from waiting for a signal that has already
    // gone.
    if (m_options.pCancel && m_options.pCancel->load()) end(&HttpOutcome::bCancelled);
    if (!r->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    stall.stop();
    cancelPoll.stop();

    m_outcome.nStatus = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = r->error();
    m_outcome.nError = int(error);
    m_outcome.bHostNotFound = error == QNetworkReply::HostNotFoundError;
    m_outcome.bAuthError =
        error == QNetworkReply::AuthenticationRequiredError || error == QNetworkReply::ProxyAuthenticationRequiredError;
    m_outcome.sError = r->errorString();
    m_outcome.location = r->rawHeader("Location");
    // Picks up what is still buffered once the loop has ended, under the same status test as the
    // earlier pieces.
    if (!m_outcome.bSinkFailed && deliver(m_outcome.nStatus)) {
      const QByteArray rest = r->readAll();
      if (!rest.isEmpty() && !sink(rest)) m_outcome.bSinkFailed = true;
    }
    // Replaces the abort's own error text; a limit of 1500 ms reads as 1.5 seconds.
    if (m_outcome.bTimedOut)
      m_outcome.sError = QStringLiteral("The server sent nothing for %1 seconds.").arg(m_options.nStallTimeoutMs / 1000.0);
    return m_outcome;
  }

 private:
  void Answer(bool proxy, const QString &host, QAuthenticator *auth) {
    // One prompt for the server and one for the proxy: the user's answer is tried once.
    bool &asked = proxy ? m_askedProxy : m_askedServer;
    // Leaving the authenticator untouched makes the request end with an authentication error. A
    // second challenge, as after a wrong password, ends here too. When allowAuth is false, asked
    // stays unset, so a later Get may still put the question.
    if (!m_allowAuth || asked) {
      m_outcome.bAuthDeclined = true;
      return;
    }
    asked = true;
    QString user, password;
    if (!m_options.credentials || !m_options.credentials(proxy, host, auth->realm(), user, password)) {
      m_outcome.bAuthDeclined = true;
      return;
    }
    auth->setUser(user);
    auth->setPassword(password);
  }

  Options m_options;
  QNetworkAccessManager m_manager;
  HttpOutcome m_outcome;
  bool m_allowAuth = false;
  bool m_askedServer = false;
  bool m_askedProxy = false;
};

}  // namespace

std::unique_ptr<HttpSession> CreateQtHttpSession(HttpSession::Options options) {
  return std::make_unique<QtHttpSession>(std::move(options));
}
