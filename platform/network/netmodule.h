// The code that speaks to the network through Qt Network (the TCP links of picture sharing, the web
// requests of the download helper, the desktop's proxy) is a module of its own,
// libquirvel_network.so, loaded the first time the Sharing pictures window or a download needs it:
// linked into the programs, Qt Network and the Kerberos, resolver and proxy libraries below it would
// load at every start. The program and the module meet through these plain classes and the module's
// one exported function; what is said on the links and how a download is judged stays in the
// program (automation/sharing/, settings/httpget.cpp).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <atomic>
#include <functional>
#include <memory>

namespace netmodule {

// Raised whenever the classes below change, so that a module of another build is refused.
constexpr int kInterfaceVersion = 1;
// The module's file, beside the program (or in the installed library folder), and its function.
constexpr char kModuleFileName[] = "libquirvel_network.so";
constexpr char kEntryPoint[] = "QuirvelCreateNetworkModule";

}  // namespace netmodule

// One TCP link, called or taken from a listener. Its events come on the thread that made it, from
// its event loop; the link may be deleted from inside any of them. Deleting it closes it at once.
class NetLink {
 public:
  struct Events {
    std::function<void()> connected;
    std::function<void()> readable;
    // The peer ended the link.
    std::function<void()> closed;
    // The link failed (ErrorString says how); peerClosed when the failure is the peer's closing.
    std::function<void(bool peerClosed)> failed;
  };
  virtual ~NetLink() = default;
  virtual void SetEvents(Events events) = 0;
  virtual void ConnectTo(const QString &host, quint16 port) = 0;
  virtual QByteArray ReadAll() = 0;
  // The bytes taken for sending (all of them unless the link failed).
  virtual qint64 Write(const QByteArray &bytes) = 0;
  // What is kept of arriving bytes before they are read: the rest waits in the system.
  virtual void SetReadBufferSize(qint64 bytes) = 0;
  // The peer as "host:port" (an IPv4 peer in its plain form).
  virtual QString PeerAddress() const = 0;
  virtual QString ErrorString() const = 0;
};

// Waits for links on an address and port. Deleting it stops waiting.
class NetListener {
 public:
  virtual ~NetListener() = default;
  // Listens on the address (empty: every network) and the port (0: a free port the system picks);
  // false with *error saying why, or naming the address when it is no address.
  virtual bool Listen(const QString &address, quint16 port, QString *error) = 0;
  virtual bool IsListening() const = 0;
  virtual quint16 Port() const = 0;
};

// How one web request ended.
struct HttpOutcome {
  int nStatus = 0;             // 0 when no HTTP response came
  int nError = 0;              // the network error's number (0: none), for the log
  bool bHostNotFound = false;  // the host name could not be resolved
  bool bAuthError = false;     // the server or the proxy wanted a password it did not get
  QString sError;
  QByteArray location;
  bool bTimedOut = false;
  bool bCancelled = false;
  bool bSinkFailed = false;
  bool bAuthDeclined = false;  // a password request went unanswered
};

// The web requests of one download: one after the other, synchronous on the caller's thread, in a
// local event loop that takes no user input. Passwords given for it are forgotten with it.
class HttpSession {
 public:
  struct Options {
    // The request ends when the peer sends nothing for this long (connecting included; 0: never).
    int nStallTimeoutMs = 0;
    // Set (from any thread) to end the request; it then ends with bCancelled.
    const std::atomic_bool *pCancel = nullptr;
    // Asked for a password the server (proxy false) or the proxy asks for; false when the user
    // gives none.
    std::function<bool(bool proxy, const QString &host, const QString &realm, QString &user, QString &password)> credentials;
  };
  // Whether a response of that status hands its body on.
  using Deliver = std::function<bool(int status)>;
  // Takes a piece of the body; false ends the request with bSinkFailed.
  using Sink = std::function<bool(const QByteArray &bytes)>;

  virtual ~HttpSession() = default;
  // A GET of url (a valid http or https address), no redirection followed. Password requests are
  // put to the credentials question only when allowAuth, once for the server and once for the
  // proxy in the session's life.
  virtual HttpOutcome Get(const QUrl &url, bool allowAuth, const Deliver &deliver, const Sink &sink) = 0;
};

class NetworkModule {
 public:
  virtual ~NetworkModule() = default;
  virtual std::unique_ptr<NetLink> CreateLink() = 0;
  // incoming receives each link that arrives.
  virtual std::unique_ptr<NetListener> CreateListener(std::function<void(std::unique_ptr<NetLink>)> incoming) = 0;
  virtual std::unique_ptr<HttpSession> CreateHttpSession(HttpSession::Options options) = 0;
};

// The module's exported function: the module's one object (made once, never deleted; the desktop's
// proxy settings are taken up when it is made), or null when the interface version differs.
extern "C" {
using NetworkModuleEntry = NetworkModule *(*)(int interfaceVersion);
}
