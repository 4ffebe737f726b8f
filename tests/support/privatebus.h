// A session bus of the test's own (dbus-daemon) in a folder of the test: its socket and its
// services folder (where a test puts the files that let the bus start programs) lie there, and
// every client may own any name and watch every message. The programs the bus starts get the
// environment the bus was started with.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

class PrivateBus {
 public:
  explicit PrivateBus(const QString &folder)
      : m_folder(folder), m_address(QStringLiteral("unix:path=") + folder + QStringLiteral("/bus")) {
    QDir(folder).mkpath(QStringLiteral("services"));
  }
  ~PrivateBus() { Stop(); }
  PrivateBus(const PrivateBus &) = delete;
  PrivateBus &operator=(const PrivateBus &) = delete;

  const QString &address() const { return m_address; }
  QString servicesFolder() const { return m_folder + QStringLiteral("/services"); }
  bool Running() const { return m_daemon.state() == QProcess::Running; }

  // Starts the daemon; empty when it runs, else why not.
  QString Start(const QProcessEnvironment &environment, const QString &workingFolder) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return QStringLiteral("dbus-daemon is not installed");
    const QString config = m_folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    file.write(QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>session</type>\n  <listen>%1</listen>\n  <servicedir>%2</servicedir>\n"
        "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
                   .arg(m_address, servicesFolder())
                   .toUtf8());
    file.close();
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setWorkingDirectory(workingFolder);
    m_daemon.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000)) return m_daemon.errorString();
    // It prints its address once it takes clients.
    QTest::qWaitFor([&] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 10000);
    if (m_daemon.state() != QProcess::Running) return QString::fromLocal8Bit(m_daemon.readAllStandardError());
    return QString();
  }

  void Stop() {
    if (m_daemon.state() == QProcess::NotRunning) return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000)) m_daemon.kill();
    m_daemon.waitForFinished(5000);
  }

 private:
  QString m_folder, m_address;
  QProcess m_daemon;
};
