// One TCP stream socket with a watch thread: a listening channel accepts one connection and then
// reads it, a connecting channel reads at once; what arrives and what happens to the connection
// reach the virtual handlers, in order, on a handler thread of the channel, so that the watch
// thread reads on while the handlers work on what came before. Writes come from any thread, one
// at a time. Plain POSIX sockets, non-blocking, each wait also woken by Stop, so that no thread
// is ever left hanging on a peer.
#pragma once

#include <QtCore/QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace duospec {

class SocketChannel {
 public:
  // Connection events.
  enum Event { kConnectionEstablished = 0, kConnectionFailed = 1, kConnectionAbandoned = 2, kPeerRefused = 3 };
  // Socket error codes as the Cut-and-Send texts number them.
  static constexpr int kAddressInUse = 10048, kTimedOut = 10060, kConnectionRefused = 10061;

  SocketChannel();
  virtual ~SocketChannel();
  SocketChannel(const SocketChannel &) = delete;
  SocketChannel &operator=(const SocketChannel &) = delete;

  // A listening socket on the port at the address (IPv4, host order: INADDR_ANY or loopback).
  bool CreateSocket(const QString &portText, std::uint32_t address);
  // A connection to the host; waits at most `timeoutMs` for it to stand.
  bool ConnectTo(const QString &host, const QString &portText, int timeoutMs = 10000);
  void CloseSocket();
  // Closes the socket and ends the watch and handler threads (when called from a handler, the
  // handler thread ends once the handler returned).
  void Stop();
  bool StartWatch();

  // Up to `size` bytes: the count, 0 when nothing came within the time-out (-1 waits without one),
  // -1 when the connection failed or closed.
  int Read(char *buffer, int size, int timeoutMs);
  // All `count` bytes: the count, 0 when nothing could be written within the time-out or no socket
  // is open, -1 on error.
  qint64 Write(const char *data, qint64 count, int timeoutMs);

  bool IsOpen() const { return m_fd.load() >= 0; }
  bool IsWatching() const { return m_thread.joinable() || m_handler.joinable(); }
  bool IsServer() const { return m_server; }
  void SetServer(bool server) { m_server = server; }
  // Whether the handlers run on a thread of their own (the default) or on the watch thread itself,
  // which serves a connection that only ever gets a few short lines best; set before StartWatch.
  void SetHandlerThread(bool own) { m_handOver = own; }
  bool IsConnected() const { return m_connected.load(); }
  int LastError() const { return m_lastError; }
  // The port the socket is bound to, 0 without one.
  int LocalPort() const;
  // The peer's address ("%u.%u.%u.%u"), empty before a connection stands.
  QString PeerAddress() const;

  static QString EventText(int code);
  // A port text: its decimal value when it starts with a digit, else a service name looked up
  // (0 when unknown).
  static int ResolvePort(const QString &text);
  // An IPv4 address in host order: a dotted address as it is, a name looked up (its first
  // address); 255.255.255.255 when it cannot be resolved. An empty text is this computer.
  static std::uint32_t ResolveHost(const QString &text);
  static QString GetLocalName();
  // This computer's first IPv4 address that another computer can reach (not a loopback one, when
  // it has one).
  static QString GetLocalAddress();
  static QString FormatAddress(std::uint32_t address);

 protected:
  virtual void OnDataReceived(const char *bytes, int count) {}
  virtual void OnEvent(int code, const QString &peer) {}
  // Whether a peer (its address) may stay connected; a refused one is closed and the channel goes
  // on listening.
  virtual bool AcceptPeer(const QString &peer) { return true; }
  virtual void WatchLoop();

 private:
  // What the watch thread hands to the handler thread: bytes read, or a connection event.
  struct Delivery {
    std::vector<char> bytes;
    int count = 0;
    int event = -1;
    QString peer;
  };
  static constexpr std::size_t kReadSize = std::size_t(256) << 10;
  static constexpr std::size_t kMaxDeliveries = 16;  // read ahead at most this many reads
  void deliver(Delivery delivery);
  void deliverData(std::vector<char> &buffer, int count);
  void handlerLoop();
  void closeDeliveries();
  bool waitFor(int fd, short events, int timeoutMs);
  void wake();
  void clearWake();
  void setError(int error);

  std::atomic<int> m_fd{-1};
  int m_wakeFd = -1;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_connected{false};
  bool m_server = false;
  bool m_handOver = true;
  int m_lastError = 0;
  std::thread m_thread;
  std::thread m_handler;
  std::mutex m_deliveryLock;
  std::condition_variable m_deliveryReady, m_deliverySpace;
  std::deque<Delivery> m_deliveries;
  std::vector<std::vector<char>> m_spareBuffers;
  bool m_deliveriesClosed = false;
  std::mutex m_writeLock;  // one writer at a time, so that messages never interleave
  mutable std::mutex m_peerLock;
  QString m_peer;
};

}  // namespace duospec
