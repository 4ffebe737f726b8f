// The Cut-and-Send link: starting and stopping, the send queue, and what arrives.
#include "plugins/stereo/cutandsendlink.h"

#include <netinet/in.h>

#include <cstring>
#include <future>
#include <optional>

#include "core/base64.h"

namespace duospec {

namespace {

// The bytes of a text on the connection: UTF-16LE, this machine's own order.
const char *wire(const QString &text) { return reinterpret_cast<const char *>(text.utf16()); }

}  // namespace

// The channel hands its bytes and events to the link with itself as the first argument, since one
// link serves several channels. m_owner is set by the link's constructor and cleared by its
// destructor.
void CutAndSendChannel::OnDataReceived(const char *bytes, int count) {
  if (m_owner) m_owner->OnReceive(*this, bytes, count);
}

void CutAndSendChannel::OnEvent(int code, const QString &peer) {
  if (m_owner) m_owner->OnChannelEvent(*this, code, peer);
}

bool CutAndSendChannel::AcceptPeer(const QString &peer) { return !m_owner || m_owner->MayConnect(*this, peer); }

CutAndSendLink::CutAndSendLink() {
  for (auto &channel : m_channels) {
    channel = std::make_unique<CutAndSendChannel>();
    channel->SetOwner(this);
  }
}

CutAndSendLink::~CutAndSendLink() {
  Stop();
  // The channels' threads have ended; nothing calls back any more.
  for (auto &channel : m_channels) channel->SetOwner(nullptr);
}

QString CutAndSendLink::FormatSocketError(int code) {
  QString name, description;
  switch (code) {
    case SocketChannel::kAddressInUse:
      name = QStringLiteral("WSAEADDRINUSE");
      description = QStringLiteral("Only one usage of each socket address (protocol/network address/port) is normally permitted.");
      break;
    case SocketChannel::kTimedOut:
      name = QStringLiteral("WSAETIMEDOUT");
      description = QStringLiteral(
          "A connection attempt failed because the connected party did not properly respond after a period of time, "
          "or established connection failed because connected host has failed to respond.");
      break;
    case SocketChannel::kConnectionRefused:
      name = QStringLiteral("WSAECONNREFUSED");
      description = QStringLiteral("No connection could be made because the target machine actively refused it.");
      break;
    default: {
      // Any other failure is the system's own error.
      const char *own = ::strerrorname_np(code);
      name = own ? QString::fromLatin1(own) : QStringLiteral("?");
      description = QString::fromLocal8Bit(::strerror(code));
      break;
    }
  }
  // The first arg() uses up %1; the second then fills %2 and %3 in one pass, so a percent sign in
  // the name or the description is not taken for a place to fill.
  return QStringLiteral("Socket Error #%1 [%2]: %3").arg(code).arg(name, description);
}

void CutAndSendLink::setStatus(const QString &text) {
  // m_stateLock guards the texts and the callbacks, m_queueLock the queue and the sender's flags;
  // no method here holds both at once.
  std::lock_guard lock(m_stateLock);
  m_status = text;
}

QString CutAndSendLink::StatusText() const {
  std::lock_guard lock(m_stateLock);
  return m_status;
}

void CutAndSendLink::ClearStatusText() { setStatus(QString()); }

void CutAndSendLink::SetStatusText(const QString &text) { setStatus(text); }

QString CutAndSendLink::PortText() const {
  std::lock_guard lock(m_stateLock);
  return m_portText;
}

void CutAndSendLink::SetPortText(const QString &port) {
  std::lock_guard lock(m_stateLock);
  m_portText = port;
}

void CutAndSendLink::SetOnlyFrom(const QString &address) {
  std::lock_guard lock(m_stateLock);
  m_onlyFrom = address.trimmed();
}

void CutAndSendLink::SetNotify(Notify notify) {
  std::lock_guard lock(m_stateLock);
  m_notify = std::move(notify);
}

void CutAndSendLink::SetLog(Notify log) {
  std::lock_guard lock(m_stateLock);
  m_log = std::move(log);
}

void CutAndSendLink::SetDeliver(Deliver deliver) {
  std::lock_guard lock(m_stateLock);
  m_deliver = std::move(deliver);
}

// The callbacks are copied under the lock and called without it, so that one that calls
// StatusText() or SetNotify() does not wait for a lock its own thread holds.
void CutAndSendLink::notice(int code, const QString &text) {
  Notify notify, log;
  {
    std::lock_guard lock(m_stateLock);
    notify = m_notify;
    log = m_log;
  }
  if (notify) notify(code, text);
  if (log) log(code, text);
}

bool CutAndSendLink::StartSource(const QString &host) {
  // The source side uses the first channel only; waitForAcknowledgement() and OnChannelEvent()
  // count on that.
  CutAndSendChannel &channel = *m_channels[0];
  // A connection that went away leaves a thread to collect before the channel connects again.
  if (!channel.IsOpen() && channel.IsWatching()) channel.Stop();
  if (!channel.IsOpen()) {
    channel.SetServer(false);
    // The display's answers are a few bytes each: read and handled on one thread, so that an
    // answer reaches the sender without a second hand-over.
    channel.SetHandlerThread(false);
    channel.ResetReader(CasReader::Role::kSource);
  }
  const QString port = PortText();
  const bool ok = channel.ConnectTo(host, port) && channel.StartWatch();
  if (ok) setStatus(QStringLiteral("Connection established with client: ") + host + QStringLiteral(" on port ") + port);
  else if (channel.LastError() != 0) setStatus(FormatSocketError(channel.LastError()));
  m_source = true;
  return ok;
}

bool CutAndSendLink::StartDisplay() {
  CutAndSendChannel *channel = nullptr;
  for (auto &c : m_channels) {
    if (!c->IsOpen()) {
      channel = c.get();
      break;
    }
  }
  m_display = true;
  m_displayChannel = channel;
  if (!channel) return false;
  if (channel->IsWatching()) channel->Stop();
  channel->SetServer(true);
  channel->SetHandlerThread(true);
  channel->ResetReader(CasReader::Role::kDisplay);
  QString onlyFrom;
  {
    std::lock_guard lock(m_stateLock);
    onlyFrom = m_onlyFrom;
  }
  // A display that accepts this computer alone is not reachable from any other.
  const std::uint32_t allowed = onlyFrom.isEmpty() ? INADDR_NONE : SocketChannel::ResolveHost(onlyFrom);
  const bool loopbackOnly = allowed != INADDR_NONE && (allowed >> 24) == 127;
  const bool ok = channel->CreateSocket(PortText(), loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY) && channel->StartWatch();
  if (ok) {
    const QString address = loopbackOnly ? SocketChannel::FormatAddress(INADDR_LOOPBACK) : SocketChannel::GetLocalAddress();
    setStatus(QStringLiteral("Client: ") + SocketChannel::GetLocalName() + QStringLiteral(", @Address: ") + address +
              QStringLiteral(" is running on port ") + QString::number(channel->LocalPort()));
  } else {
    // The socket may be open although StartWatch() failed; it is closed so that the next start
    // finds the channel free.
    if (channel->IsOpen()) channel->Stop();
    if (channel->LastError() != 0) setStatus(FormatSocketError(channel->LastError()));
  }
  return ok;
}

// The order matters: the flag and the wake-up release a sender that waits for an answer, the
// channels are closed, and only then is the sender joined. The queue's lock is taken again after
// the join, because the sender needs it to end.
void CutAndSendLink::Stop() {
  setStatus(QString());
  {
    std::lock_guard lock(m_queueLock);
    m_stopSender = true;
  }
  m_acknowledged.notify_all();
  for (auto &channel : m_channels) channel->Stop();
  if (m_sender.joinable()) m_sender.join();
  std::lock_guard lock(m_queueLock);
  // Pictures still queued belong to the link; those the sender had already taken are freed in
  // senderLoop().
  for (SendItem &item : m_queue)
    if (item.bitmap) GlobalFree(item.bitmap);
  m_queue.clear();
  m_spareText = QString();
  m_inFlight = 0;
  m_senderRunning = false;
  m_stopSender = false;
  m_source = false;
  m_display = false;
  m_displayChannel = nullptr;
}

bool CutAndSendLink::IsStarted() const {
  if (m_source && m_channels[0]->IsOpen()) return true;
  // Read once into a local, as Stop() may clear the pointer between the test and the call.
  const CutAndSendChannel *display = m_displayChannel;
  return m_display && display && display->IsOpen();
}

CutAndSendChannel *CutAndSendLink::activeChannel() const {
  return m_display ? m_displayChannel.load() : m_channels[0].get();
}

int CutAndSendLink::DisplayPort() const {
  const CutAndSendChannel *display = m_displayChannel;
  return m_display && display ? display->LocalPort() : 0;
}

qint64 CutAndSendLink::Send(const QString &text, int timeoutMs) {
  if (!IsStarted()) return 0;
  CutAndSendChannel *channel = activeChannel();
  // The size is given in bytes, two for each UTF-16 unit: "+OK" with its CR LF is 5 characters and
  // 10 bytes.
  return channel ? channel->Write(wire(text), qint64(text.size()) * 2, timeoutMs) : 0;
}

void CutAndSendLink::Acknowledge() { Send(QStringLiteral("+OK\r\n"), 10000); }

int CutAndSendLink::Unacknowledged() const {
  std::lock_guard lock(m_queueLock);
  return m_inFlight;
}

QString CutAndSendLink::pictureText(HDIB bitmap, QString text) {
  GlobalLocker<unsigned char> bytes(bitmap);
  // For n = 5400 the room below is 7200 characters of Base64, 200 for a line break after each 54
  // bytes (72 characters), and 16 for padding and the end, 7416 in all.
  const qsizetype n = bytes ? qsizetype(bytes.size()) : 0;
  // Room for the Base64, its line breaks and the end, so that the text is made in place.
  text.reserve(n / 3 * 4 + n / 54 * 2 + 16);
  if (bytes) CBase64Codec().Encode(bytes.get(), n, text);
  else text.clear();
  text += QStringLiteral("\r\n.\r\n");
  return text;
}

// Takes over the bitmap, which the sender frees once it is sent or given up, and returns without
// waiting for the message to go out.
void CutAndSendLink::Queue(const QString &text, HDIB bitmap) {
  std::lock_guard lock(m_queueLock);
  m_queue.push_back(SendItem{text, bitmap});
  ++m_inFlight;
  // The sender clears m_senderRunning in its last section under this lock, so joining it while the
  // lock is held here does not leave the two waiting for each other.
  if (!m_senderRunning) {
    // A sender that found the queue empty has ended or is ending: it is collected first.
    if (m_sender.joinable()) m_sender.join();
    m_senderRunning = true;
    m_sender = std::thread([this] { senderLoop(); });
  }
}

bool CutAndSendLink::waitForAcknowledgement() {
  std::unique_lock lock(m_queueLock);
  // There is no time limit: the wait ends with an answer, with Stop(), or when a wake-up finds the
  // first channel closed.
  m_acknowledged.wait(lock, [this] { return m_ackArrived || m_stopSender || !m_channels[0]->IsOpen(); });
  return m_ackArrived;
}

// Sends one message at a time and waits for its answer. With pictures A and B queued, B is encoded
// while A goes out, but B is sent only after A is answered or has failed.
void CutAndSendLink::senderLoop() {
  // The next message is taken from the queue as soon as this one is on its way, and its picture's
  // text made on a thread of its own while this one goes out and waits for its answer.
  std::optional<SendItem> next;
  std::future<QString> nextBody;
  auto takeNext = [&] {
    std::lock_guard lock(m_queueLock);
    if (m_stopSender || m_queue.empty()) return;
    next = std::move(m_queue.front());
    m_queue.pop_front();
    // The last picture's text lends its memory: pictures come in like sizes.
    if (next->bitmap) nextBody = std::async(std::launch::async, &CutAndSendLink::pictureText, next->bitmap, std::move(m_spareText));
  };
  for (;;) {
    SendItem item;
    std::future<QString> body;
    if (!next) takeNext();
    {
      std::lock_guard lock(m_queueLock);
      if (m_stopSender || !next) {
        m_senderRunning = false;
        // The encoding thread may still be reading the bitmap, so it is waited for before the
        // bitmap is freed.
        if (nextBody.valid()) nextBody.wait();
        if (next && next->bitmap) GlobalFree(next->bitmap);
        return;
      }
      item = std::move(*next);
      body = std::move(nextBody);
      next.reset();
      // An answer that came before this message (to a greeting) is not its answer.
      m_ackArrived = false;
    }
    takeNext();
    bool sent = item.text.isEmpty() || Send(item.text) > 0;
    if (item.bitmap) {
      // get() waits for the encoding thread even when the line could not be sent, so that the
      // bitmap is no longer in use when it is freed below.
      QString text = body.valid() ? body.get() : pictureText(item.bitmap, QString());
      if (sent) sent = Send(text) > 0;
      GlobalFree(item.bitmap);
      std::lock_guard lock(m_queueLock);
      // By now the next message has been taken, so with pictures A, B and C queued it is C's text
      // that reuses the memory of A's.
      m_spareText = std::move(text);
    }
    if (sent) waitForAcknowledgement();
    std::lock_guard lock(m_queueLock);
    // The message counts as done even when it was not sent or not answered; otherwise
    // Unacknowledged() would stay above 0 until Stop().
    if (m_inFlight > 0) --m_inFlight;
  }
}

bool CutAndSendLink::MayConnect(CutAndSendChannel &channel, const QString &peer) {
  QString onlyFrom;
  {
    std::lock_guard lock(m_stateLock);
    onlyFrom = m_onlyFrom;
  }
  // Addresses are compared, not texts, so that a host name and the numeric address of one computer
  // can match.
  if (!onlyFrom.isEmpty() && SocketChannel::ResolveHost(onlyFrom) != SocketChannel::ResolveHost(peer)) return false;
  // One peer at a time: a display that already has its source takes no second one.
  for (const auto &other : m_channels)
    if (other.get() != &channel && other->IsServer() && other->IsConnected()) return false;
  return true;
}

void CutAndSendLink::OnChannelEvent(CutAndSendChannel &channel, int code, const QString &peer) {
  QString text = SocketChannel::EventText(code);
  if (!peer.isEmpty()) text += QStringLiteral(" (") + peer + QLatin1Char(')');
  notice(code, text);
  if (m_source && &channel == m_channels[0].get() &&
      (code == SocketChannel::kConnectionFailed || code == SocketChannel::kConnectionAbandoned)) {
    channel.Stop();
    { std::lock_guard lock(m_queueLock); }
    // The sender tests IsOpen() under m_queueLock, but the channel closes without it. Taking and
    // releasing that lock before the wake-up means that a sender that has just made the test is
    // already asleep and hears it.
    m_acknowledged.notify_all();
  }
}

void CutAndSendLink::OnReceive(CutAndSendChannel &channel, const char *bytes, int count) {
  std::vector<CasMessage> messages;
  // One read may complete no message or several. Those completed before an error are still handled
  // below, and the connection is dropped after them.
  const bool ok = channel.Reader().feed(bytes, count, messages);
  const bool source = !channel.IsServer();
  for (CasMessage &message : messages) {
    if (source) {
      notice(kReceivedText, message.line);
      if (message.kind == CasMessage::kAcknowledgement) {
        {
          std::lock_guard lock(m_queueLock);
          m_ackArrived = true;
        }
        m_acknowledged.notify_all();
      }
      continue;
    }
    switch (message.kind) {
      // The length is passed because the text holds zero bytes: 5 characters of UTF-16LE are 10
      // bytes.
      case CasMessage::kGreeting: channel.Write("+\0O\0K\0\r\0\n\0", 10, 10000); break;
      case CasMessage::kSelection:
      case CasMessage::kPicture: {
        Deliver deliver;
        {
          std::lock_guard lock(m_stateLock);
          deliver = m_deliver;
        }
        // With a delivery set, no answer goes out from here. Without one it is sent at once, as
        // the source's sender waits for it before its next message.
        if (deliver) deliver(std::move(message));
        else channel.Write("+\0O\0K\0\r\0\n\0", 10, 10000);
        break;
      }
      default: break;  // other lines are dropped
    }
  }
  if (!ok) {
    notice(kPeerDropped, QStringLiteral("Dropped the connection from %1: %2").arg(channel.PeerAddress(), channel.Reader().error()));
    channel.Stop();
    if (source) {
      { std::lock_guard lock(m_queueLock); }
      m_acknowledged.notify_all();
    }
  }
}

}  // namespace duospec
