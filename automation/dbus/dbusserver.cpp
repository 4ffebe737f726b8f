// The automation server on the session bus: names, paths, references per client and the calls.
#include "automation/dbus/dbusserver.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <exception>
#include <unistd.h>

#include "automation/autoerror.h"
#include "automation/automembertable.h"
#include "automation/dbus/dbusactivation.h"
#include "automation/dbus/dbusintrospection.h"
#include "automation/dbus/dbusnames.h"
#include "core/albumdoc.h"
#include "automation/dbus/dbusvalues.h"

namespace {

// Serves the automation objects on the session bus from two tables over the same entries, one by
// path and one by object, each entry holding the object and a reference count per client. A call
// enters at handleMessage, waits in a queue while the program is busy, and then goes through
// answer, which admits the client and passes the call to introspection, the factory or callObject.
// Objects in results are exported for the caller, adding a reference; they leave when the last one
// is released or the client disappears. Pinned entries stay without references. Both tables must
// change together, before an entry is deleted.
const QString kRoot = QString::fromLatin1(dbusauto::kRootPath);
const QString kProperties = QString::fromLatin1(dbusauto::kPropertiesInterface);
const QString kDispatch = QString::fromLatin1(dbusauto::kDispatchInterface);
const QString kFactory = QString::fromLatin1(dbusauto::kFactoryInterface);

QString interfaceOf(const AutoDispatch *object) {
  return QString::fromLatin1(dbusauto::kInterfacePrefix) + DBusNameElement(object->typeName());
}

// The member of a table-driven object, or null when the object has no table or no such member.
const AutoMember *memberOf(const AutoDispatch *object, int id) {
  const auto *table = dynamic_cast<const TableDispatch *>(object);
  if (!table) return nullptr;
  // The marker for the default member is turned into its real number; a number below 1 from the
  // table is rejected by the next check.
  if (id == AutoDispatch::kDefaultMember) id = table->table().defaultMember();
  if (id < 1 || id > table->table().count()) return nullptr;
  return &table->table().member(id);
}

// The items of an "av" argument.
std::vector<AutoVariant> argumentList(const QVariant &value, const DBusObjectMap &objects) {
  std::vector<AutoVariant> out;
  // The list may come still marshalled or already as a list; a value that is neither and does not
  // convert to a list gives no arguments.
  if (value.metaType().id() == qMetaTypeId<QDBusArgument>()) {
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) out.push_back(VariantFromDBus(arg.asVariant(), objects));
    arg.endArray();
  } else {
    for (const QVariant &item : value.toList()) out.push_back(VariantFromDBus(item, objects));
  }
  return out;
}

QDBusMessage fault(const QDBusMessage &message, const char *name, const QString &text) {
  return message.createErrorReply(QString::fromLatin1(name), text);
}

// How often waiting calls look whether the program is still busy.
constexpr int kBusyPollMs = 50;

}  // namespace

DBusAutomationServer::DBusAutomationServer(const QString &serviceName, QObject *parent)
    : QDBusVirtualObject(parent),
      m_serviceName(serviceName.isEmpty() ? QString::fromLatin1(dbusauto::kServiceName) : serviceName),
      // No bus yet: the connection is taken when the server connects, so that making the server
      // at the program's start does not wait for the bus.
      m_connection(QString()) {
  m_waitTimer.setInterval(kBusyPollMs);
  connect(&m_waitTimer, &QTimer::timeout, this, &DBusAutomationServer::serveWaiting);
}

DBusAutomationServer::~DBusAutomationServer() {
  Disconnect();
  // What is left is the pinned entry, or whatever is in the table if the server was not connected.
  qDeleteAll(m_byPath);
}

void DBusAutomationServer::setApplication(const AutoObject &application) {
  // The new application starts with no references: those that clients held on the old one go with
  // its entry.
  if (Entry *old = entryAt(QString::fromLatin1(dbusauto::kApplicationPath))) {
    m_byPath.remove(old->path);
    m_byObject.remove(old->object.get());
    delete old;
  }
  m_application = application;
  // Null only takes the application away; CreateObject then answers with an error for it.
  if (!application) return;
  auto *e = new Entry{application, QString::fromLatin1(dbusauto::kApplicationPath), {}, true};
  m_byPath.insert(e->path, e);
  m_byObject.insert(application.get(), e);
}

