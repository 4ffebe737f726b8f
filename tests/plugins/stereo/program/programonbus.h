// A running Quirvel for the stereo plug-in's tests: the real program started offscreen with a
// profile, folders and a session bus of its own (so that two of them run side by side, each
// owning the program's name on its bus), driven through its automation objects on that bus, with
// its log at hand.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>
#include <memory>

#include "tests/support/testsupport.h"

namespace stereo_program {

class ProgramOnBus {
 public:
  ProgramOnBus();
  ~ProgramOnBus();

  // Writes the profile, starts a bus and the program on it and waits until the program serves;
  // false (with the reason in error()) when it does not.
  bool Start(const QByteArray &profile, const QStringList &arguments = {});
  const QString &error() const { return m_error; }
  const testing_support::TempDir &root() const { return m_root; }
  QString Log() const;
  bool WaitForLog(const QString &text, int times = 1, int ms = 30000) const;
  bool Running() const { return m_program.state() == QProcess::Running; }

  // A member by name: a method call, or a property read or write. Objects come as their paths.
  QVariant Call(const QString &path, const QString &interfaceClass, const QString &method, const QVariantList &args = {});
  QVariant Get(const QString &path, const QString &interfaceClass, const QString &property);
  QString Application() const;
  // The stereo plug-in's command, and its result text afterwards.
  QString Execute(const QString &command);

 private:
  testing_support::TempDir m_root;
  QProcess m_bus, m_program;
  QString m_address, m_connectionName, m_error;
  std::unique_ptr<QDBusConnection> m_connection;
};

// Whether something listens on the loopback port (ss -ltn); ss is needed.
bool ListensOn(int port);
bool HaveSs();

}  // namespace stereo_program
