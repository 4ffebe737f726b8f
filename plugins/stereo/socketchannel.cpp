// The socket channel on POSIX sockets.
#include "plugins/stereo/socketchannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "plugins/stereo/duospecsettings.h"

namespace duospec {

namespace {

// The error numbers of the texts the link shows for the usual failures, the system's own for
// the rest.
int errorCode(int error) {
  // Three usual failures are mapped to the numbers the link's texts use, so a refused connection
  // is 10061 in LastError whatever number the system gives ECONNREFUSED. Other errors keep the
  // system's value.
  switch (error) {
    case EADDRINUSE: return SocketChannel::kAddressInUse;
    case ETIMEDOUT: return SocketChannel::kTimedOut;
    case ECONNREFUSED: return SocketChannel::kConnectionRefused;
    default: return error;
  }
}

// Takes address and port in host order and is the one place where both are turned to network
// order. The port is cut to 16 bits, which loses nothing because ResolvePort stays within 0 to
// 65535.
sockaddr_in socketAddress(std::uint32_t address, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(std::uint16_t(port));
  sa.sin_addr.s_addr = htonl(address);
  return sa;
}

}  // namespace

// The event descriptor is non-blocking so that clearWake can read until nothing is left without
// hanging.
SocketChannel::SocketChannel() { m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

SocketChannel::~SocketChannel() {
  // A derived channel stops itself first (its handlers are gone by now); this is the last word.
  Stop();
  // Closed after Stop, which still writes to this descriptor to end the waits.
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

QString SocketChannel::EventText(int code) {
  switch (code) {
    case kConnectionEstablished: return QStringLiteral("Connection Established");
    case kConnectionFailed: return QStringLiteral("Connection Failed");
    case kConnectionAbandoned: return QStringLiteral("Connection Abandonned");
    case kPeerRefused: return QStringLiteral("Connection Refused");
    default: return QString();
  }
}

int SocketChannel::ResolvePort(const QString &text) {
  const QString t = text.trimmed();
  // Port 0 stands for an empty, unknown or out-of-range text. A socket bound to port 0 gets a free
  // port from the system, and LocalPort then tells which one.
  if (t.isEmpty()) return 0;
  if (t[0].isDigit()) {
    const int port = LeadingInt(t);
    // A number beyond 16 bits is turned into 0 instead of being cut: 70000 gives 0, not 4464.
    return port >= 0 && port <= 65535 ? port : 0;
  }
  const servent *service = ::getservbyname(t.toLatin1().constData(), nullptr);
  return service ? ntohs(std::uint16_t(service->s_port)) : 0;
}

std::uint32_t SocketChannel::ResolveHost(const QString &text) {
  const QString host = text.trimmed().isEmpty() ? GetLocalName() : text.trimmed();
  in_addr address{};
  // A dotted address is taken as it stands, so only real names cost a lookup, which may block the
  // caller.
  if (::inet_pton(AF_INET, host.toLatin1().constData(), &address) == 1) return ntohl(address.s_addr);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found) return INADDR_NONE;
  // The cast holds because the hints ask for IPv4 results only. The value is copied out before the
  // list is freed.
  const std::uint32_t first = ntohl(reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return first;
}

QString SocketChannel::GetLocalName() {
  char name[261] = {};
  // One byte less than the array is offered, so the name stays zero-terminated even if the system
  // cuts it.
  if (::gethostname(name, sizeof name - 1) != 0) return QString();
  QString result = QString::fromLocal8Bit(name);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo *found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
    // The resolver's canonical name replaces the plain host name when there is one. If the lookup
    // fails, the plain name is still returned.
    if (found->ai_canonname && *found->ai_canonname) result = QString::fromLocal8Bit(found->ai_canonname);
    ::freeaddrinfo(found);
  }
  return result;
}

QString SocketChannel::GetLocalAddress() {
  // The address another computer reaches this one at: the host name often stands for a loopback
  // address, so the interfaces are asked first.
  ifaddrs *list = nullptr;
  QString address;
  if (::getifaddrs(&list) == 0) {
    for (const ifaddrs *i = list; i && address.isEmpty(); i = i->ifa_next) {
      // Interfaces may come without an address, hence the null test before the family is read. The
      // loop ends at the first IPv4 interface that is up and not loopback.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
        continue;
      address = FormatAddress(ntohl(reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr));
    }
    ::freeifaddrs(list);
  }
  if (address.isEmpty()) {
    // Without such an interface the host name is resolved, and if that fails too the loopback
    // address is given, so the result is not empty.
    const std::uint32_t own = ResolveHost(QString());
    address = FormatAddress(own == INADDR_NONE ? INADDR_LOOPBACK : own);
  }
  return address;
}

QString SocketChannel::FormatAddress(std::uint32_t a) {
  // The highest byte is printed first, so the value must be in host order.
  return QString::asprintf("%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
}

void SocketChannel::setError(int error) { m_lastError = errorCode(error); }

void SocketChannel::wake() {
  if (m_wakeFd >= 0) {
    const std::uint64_t one = 1;
    // The written count stays in the event descriptor until clearWake reads it. One write
    // therefore ends the present waits and also those begun later, on whichever thread they are.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }
}

void SocketChannel::clearWake() {
  std::uint64_t value;
  // Reading an event descriptor returns its count and sets it to zero, so the next read fails and
  // ends the loop.
  while (m_wakeFd >= 0 && ::read(m_wakeFd, &value, sizeof value) > 0) {
  }
}

// Waits for the socket and the wake descriptor together. True means that something happened on the
// socket, an error or hang-up included, and the caller's next recv, send or accept finds out what.
// False means time-out, stop or a failed poll. An interrupted poll starts again with the full
// time-out.
bool SocketChannel::waitFor(int fd, short events, int timeoutMs) {
  pollfd fds[2] = {{fd, events, 0}, {m_wakeFd, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // The wake descriptor is only looked at here, not read, because other threads may be waiting
    // on it as well.
    if (n <= 0 || m_stopping.load() || (fds[1].revents & POLLIN)) return false;
    return fds[0].revents != 0;
  }
}

bool SocketChannel::CreateSocket(const QString &portText, std::uint32_t address) {
  if (IsOpen()) return false;
  // Non-blocking, so that waiting is done in waitFor, where Stop can end it, and not inside
  // accept.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A display started again right after a session must get its port back at once; a port that
  // another socket listens on stays refused.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in sa = socketAddress(address, ResolvePort(portText));
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
    // The error number is stored before close, which may change errno.
    setError(errno);
    ::close(fd);
    return false;
  }
  if (::listen(fd, 5) != 0) {
    ::close(fd);
    return false;
  }
  // The descriptor is published only when the socket listens, so IsOpen does not become true for a
  // half-made one.
  m_fd = fd;
  return true;
}

bool SocketChannel::ConnectTo(const QString &host, const QString &portText, int timeoutMs) {
  if (IsOpen()) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const std::uint32_t address = ResolveHost(host);
  const sockaddr_in sa = socketAddress(address, ResolvePort(portText));
  int error = 0;
  // On a non-blocking socket connect normally returns at once with EINPROGRESS, and the outcome is
  // fetched below.
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      // A computer that does not answer must not hold the caller for minutes.
      error = ETIMEDOUT;
      // The error is preset to a time-out, so a poll that brings nothing needs no case of its own.
      // When the socket becomes writable, SO_ERROR replaces it: 0 for a connection that stands,
      // else the reason it failed.
      pollfd p{fd, POLLOUT, 0};
      int n;
      do n = ::poll(&p, 1, timeoutMs);
      while (n < 0 && errno == EINTR);
      if (n > 0) {
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
  }
  if (error != 0) {
    setError(error);
    ::close(fd);
    return false;
  }
  {
    // The address is stored before the descriptor, since WatchLoop takes it from PeerAddress for
    // its later events. A connecting channel sends no event for success; the return value tells
    // it.
    std::lock_guard lock(m_peerLock);
    m_peer = FormatAddress(address);
  }
  m_fd = fd;
  m_connected = true;
  return true;
}

void SocketChannel::CloseSocket() {
  // The write lock keeps the descriptor from being closed under a running Write, whose number the
  // system could by then have given to another file.
  std::lock_guard writing(m_writeLock);
  // Exchanging for -1 makes a second call harmless: it finds no descriptor and closes nothing.
  const int fd = m_fd.exchange(-1);
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
  m_connected = false;
}

void SocketChannel::Stop() {
  // The flag is set before the wake, so that a thread that wakes up already sees it.
  m_stopping = true;
  wake();
  {
    // Empty on purpose: taking the lock once lets a deliver that has tested its condition but not
    // yet gone to sleep get there first, so the notification below is not lost on it.
    std::lock_guard lock(m_deliveryLock);
  }
  m_deliverySpace.notify_all();
  // The wake ends every wait (a writer's too, so that the lock comes free); the shutdown ends the
  // connection at once. The socket itself is closed once the watch thread no longer reads it.
  {
    std::lock_guard writing(m_writeLock);
    if (const int fd = m_fd.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  // A thread cannot join itself. The stop flag and the wake stay set on this path, and the thread
  // object stays joinable until Stop is called from another thread, which StartWatch needs before
  // it can start again.
  if (m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id()) {
    // From a handler on the watch thread: the thread ends by itself once its handler returned.
    CloseSocket();
    return;
  }
  // The watch thread is joined before the handler thread, because it is the one that fills the
  // queue.
  if (m_thread.joinable()) m_thread.join();
  if (m_handler.joinable() && std::this_thread::get_id() == m_handler.get_id()) {
    // From a handler: the handler thread ends by itself once its handler returned.
    CloseSocket();
    return;
  }
  closeDeliveries();
  if (m_handler.joinable()) m_handler.join();
  {
    std::lock_guard lock(m_deliveryLock);
    m_deliveries.clear();
  }
  CloseSocket();
  // Only after both threads are gone may the wake and the flag be reset; earlier, a thread could
  // miss the stop and wait on.
  clearWake();
  m_stopping = false;
  std::lock_guard lock(m_peerLock);
  m_peer.clear();
}

bool SocketChannel::StartWatch() {
  // Thread objects stay joinable after their loops have ended, so a Stop is needed between two
  // watches. Assigning over a joinable std::thread would end the program.
  if (m_thread.joinable() || m_handler.joinable() || !IsOpen()) return false;
  m_stopping = false;
  {
    std::lock_guard lock(m_deliveryLock);
    m_deliveriesClosed = false;
    m_deliveries.clear();
  }
  if (m_handOver) m_handler = std::thread([this] { handlerLoop(); });
  m_thread = std::thread([this] {
    WatchLoop();
    // When the connection ends by itself, this lets the handler thread finish what is queued and
    // then leave, without a Stop.
    closeDeliveries();
  });
  return true;
}

void SocketChannel::deliver(Delivery delivery) {
  if (!m_handOver) {
    if (m_stopping.load()) return;
    // An event number of 0 or more marks an event; -1, the default, marks bytes.
    if (delivery.event >= 0) OnEvent(delivery.event, delivery.peer);
    else OnDataReceived(delivery.bytes.data(), delivery.count);
    return;
  }
  std::unique_lock lock(m_deliveryLock);
  // Reading ahead stops at a few reads: a handler that falls behind slows the peer down.
  m_deliverySpace.wait(lock, [this] {
    // Runs on the watch thread. With 16 deliveries waiting it sleeps here and reads no more, so
    // the system's buffers fill and the peer has to wait. Closing and stopping also end the sleep,
    // and the delivery is then dropped.
    return m_deliveries.size() < kMaxDeliveries || m_deliveriesClosed || m_stopping.load();
  });
  if (m_deliveriesClosed || m_stopping.load()) return;
  m_deliveries.push_back(std::move(delivery));
  lock.unlock();
  m_deliveryReady.notify_one();
}

void SocketChannel::deliverData(std::vector<char> &buffer, int count) {
  if (!m_handOver) {
    if (!m_stopping.load()) OnDataReceived(buffer.data(), count);
    return;
  }
  Delivery d;
  // The bytes change hands by swapping, without a copy. The vector keeps its full size, so only
  // its first count bytes are valid.
  d.bytes.swap(buffer);
  d.count = count;
  {
    std::lock_guard lock(m_deliveryLock);
    if (!m_spareBuffers.empty()) {
      // A buffer the handler thread has finished with is taken back; a new one is allocated only
      // when there is none.
      buffer.swap(m_spareBuffers.back());
      m_spareBuffers.pop_back();
    }
  }
  if (buffer.size() < kReadSize) buffer.resize(kReadSize);
  deliver(std::move(d));
}

void SocketChannel::closeDeliveries() {
  {
    std::lock_guard lock(m_deliveryLock);
    m_deliveriesClosed = true;
  }
  m_deliveryReady.notify_all();
  m_deliverySpace.notify_all();
}

void SocketChannel::handlerLoop() {
  for (;;) {
    Delivery d;
    {
      std::unique_lock lock(m_deliveryLock);
      m_deliveryReady.wait(lock, [this] { return !m_deliveries.empty() || m_deliveriesClosed; });
      // Closing alone does not end the loop: what was queued before it is still taken out, in
      // order.
      if (m_deliveries.empty()) return;
      d = std::move(m_deliveries.front());
      m_deliveries.pop_front();
    }
    // The place is free as soon as the entry is out, so reading goes on while the handler below
    // works, which it does without the lock.
    m_deliverySpace.notify_one();
    // Once stopped, nothing more reaches the handlers.
    if (!m_stopping.load()) {
      if (d.event >= 0) OnEvent(d.event, d.peer);
      else OnDataReceived(d.bytes.data(), d.count);
    }
    if (!d.bytes.empty()) {
      std::lock_guard lock(m_deliveryLock);
      // Events carry no bytes and leave nothing to keep. At most 16 buffers are kept.
      if (m_spareBuffers.size() < kMaxDeliveries) m_spareBuffers.push_back(std::move(d.bytes));
    }
  }
}

int SocketChannel::LocalPort() const {
  const int fd = m_fd.load();
  if (fd < 0) return 0;
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length) != 0) return 0;
  return ntohs(sa.sin_port);
}

QString SocketChannel::PeerAddress() const {
  std::lock_guard lock(m_peerLock);
  return m_peer;
}

int SocketChannel::Read(char *buffer, int size, int timeoutMs) {
  const int fd = m_fd.load();
  if (!buffer || size <= 0 || fd < 0 || m_stopping.load()) return 0;
  // What has come is taken at once; the wait is only for what has not.
  for (bool waited = false;; waited = true) {
    ssize_t n;
    do n = ::recv(fd, buffer, std::size_t(size), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // At most one wait per call: if recv still finds nothing after it, the call returns 0.
      if (waited || !waitFor(fd, POLLIN, timeoutMs)) return 0;
      continue;
    }
    // A count of 0 from recv means the peer closed its side. It becomes -1, since 0 already means
    // that nothing came in time.
    return n <= 0 ? -1 : int(n);
  }
}

qint64 SocketChannel::Write(const char *data, qint64 count, int timeoutMs) {
  if (!data || count <= 0) return 0;
  // Held for the whole message, waits included, so a second writer waits until this one is
  // through.
  std::lock_guard writing(m_writeLock);
  const int fd = m_fd.load();
  if (fd < 0) return 0;
  qint64 done = 0;
  while (done < count) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    const ssize_t n = ::send(fd, data + done, std::size_t(count - done), MSG_NOSIGNAL);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The time-out counts for each wait, not for the whole message. If 60 of 100 bytes went out
      // and the next wait fails, the result is -1; if none did, it is 0 and the stream is still
      // whole.
      if (waitFor(fd, POLLOUT, timeoutMs)) continue;
      // Stopped, or the peer took nothing in time: half a message is a broken stream.
      return done == 0 ? 0 : -1;
    }
    return -1;
  }
  return done;
}

void SocketChannel::WatchLoop() {
  // Reads of up to 1 MB: a picture of a few megabytes comes in a few reads.
  std::vector<char> buffer(kReadSize);
  auto event = [this](int code, const QString &peer) {
    Delivery d;
    d.event = code;
    d.peer = peer;
    deliver(std::move(d));
  };
  QString peer;
  if (m_server) {
    for (;;) {
      const int listener = m_fd.load();
      if (m_stopping.load() || listener < 0) return;
      if (!waitFor(listener, POLLIN, -1)) {
        if (m_stopping.load()) return;
        continue;
      }
      sockaddr_in sa{};
      socklen_t length = sizeof sa;
      const int accepted = ::accept4(listener, reinterpret_cast<sockaddr *>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (accepted < 0) {
        // These concern a single attempt, such as a peer that left before it was accepted, so
        // listening goes on.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
        if (IsOpen() && !m_stopping.load()) event(kConnectionFailed, QString());
        return;
      }
      peer = FormatAddress(ntohl(sa.sin_addr.s_addr));
      // Asked on the watch thread itself, even when the other handlers have their own thread.
      if (!AcceptPeer(peer)) {
        ::close(accepted);
        event(kPeerRefused, peer);
        continue;
      }
      {
        // One peer: the listening socket goes, and nobody else can connect.
        std::lock_guard writing(m_writeLock);
        const int old = m_fd.exchange(accepted);
        if (old >= 0) ::close(old);
      }
      {
        std::lock_guard lock(m_peerLock);
        m_peer = peer;
      }
      // Set before the event goes out, so its handler already finds IsConnected true and
      // PeerAddress filled.
      m_connected = true;
      event(kConnectionEstablished, peer);
      break;
    }
  } else {
    peer = PeerAddress();
  }
  while (IsOpen() && !m_stopping.load()) {
    // The short time-out makes the loop look at its conditions again about every 100 ms on a
    // silent connection.
    const int n = Read(buffer.data(), int(buffer.size()), 100);
    if (n < 0) {
      m_connected = false;
      // Reported only when the connection was lost from outside; a socket closed here or a stop
      // ends the loop silently.
      if (IsOpen() && !m_stopping.load()) event(kConnectionAbandoned, peer);
      break;
    }
    if (n > 0) deliverData(buffer, n);
  }
  m_connected = false;
}

}  // namespace duospec