void DBusAutomationServer::registerClass(const QString &progId, std::function<AutoObject()> create) {
  // Lower case here and in callFactory makes the lookup ignore case; registering a class again
  // replaces its earlier function.
  m_classes.insert(progId.toLower(), std::move(create));
}

bool DBusAutomationServer::Connect() {
  if (m_connected) return true;
  // The session bus of the user's own session only: the program never serves another bus.
  m_connection = QDBusConnection::sessionBus();
  if (!m_connection.isConnected()) return false;
  // The subtree comes before the name, so a client that sees the name already finds the objects.
  // SubPath sends calls for paths below the root here too, with or without an entry.
  if (!m_connection.registerVirtualObject(kRoot, this, QDBusConnection::SubPath)) return false;
  if (!m_connection.registerService(m_serviceName)) {
    m_connection.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    return false;
  }
  m_watcher = new QDBusServiceWatcher(QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration, this);
  connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &DBusAutomationServer::dropClient);
  m_connected = true;
  return true;
}

void DBusAutomationServer::UpdateRegistration() {
  QString error;
  // A failure is only logged: the running server does not depend on the file, which matters for
  // starting the program by its bus name.
  if (!RegisterDBusActivation(QCoreApplication::applicationFilePath(), m_serviceName, &error))
    qWarning("The D-Bus activation file could not be written: %s", qPrintable(error));
}

void DBusAutomationServer::Disconnect() {
  if (!m_connected) return;
  // Cleared first, so that a second call, such as the destructor's, returns at once.
  m_connected = false;
  // Calls still waiting for long work are not left without an answer.
  m_waitTimer.stop();
  for (const Waiting &w : std::as_const(m_waiting))
    if (w.message.isReplyRequired())
      w.connection.send(fault(w.message, "com.corvantis.Quirvel.Error.Busy",
                              QStringLiteral("The program left the bus before it could answer")));
  m_waiting.clear();
  m_connection.unregisterService(m_serviceName);
  m_connection.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
  delete m_watcher;
  m_watcher = nullptr;
  m_clients.clear();
  // The clients' references go with the bus; the application stays where it is.
  for (auto it = m_byPath.begin(); it != m_byPath.end();) {
    Entry *e = it.value();
    // Cleared for the pinned entry too, so that no references are counted afterwards. Neither
    // clientLeft nor unlocked is emitted on this path.
    e->references.clear();
    if (e->pinned) {
      ++it;
      continue;
    }
    m_byObject.remove(e->object.get());
    it = m_byPath.erase(it);
    delete e;
  }
}

// The pointer is an AutoDispatch and must be cast back to that type. Without addReference it is
// only borrowed; with it the caller owns one reference. Null without an application.
void *DBusAutomationServer::GetAppDispatch(bool addReference) {
  AutoDispatch *app = m_application.get();
  if (app && addReference) app->addRef();
  return app;
}

// Adds up over objects and clients: 2 for one client and 1 for another on the same object make 3.
int DBusAutomationServer::referenceCount() const {
  int n = 0;
  for (const Entry *e : m_byPath)
    for (int r : e->references) n += r;
  return n;
}

int DBusAutomationServer::referenceCount(const QString &client) const {
  int n = 0;
  for (const Entry *e : m_byPath) n += e->references.value(client);
  return n;
}

QString DBusAutomationServer::pathOf(AutoDispatch *object) const {
  const Entry *e = m_byObject.value(object);
  return e ? e->path : QString();
}

DBusAutomationServer::Entry *DBusAutomationServer::entryAt(const QString &path) const { return m_byPath.value(path); }

bool DBusAutomationServer::admit(const QString &client, const QDBusConnection &connection) {
  // One question per connection is enough: the bus does not give a unique name to another
  // connection later, and dropClient forgets it when it leaves.
  if (m_clients.contains(client)) return true;
  // Peer-to-peer connections have no name and are not served.
  if (client.isEmpty() || !m_watcher) return false;
  // Watched first, so that a client gone by the time of the question is noticed either way.
  m_watcher->addWatchedService(client);
  // Asked without running the event loop, so that no later call of the same client overtakes
  // this one.
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("GetConnectionUnixUser"));
  ask << client;
  const QDBusReply<uint> uid = connection.call(ask, QDBus::Block);
  // An invalid reply, as for a client that has already left, is refused like another user's, and
  // the watch is taken back.
  if (!uid.isValid() || uid.value() != uint(::getuid())) {
    m_watcher->removeWatchedService(client);
    return false;
  }
  m_clients.insert(client);
  return true;
}

