// The program on the bus, end to end: on a bus of the test's own, whose service folder holds the
// program's activation file, a gdbus call to the program's name starts the program hidden with its
// automation switch and gets the answer; once no client holds anything of it, the program ends by
// itself. While the test holds the application, gdbus drives the program's own objects by name
// and by number.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtTest/QTest>

#include "automation/dbus/dbusactivation.h"
#include "automation/dbus/dbusnames.h"
#include "tests/automation/dbus/dbusbus.h"
#include "tests/support/privatebus.h"
#include "tests/support/testsupport.h"

namespace {

using dbustest::GdbusResult;
using dbustest::runTool;
using testing_support::TempDir;

const QString kProgram = ::testing_support::binaryDir() + QStringLiteral("/bin/Quirvel");

class ActivationBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    QUIRVEL_REQUIRE_TOOL(!daemon.isEmpty(), "dbus-daemon (dbus)");
    QUIRVEL_REQUIRE_TOOL(!gdbus.isEmpty(), "gdbus (libglib2.0-bin)");

    for (const char *dir : {"config", "data", "runtime", "work"}) QDir(root.path()).mkpath(QString::fromLatin1(dir));
    QFile::setPermissions(root.file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bus = std::make_unique<PrivateBus>(root.path());
    address = bus->address();
    ASSERT_TRUE(root.write(QStringLiteral("services/%1.service").arg(name), DBusActivationText(kProgram, name).toUtf8()));

    // The started program gets the bus's environment: offscreen, with folders of the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("runtime")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    const QString error = bus->Start(env, root.file(QStringLiteral("work")));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  }

  void TearDown() override {
    if (!bus || !bus->Running()) return;
    // Not ours to leave running: the program the bus started for this test.
    if (owned()) {
      const GdbusResult pid = daemonCall(QStringLiteral("GetConnectionUnixProcessID"), {name});
      const QString number = pid.out.section(QLatin1Char(' '), 1).remove(QLatin1Char(',')).remove(QLatin1Char(')'));
      if (pid.code == 0 && !number.isEmpty()) runTool(QStringLiteral("kill"), {number});
    }
    bus->Stop();
  }

  GdbusResult call(const QString &path, const QString &method, const QStringList &args = {}, const QString &dest = QString()) {
    return runTool(gdbus, QStringList{QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
                                      dest.isEmpty() ? name : dest, QStringLiteral("--object-path"), path,
                                      QStringLiteral("--method"), method} +
                              args);
  }
  GdbusResult daemonCall(const QString &method, const QStringList &args) {
    return call(QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.") + method, args,
                QStringLiteral("org.freedesktop.DBus"));
  }
  bool owned() { return daemonCall(QStringLiteral("NameHasOwner"), {name}).out == QLatin1String("(true,)"); }

  const QString name = QString::fromLatin1(dbusauto::kServiceName);
  QString gdbus, address;
  TempDir root;
  std::unique_ptr<PrivateBus> bus;
};

TEST_F(ActivationBus, ACallStartsTheProgramWhichEndsWhenNoClientHoldsIt) {
  EXPECT_FALSE(owned());
  const GdbusResult r = call(QString::fromLatin1(dbusauto::kRootPath),
                             QString::fromLatin1(dbusauto::kFactoryInterface) + QStringLiteral(".CreateObject"),
                             {QStringLiteral("Quirvel.Application")});
  EXPECT_EQ(r.out, QStringLiteral("(objectpath '%1',)").arg(QLatin1String(dbusauto::kApplicationPath)))
      << r.err.toStdString();
  // Started hidden and for automation: with its only client gone, it leaves the bus and ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !owned(); }, 30000));
}

TEST_F(ActivationBus, TheApplicationObjectAnswersByNameAndByNumber) {
  // This test's own connection holds the program while gdbus calls it.
  {
    QDBusConnection holder = QDBusConnection::connectToBus(address, QStringLiteral("activation-holder"));
    ASSERT_TRUE(holder.isConnected());
    QDBusMessage create = QDBusMessage::createMethodCall(name, QString::fromLatin1(dbusauto::kRootPath),
                                                         QString::fromLatin1(dbusauto::kFactoryInterface),
                                                         QStringLiteral("CreateObject"));
    create << QStringLiteral("Quirvel.Application");
    const QDBusMessage created = holder.call(create, QDBus::Block, 60000);
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString app = QString::fromLatin1(dbusauto::kApplicationPath);
    const GdbusResult byName = call(app, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                    {QStringLiteral("com.corvantis.Quirvel.Application"), QStringLiteral("Version")});
    EXPECT_TRUE(byName.out.startsWith(QStringLiteral("(<'"))) << byName.out.toStdString() << byName.err.toStdString();
    const GdbusResult id = call(app, QString::fromLatin1(dbusauto::kDispatchInterface) + QStringLiteral(".GetIDOfName"),
                                {QStringLiteral("vErSiOn")});
    const QString number = id.out.mid(1).section(QLatin1Char(','), 0, 0);
    ASSERT_FALSE(number.isEmpty()) << id.err.toStdString();
    const GdbusResult byNumber =
        call(app, QString::fromLatin1(dbusauto::kDispatchInterface) + QStringLiteral(".Invoke"),
             {number, QStringLiteral("2"), QStringLiteral("@av []")});
    EXPECT_TRUE(byNumber.out.contains(byName.out.mid(2, byName.out.size() - 5))) << byNumber.out.toStdString()
                                                                                << byNumber.err.toStdString();
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("activation-holder"));
  // With the holder gone from the bus, the program ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !owned(); }, 30000));
}

}  // namespace
