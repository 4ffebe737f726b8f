// The web download helper on QNetworkAccessManager: each call has its own manager (so that no
// password outlives it), waits in a local event loop that takes no user input, and delivers only
// the body of the response it ends on.
#include "settings/httpget.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <memory>

#include "core/app.h"
#include "platform/replacefile.h"
#include "settings/httpcredentialsdlg.h"

namespace {

const QString kModule = QStringLiteral("HTTP");
// The caller's text receives at most this much of an error's message.
constexpr int kMaxMessage = 1024;
// How often a cancel request is looked at.
constexpr int kCancelPollMs = 50;

void Log(const QString &message) { theApp.WriteLog(message, kModule); }

bool IsWebUrl(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303; }

// Where the body goes: memory for text, a file replaced only when everything arrived.
class BodySink {
 public:
  BodySink(bool intoText, const QString &path, qint64 limit) : m_intoText(intoText), m_path(path), m_limit(limit) {}

  // False when the bytes cannot be kept (over the limit, or the file failed); reason() says why.
  bool Add(const QByteArray &bytes) {
    m_total += bytes.size();
    if (m_limit >= 0 && m_total > m_limit) {
      m_reason = QStringLiteral("The response is larger than %1 bytes.").arg(m_limit);
      m_overLimit = true;
      return false;
    }
    if (m_intoText) {
      m_text += bytes;
      return true;
    }
    return Open() && Write(bytes);
  }

  // Ends a complete body: the text is decoded, the file replaces the old one.
  bool Finish(QString &text) {
    if (m_intoText) {
      text = QString::fromLocal8Bit(m_text);
      return true;
    }
    if (!Open()) return false;
    if (!m_writer->commit()) {
      m_reason = QStringLiteral("Output file could not be written: %1").arg(m_writer->errorString());
      return false;
    }
    return true;
  }

  bool OverLimit() const { return m_overLimit; }
  const QString &Reason() const { return m_reason; }

 private:
  bool Open() {
    if (m_writer) return m_writer->isOpen() && !m_writer->failed();
    m_writer = std::make_unique<ReplaceFileWriter>(m_path);
    if (m_writer->open()) return true;
    m_reason = QStringLiteral("Output file could not be opened: %1").arg(m_writer->errorString());
    return false;
  }
  bool Write(const QByteArray &bytes) {
    if (m_writer->write(bytes.constData(), size_t(bytes.size()))) return true;
    m_reason = QStringLiteral("Output file could not be written: %1").arg(m_writer->errorString());
    return false;
  }

  bool m_intoText;
  QString m_path;
  qint64 m_limit;
  qint64 m_total = 0;
  QByteArray m_text;
  std::unique_ptr<ReplaceFileWriter> m_writer;  // dropped unfinished: the old file stays
  QString m_reason;
  bool m_overLimit = false;
};

// How one request ended.
struct Outcome {
  int nStatus = 0;                  // 0 when no HTTP response came
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString sError;
  QByteArray location;
  bool bTimedOut = false;
  bool bCancelled = false;
  bool bSinkFailed = false;
  bool bAuthDeclined = false;       // a password request went unanswered
};

class Session {
 public:
  Session(const HttpGetOptions &options, BodySink &sink) : m_options(options), m_sink(sink) {
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QObject::connect(&m_manager, &QNetworkAccessManager::authenticationRequired, &m_manager,
                     [this](QNetworkReply *reply, QAuthenticator *auth) { Answer(false, reply->url().host(), auth); });
    QObject::connect(&m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, &m_manager,
                     [this](const QNetworkProxy &proxy, QAuthenticator *auth) { Answer(true, proxy.hostName(), auth); });
  }

  // Sends a GET and waits for its end. The body is handed to the sink when deliver says so for
  // the response's status. Password requests are answered only when allowAuth.
  Outcome Get(const QUrl &url, bool allowAuth, const std::function<bool(int)> &deliver) {
    m_allowAuth = allowAuth;
    m_outcome = Outcome();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("User-Agent", "Quirvel");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    const auto alive = [&stall, this] {
      if (m_options.nStallTimeoutMs > 0) stall.start(m_options.nStallTimeoutMs);
    };
    QTimer cancelPoll;
    QNetworkReply *r = reply.get();
    auto end = [&](bool Outcome::*flag) {
      m_outcome.*flag = true;
      r->abort();
    };
    QObject::connect(&stall, &QTimer::timeout, r, [&] { end(&Outcome::bTimedOut); });
    if (m_options.pCancel) {
      QObject::connect(&cancelPoll, &QTimer::timeout, r, [&] {
        if (m_options.pCancel->load()) end(&Outcome::bCancelled);
      });
      cancelPoll.start(kCancelPollMs);
    }
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, alive);
    QObject::connect(r, &QNetworkReply::downloadProgress, r, alive);
    QObject::connect(r, &QNetworkReply::encrypted, r, alive);
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
      alive();
      const QByteArray bytes = r->readAll();
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (m_outcome.bSinkFailed || !deliver(status)) return;
      if (!m_sink.Add(bytes)) end(&Outcome::bSinkFailed);
    });
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    alive();
    if (m_options.pCancel && m_options.pCancel->load()) end(&Outcome::bCancelled);
    if (!r->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    stall.stop();
    cancelPoll.stop();

    m_outcome.nStatus = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_outcome.error = r->error();
    m_outcome.sError = r->errorString();
    m_outcome.location = r->rawHeader("Location");
    if (!m_outcome.bSinkFailed && deliver(m_outcome.nStatus)) {
      const QByteArray rest = r->readAll();
      if (!rest.isEmpty() && !m_sink.Add(rest)) m_outcome.bSinkFailed = true;
    }
    if (m_outcome.bTimedOut)
      m_outcome.sError = QStringLiteral("The server sent nothing for %1 seconds.").arg(m_options.nStallTimeoutMs / 1000.0);
    return m_outcome;
  }

 private:
  void Answer(bool proxy, const QString &host, QAuthenticator *auth) {
    // One prompt for the server and one for the proxy: the user's answer is tried once.
    bool &asked = proxy ? m_askedProxy : m_askedServer;
    if (!m_allowAuth || asked) {
      m_outcome.bAuthDeclined = true;
      return;
    }
    asked = true;
    QString user, password;
    if (!AskHttpCredentials(proxy, host, auth->realm(), user, password)) {
      m_outcome.bAuthDeclined = true;
      return;
    }
    auth->setUser(user);
    auth->setPassword(password);
  }

  const HttpGetOptions &m_options;
  BodySink &m_sink;
  QNetworkAccessManager m_manager;
  Outcome m_outcome;
  bool m_allowAuth = false;
  bool m_askedServer = false;
  bool m_askedProxy = false;
};

