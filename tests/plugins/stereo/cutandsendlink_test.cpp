// Cut and Send's link between two links of this process on the loopback interface: the source
// connects, greets and sends pictures and selections one after the other's acknowledgement; the
// display delivers them and listens only until its source connected, for one source, from the
// one computer it accepts; the socket errors read as the link's texts.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "plugins/stereo/cutandsendlink.h"
#include "tests/plugins/stereo/stereotestkit.h"

namespace {

using duospec::CasMessage;
using duospec::CutAndSendLink;
using duospec::SocketChannel;

// The condition is tested before the deadline, so one that already holds succeeds even with no
// time left. It runs on the calling thread every 2 ms, and must take whatever lock guards the data
// it reads.
bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(2);
  }
  return true;
}

// A display on the loopback interface at a port the system picks, which acknowledges what it
// gets after recording it (as the plug-in's user-interface thread does).
class LoopbackPair : public ::testing::Test {
 protected:
  // The ports and callbacks are set before the display starts. The source's port comes last,
  // because the system picks the number only when the display binds. A failed ASSERT in here keeps
  // the test body from running.
  void SetUp() override {
    display.SetPortText(QStringLiteral("0"));
    display.SetOnlyFrom(QStringLiteral("127.0.0.1"));
    display.SetDeliver([this](CasMessage m) {
      {
        // The inner block releases the lock before the acknowledgement is sent, so no call into
        // the link is made while holding it. Recording comes first: once the source sees the
        // answer, the message is already in the list.
        std::lock_guard lock(mutex);
        delivered.push_back(m);
      }
      if (acknowledge) display.Acknowledge();
    });
    source.SetNotify([this](int code, const QString &text) {
      std::lock_guard lock(mutex);
      // Each event becomes one string, the code and then the text, so that a test can look for an
      // exact entry such as "-1 +OK".
      sourceLog << QStringLiteral("%1 %2").arg(code).arg(text);
    });
    ASSERT_TRUE(display.StartDisplay()) << qPrintable(display.StatusText());
    port = display.DisplayPort();
    ASSERT_GT(port, 0);
    source.SetPortText(QString::number(port));
  }
  // Returns a copy made under the lock, so a test can index it while further messages are being
  // delivered.
  std::vector<CasMessage> received() {
    std::lock_guard lock(mutex);
    return delivered;
  }
  QStringList log() {
    std::lock_guard lock(mutex);
    return sourceLog;
  }
  // Whether something accepts connections on the port.
  bool accepts() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True means that the TCP handshake went through. A display that closes the connection right
    // afterwards still counts as accepting, so this tells whether the port listens and not whether
    // the peer was welcome.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
  }

  CutAndSendLink display, source;
  std::mutex mutex;
  std::vector<CasMessage> delivered;
  QStringList sourceLog;
  // Atomic because a test switches it while the delivery callback may be reading it. When it is
  // false, the test has to call Acknowledge itself, once for each message.
  std::atomic<bool> acknowledge{true};
  int port = 0;
};

TEST_F(LoopbackPair, PicturesAndSelectionsArriveEachAfterTheLastWasAcknowledged) {
  EXPECT_TRUE(display.StatusText().contains(QStringLiteral(", @Address: 127.0.0.1 is running on port %1").arg(port)))
      << qPrintable(display.StatusText());
  ASSERT_TRUE(source.StartSource(QStringLiteral("127.0.0.1"))) << qPrintable(source.StatusText());
  EXPECT_EQ(source.StatusText(), QStringLiteral("Connection established with client: 127.0.0.1 on port %1").arg(port));
  // Send returns bytes, not characters: five UTF-16 characters make 10.
  EXPECT_EQ(source.Send(QStringLiteral("VER\r\n")), 10);
  ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("-1 +OK")); })) << qPrintable(log().join(u'\n'));

  // Switched off only after the greeting has been answered, so the fixture answers the greeting
  // and the test answers the two messages that follow.
  acknowledge = false;
  HDIB half = stereo_test::MakeFilled(5, 3, 24, [](int x, int y) { return stereo_test::Rgb{x * 40, y * 80, 9}; });
  // The bytes are copied before the picture is queued, because the test neither reads nor frees
  // the handle once the link has it.
  const QByteArray bytes(static_cast<const char *>(GlobalLock(half)), qsizetype(GlobalSize(half)));
  GlobalUnlock(half);
  source.Queue(QStringLiteral("IMG pair.jps\r\n"), half);
  // A null picture makes this a message of one line.
  source.Queue(QStringLiteral("PIC pair.jps|-|0\r\n"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return received().size() == 1; }));
  // The selection waits for the picture's acknowledgement.
  QThread::msleep(100);
  // That something does not arrive cannot be waited for, so the pause gives a selection sent too
  // early 100 ms to show up.
  EXPECT_EQ(received().size(), 1u);
  // The count covers the picture already sent and the selection still held back, hence 2.
  EXPECT_EQ(source.Unacknowledged(), 2);
  // This answer releases the selection; the second one, further down, brings the count to 0.
  display.Acknowledge();
  ASSERT_TRUE(waitUntil([&] { return received().size() == 2; }));
  display.Acknowledge();
  ASSERT_TRUE(waitUntil([&] { return source.Unacknowledged() == 0; }));
  const std::vector<CasMessage> m = received();
  EXPECT_EQ(m[0].kind, CasMessage::kPicture);
  EXPECT_EQ(m[0].name, QStringLiteral("pair.jps"));
  EXPECT_EQ(m[0].bytes, bytes);
  EXPECT_TRUE(m[0].complete);
  EXPECT_EQ(m[1].line, QStringLiteral("PIC pair.jps|-|0"));
  EXPECT_EQ(log().count(QStringLiteral("-1 +OK")), 3) << "the greeting, the picture and the selection were answered";
}