void DBusAutomationServer::dropClient(const QString &client) {
  // A name that was not admitted holds no references, so there is nothing to do.
  if (!m_clients.remove(client)) return;
  if (m_watcher) m_watcher->removeWatchedService(client);
  // Collected first, since taking entries out of the table during the walk would disturb it. The
  // client's whole count goes at once, however many it held; entries that other clients hold stay.
  QList<Entry *> gone;
  for (Entry *e : std::as_const(m_byPath))
    if (e->references.remove(client) && e->references.isEmpty() && !e->pinned) gone.append(e);
  for (Entry *e : gone) {
    m_byPath.remove(e->path);
    m_byObject.remove(e->object.get());
  }
  // The objects go after the tables are consistent: a destructor may call back.
  qDeleteAll(gone);
  emit clientLeft(client);
  if (referenceCount() == 0) emit unlocked();
}

QString DBusAutomationServer::exportFor(AutoDispatch *object, const QString &client) {
  if (!object) return QString::fromLatin1(dbusauto::kNothingPath);
  // The entry keeps the object alive, so its address cannot come to stand for another object while
  // it is in the table.
  Entry *e = m_byObject.value(object);
  if (!e) {
    // The number goes up with each new entry, so a path that was given back does not come to name
    // another object.
    e = new Entry{AutoObject(object),
                  QStringLiteral("%1/%2/%3").arg(kRoot, DBusNameElement(object->typeName())).arg(m_nextNumber++),
                  {},
                  false};
    m_byPath.insert(e->path, e);
    m_byObject.insert(object, e);
  }
  // Each hand-out counts: a client that receives the same object twice gets the same path and must
  // release it twice.
  ++e->references[client];
  return e->path;
}

void DBusAutomationServer::releaseOne(Entry *entry, const QString &client) {
  auto it = entry->references.find(client);
  // A client without a reference changes nothing, so it cannot use up those of others.
  if (it == entry->references.end()) return;
  // Counts of 0 are taken out, so that an empty table means that nobody holds the object.
  if (--it.value() == 0) entry->references.erase(it);
  // The entry may be deleted here, so the caller must not use it afterwards.
  if (entry->references.isEmpty() && !entry->pinned) {
    m_byPath.remove(entry->path);
    m_byObject.remove(entry->object.get());
    delete entry;
  }
  if (referenceCount() == 0) emit unlocked();
}

bool DBusAutomationServer::handleMessage(const QDBusMessage &message, const QDBusConnection &connection) {
  // False leaves the message to QtDBus; true means that the answer comes from here, perhaps later.
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  // Behind calls that wait, a call waits too: a client's calls are answered in their order.
  if (!m_waiting.isEmpty() || (m_busy && m_busy())) {
    // The deadline runs from the call's arrival, not from when it reaches the front.
    m_waiting.append({message, connection, QDeadlineTimer(m_busyWaitMs)});
    // A running timer is left alone, since a restart with each new call would put off the next
    // look.
    if (!m_waitTimer.isActive()) m_waitTimer.start();
    return true;
  }
  answerAndSend(message, connection);
  return true;
}

void DBusAutomationServer::answerAndSend(const QDBusMessage &message, const QDBusConnection &connection) {
  // Another program sees whole albums, never one whose rest is still being read.
  CQuirvelDoc::FinishAllReadingRest();
  const QDBusMessage reply = answer(message, connection);
  if (message.isReplyRequired()) connection.send(reply);
}

void DBusAutomationServer::serveWaiting() {
  while (!m_waiting.isEmpty()) {
    // Asked again before each call, since the one before may have started long work.
    if (m_busy && m_busy()) {
      for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        // Deadlines count only while the program is busy: once it is free, an overdue call is
        // still carried out. One dropped here was not run, so the client can send it again.
        if (!it->deadline.hasExpired()) {
          ++it;
          continue;
        }
        if (it->message.isReplyRequired())
          it->connection.send(fault(it->message, "com.corvantis.Quirvel.Error.Busy",
                                    QStringLiteral("The program is busy with a long task on its albums (a save, for one): "
                                                   "try again when it is done")));
        it = m_waiting.erase(it);
      }
      return;
    }
    // Taken off first: the call may start long work of its own, during which this runs again.
    const Waiting next = m_waiting.takeFirst();
    answerAndSend(next.message, next.connection);
  }
  m_waitTimer.stop();
}

