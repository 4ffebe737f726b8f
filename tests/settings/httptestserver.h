// A small web server on the loopback address for the download tests, plain or TLS, running in the
// test's own thread (the helper waits in an event loop, which serves it). Each request is answered
// by the route for its target (the path, or the whole URL when the server stands in for a proxy)
// with raw response bytes; a route that answers nothing leaves the connection open and silent.
// A self-signed certificate for 127.0.0.1 is made once per test program with openssl.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QTcpServer>
#include <functional>

namespace http_test {

struct Request {
  QByteArray method;
  QByteArray target;  // as the request line has it
  QMap<QByteArray, QByteArray> headers;  // names in lower case
};

// A whole response with a Content-Length and "Connection: close".
QByteArray Response(int status, const QByteArray &body, const QByteArray &extraHeaders = {});

class Server : public QObject {
 public:
  using Handler = std::function<QByteArray(const Request &)>;

  // tls: answer over TLS with the test certificate.
  explicit Server(bool tls = false);
  ~Server() override;

  void On(const QByteArray &target, Handler handler) { m_routes[target] = std::move(handler); }
  // An answer to every target without a route of its own.
  void Fallback(Handler handler) { m_fallback = std::move(handler); }
  QByteArray Url(const QByteArray &path) const;
  quint16 Port() const { return m_server->serverPort(); }
  const QList<Request> &Requests() const { return m_requests; }

 private:
  void Accept();

  QTcpServer *m_server = nullptr;
  bool m_tls;
  QMap<QByteArray, Handler> m_routes;
  Handler m_fallback;
  QList<Request> m_requests;
};

// The test certificate and its key; an empty certificate when openssl failed.
const QSslCertificate &Certificate();
const QSslKey &PrivateKey();

// Trusts the test certificate, in addition to the system's authorities, for a scope.
class ScopedTrust {
 public:
  ScopedTrust();
  ~ScopedTrust();

 private:
  QSslConfiguration m_previous;
};

}  // namespace http_test
