// The TCP links and listeners of picture sharing on QTcpSocket and QTcpServer.
#include "platform/network/module/qtnetwork.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace {

// Wraps one socket, which it owns, and turns the socket's signals into calls of the handlers in
// m_events. The slots are connected once, in the constructor, and look up their handler at each
// signal, so handlers may be empty or set later. A socket from a listener is already connected
// when it is wrapped.
class QtNetLink final : public NetLink {
 public:
  explicit QtNetLink(QTcpSocket *socket) : m_socket(socket), m_events(std::make_shared<Events>()) {
    // The slots hold the events too: a link deleted from inside one of them leaves the one that
    // runs whole.
    const std::shared_ptr<Events> events = m_events;
    QObject::connect(socket, &QTcpSocket::connected, socket, [events] {
      if (events->connected) events->connected();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [events] {
      if (events->readable) events->readable();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [events] {
      if (events->closed) events->closed();
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [events](QAbstractSocket::SocketError error) {
      if (events->failed) events->failed(error == QAbstractSocket::RemoteHostClosedError);
    });
  }
  ~QtNetLink() override {
    // Cutting the signals first keeps abort() from calling closed or failed on a link that is
    // being destroyed.
    m_socket->disconnect();
    m_socket->abort();
    // It may be the sender of the signal being handled.
    m_socket->deleteLater();
  }

  // Assigns into the shared object and does not replace the pointer: the slots hold that same
  // object and would go on seeing the old handlers otherwise.
  void SetEvents(Events events) override { *m_events = std::move(events); }
  void ConnectTo(const QString &host, quint16 port) override { m_socket->connectToHost(host, port); }
  QByteArray ReadAll() override { return m_socket->readAll(); }
  qint64 Write(const QByteArray &bytes) override { return m_socket->write(bytes); }
  void SetReadBufferSize(qint64 bytes) override { m_socket->setReadBufferSize(bytes); }
  QString PeerAddress() const override {
    QHostAddress host = m_socket->peerAddress();
    bool v4 = false;
    // An IPv4 peer on a socket that serves both families appears as an IPv6 address beginning
    // ::ffff:, and this conversion brings back the dotted form. A true IPv6 peer leaves v4 false
    // and is kept as it is.
    const quint32 ipv4 = host.toIPv4Address(&v4);
    if (v4) host = QHostAddress(ipv4);
    return QStringLiteral("%1:%2").arg(host.toString()).arg(m_socket->peerPort());
  }
  QString ErrorString() const override { return m_socket->errorString(); }

 private:
  QTcpSocket *m_socket;
  std::shared_ptr<Events> m_events;
};

class QtNetListener final : public NetListener {
 public:
  explicit QtNetListener(std::function<void(std::unique_ptr<NetLink>)> incoming) : m_incoming(std::move(incoming)) {}

  bool Listen(const QString &address, quint16 port, QString *error) override {
    // Only a literal address is accepted here. A host name is not looked up: it gives a null
    // address, and the text itself is returned as the error.
    const QHostAddress host = address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    if (host.isNull()) {
      if (error) *error = address;
      return false;
    }
    // The new server stays local until it listens, so a failed call leaves an earlier one in
    // m_server working. A successful call replaces and closes the earlier one.
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(host, port)) {
      if (error) *error = server->errorString();
      return false;
    }
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [this, s = server.get()] {
      // One signal can stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket *socket = s->nextPendingConnection()) {
        // The link outlives the listener.
        socket->setParent(nullptr);
        m_incoming(std::make_unique<QtNetLink>(socket));
      }
    });
    m_server = std::move(server);
    return true;
  }
  bool IsListening() const override { return m_server && m_server->isListening(); }
  // After Listen with port 0 this gives the port the system picked; 0 here means not listening.
  quint16 Port() const override { return IsListening() ? m_server->serverPort() : 0; }

 private:
  std::function<void(std::unique_ptr<NetLink>)> m_incoming;
  std::unique_ptr<QTcpServer> m_server;
};

}  // namespace

std::unique_ptr<NetLink> CreateQtNetLink() { return std::make_unique<QtNetLink>(new QTcpSocket); }

std::unique_ptr<NetListener> CreateQtNetListener(std::function<void(std::unique_ptr<NetLink>)> incoming) {
  return std::make_unique<QtNetListener>(std::move(incoming));
}