QDBusMessage DBusAutomationServer::answer(const QDBusMessage &message, const QDBusConnection &connection) {
  const QString client = message.service();
  if (!admit(client, connection))
    return fault(message, "org.freedesktop.DBus.Error.AccessDenied",
                 QStringLiteral("Only programs of the user who runs the program may call it"));
  const QString path = message.path();
  if (message.interface() == QLatin1String(dbusauto::kIntrospectableInterface) && message.member() == QLatin1String("Introspect"))
    return message.createReply(QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                                              "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
                               introspect(path) + QStringLiteral("</node>\n"));
  // Answered for any path, with or without an object. Other members of this interface fall through
  // to the lookup below.
  if (message.interface() == QLatin1String("org.freedesktop.DBus.Peer")) {
    if (message.member() == QLatin1String("Ping")) return message.createReply();
    if (message.member() == QLatin1String("GetMachineId"))
      return message.createReply(QString::fromLatin1(QDBusConnection::localMachineId()));
  }
  try {
    // The root has no entry of its own; whatever the interface, its calls go to the factory.
    if (path == kRoot) return callFactory(message);
    Entry *e = entryAt(path);
    if (!e)
      return fault(message, "org.freedesktop.DBus.Error.UnknownObject",
                   QStringLiteral("No object at %1: it was given back or never handed out").arg(path));
    // The first function turns objects into paths and counts a reference for this client with each
    // use; the second only looks up and gives null for an unknown path.
    const DBusObjectMap objects{
        [this, client](AutoDispatch *object) { return exportFor(object, client); },
        [this](const QString &at) -> AutoDispatch * {
          const Entry *found = entryAt(at);
          return found ? found->object.get() : nullptr;
        }};
    return callObject(*e, message, objects);
  } catch (const AutoError &error) {
    const DBusFault f = DBusFaultFor(error);
    return message.createErrorReply(f.name, f.message);
  } catch (const DBusFault &f) {
    return message.createErrorReply(f.name, f.message);
  } catch (const std::exception &e) {
    return message.createErrorReply(QString::fromLatin1(dbusauto::kErrorPrefix) + QStringLiteral("Failed"),
                                    QString::fromLocal8Bit(e.what()));
  }
}

QDBusMessage DBusAutomationServer::callFactory(const QDBusMessage &message) {
  const QList<QVariant> args = message.arguments();
  // D-Bus lets a caller leave out the interface, so an empty one is accepted here.
  if ((message.interface().isEmpty() || message.interface() == kFactory) && message.member() == QLatin1String("CreateObject") &&
      args.size() == 1 && args[0].metaType().id() == QMetaType::QString) {
    const QString progId = args[0].toString();
    AutoObject made;
    // Tested before the registered classes, so a class registered under this name is not reached.
    if (progId.compare(QLatin1String("Quirvel.Application"), Qt::CaseInsensitive) == 0) made = m_application;
    else if (auto it = m_classes.constFind(progId.toLower()); it != m_classes.constEnd()) made = it.value()();
    else
      return fault(message, "com.corvantis.Quirvel.Error.ClassNotRegistered",
                   QStringLiteral("No class \"%1\" is registered").arg(progId));
    // Null when no application is set or the class's function made nothing; answer turns the
    // exception into an error reply.
    if (!made) throw AutoError(autoerr::kCannotCreateObject);
    // The client gets one more reference on the object, the application included, and gives it
    // back with Release.
    return message.createReply(QVariant::fromValue(QDBusObjectPath(exportFor(made.get(), message.service()))));
  }
  return fault(message, "org.freedesktop.DBus.Error.UnknownMethod",
               QStringLiteral("The class factory has no method %1.%2 of that signature").arg(message.interface(), message.member()));
}

