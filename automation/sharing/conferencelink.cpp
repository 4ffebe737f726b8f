// The direct link between copies of the program.
#include "automation/sharing/conferencelink.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <algorithm>

#include "automation/sharing/sharingmessage.h"

namespace sharing {

namespace {

// What a member's socket keeps of what arrives before it is read: the rest waits in the system.
constexpr qint64 kMemberReadBuffer = 1 << 20;

QString addressOf(const QTcpSocket *socket) {
  QHostAddress host = socket->peerAddress();
  bool v4 = false;
  const quint32 ipv4 = host.toIPv4Address(&v4);
  if (v4) host = QHostAddress(ipv4);
  return QStringLiteral("%1:%2").arg(host.toString()).arg(socket->peerPort());
}

}  // namespace

struct ConferenceLink::Peer {
  QTcpSocket *socket = nullptr;
  bool incoming = false;
  bool greeted = false;
  bool asking = false;
  bool member = false;
  quint16 userId = 0;
  QString name;
  QString address;
  UnitReader reader;
  QTimer greetingTimer;

  QString who() const { return name.isEmpty() ? address : QStringLiteral("%1 (%2)").arg(name, address); }
};

ConferenceLink::ConferenceLink(const QString &localName, QObject *parent)
    : QObject(parent), m_localName(localName.left(kMaxPeerName)) {}

ConferenceLink::~ConferenceLink() {
  blockSignals(true);
  leave();
}

bool ConferenceLink::startWaiting(const QHostAddress &address, quint16 port, QString *error) {
  if (m_server && m_server->isListening()) {
    if (m_server->serverAddress() == address && (port == 0 || port == m_server->serverPort())) return true;
    delete m_server;
    m_server = nullptr;
  }
  auto server = std::make_unique<QTcpServer>(this);
  if (!server->listen(address, port)) {
    if (error) *error = server->errorString();
    return false;
  }
  connect(server.get(), &QTcpServer::newConnection, this, [this, s = server.get()] {
    while (QTcpSocket *socket = s->nextPendingConnection()) adopt(socket, true);
  });
  m_server = server.release();
  return true;
}

bool ConferenceLink::isWaiting() const { return m_server && m_server->isListening(); }

quint16 ConferenceLink::waitingPort() const { return isWaiting() ? m_server->serverPort() : 0; }

void ConferenceLink::call(const QString &host, quint16 port) {
  auto *socket = new QTcpSocket(this);
  adopt(socket, false);
  if (peerOf(socket)) {
    Peer *peer = peerOf(socket);
    peer->address = QStringLiteral("%1:%2").arg(host).arg(port);
    socket->connectToHost(host, port);
  }
}

void ConferenceLink::leave() {
  delete m_server;
  m_server = nullptr;
  while (!m_peers.empty()) {
    Peer *peer = m_peers.back().get();
    if (peer->member) emit memberLeft(peer->userId, peer->name);
    remove(peer);
  }
}

QList<ConferenceLink::Member> ConferenceLink::members() const {
  QList<Member> out;
  for (const auto &peer : m_peers)
    if (peer->member) out.append({peer->userId, peer->name, peer->address});
  return out;
}

bool ConferenceLink::send(quint16 userId, const QByteArray &message) {
  const QByteArray frame = Frame(message);
  int taken = 0;
  for (const auto &peer : m_peers) {
    if (!peer->member || (userId != 0 && peer->userId != userId)) continue;
    if (peer->socket->write(frame) == frame.size()) ++taken;
  }
  return taken > 0;
}

void ConferenceLink::adopt(QTcpSocket *socket, bool incoming) {
  if (int(m_peers.size()) >= kMaxMembers) {
    emit linkFailed(addressOf(socket), tr("There are eight members already."));
    socket->abort();
    socket->deleteLater();
    return;
  }
  auto peer = std::make_unique<Peer>();
  Peer *p = peer.get();
  p->socket = socket;
  p->incoming = incoming;
  if (incoming) p->address = addressOf(socket);
  // Until it is a member, a peer is kept to its greeting: the rest waits in the system.
  socket->setReadBufferSize(qint64(kMaxGreetingBytes) + 4);
  socket->setParent(this);
  m_peers.push_back(std::move(peer));

  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    if (Peer *peer = peerOf(socket)) onReadable(peer);
  });
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    socket->write(Frame(EncodeGreeting(m_localName)));
  });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
    Peer *peer = peerOf(socket);
    if (!peer) return;
    onReadable(peer);  // what it sent before it went
    if ((peer = peerOf(socket))) {
      if (peer->member) {
        emit memberLeft(peer->userId, peer->name);
      } else {
        emit linkFailed(peer->who(), tr("The link was closed."));
      }
      remove(peer);
    }
  });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
    // A member's closing is told by the end of the link; a failed call by its error.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    if (Peer *peer = peerOf(socket); peer && !peer->member) drop(peer, socket->errorString());
  });
  p->greetingTimer.setSingleShot(true);
  connect(&p->greetingTimer, &QTimer::timeout, this, [this, socket] {
    if (Peer *peer = peerOf(socket); peer && !peer->greeted) drop(peer, tr("It did not greet in time."));
  });
  p->greetingTimer.start(m_greetingTimeoutMs);
}