// A failure of the transfer itself (no usable HTTP response): its message goes to the caller's
// text and the log.
int TransferFailure(const Outcome &o, const BodySink &sink, QString &text) {
  QString message = o.sError;
  int code = http::kFailed;
  if (o.bSinkFailed) {
    message = sink.Reason();
  } else if (o.bCancelled) {
    message = QStringLiteral("The transfer was cancelled.");
  } else if (o.error == QNetworkReply::HostNotFoundError) {
    code = http::kHostNotFound;
  }
  if (o.bSinkFailed && !sink.OverLimit()) {
    Log(message);  // the output file: the caller's path stays
    return http::kFailed;
  }
  text = message.left(kMaxMessage);
  Log(QStringLiteral("Error %1: %2").arg(int(o.error)).arg(message));
  return code;
}

bool TransferFailed(const Outcome &o) {
  if (o.bSinkFailed || o.bCancelled || o.bTimedOut) return true;
  // An HTTP status means a response came; its body is the result, whatever the status.
  return o.nStatus == 0 && o.error != QNetworkReply::NoError;
}

bool AuthRefused(const Outcome &o) {
  return o.nStatus == 401 || o.nStatus == 407 || o.error == QNetworkReply::AuthenticationRequiredError ||
         o.error == QNetworkReply::ProxyAuthenticationRequiredError;
}

}  // namespace

int HttpGetUrl(const QString &urlText, QString &text, bool intoText, const HttpGetOptions &options) {
  if (intoText) text.clear();
  const QUrl url(urlText.trimmed(), QUrl::StrictMode);
  if (!IsWebUrl(url)) {
    Log(QStringLiteral("Error: can only use URLs beginning with http:// or https://"));
    return http::kRefused;
  }
  const qint64 limit = options.nMaxBytes >= 0 ? options.nMaxBytes : intoText ? http::kDefaultTextLimit : -1;
  BodySink sink(intoText, text, limit);
  Session session(options, sink);

  // The first response's body is delivered unless it redirects or asks for a password.
  const Outcome first =
      session.Get(url, true, [](int status) { return status != 0 && !IsRedirect(status) && status != 401 && status != 407; });
  if (first.bSinkFailed || first.bCancelled || first.bTimedOut) return TransferFailure(first, sink, text);
  if (AuthRefused(first)) {
    Log(QStringLiteral("Access denied: Invalid password"));
    return http::kRefused;
  }
  if (TransferFailed(first)) return TransferFailure(first, sink, text);

  if (IsRedirect(first.nStatus)) {
    if (first.location.isEmpty()) {
      Log(QStringLiteral("Error: Site redirects with no new location"));
      return http::kFailed;
    }
    // A location relative to the page that redirects is taken as the web reads it.
    QUrl target(QString::fromUtf8(first.location).trimmed(), QUrl::StrictMode);
    if (target.isValid() && target.isRelative()) target = url.resolved(target);
    if (!target.isValid()) {
      Log(QStringLiteral("Error: the redirected URL could not be parsed."));
      return http::kFailed;
    }
    if (!IsWebUrl(target)) {
      Log(QStringLiteral("Error: the redirected URL does not reference a HTTP resource."));
      return http::kFailed;
    }
    if (url.scheme().toLower() == QLatin1String("https") && target.scheme().toLower() != QLatin1String("https")) {
      Log(QStringLiteral("Error: the redirected URL leaves a secure connection for a plain one."));
      return http::kFailed;
    }
    // Only this one redirection is followed, and it must answer 200.
    const Outcome second = session.Get(target, false, [](int status) { return status == 200; });
    if (TransferFailed(second)) return TransferFailure(second, sink, text);
    if (second.nStatus != 200) {
      Log(QStringLiteral("Error: Got status code %1").arg(second.nStatus));
      return http::kFailed;
    }
  }

  QString result;
  if (!sink.Finish(result)) {
    Log(sink.Reason());
    return http::kFailed;
  }
  if (intoText) text = result;
  return http::kOk;
}
