// The automation server on the user's session bus. It owns the program's well-known name, keeps
// the application object at a fixed path and every object it hands out at a path of its own, and
// answers calls on them: members by name (the class's interface, made from its member table, and
// the standard properties interface) or by number (the dispatch interface), objects as paths both
// ways, automation errors as D-Bus errors. Clients create "Quirvel.Application" (the running
// application, with a lock) and the other registered classes through the class factory at the
// root path.
//
// Every object handed to a client carries a reference for that client (its unique bus name);
// the client gives it back with Release, and all its references go when it leaves the bus. An
// object no client holds leaves the bus; its path then answers with an error. Only callers of
// the user's own account are served.
//
// While the program is busy with long work on its albums (a save, a walk over many pictures),
// it keeps its windows painting between steps, and calls from the bus would reach the album under
// the work: they wait, and are answered in the order they came once the work ends. A call that
// waited too long for the client to go on waiting is answered with a Busy error.
#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <functional>
#include <memory>

#include "automation/autodispatch.h"
#include "core/services.h"

class QDBusServiceWatcher;
struct DBusObjectMap;

class DBusAutomationServer : public QDBusVirtualObject, public AutomationServer {
  Q_OBJECT
 public:
  // serviceName: the well-known name (tests use names of their own to run side by side).
  explicit DBusAutomationServer(const QString &serviceName = QString(), QObject *parent = nullptr);
  ~DBusAutomationServer() override;

  // The application object; "Quirvel.Application" gives it.
  void setApplication(const AutoObject &application);
  AutoDispatch *application() const { return m_application.get(); }
  // A class that clients create by its program id; each creation calls the factory.
  void registerClass(const QString &progId, std::function<AutoObject()> create);
  // Whether the program is busy with long work now (calls then wait); unset: never busy. The
  // longest a call waits before it is answered with a Busy error (a client's own time-out is
  // 25 s unless it chose another).
  void setBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
  void setBusyWaitLimit(int milliseconds) { m_busyWaitMs = milliseconds; }
  // Calls waiting for the program's long work to end.
  int waitingCalls() const { return int(m_waiting.size()); }

  // AutomationServer: takes the name and puts the objects on the bus; writes the activation
  // file into the user's data folder; leaves the bus.
  bool Connect() override;
  void UpdateRegistration() override;
  void Disconnect() override;
  void *GetAppDispatch(bool addReference) override;

  QString serviceName() const { return m_serviceName; }
  bool isConnected() const { return m_connected; }
  // References clients hold: in all, and of one client.
  int referenceCount() const;
  int referenceCount(const QString &client) const;
  // The path of an object on the bus, or empty when it is not there.
  QString pathOf(AutoDispatch *object) const;

  // QDBusVirtualObject.
  QString introspect(const QString &path) const override;
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

 signals:
  // A client left the bus; its references are gone.
  void clientLeft(const QString &client);
  // A client left or gave back its references, and no client holds any now.
  void unlocked();

 private:
  struct Entry {
    AutoObject object;
    QString path;
    QHash<QString, int> references;  // by client
    bool pinned = false;             // stays on the bus without references
  };

  bool admit(const QString &client, const QDBusConnection &connection);
  void dropClient(const QString &client);
  QString exportFor(AutoDispatch *object, const QString &client);
  Entry *entryAt(const QString &path) const;
  void releaseOne(Entry *entry, const QString &client);
  QDBusMessage answer(const QDBusMessage &message, const QDBusConnection &connection);
  QDBusMessage callFactory(const QDBusMessage &message);
  QDBusMessage callObject(Entry &entry, const QDBusMessage &message, const DBusObjectMap &objects);
  QString objectXml(const Entry &entry) const;
  void answerAndSend(const QDBusMessage &message, const QDBusConnection &connection);
  // Answers the calls that waited, once the program is no longer busy.
  void serveWaiting();

  struct Waiting {
    QDBusMessage message;
    QDBusConnection connection;
    QDeadlineTimer deadline;
  };

  QString m_serviceName;
  QDBusConnection m_connection;
  bool m_connected = false;
  AutoObject m_application;
  QHash<QString, std::function<AutoObject()>> m_classes;  // by lower-case program id
  QHash<QString, Entry *> m_byPath;
  QHash<AutoDispatch *, Entry *> m_byObject;
  quint64 m_nextNumber = 1;
  QSet<QString> m_clients;  // admitted and watched
  QDBusServiceWatcher *m_watcher = nullptr;
  std::function<bool()> m_busy;
  int m_busyWaitMs = 20000;
  QList<Waiting> m_waiting;
  QTimer m_waitTimer;
};
