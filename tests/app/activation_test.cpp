// D-Bus activation end to end: on a bus of the test's own, whose service folder holds the
// program's activation file, a gdbus call to the program's name starts the program hidden with its
// automation switch and gets the answer; once that client has left and holds nothing, the program
// ends by itself.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include "automation/dbus/dbusactivation.h"
#include "automation/dbus/dbusnames.h"
#include "tests/automation/dbus/dbusbus.h"
#include "tests/support/testsupport.h"

namespace {

using testing_support::TempDir;

const QString kProgram = QStringLiteral(QUIRVEL_BINARY_DIR "/bin/Quirvel");

using dbustest::runTool;

TEST(Activation, ACallStartsTheProgramWhichEndsWhenNoClientHoldsIt) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  QUIRVEL_REQUIRE_TOOL(!daemon.isEmpty(), "dbus-daemon (dbus)");
  QUIRVEL_REQUIRE_TOOL(!gdbus.isEmpty(), "gdbus (libglib2.0-bin)");

  TempDir root;
  for (const char *dir : {"services", "config", "data", "runtime", "work"}) QDir(root.path()).mkpath(QString::fromLatin1(dir));
  QFile::setPermissions(root.file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString name = QString::fromLatin1(dbusauto::kServiceName);
  ASSERT_TRUE(root.write(QStringLiteral("services/%1.service").arg(name), DBusActivationText(kProgram, name).toUtf8()));
  const QString address = QStringLiteral("unix:path=") + root.file(QStringLiteral("bus"));
  ASSERT_TRUE(root.write(QStringLiteral("bus.conf"), QStringLiteral(
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n  <type>session</type>\n  <listen>%1</listen>\n  <servicedir>%2</servicedir>\n"
      "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
      .arg(address, root.file(QStringLiteral("services"))).toUtf8()));

  // The started program gets the bus's environment: offscreen, with folders of the test.
  QProcess bus;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("runtime")));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  bus.setProcessEnvironment(env);
  bus.setWorkingDirectory(root.file(QStringLiteral("work")));
  bus.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + root.file(QStringLiteral("bus.conf")),
                     QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine() || bus.state() == QProcess::NotRunning; }, 10000));
  ASSERT_EQ(bus.state(), QProcess::Running) << bus.readAllStandardError().toStdString();

  auto busCall = [&](const QString &dest, const QString &path, const QString &method, const QStringList &args) {
    return runTool(gdbus, QStringList{QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"), dest,
                                  QStringLiteral("--object-path"), path, QStringLiteral("--method"), method} + args);
  };
  auto owned = [&] {
    return busCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"), {name}).out == QLatin1String("(true,)");
  };
  EXPECT_FALSE(owned());

  const auto r = busCall(name, QString::fromLatin1(dbusauto::kRootPath),
                           QString::fromLatin1(dbusauto::kFactoryInterface) + QStringLiteral(".CreateObject"),
                           {QStringLiteral("Quirvel.Application")});
  // The program answered: the application object, or (without one) its refusal by number.
  EXPECT_TRUE(r.out == QStringLiteral("(objectpath '%1',)").arg(QLatin1String(dbusauto::kApplicationPath)) ||
              r.err.contains(QLatin1String("com.corvantis.Quirvel.Error.CannotCreateObject")))
      << r.out.toStdString() << r.err.toStdString();
  const auto pid = busCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), {name});
  // Started hidden and for automation: with its only client gone, it leaves the bus and ends.
  const bool ended = QTest::qWaitFor([&] { return !owned(); }, 30000);
  EXPECT_TRUE(ended);
  if (!ended && pid.code == 0) {
    // Not ours to leave running: the program the bus started for this test.
    const QString number = pid.out.section(QLatin1Char(' '), 1).remove(QLatin1Char(',')).remove(QLatin1Char(')'));
    runTool(QStringLiteral("kill"), {number});
  }
  bus.terminate();
  bus.waitForFinished(10000);
}

}  // namespace
