// The conference link on the loopback interface: a caller joins once the waiting side's user
// accepts it, members exchange messages with one or all, leaving is seen by the others, and a
// peer that does not speak picture sharing, sends blocks beyond the limits or never greets is
// dropped; nothing listens before the user starts waiting.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtNetwork/QTcpSocket>
#include <functional>

#include "automation/sharing/conferencelink.h"
#include "automation/sharing/sharingmessage.h"
#include "tests/support/testsupport.h"

namespace {

using namespace sharing;

// Lets the loop run until the condition holds (or the time passes); true when it holds.
bool WaitFor(const std::function<bool()> &condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

// One side of the conference and what it saw.
struct Side {
  explicit Side(const QString &name) : link(name) {
    QObject::connect(&link, &ConferenceLink::memberJoined, [this](quint16 id, const QString &n) { events << QStringLiteral("joined %1 %2").arg(n).arg(id); });
    QObject::connect(&link, &ConferenceLink::memberLeft, [this](quint16 id, const QString &n) { events << QStringLiteral("left %1 %2").arg(n).arg(id); });
    QObject::connect(&link, &ConferenceLink::received, [this](quint16 id, const QByteArray &m) {
      const auto message = DecodeMessage(m);
      events << QStringLiteral("from %1: %2").arg(id).arg(message ? InstantMessageText(*message) : QStringLiteral("?"));
    });
    QObject::connect(&link, &ConferenceLink::linkFailed, [this](const QString &who, const QString &why) { failures << who + QStringLiteral(": ") + why; });
    link.setAcceptQuestion([this](const QString &name, const QString &address) {
      asked << name + QLatin1Char(' ') + address.section(QLatin1Char(':'), 0, 0);
      return accept;
    });
  }
  quint16 Wait() {
    QString error;
    EXPECT_TRUE(link.startWaiting(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
    return link.waitingPort();
  }
  bool Has(const QString &event) const { return events.contains(event); }

  ConferenceLink link;
  QStringList events, failures, asked;
  bool accept = true;
};

TEST(ConferenceLink, ACallerJoinsOnceAcceptedAndMembersTalkToOneOrAll) {
  Side host(QStringLiteral("Ann")), bob(QStringLiteral("Bob")), cid(QStringLiteral("Cid"));
  EXPECT_FALSE(host.link.isWaiting());
  const quint16 port = host.Wait();
  ASSERT_NE(port, 0);
  bob.link.call(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(WaitFor([&] { return host.Has("joined Bob 1") && bob.Has("joined Ann 1"); })) << host.events.join(", ").toStdString();
  EXPECT_EQ(host.asked, QStringList{"Bob 127.0.0.1"});
  cid.link.call(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(WaitFor([&] { return host.Has("joined Cid 2") && cid.Has("joined Ann 1"); }));
  EXPECT_EQ(host.link.members().size(), 2);

  // To everyone, to one member, and back.
  EXPECT_TRUE(host.link.send(0, EncodeInstantMessage(QStringLiteral("to all"))));
  EXPECT_TRUE(host.link.send(2, EncodeInstantMessage(QStringLiteral("to Cid"))));
  EXPECT_TRUE(bob.link.send(0, EncodeInstantMessage(QStringLiteral("from Bob"))));
  ASSERT_TRUE(WaitFor([&] { return cid.Has("from 1: to Cid") && host.Has("from 1: from Bob"); }));
  EXPECT_TRUE(bob.Has("from 1: to all"));
  EXPECT_TRUE(cid.Has("from 1: to all"));
  EXPECT_FALSE(bob.Has("from 1: to Cid"));
  EXPECT_FALSE(host.link.send(7, EncodeInstantMessage(QStringLiteral("nobody")))) << "no member has that id";

  // Leaving is seen by the others.
  bob.link.leave();
  ASSERT_TRUE(WaitFor([&] { return host.Has("left Bob 1"); }));
  EXPECT_TRUE(bob.Has("left Ann 1"));
  host.link.leave();
  EXPECT_FALSE(host.link.isWaiting());
  ASSERT_TRUE(WaitFor([&] { return cid.Has("left Ann 1"); }));
  EXPECT_TRUE(host.failures.isEmpty()) << host.failures.join(", ").toStdString();
}

TEST(ConferenceLink, ARefusedCallerNeverJoinsAndSendsNothingThatIsRead) {
  Side host(QStringLiteral("Ann")), bob(QStringLiteral("Bob"));
  host.accept = false;
  bob.link.call(QStringLiteral("127.0.0.1"), host.Wait());
  // The caller's message follows its greeting at once: it is not read while the user decides.
  ASSERT_TRUE(WaitFor([&] { return !bob.failures.isEmpty() && !host.failures.isEmpty(); }));
  EXPECT_EQ(host.asked, QStringList{"Bob 127.0.0.1"});
  EXPECT_TRUE(host.events.isEmpty());
  EXPECT_TRUE(bob.events.isEmpty());
  EXPECT_TRUE(host.failures.front().endsWith("The call was refused.")) << host.failures.front().toStdString();
  EXPECT_FALSE(host.link.hasMembers());
  // Nobody waits at a port that was given back, and a call there fails.
  Side lone(QStringLiteral("Lone"));
  const quint16 port = lone.Wait();
  lone.link.leave();
  bob.failures.clear();
  bob.link.call(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(WaitFor([&] { return !bob.failures.isEmpty(); }));
  EXPECT_TRUE(bob.events.isEmpty());
}

TEST(ConferenceLink, PeersThatDoNotSpeakPictureSharingAreDropped) {
  Side host(QStringLiteral("Ann"));
  host.link.setGreetingTimeout(300);
  const quint16 port = host.Wait();
  const QByteArray greeting = Frame(EncodeGreeting(QStringLiteral("Mallory")));
  const struct {
    const char *what;
    QByteArray bytes;
    bool asked;  // the greeting was good: the user was asked
  } cases[] = {
      {"a web request", QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), false},
      {"a greeting larger than greetings are", QByteArray("\x00\x10\x00\x00", 4) + QByteArray(4096, 'a'), false},
      {"nothing at all", QByteArray(), false},
      {"a message whose header lies about its size", greeting + Frame(QByteArray("\x01\0\0\0\x09\0\0\0H\0i\0\0\0", 14)), true},
      {"a unit larger than any picture", greeting + QByteArray("\xff\xff\xff\xff", 4), true},
  };
  for (const auto &c : cases) {
    host.failures.clear();
    host.asked.clear();
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(raw.waitForConnected(3000)) << c.what;
    raw.write(c.bytes);
    // The host closes the link: the socket sees its end.
    ASSERT_TRUE(WaitFor([&] { return raw.state() == QAbstractSocket::UnconnectedState; })) << c.what;
    EXPECT_EQ(host.failures.size(), 1) << c.what;
    EXPECT_EQ(host.asked.size(), c.asked ? 1 : 0) << c.what;
    EXPECT_FALSE(host.link.hasMembers()) << c.what;
  }
  // A member that was dropped for what it sent is seen leaving.
  EXPECT_TRUE(host.Has("left Mallory 1")) << host.events.join(", ").toStdString();
}

TEST(ConferenceLink, NoMoreThanEightMembers) {
  Side host(QStringLiteral("Ann"));
  const quint16 port = host.Wait();
  std::vector<std::unique_ptr<Side>> callers;
  for (int i = 0; i < 9; ++i) {
    callers.push_back(std::make_unique<Side>(QStringLiteral("P%1").arg(i)));
    callers.back()->link.call(QStringLiteral("127.0.0.1"), port);
    WaitFor([&] { return !callers.back()->events.isEmpty() || !callers.back()->failures.isEmpty(); });
  }
  EXPECT_EQ(host.link.members().size(), kMaxMembers);
  EXPECT_FALSE(callers.back()->link.hasMembers());
  EXPECT_FALSE(callers.back()->failures.isEmpty());
}

}  // namespace
