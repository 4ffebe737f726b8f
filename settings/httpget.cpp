// The web download helper on the network module's web requests: each call has a session of its
// own (so that no password outlives it), waits in a local event loop that takes no user input, and
// delivers only the body of the response it ends on.
#include "settings/httpget.h"

#include <QtCore/QUrl>
#include <memory>

#include "core/app.h"
#include "core/networkmodule.h"
#include "platform/network/netmodule.h"
#include "platform/replacefile.h"
#include "settings/httpcredentialsdlg.h"

namespace {

const QString kModule = QStringLiteral("HTTP");
// The caller's text receives at most this much of an error's message.
constexpr int kMaxMessage = 1024;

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

// A failure of the transfer itself (no usable HTTP response): its message goes to the caller's
// text and the log.
int TransferFailure(const HttpOutcome &o, const BodySink &sink, QString &text) {
  QString message = o.sError;
  int code = http::kFailed;
  if (o.bSinkFailed) {
    message = sink.Reason();
  } else if (o.bCancelled) {
    message = QStringLiteral("The transfer was cancelled.");
  } else if (o.bHostNotFound) {
    code = http::kHostNotFound;
  }
  if (o.bSinkFailed && !sink.OverLimit()) {
    Log(message);  // the output file: the caller's path stays
    return http::kFailed;
  }
  text = message.left(kMaxMessage);
  Log(QStringLiteral("Error %1: %2").arg(o.nError).arg(message));
  return code;
}

bool TransferFailed(const HttpOutcome &o) {
  if (o.bSinkFailed || o.bCancelled || o.bTimedOut) return true;
  // An HTTP status means a response came; its body is the result, whatever the status.
  return o.nStatus == 0 && o.nError != 0;
}

bool AuthRefused(const HttpOutcome &o) {
  return o.nStatus == 401 || o.nStatus == 407 || o.bAuthError;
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
  QString unavailable;
  NetworkModule *module = TheNetworkModule(&unavailable);
  if (!module) {
    text = unavailable.left(kMaxMessage);
    Log(unavailable);
    return http::kFailed;
  }
  BodySink sink(intoText, text, limit);
  HttpSession::Options sessionOptions;
  sessionOptions.nStallTimeoutMs = options.nStallTimeoutMs;
  sessionOptions.pCancel = options.pCancel;
  sessionOptions.credentials = AskHttpCredentials;
  const std::unique_ptr<HttpSession> session = module->CreateHttpSession(std::move(sessionOptions));
  const HttpSession::Sink add = [&sink](const QByteArray &bytes) { return sink.Add(bytes); };

  // The first response's body is delivered unless it redirects or asks for a password.
  const HttpOutcome first = session->Get(
      url, true, [](int status) { return status != 0 && !IsRedirect(status) && status != 401 && status != 407; }, add);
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
    const HttpOutcome second = session->Get(target, false, [](int status) { return status == 200; }, add);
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