QDBusMessage DBusAutomationServer::callObject(Entry &entry, const QDBusMessage &message, const DBusObjectMap &objects) {
  // Held for the length of the call: the entry may go while the object runs (a client leaving).
  const AutoObject object = entry.object;
  // Copied for the same reason: entry must not be used once the object has run.
  const QString path = entry.path;
  const QString client = message.service();
  const QString iface = message.interface();
  const QString member = message.member();
  const QList<QVariant> args = message.arguments();
  auto reply = [&](const QVariant &value) { return message.createReply(value); };
  // Still allowed on an object that is gone, so that clients can give back their references.
  const bool lifetime = iface == kDispatch && (member == QLatin1String("AddRef") || member == QLatin1String("Release"));
  if (object->isGone() && !lifetime)
    return fault(message, "com.corvantis.Quirvel.Error.ObjectGone",
                 QStringLiteral("The object at %1 is gone: what it stood for was deleted").arg(path));

  if (iface == kProperties) {
    // Gives the member's number and declared type, or throws. An object without a table has no
    // declared types, so its members pass as Variant.
    const auto property = [&](const QString &name) {
      const int id = object->memberId(name);
      const AutoMember *m = memberOf(object.get(), id);
      if (id == AutoDispatch::kUnknownMember || (m && m->kind == AutoMemberKind::Method))
        throw DBusFault{QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                        QStringLiteral("No property %1 on %2").arg(name, path)};
      return std::make_pair(id, m ? m->type : AutoType::Variant);
    };
    const auto checkInterface = [&](const QString &name) {
      if (!name.isEmpty() && name != interfaceOf(object.get()))
        throw DBusFault{QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                        QStringLiteral("No interface %1 on %2").arg(name, path)};
    };
    if (member == QLatin1String("Get") && args.size() == 2) {
      checkInterface(args[0].toString());
      const auto [id, type] = property(args[1].toString());
      const AutoVariant value = object->invoke(id, autoinvoke::kPropertyGet, {});
      return reply(QVariant::fromValue(QDBusVariant(VariantToDBus(value, type, objects))));
    }
    if (member == QLatin1String("Set") && args.size() == 3) {
      checkInterface(args[0].toString());
      const auto [id, type] = property(args[1].toString());
      // A script's write to a read-only property passes without effect; a client asking the bus to
      // set one hears that it was not set (one that refuses writes says so itself).
      if (const AutoMember *m = memberOf(object.get(), id); m && m->kind == AutoMemberKind::ReadOnly)
        throw DBusFault{QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                        QStringLiteral("The property %1 of %2 is read-only").arg(args[1].toString(), path)};
      AutoVariant value = VariantFromDBus(args[2], objects);
      // The value's own subtype decides between assigning an object and putting a plain value.
      object->invoke(id, value.isObject() ? autoinvoke::kPropertyPutRef : autoinvoke::kPropertyPut,
                     std::span<AutoVariant>(&value, 1));
      return message.createReply();
    }
    if (member == QLatin1String("GetAll") && args.size() == 1) {
      checkInterface(args[0].toString());
      // Every property that reads without an error, but objects: reading them all would hand
      // the caller a reference on each.
      QVariantMap all;
      if (const auto *table = dynamic_cast<const TableDispatch *>(object.get())) {
        for (int id = 1; id <= table->table().count(); ++id) {
          const AutoMember &m = table->table().member(id);
          if (m.kind == AutoMemberKind::Method || m.type == AutoType::Object || all.contains(m.name)) continue;
          try {
            // An AutoError leaves this one property out, and the walk goes on with the rest.
            all.insert(m.name, VariantToDBus(object->invoke(id, autoinvoke::kPropertyGet, {}), m.type, objects));
          } catch (const AutoError &) {
          }
        }
      }
      return reply(QVariant::fromValue(all));
    }
    return fault(message, "org.freedesktop.DBus.Error.UnknownMethod", QStringLiteral("No method %1.%2").arg(iface, member));
  }

  if (iface == kDispatch) {
    if (member == QLatin1String("GetIDOfName") && args.size() == 1) {
      const int id = object->memberId(args[0].toString());
      if (id == AutoDispatch::kUnknownMember) throw AutoError(autoerr::kNoSuchMember);
      return reply(id);
    }
    if ((member == QLatin1String("Invoke") || member == QLatin1String("InvokeByName")) && args.size() == 3) {
      int id;
      if (member == QLatin1String("Invoke")) {
        id = args[0].toInt();
      } else {
        id = object->memberId(args[0].toString());
        if (id == AutoDispatch::kUnknownMember) throw AutoError(autoerr::kNoSuchMember);
      }
      unsigned flags = args[1].toUInt() & (autoinvoke::kMethod | autoinvoke::kPropertyGet | autoinvoke::kPropertyPut |
                                           autoinvoke::kPropertyPutRef);
      // Flags of 0, or with only unknown bits, ask for a call or a read.
      if (flags == 0) flags = autoinvoke::kMethod | autoinvoke::kPropertyGet;
      std::vector<AutoVariant> values = argumentList(args[2], objects);
      AutoVariant result = object->invoke(id, flags, values);
      // A write has no result to convert, and a member without a declared type keeps the one it
      // gave.
      const AutoMember *m = memberOf(object.get(), id);
      // The result in the member's declared type, as a variant of its own.
      if (m && m->type != AutoType::Variant && m->type != AutoType::Void && !(flags & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef)))
        result = convertToAutoType(result, m->type);
      // Sent as Variant whatever the member's type, since the interface declares the result as a
      // variant.
      return reply(VariantToDBus(result, AutoType::Variant, objects));
    }
    if ((member == QLatin1String("AddRef") || member == QLatin1String("Release")) && args.isEmpty()) {
      Entry *e = entryAt(path);
      if (!e) throw DBusFault{QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("No object at %1").arg(path)};
      if (member == QLatin1String("AddRef")) {
        // Works for a client with no reference yet: its count starts at 0 and becomes 1.
        ++e->references[client];
        return reply(e->references.value(client));
      }
      // Worked out before the release, which may delete the entry. With 3 held the answer is 2;
      // with none held it is 0, not -1.
      const int left = qMax(0, e->references.value(client) - 1);
      releaseOne(e, client);
      return reply(left);
    }
    return fault(message, "org.freedesktop.DBus.Error.UnknownMethod", QStringLiteral("No method %1.%2").arg(iface, member));
  }

  if (!iface.isEmpty() && iface != interfaceOf(object.get()))
    return fault(message, "org.freedesktop.DBus.Error.UnknownInterface", QStringLiteral("No interface %1 on %2").arg(iface, path));
  const int id = object->memberId(member);
  const AutoMember *m = memberOf(object.get(), id);
  // An object without a table cannot tell its properties apart here, so any name it knows is
  // passed on.
  if (id == AutoDispatch::kUnknownMember || (m && m->kind != AutoMemberKind::Method))
    return fault(message, "org.freedesktop.DBus.Error.UnknownMethod",
                 QStringLiteral("No method %1 on %2 (properties go through %3)").arg(member, path, kProperties));
  std::vector<AutoVariant> values;
  values.reserve(std::size_t(args.size()));
  for (const QVariant &arg : args) values.push_back(VariantFromDBus(arg, objects));
  const AutoVariant result = object->invoke(id, autoinvoke::kMethod, values);
  const AutoType type = m ? m->type : AutoType::Variant;
  if (type == AutoType::Void) return message.createReply();
  return reply(VariantToDBus(result, type, objects));
}

