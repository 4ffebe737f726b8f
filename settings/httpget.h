// HttpGetUrl: one web GET, synchronous on the caller's thread, with the body delivered as text or
// into a file. It serves the update check of the About dialog and the scripts' download members.
// http and https are fetched (certificates verified against the system's authorities), through
// the program's proxy settings; a server's or a proxy's request for a password is answered once
// through the credentials prompt; one redirection (301, 302, 303) is followed, never from https to
// plain http. A transfer ends with an error when the peer sends nothing for a while, when the body
// grows beyond a limit, or when the caller cancels. Failures are told by the result code, the text
// argument and the log (module "HTTP"); nothing is thrown, and no credentials are logged or kept.
#pragma once

#include <QtCore/QString>
#include <atomic>

namespace http {

// Result codes.
constexpr int kOk = 0;            // the body was delivered (whatever the first response's status)
constexpr int kRefused = 1;       // not a web URL, or a password request not satisfied
constexpr int kFailed = 2;        // a redirection that failed, the output file, any other error
constexpr int kHostNotFound = 99; // the host name could not be resolved

// Bodies fetched as text are held in memory: larger ones are refused unless the caller says more.
constexpr qint64 kDefaultTextLimit = 16 * 1024 * 1024;
constexpr int kDefaultStallTimeoutMs = 30000;

}  // namespace http

struct HttpGetOptions {
  // The transfer ends when the peer sends nothing for this long (connecting included).
  int nStallTimeoutMs = http::kDefaultStallTimeoutMs;
  // The largest body accepted; -1 takes http::kDefaultTextLimit for text and no limit for a file.
  qint64 nMaxBytes = -1;
  // Set (from any thread) to end the transfer; it then fails with result kFailed.
  const std::atomic_bool *pCancel = nullptr;
};

// Fetches url. intoText: text is emptied and receives the body (decoded in the system's 8-bit
// encoding). Otherwise text is the path of the output file, which is replaced by the body only
// when the whole body arrived; a failed transfer leaves an existing file as it was. On a network
// error (and on a time-out, a cancel or a body over the limit) text receives the error's message,
// in file mode in place of the path. Returns one of the http:: result codes.
int HttpGetUrl(const QString &url, QString &text, bool intoText, const HttpGetOptions &options = {});