void ConferenceLink::onReadable(Peer *peer) {
  // While the user decides about a caller, what it sends stays unread.
  if (peer->asking) return;
  QTcpSocket *socket = peer->socket;
  if (!peer->reader.append(socket->readAll())) {
    drop(peer, tr("It sent a block larger than picture sharing allows."));
    return;
  }
  while (std::optional<QByteArray> unit = peer->reader.next()) {
    if (!peer->greeted) {
      const std::optional<QString> name = DecodeGreeting(*unit);
      if (!name) {
        drop(peer, tr("It does not speak picture sharing."));
        return;
      }
      onGreeting(peer, *name);
      if (!peerOf(socket) || peer->asking) return;
      continue;
    }
    if (!DecodeMessage(*unit)) {
      drop(peer, tr("It sent data that is not picture sharing."));
      return;
    }
    const quint16 from = peer->userId;
    emit received(from, *unit);
    // Whoever handled the message may have closed the link.
    if (peerOf(socket) != peer) return;
  }
  if (peer->reader.failed()) drop(peer, tr("It sent a block larger than picture sharing allows."));
}

void ConferenceLink::onGreeting(Peer *peer, const QString &name) {
  peer->greeted = true;
  peer->name = name;
  peer->greetingTimer.stop();
  if (!peer->incoming) {
    admit(peer);
    return;
  }
  // The user decides once the message that brought the greeting has been handled.
  peer->asking = true;
  QPointer<QTcpSocket> socket = peer->socket;
  QTimer::singleShot(0, this, [this, socket] {
    Peer *p = socket ? peerOf(socket) : nullptr;
    if (!p) return;
    const QString name = p->name, address = p->address;
    const bool yes = m_ask && m_ask(name, address);
    // The question may have waited long: the caller may have gone, or the user left.
    p = socket ? peerOf(socket) : nullptr;
    if (!p) return;
    p->asking = false;
    if (!yes) {
      drop(p, tr("The call was refused."));
      return;
    }
    p->socket->write(Frame(EncodeGreeting(m_localName)));
    admit(p);
    if ((p = peerOf(socket))) onReadable(p);
  });
}

void ConferenceLink::admit(Peer *peer) {
  if (std::count_if(m_peers.begin(), m_peers.end(), [](const auto &p) { return p->member; }) >= kMaxMembers) {
    drop(peer, tr("There are eight members already."));
    return;
  }
  peer->member = true;
  peer->userId = nextUserId();
  peer->reader.setLimit(kMaxUnitBytes);
  peer->socket->setReadBufferSize(kMemberReadBuffer);
  emit memberJoined(peer->userId, peer->name);
}

void ConferenceLink::drop(Peer *peer, const QString &reason) {
  const QString who = peer->who(), name = peer->name;
  const bool member = peer->member;
  const quint16 userId = peer->userId;
  remove(peer);
  if (member) emit memberLeft(userId, name);
  emit linkFailed(who, reason);
}

void ConferenceLink::remove(Peer *peer) {
  const auto it = std::find_if(m_peers.begin(), m_peers.end(), [peer](const auto &p) { return p.get() == peer; });
  if (it == m_peers.end()) return;
  std::unique_ptr<Peer> gone = std::move(*it);
  m_peers.erase(it);
  gone->socket->disconnect(this);
  gone->socket->abort();
  gone->socket->deleteLater();
}

ConferenceLink::Peer *ConferenceLink::peerOf(QTcpSocket *socket) const {
  for (const auto &peer : m_peers)
    if (peer->socket == socket) return peer.get();
  return nullptr;
}

quint16 ConferenceLink::nextUserId() {
  // Ids of members still there are never given again.
  for (;;) {
    m_lastUserId = quint16(m_lastUserId + 1);
    if (m_lastUserId == 0) continue;
    const bool taken = std::any_of(m_peers.begin(), m_peers.end(), [this](const auto &p) { return p->member && p->userId == m_lastUserId; });
    if (!taken) return m_lastUserId;
  }
}

}  // namespace sharing
