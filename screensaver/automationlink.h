// The screen saver's road to the main program: the program's automation objects on the session
// bus ("Quirvel.Application" through the class factory, which starts the program when none runs),
// called by member number. The link is a bus connection of its own: every object the program
// hands it stays held until the link gives it back or leaves the bus, so that dropping the link
// lets a program started for the saver end. A call that fails (no program, an object's error, no
// answer in time) throws AutomationFailure.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtDBus/QDBusConnection>
#include <stdexcept>

class AutomationLink;

class AutomationFailure : public std::runtime_error {
 public:
  explicit AutomationFailure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
  const QString &text() const { return m_text; }

 private:
  QString m_text;
};

// One object of the main program, by its path; a default object is Nothing.
class RemoteObject {
 public:
  RemoteObject() = default;
  bool isNothing() const;
  const QString &path() const { return m_path; }

  QVariant get(int id) const;
  void put(int id, const QVariant &value) const;
  QVariant call(int id, const QVariantList &args = {}) const;
  RemoteObject getObject(int id) const;
  RemoteObject callObject(int id, const QVariantList &args = {}) const;
  // Gives the link's reference back; a failure is of no consequence and is not reported.
  void release() const;

  // How an object travels as an argument.
  QVariant asArgument() const;

 private:
  friend class AutomationLink;
  RemoteObject(AutomationLink *link, QString path) : m_link(link), m_path(std::move(path)) {}
  RemoteObject objectFrom(const QVariant &value) const;
  AutomationLink *m_link = nullptr;
  QString m_path;
};

class AutomationLink {
 public:
  // serviceName: the program's bus name (tests use names of their own).
  explicit AutomationLink(const QString &serviceName = QString());
  ~AutomationLink();
  AutomationLink(const AutomationLink &) = delete;
  AutomationLink &operator=(const AutomationLink &) = delete;

  bool isConnected() const { return m_connection.isConnected(); }
  // The application object; the bus starts the program when none runs, which may take a while.
  RemoteObject CreateApplication();
  // How long one call may take before it counts as failed; set-up calls that open an album or
  // start the program wait longer.
  static constexpr int kCallTimeoutMs = 25000;
  static constexpr int kStartTimeoutMs = 120000;

 private:
  friend class RemoteObject;
  QVariant Invoke(const QString &path, int id, unsigned flags, const QVariantList &args, int timeoutMs);

  QString m_service;
  QString m_connectionName;
  QDBusConnection m_connection;
};
