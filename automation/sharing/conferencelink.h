// The conference of picture sharing: a direct TCP link between copies of the program, in place
// of the conference service the program was written for, through the network module's links
// (core/networkmodule.h). One copy waits for calls on a port the
// user chose; the other calls it. Each side greets the other with its user's name; the user of
// the waiting copy accepts or refuses each caller by name and address before anything of it is
// read, and up to eight members take part. Members get user ids (1, 2, ...) by which messages are
// sent to one of them, or to all with 0.
//
// Nothing listens until the user starts waiting, and nothing stays open after leave(). A peer that
// sends what is not the link's form (a greeting, then messages whose headers agree with their
// sizes), a unit above the limits, or no greeting within a few seconds is dropped.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <memory>

class NetLink;
class NetListener;

namespace sharing {

constexpr int kMaxMembers = 8;
// How long a new link may take to greet.
constexpr int kGreetingTimeoutMs = 10000;

class ConferenceLink : public QObject {
  Q_OBJECT
 public:
  struct Member {
    quint16 userId = 0;
    QString name;
    QString address;  // "host:port" as this side sees it
  };
  // Whether the user accepts a caller; asked once for each.
  using AcceptQuestion = std::function<bool(const QString &name, const QString &address)>;

  explicit ConferenceLink(const QString &localName, QObject *parent = nullptr);
  ~ConferenceLink() override;

  void setAcceptQuestion(AcceptQuestion ask) { m_ask = std::move(ask); }
  // How long a new link may take to greet (kGreetingTimeoutMs unless set).
  void setGreetingTimeout(int ms) { m_greetingTimeoutMs = ms; }

  // Waits for calls on the address (empty: every network) and port (0: a free port the system
  // picks); false with the reason when it cannot (the address itself when it is no address).
  bool startWaiting(const QString &address, quint16 port, QString *error);
  bool isWaiting() const;
  quint16 waitingPort() const;
  // Calls a waiting copy; memberJoined or linkFailed tells how it went.
  void call(const QString &host, quint16 port);
  // Stops waiting and closes every link.
  void leave();

  QList<Member> members() const;
  bool hasMembers() const { return !members().isEmpty(); }
  // Sends a message to the member with that user id, or to every member with 0; false when no
  // member took it.
  bool send(quint16 userId, const QByteArray &message);

 signals:
  void memberJoined(quint16 userId, const QString &name);
  void memberLeft(quint16 userId, const QString &name);
  void received(quint16 userId, const QByteArray &message);
  // A link that ended without or outside membership, or a member dropped for what it sent: who
  // (a name or an address) and why, as plain text.
  void linkFailed(const QString &who, const QString &reason);

 private:
  struct Peer;
  // The new peer of that link, or null when the conference is full (the link is then closed).
  Peer *adopt(std::unique_ptr<NetLink> link, bool incoming, const QString &address);
  void onReadable(Peer *peer);
  void onGreeting(Peer *peer, const QString &name);
  void admit(Peer *peer);
  void drop(Peer *peer, const QString &reason);
  void remove(Peer *peer);
  // The peer of that serial number, while it is there.
  Peer *peerOf(quint64 serial) const;
  quint16 nextUserId();

  QString m_localName;
  AcceptQuestion m_ask;
  int m_greetingTimeoutMs = kGreetingTimeoutMs;
  std::unique_ptr<NetListener> m_listener;
  QString m_listenAddress;
  std::vector<std::unique_ptr<Peer>> m_peers;
  quint64 m_lastSerial = 0;
  quint16 m_lastUserId = 0;
};

}  // namespace sharing
