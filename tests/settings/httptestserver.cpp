// The loopback web server of the download tests.
#include "tests/settings/httptestserver.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

namespace http_test {

namespace {

// Both members stay null when openssl cannot be run or its files cannot be read.
struct TestIdentity {
  QSslCertificate certificate;
  QSslKey key;
};

// Made on the first call and kept until the program ends, so all servers and trust scopes share
// one certificate and openssl runs once.
const TestIdentity &Identity() {
  static const TestIdentity identity = [] {
    TestIdentity id;
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // -nodes leaves the key without a passphrase, so it can be read back directly. The address is
    // also given as subjectAltName, the entry clients compare with the host they connect to.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Also taken when openssl is not installed, since waitForFinished then returns false. The null
    // certificate is what the download fixture checks for in SetUp.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return id;
    QFile c(cert), k(key);
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return id;
    id.certificate = QSslCertificate(c.readAll(), QSsl::Pem);
    // The algorithm must agree with the "ec" asked of openssl above. The files vanish with the
    // temporary folder, so both are read before returning.
    id.key = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
    return id;
  }();
  return identity;
}

}  // namespace

// The extra headers are spliced in as they are, so each must end with \r\n. Even an empty body
// gives a non-empty response with Content-Length 0, which keeps it distinct from the empty answer
// that means silence.
QByteArray Response(int status, const QByteArray &body, const QByteArray &extraHeaders) {
  QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
  r += extraHeaders;
  r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  return r + body;
}

const QSslCertificate &Certificate() { return Identity().certificate; }
const QSslKey &PrivateKey() { return Identity().key; }

// The default configuration belongs to the whole process, so only connections that pick it up
// during the scope are affected.
ScopedTrust::ScopedTrust() : m_previous(QSslConfiguration::defaultConfiguration()) {
  QSslConfiguration trusting = m_previous;
  trusting.addCaCertificate(Certificate());
  QSslConfiguration::setDefaultConfiguration(trusting);
}

ScopedTrust::~ScopedTrust() { QSslConfiguration::setDefaultConfiguration(m_previous); }

Server::Server(bool tls) : m_tls(tls) {
  if (tls) {
    auto *server = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(Certificate());
    config.setPrivateKey(PrivateKey());
    // The server asks the client for no certificate; the client still verifies the server's.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    // A client that refuses the certificate ends the handshake: nothing more to serve.
    connect(server, &QSslServer::errorOccurred, server, [](QSslSocket *socket, QAbstractSocket::SocketError) {
      socket->deleteLater();
    });
    m_server = server;
  } else {
    m_server = new QTcpServer(this);
  }
  // Emitted once a connection has been queued, which for a QSslServer is after the handshake, so
  // Accept gets sockets that are ready for HTTP.
  connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &Server::Accept);
  // Port 0 lets the system choose a free port, which Port() and Url() then report; servers can so
  // run side by side.
  m_server->listen(QHostAddress::LocalHost, 0);
}

Server::~Server() = default;

QByteArray Server::Url(const QByteArray &path) const {
  return (m_tls ? "https" : "http") + QByteArray("://127.0.0.1:") + QByteArray::number(Port()) + path;
}

void Server::Accept() {
  while (QTcpSocket *socket = m_server->nextPendingConnection()) {
    socket->setParent(this);
    // A request may arrive in several pieces, so the bytes are gathered across readyRead signals.
    // The buffer lives as long as its socket and is freed with it.
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      // One request at a time; the answer closes the connection.
      const int end = buffer->indexOf("\r\n\r\n");
      // The blank line after the headers has not arrived yet; the next readyRead continues.
      if (end < 0) return;
      Request request;
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      // "GET /ok HTTP/1.1" gives the method GET and the target /ok. value() returns an empty
      // string where a part is absent.
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      buffer->remove(0, end + 4);
      // Recorded before a route is chosen, so silent and unrouted requests count as well.
      m_requests.append(request);
      const auto route = m_routes.constFind(request.target);
      const QByteArray answer = route != m_routes.constEnd() ? (*route)(request)
                                : m_fallback                ? m_fallback(request)
                                                            : Response(404, "no route");
      if (answer.isEmpty()) return;  // stays silent
      socket->write(answer);
      // Closes only after the bytes still waiting have been written; the disconnected signal then
      // deletes the socket.
      socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace http_test