TEST_F(LoopbackPair, OnePeerAtATimeAndNoListeningOnceConnected) {
  EXPECT_TRUE(accepts()) << "the display listens";
  // That probe was its one connection: it went, and the display listens no more.
  ASSERT_TRUE(waitUntil([&] { return !display.IsStarted() || !accepts(); }));
  display.Stop();
  EXPECT_FALSE(accepts()) << "a stopped display listens nowhere";

  ASSERT_TRUE(display.StartDisplay());
  // The port text is still "0", so the restart may get another number, and the source has to be
  // told the new one.
  port = display.DisplayPort();
  source.SetPortText(QString::number(port));
  ASSERT_TRUE(source.StartSource(QStringLiteral("127.0.0.1")));
  ASSERT_TRUE(waitUntil([&] { return !accepts(); }));
  // A second display channel started meanwhile refuses a second source while the first stands.
  display.SetPortText(QStringLiteral("0"));
  // Starting again on the same link opens a further channel beside the one that holds the source.
  // DisplayPort is read after it, to give the second source a port that is being listened on.
  ASSERT_TRUE(display.StartDisplay());
  CutAndSendLink second;
  second.SetPortText(QString::number(display.DisplayPort()));
  std::mutex m;
  QStringList events;
  second.SetNotify([&](int code, const QString &text) {
    std::lock_guard lock(m);
    events << QStringLiteral("%1 %2").arg(code).arg(text);
  });
  // The result is not checked: the connection may well be established before the display closes
  // it. What proves the refusal is the closing event awaited below.
  second.StartSource(QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(m);
    return events.contains(QStringLiteral("2 Connection Abandonned (127.0.0.1)"));
  })) << "the display closed the second source's connection at once";
}

TEST_F(LoopbackPair, OnlyTheAcceptedComputerMayConnect) {
  // From 127.0.0.2 (still this computer): refused, and the display goes on listening.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // This is 127.0.0.2. Linux treats the whole 127 range as loopback, so the address can be bound
  // without being set up first. The port stays 0 and the system picks one.
  from.sin_addr.s_addr = htonl(0x7F000002);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connecting succeeds although the peer is not welcome, because the system completes the
  // handshake before the program can look at the address.
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
  char byte;
  // recv blocks until the display acts. A result of 0 is an orderly close by the other side, while
  // an error would give -1.
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "closed by the display";
  ::close(fd);
  // The display has not been restarted in between, so this connection shows that the refused one
  // did not use up its place.
  ASSERT_TRUE(source.StartSource(QStringLiteral("127.0.0.1")));
  EXPECT_EQ(source.Send(QStringLiteral("VER\r\n")), 10);
  EXPECT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("-1 +OK")); }));
}

TEST_F(LoopbackPair, GarbageDropsThePeer) {
  ASSERT_TRUE(source.StartSource(QStringLiteral("127.0.0.1")));
  // Each byte becomes one character, so 4000 bytes go out: 2000 control characters without a line
  // end.
  QByteArray garbage(2000, '\x01');
  source.Send(QString::fromLatin1(garbage));
  // The two ends notice separately, so each is waited for: first the display giving up its
  // channel, then the source being told of the close.
  EXPECT_TRUE(waitUntil([&] { return !display.IsStarted(); })) << "the display closed the connection";
  EXPECT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("2 Connection Abandonned (127.0.0.1)")); }));
}