QString DBusAutomationServer::objectXml(const Entry &entry) const {
  QString xml;
  if (const auto *table = dynamic_cast<const TableDispatch *>(entry.object.get()))
    xml += TableInterfaceXml(interfaceOf(entry.object.get()), table->table());
  return xml + DispatchInterfaceXml() + StandardInterfacesXml();
}

QString DBusAutomationServer::introspect(const QString &path) const {
  if (const Entry *e = entryAt(path)) return objectXml(*e);
  // The nodes below the path: the root lists the class folders, a folder its objects.
  QString xml = StandardInterfacesXml();
  if (path == kRoot) xml += FactoryInterfaceXml();
  // The closing slash keeps a path that merely begins with the same letters from matching.
  const QString prefix = path + QLatin1Char('/');
  QSet<QString> children;
  for (const Entry *e : m_byPath) {
    if (!e->path.startsWith(prefix)) continue;
    // Takes the first element below the path: an entry Page/7 under the root gives "Page" when the
    // root is asked, and "7" when the Page folder is.
    children.insert(e->path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0));
  }
  QStringList names(children.begin(), children.end());
  // A set has no fixed order; sorting makes the output repeatable. The order is that of text, so
  // "10" comes before "2".
  names.sort();
  for (const QString &name : names) xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(name);
  return xml;
}
