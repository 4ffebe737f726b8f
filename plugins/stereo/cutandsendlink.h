// Cut and Send's link between the two computers: the source (this computer shows one half of each
// stereo pair) connects to the display (the other computer shows the other half), sends each
// picture ("IMG") and each selection ("PIC") from a queue on a sender thread, one message after
// the acknowledgement ("+OK") of the one before, and the display acknowledges each message once
// its user-interface thread has handled it. The link owns ten socket channels (channel 0 is the
// source's; a display listens on the first closed one), reads each connection with its own
// protocol reader, and drops a peer that sends what is not the protocol.
#pragma once

#include <QtCore/QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/dib.h"
#include "plugins/stereo/casreader.h"
#include "plugins/stereo/socketchannel.h"

namespace duospec {

class CutAndSendLink;

class CutAndSendChannel : public SocketChannel {
 public:
  CutAndSendChannel() = default;
  ~CutAndSendChannel() override { Stop(); }
  void SetOwner(CutAndSendLink *owner) { m_owner = owner; }
  // A fresh protocol reader for the next connection.
  void ResetReader(CasReader::Role role) { m_reader.Reset(role); }
  CasReader &Reader() { return m_reader; }

 protected:
  void OnDataReceived(const char *bytes, int count) override;
  void OnEvent(int code, const QString &peer) override;
  bool AcceptPeer(const QString &peer) override;

 private:
  CutAndSendLink *m_owner = nullptr;
  CasReader m_reader;
};

class CutAndSendLink {
 public:
  static constexpr int kChannels = 10;
  // Codes of the notices besides the channels' connection events: a received line (source), and
  // a dropped peer.
  static constexpr int kReceivedText = -1;
  static constexpr int kPeerDropped = -2;

  // A notice for the Cut-and-Send dialog's log or the program's log, from any thread.
  using Notify = std::function<void(int code, const QString &text)>;
  // A display's received selection or picture, from a channel's thread: the handler takes it to
  // the user-interface thread, handles it there and then calls Acknowledge.
  using Deliver = std::function<void(CasMessage message)>;

  CutAndSendLink();
  ~CutAndSendLink();
  CutAndSendLink(const CutAndSendLink &) = delete;
  CutAndSendLink &operator=(const CutAndSendLink &) = delete;

  // Connects to the display at the port; the status text says how it went.
  bool StartSource(const QString &host);
  // Listens for the source on the port; false (status text unchanged) when every channel is open.
  bool StartDisplay();
  void Stop();
  bool IsStarted() const;
  bool IsSourceMode() const { return m_source; }
  bool IsDisplayMode() const { return m_display; }

  // Writes a text (UTF-16LE) on the connection: the bytes written, -1 on error, 0 when the link is
  // not started. A time-out of -1 waits until the link stops.
  qint64 Send(const QString &text, int timeoutMs = -1);
  // Appends a message to the send queue: its text, and a picture that the link takes over and frees
  // once sent.
  void Queue(const QString &text, HDIB bitmap);
  // "+OK\r\n": the answer to each message at the display.
  void Acknowledge();
  // Messages queued and not yet acknowledged (the one on its way included).
  int Unacknowledged() const;

  QString StatusText() const;
  void ClearStatusText();
  void SetStatusText(const QString &text);
  QString PortText() const;
  void SetPortText(const QString &port);
  // The one computer a display accepts (a name or an address); empty for any. A loopback address
  // makes the display listen on this computer's loopback interface only.
  void SetOnlyFrom(const QString &address);
  void SetNotify(Notify notify);
  void SetLog(Notify log);
  void SetDeliver(Deliver deliver);
  // The port the display listens on or is connected at; 0 when it is not started.
  int DisplayPort() const;
  // The error text of a socket error code (the status text stays for 0).
  static QString FormatSocketError(int code);

  // Called by the channels on their threads.
  void OnReceive(CutAndSendChannel &channel, const char *bytes, int count);
  void OnChannelEvent(CutAndSendChannel &channel, int code, const QString &peer);
  bool MayConnect(CutAndSendChannel &channel, const QString &peer);

 private:
  struct SendItem {
    QString text;
    HDIB bitmap = nullptr;
  };
  void notice(int code, const QString &text);
  void senderLoop();
  bool waitForAcknowledgement();
  void setStatus(const QString &text);
  CutAndSendChannel *activeChannel() const;
  // The picture message's text after its line, made in `text`'s memory.
  static QString pictureText(HDIB bitmap, QString text);

  std::array<std::unique_ptr<CutAndSendChannel>, kChannels> m_channels;
  std::atomic<CutAndSendChannel *> m_displayChannel{nullptr};
  std::atomic<bool> m_source{false};
  std::atomic<bool> m_display{false};
  QString m_portText = QStringLiteral("2000");
  QString m_onlyFrom;
  mutable std::mutex m_stateLock;  // the status text, the callbacks, the peer rule
  QString m_status;
  Notify m_notify, m_log;
  Deliver m_deliver;

  mutable std::mutex m_queueLock;  // the queue and the sender's state
  std::condition_variable m_acknowledged;
  std::deque<SendItem> m_queue;
  QString m_spareText;
  std::thread m_sender;
  bool m_senderRunning = false;
  bool m_stopSender = false;
  bool m_ackArrived = false;
  int m_inFlight = 0;
};

}  // namespace duospec