TEST(CutAndSendLink, SocketErrorsReadAsTheLinksTexts) {
  CutAndSendLink display;
  display.SetPortText(QStringLiteral("0"));
  display.SetOnlyFrom(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(display.StartDisplay());
  CutAndSendLink busy;
  busy.SetPortText(QString::number(display.DisplayPort()));
  busy.SetOnlyFrom(QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(busy.StartDisplay());
  // The sockets are POSIX ones, yet the link reports the Winsock number, name and wording for the
  // same condition, and the test pins the text to the letter.
  EXPECT_EQ(busy.StatusText(), QStringLiteral("Socket Error #10048 [WSAEADDRINUSE]: Only one usage of each socket address "
                                               "(protocol/network address/port) is normally permitted."));
  EXPECT_FALSE(busy.IsStarted());
  // Read before Stop, while the channel is still open. After it nothing listens on this port,
  // which is what makes the connection below be refused.
  const int port = display.DisplayPort();
  display.Stop();
  CutAndSendLink source;
  source.SetPortText(QString::number(port));
  EXPECT_FALSE(source.StartSource(QStringLiteral("127.0.0.1")));
  EXPECT_EQ(source.StatusText(), QStringLiteral("Socket Error #10061 [WSAECONNREFUSED]: No connection could be made because "
                                                "the target machine actively refused it."));
  EXPECT_EQ(source.Send(QStringLiteral("VER\r\n")), 0) << "nothing is written while not started";
  EXPECT_FALSE(source.StartSource(QStringLiteral("no.such.host.invalid")));
  // The .invalid domain is reserved and never resolves. Only the presence of a text is checked
  // here, not its wording.
  EXPECT_FALSE(source.StatusText().isEmpty());
}

TEST(CutAndSendLink, AllChannelsOpenLeavesTheStatusAsItWas) {
  CutAndSendLink display;
  display.SetPortText(QStringLiteral("0"));
  display.SetOnlyFrom(QStringLiteral("127.0.0.1"));
  // With port "0" each channel gets a port of its own, so the start after the loop fails for want
  // of a free channel and not because a port is taken.
  for (int i = 0; i < CutAndSendLink::kChannels; ++i) ASSERT_TRUE(display.StartDisplay()) << i;
  // A marker text, so that any write to the status by the failing start would show.
  display.SetStatusText(QStringLiteral("as it was"));
  EXPECT_FALSE(display.StartDisplay());
  EXPECT_EQ(display.StatusText(), QStringLiteral("as it was"));
  EXPECT_FALSE(display.IsStarted()) << "display mode without a display channel";
}

TEST(SocketChannel, PortsAndHosts) {
  EXPECT_EQ(SocketChannel::ResolvePort(QStringLiteral("2000")), 2000);
  EXPECT_EQ(SocketChannel::ResolvePort(QStringLiteral("no-such-service-name")), 0);
  // A port has 16 bits, so 99999 is beyond 65535. It gives the same 0 as an unknown service name.
  EXPECT_EQ(SocketChannel::ResolvePort(QStringLiteral("99999")), 0);
  EXPECT_EQ(SocketChannel::ResolveHost(QStringLiteral("10.1.2.3")), 0x0A010203u);
  EXPECT_EQ(SocketChannel::ResolveHost(QStringLiteral("255.255.255.255")), 0xFFFFFFFFu);
  EXPECT_EQ(SocketChannel::ResolveHost(QStringLiteral("no.such.host.invalid")), 0xFFFFFFFFu);
  EXPECT_EQ(SocketChannel::FormatAddress(0x7F000001), QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(SocketChannel::GetLocalAddress().isEmpty());
  SocketChannel channel;
  // The order matters: the socket is created first, then marked as a server, and only then
  // watched.
  ASSERT_TRUE(channel.CreateSocket(QStringLiteral("0"), INADDR_LOOPBACK));
  channel.SetServer(true);
  EXPECT_TRUE(channel.StartWatch());
  EXPECT_FALSE(channel.StartWatch()) << "a channel that watches is left alone";
  // One Stop ends both the watching and the socket, as the two checks below confirm.
  channel.Stop();
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(channel.IsWatching());
}

}  // namespace
