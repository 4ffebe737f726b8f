// The program on a bus of its own.
#include "tests/plugins/stereo/program/programonbus.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtTest/QTest>

#include "automation/dbus/dbusnames.h"

namespace stereo_program {

namespace {

// Runs the program under test on a private session bus inside a temporary folder and talks to it
// with blocking D-Bus calls. Start goes through fixed stages: folders and profile, bus daemon,
// program, connection, then a wait for the service name. A stage that fails leaves its reason in
// m_error and returns false, and the destructor stops whatever was already running. Call, Get and
// Execute use m_connection, which Start alone creates, so Start must have succeeded before them.
const QString kProgram = testing_support::binaryDir() + QStringLiteral("/bin/Quirvel");

QString interfaceOf(const QString &className) { return QString::fromLatin1(dbusauto::kInterfacePrefix) + className; }

}  // namespace

ProgramOnBus::ProgramOnBus() {
  // Qt keeps bus connections in a process-wide table by name, and asking for a name in use gives
  // back the existing connection whatever the address. The counter keeps two instances apart:
  // stereo-program-1, then stereo-program-2.
  static int serial = 0;
  m_connectionName = QStringLiteral("stereo-program-%1").arg(++serial);
}

ProgramOnBus::~ProgramOnBus() {
  // Dropping our handle does not close the connection, because Qt holds its own reference under
  // the name until disconnectFromBus.
  if (m_connection) {
    m_connection.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
  }
  // The program would ask whether to save the album it got: nothing of it is kept.
  for (QProcess *p : {&m_program, &m_bus}) {
    if (p->state() == QProcess::NotRunning) continue;
    p->kill();
    p->waitForFinished(10000);
  }
}

bool ProgramOnBus::Start(const QByteArray &profile, const QStringList &arguments) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) {
    m_error = QStringLiteral("dbus-daemon is missing");
    return false;
  }
  // mkpath also makes the parents, so config exists as well as config/Corvantis.
  for (const char *dir : {"config/Corvantis", "data", "runtime", "work"}) QDir(m_root.path()).mkpath(QString::fromLatin1(dir));
  // XDG_RUNTIME_DIR must belong to the user with access for nobody else, hence owner-only rights.
  QFile::setPermissions(m_root.file(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  m_root.write(QStringLiteral("config/Corvantis/Quirvel.ini"), profile);
  // The socket lies in this instance's own folder, which gives each instance a separate bus.
  m_address = QStringLiteral("unix:path=") + m_root.file(QStringLiteral("bus"));
  m_root.write(QStringLiteral("bus.conf"),
               QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n  <type>session</type>\n  <listen>%1</listen>\n"
                              "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
                   .arg(m_address)
                   .toUtf8());
  // With --nofork the daemon stays the direct child, so killing m_bus really ends it. It prints
  // its address on standard output once it listens, and that line is the ready signal awaited
  // below.
  m_bus.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + m_root.file(QStringLiteral("bus.conf")),
                       QStringLiteral("--print-address=1")});
  // The wait also ends when the daemon exits, so a bad start does not use up the ten seconds. The
  // last test then tells an exit from a printed address.
  if (!m_bus.waitForStarted(10000) ||
      !QTest::qWaitFor([&] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; }, 10000) ||
      m_bus.state() != QProcess::Running) {
    m_error = QStringLiteral("the bus did not start");
    return false;
  }

  // The program inherits the test's environment with these entries replaced; this has to be set
  // before start to take effect.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.file(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.file(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.file(QStringLiteral("runtime")));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
  m_program.setProcessEnvironment(env);
  m_program.setWorkingDirectory(m_root.file(QStringLiteral("work")));
  m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_program.start(kProgram, arguments);
  if (!m_program.waitForStarted(30000)) {
    m_error = m_program.errorString();
    return false;
  }
  m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_connectionName));
  const QString name = QString::fromLatin1(dbusauto::kServiceName);
  // An early exit ends the wait too, so a true result alone does not mean the name is registered;
  // the state is tested again below.
  const bool serving = QTest::qWaitFor(
      [&] {
        return m_program.state() != QProcess::Running ||
               m_connection->interface()->isServiceRegistered(name).value();
      },
      60000);
  if (!serving || m_program.state() != QProcess::Running) {
    m_error = QStringLiteral("the program did not come onto its bus");
    return false;
  }
  return true;
}

QString ProgramOnBus::Log() const { return QString::fromUtf8(m_root.read(QStringLiteral("work/Quirvel.log"))); }

// The whole log is read and counted again at each poll, from its beginning. To wait for a second
// occurrence of a text already logged once, pass times = 2.
bool ProgramOnBus::WaitForLog(const QString &text, int times, int ms) const {
  return QTest::qWaitFor([&] { return Log().count(text) >= times; }, ms);
}

QVariant ProgramOnBus::Call(const QString &path, const QString &className, const QString &method, const QVariantList &args) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(dbusauto::kServiceName), path, interfaceOf(className), method);
  call.setArguments(args);
  // BlockWithGui keeps this process's event loop running while the reply is awaited.
  const QDBusMessage reply = m_connection->call(call, QDBus::BlockWithGui, 30000);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    m_error = reply.errorMessage();
    return QVariant();
  }
  // A method without a return value yields true, so that an invalid QVariant is left to mean
  // failure.
  if (reply.arguments().isEmpty()) return QVariant(true);
  QVariant value = reply.arguments().first();
  // The variant is unwrapped first because it may itself hold an object path, which then becomes a
  // plain string.
  if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  return value;
}

// Reads through the standard properties interface, with the object's own interface as first
// argument. Failure shows as an invalid QVariant only; m_error is left as it was.
QVariant ProgramOnBus::Get(const QString &path, const QString &className, const QString &property) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(dbusauto::kServiceName), path,
                                                     QString::fromLatin1(dbusauto::kPropertiesInterface), QStringLiteral("Get"));
  call.setArguments({interfaceOf(className), property});
  const QDBusMessage reply = m_connection->call(call, QDBus::BlockWithGui, 30000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QVariant();
  QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
  if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  return value;
}

QString ProgramOnBus::Application() const { return QString::fromLatin1(dbusauto::kApplicationPath); }

QString ProgramOnBus::Execute(const QString &command) {
  const QString plugin = Call(Application(), QStringLiteral("Application"), QStringLiteral("GetQPX"), {QStringLiteral("QPX_Duospec")}).toString();
  // D-Bus has no null object path, so "/" stands for no object.
  if (plugin.isEmpty() || plugin == QLatin1String("/")) return QStringLiteral("(no plug-in)");
  Call(plugin, QStringLiteral("QPX"), QStringLiteral("Execute"), {command});
  return Call(plugin, QStringLiteral("QPX"), QStringLiteral("GetResult")).toString();
}

bool HaveSs() { return !QStandardPaths::findExecutable(QStringLiteral("ss")).isEmpty(); }

// False means either that nothing listens or that ss could not be run, so check HaveSs first.
bool ListensOn(int port) {
  QProcess ss;
  ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnH")});
  if (!ss.waitForFinished(10000)) return false;
  const QString out = QString::fromLocal8Bit(ss.readAllStandardOutput());
  for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // The fourth column is the local address and port. The colon in the pattern keeps port 2000
    // from matching 12000; the host part is not compared.
    const QStringList fields = line.simplified().split(QLatin1Char(' '));
    if (fields.size() >= 4 && fields[3].endsWith(QStringLiteral(":%1").arg(port))) return true;
  }
  return false;
}

}  // namespace stereo_program
