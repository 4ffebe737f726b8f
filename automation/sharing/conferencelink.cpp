// The direct link between copies of the program.
#include "automation/sharing/conferencelink.h"

#include <QtCore/QTimer>
#include <algorithm>

#include "automation/sharing/sharingmessage.h"
#include "core/networkmodule.h"
#include "platform/network/netmodule.h"

namespace sharing {

namespace {

// What a member's socket keeps of what arrives before it is read: the rest waits in the system.
constexpr qint64 kMemberReadBuffer = 1 << 20;

}  // namespace

struct ConferenceLink::Peer {
  // Events of the link find their peer by this number, never by an address that may be reused.
  quint64 serial = 0;
  std::unique_ptr<NetLink> link;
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

bool ConferenceLink::startWaiting(const QString &address, quint16 port, QString *error) {
  if (isWaiting()) {
    if (m_listenAddress == address && (port == 0 || port == m_listener->Port())) return true;
    m_listener.reset();
  }
  NetworkModule *module = TheNetworkModule(error);
  if (!module) return false;
  auto listener = module->CreateListener([this](std::unique_ptr<NetLink> link) {
    const QString from = link->PeerAddress();
    adopt(std::move(link), true, from);
  });
  if (!listener->Listen(address, port, error)) return false;
  m_listener = std::move(listener);
  m_listenAddress = address;
  return true;
}

bool ConferenceLink::isWaiting() const { return m_listener && m_listener->IsListening(); }

quint16 ConferenceLink::waitingPort() const { return isWaiting() ? m_listener->Port() : 0; }

void ConferenceLink::call(const QString &host, quint16 port) {
  const QString address = QStringLiteral("%1:%2").arg(host).arg(port);
  QString error;
  NetworkModule *module = TheNetworkModule(&error);
  if (!module) {
    emit linkFailed(address, error);
    return;
  }
  if (Peer *peer = adopt(module->CreateLink(), false, address)) peer->link->ConnectTo(host, port);
}

void ConferenceLink::leave() {
  m_listener.reset();
  m_listenAddress.clear();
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
    if (peer->link->Write(frame) == frame.size()) ++taken;
  }
  return taken > 0;
}

ConferenceLink::Peer *ConferenceLink::adopt(std::unique_ptr<NetLink> link, bool incoming, const QString &address) {
  if (int(m_peers.size()) >= kMaxMembers) {
    emit linkFailed(address, tr("There are eight members already."));
    return nullptr;
  }
  auto peer = std::make_unique<Peer>();
  Peer *p = peer.get();
  const quint64 serial = p->serial = ++m_lastSerial;
  p->link = std::move(link);
  p->incoming = incoming;
  p->address = address;
  // Until it is a member, a peer is kept to its greeting: the rest waits in the system.
  p->link->SetReadBufferSize(qint64(kMaxGreetingBytes) + 4);
  m_peers.push_back(std::move(peer));

  NetLink::Events events;
  events.readable = [this, serial] {
    if (Peer *peer = peerOf(serial)) onReadable(peer);
  };
  events.connected = [this, serial] {
    if (Peer *peer = peerOf(serial)) peer->link->Write(Frame(EncodeGreeting(m_localName)));
  };
  events.closed = [this, serial] {
    Peer *peer = peerOf(serial);
    if (!peer) return;
    onReadable(peer);  // what it sent before it went
    if ((peer = peerOf(serial))) {
      if (peer->member) {
        emit memberLeft(peer->userId, peer->name);
      } else {
        emit linkFailed(peer->who(), tr("The link was closed."));
      }
      remove(peer);
    }
  };
  events.failed = [this, serial](bool peerClosed) {
    // A member's closing is told by the end of the link; a failed call by its error.
    if (peerClosed) return;
    if (Peer *peer = peerOf(serial); peer && !peer->member) drop(peer, peer->link->ErrorString());
  };
  p->link->SetEvents(std::move(events));
  p->greetingTimer.setSingleShot(true);
  connect(&p->greetingTimer, &QTimer::timeout, this, [this, serial] {
    if (Peer *peer = peerOf(serial); peer && !peer->greeted) drop(peer, tr("It did not greet in time."));
  });
  p->greetingTimer.start(m_greetingTimeoutMs);
  return p;
}

void ConferenceLink::onReadable(Peer *peer) {
  // While the user decides about a caller, what it sends stays unread.
  if (peer->asking) return;
  const quint64 serial = peer->serial;
  if (!peer->reader.append(peer->link->ReadAll())) {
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
      if (!peerOf(serial) || peer->asking) return;
      continue;
    }
    if (!DecodeMessage(*unit)) {
      drop(peer, tr("It sent data that is not picture sharing."));
      return;
    }
    const quint16 from = peer->userId;
    emit received(from, *unit);
    // Whoever handled the message may have closed the link.
    if (peerOf(serial) != peer) return;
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
  QTimer::singleShot(0, this, [this, serial = peer->serial] {
    Peer *p = peerOf(serial);
    if (!p) return;
    const QString name = p->name, address = p->address;
    const bool yes = m_ask && m_ask(name, address);
    // The question may have waited long: the caller may have gone, or the user left.
    p = peerOf(serial);
    if (!p) return;
    p->asking = false;
    if (!yes) {
      drop(p, tr("The call was refused."));
      return;
    }
    p->link->Write(Frame(EncodeGreeting(m_localName)));
    admit(p);
    if ((p = peerOf(serial))) onReadable(p);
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
  peer->link->SetReadBufferSize(kMemberReadBuffer);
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
  // Deleting the link closes it at once.
  std::unique_ptr<Peer> gone = std::move(*it);
  m_peers.erase(it);
}

ConferenceLink::Peer *ConferenceLink::peerOf(quint64 serial) const {
  for (const auto &peer : m_peers)
    if (peer->serial == serial) return peer.get();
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
