// What the bus tests share: a server on the test's session bus under a name of its own, with the
// test album as its application and the rectangle as a creatable class; gdbus as the outside
// client; and a second connection of the test itself as a client that stays. The server runs on
// the test's thread, so every wait keeps the event loop going.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <memory>
#include <unistd.h>

#include "automation/dbus/dbusnames.h"
#include "automation/dbus/dbusserver.h"
#include "tests/automation/dbus/dbustestobjects.h"
#include "tests/support/testsupport.h"

namespace dbustest {

inline bool waitFor(const std::function<bool()> &done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct GdbusResult {
  int code = -1;
  QString out;
  QString err;
};

// Runs a tool to its end (at most 30 seconds) with the event loop going.
inline GdbusResult runTool(const QString &tool, const QStringList &args) {
  QProcess p;
  p.start(tool, args);
  GdbusResult r;
  if (!p.waitForStarted(10000)) return r;
  waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
  return r;
}

inline GdbusResult runGdbus(const QStringList &args) { return runTool(QStringLiteral("gdbus"), args); }

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUIRVEL_REQUIRE_TOOL(QDBusConnection::sessionBus().isConnected(), "A D-Bus session bus (dbus-run-session)");
    static int serial = 0;
    name = QStringLiteral("com.corvantis.Quirvel.Test%1_%2").arg(::getpid()).arg(++serial);
    album = new TestAlbum(3);
    holdAlbum = AutoObject(album);
    server = std::make_unique<DBusAutomationServer>(name);
    server->setApplication(holdAlbum);
    server->registerClass(QStringLiteral("Quirvel.Rect"), [] { return AutoObject(new TestRect); });
    ASSERT_TRUE(server->Connect());
    client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client-%1").arg(serial)));
    ASSERT_TRUE(client->isConnected());
  }
  void TearDown() override {
    if (client) {
      const QString n = client->name();
      client.reset();
      QDBusConnection::disconnectFromBus(n);
    }
    server.reset();
  }

  bool haveGdbus() const { return !QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty(); }

  // gdbus call on a path of the server.
  GdbusResult gdbus(const QString &path, const QString &method, const QStringList &args = {}) {
    return runGdbus(QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), name,
                                QStringLiteral("--object-path"), path, QStringLiteral("--method"), method} +
                    args);
  }

  // A call from the test's own client connection.
  QDBusMessage call(const QString &path, const QString &iface, const QString &method, const QVariantList &args = {},
                    QDBusConnection *from = nullptr) {
    QDBusMessage m = QDBusMessage::createMethodCall(name, path, iface, method);
    m.setArguments(args);
    QDBusPendingCall pending = (from ? from : client.get())->asyncCall(m, 20000);
    waitFor([&] { return pending.isFinished(); });
    return pending.reply();
  }
  QVariant getProperty(const QString &path, const QString &iface, const QString &prop) {
    const QDBusMessage r = call(path, QString::fromLatin1(dbusauto::kPropertiesInterface), QStringLiteral("Get"), {iface, prop});
    return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0).value<QDBusVariant>().variant() : QVariant();
  }

  QString app() const { return QString::fromLatin1(dbusauto::kApplicationPath); }
  QString root() const { return QString::fromLatin1(dbusauto::kRootPath); }
  static QString albumIface() { return QStringLiteral("com.corvantis.Quirvel.Album"); }
  static QString pictureIface() { return QStringLiteral("com.corvantis.Quirvel.Picture"); }
  static QString dispatch() { return QString::fromLatin1(dbusauto::kDispatchInterface); }

  QString name;
  TestAlbum *album = nullptr;
  AutoObject holdAlbum;
  std::unique_ptr<DBusAutomationServer> server;
  std::unique_ptr<QDBusConnection> client;
};

}  // namespace dbustest
