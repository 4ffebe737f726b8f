// The screen saver's automation client on the session bus.
#include "screensaver/automationlink.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <atomic>
#include <unistd.h>

#include "automation/autodispatch.h"
#include "automation/dbus/dbusnames.h"
#include "screensaver/saverdispatch.h"

namespace {

// Reaches the main program's objects over D-Bus by object path and member number.
// CreateApplication must come first, since it gives the first object; further ones come from
// getObject and callObject. Reads, writes and calls all end in Invoke of the link, which blocks
// until the answer or the time limit and throws on failure. A RemoteObject holds a bare pointer to
// its link and must not be used after the link is gone.
QString NextConnectionName() {
  static std::atomic<int> serial{0};
  // Qt keeps connections by name and hands back the existing one for a name in use, so two links
  // need different names to be separate on the bus.
  return QStringLiteral("quirvel-screensaver-%1").arg(++serial);
}

// Calls that open the album or start the program: the program may read a large album first.
bool IsSlowCall(int id, unsigned flags) {
  return flags == autoinvoke::kMethod && id == saverdispatch::app::LoadAlbum;
}

}  // namespace

bool RemoteObject::isNothing() const {
  // D-Bus allows no empty object path, so Nothing has a path of its own on the wire, besides the
  // missing link and empty path of a default object.
  return !m_link || m_path.isEmpty() || m_path == QLatin1String(dbusauto::kNothingPath);
}

QVariant RemoteObject::get(int id) const {
  if (isNothing()) throw AutomationFailure(QStringLiteral("No object to read member %1 of").arg(id));
  return m_link->Invoke(m_path, id, autoinvoke::kPropertyGet, {}, AutomationLink::kCallTimeoutMs);
}

void RemoteObject::put(int id, const QVariant &value) const {
  if (isNothing()) throw AutomationFailure(QStringLiteral("No object to write member %1 of").arg(id));
  m_link->Invoke(m_path, id, autoinvoke::kPropertyPut, {value}, AutomationLink::kCallTimeoutMs);
}

QVariant RemoteObject::call(int id, const QVariantList &args) const {
  if (isNothing()) throw AutomationFailure(QStringLiteral("No object to call member %1 of").arg(id));
  // LoadAlbum may take 120 seconds, any other member 25.
  const int timeout = IsSlowCall(id, autoinvoke::kMethod) ? AutomationLink::kStartTimeoutMs : AutomationLink::kCallTimeoutMs;
  return m_link->Invoke(m_path, id, autoinvoke::kMethod, args, timeout);
}

RemoteObject RemoteObject::getObject(int id) const { return objectFrom(get(id)); }

RemoteObject RemoteObject::callObject(int id, const QVariantList &args) const { return objectFrom(call(id, args)); }

RemoteObject RemoteObject::objectFrom(const QVariant &value) const {
  // Converting another type would quietly give an empty path, that is Nothing, so the type is
  // checked first. An Empty answer throws here too, while the path for Nothing passes and callers
  // must ask isNothing().
  if (value.metaType() != QMetaType::fromType<QDBusObjectPath>())
    throw AutomationFailure(QStringLiteral("The program answered %1 where an object was expected")
                                .arg(QString::fromLatin1(value.typeName())));
  return RemoteObject(m_link, value.value<QDBusObjectPath>().path());
}

// The object keeps its path, so isNothing() does not turn true afterwards and a second release()
// would send a second Release.
void RemoteObject::release() const {
  if (isNothing() || !m_link->isConnected()) return;
  QDBusMessage m = QDBusMessage::createMethodCall(m_link->m_service, m_path, QString::fromLatin1(dbusauto::kDispatchInterface),
                                                  QStringLiteral("Release"));
  // Otherwise the bus could start a program that has already ended, just to release an object in
  // it.
  m.setAutoStartService(false);
  // Nobody waits for the answer: the reference is the program's to drop.
  m_link->m_connection.send(m);
}

QVariant RemoteObject::asArgument() const {
  return QVariant::fromValue(QDBusObjectPath(isNothing() ? QString::fromLatin1(dbusauto::kNothingPath) : m_path));
}

// The name is declared before the connection in the class, so it is already set when connectToBus
// reads it.
AutomationLink::AutomationLink(const QString &serviceName)
    : m_service(serviceName.isEmpty() ? QString::fromLatin1(dbusauto::kServiceName) : serviceName),
      m_connectionName(NextConnectionName()),
      m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)) {}

AutomationLink::~AutomationLink() {
  // Leaving the bus gives back everything the program handed to this connection.
  m_connection = QDBusConnection(QString());
  // Qt closes a connection only once no QDBusConnection refers to it, so the member is replaced
  // before this call.
  QDBusConnection::disconnectFromBus(m_connectionName);
}

RemoteObject AutomationLink::CreateApplication() {
  if (!isConnected()) throw AutomationFailure(QStringLiteral("There is no session bus to reach Quirvel on"));
  QDBusMessage m = QDBusMessage::createMethodCall(m_service, QString::fromLatin1(dbusauto::kRootPath),
                                                  QString::fromLatin1(dbusauto::kFactoryInterface), QStringLiteral("CreateObject"));
  m << QStringLiteral("Quirvel.Application");
  // Auto-start stays on for this message. The wait handles no window events, for up to two
  // minutes.
  const QDBusMessage reply = m_connection.call(m, QDBus::Block, kStartTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage)
    throw AutomationFailure(QStringLiteral("Quirvel could not be reached: %1").arg(reply.errorMessage()));
  const QVariant path = reply.arguments().value(0);
  if (path.metaType() != QMetaType::fromType<QDBusObjectPath>())
    throw AutomationFailure(QStringLiteral("Quirvel answered the creation of its application with no object"));
  // The album and the settings go only to a program of the user's own.
  const QDBusReply<uint> owner = m_connection.interface()->serviceUid(m_service);
  // Asked after the reply, because the bus name may have no owner until the program has been
  // started.
  if (!owner.isValid() || owner.value() != uint(::getuid()))
    throw AutomationFailure(QStringLiteral("The program answering as Quirvel is not the user's own"));
  return RemoteObject(this, path.value<QDBusObjectPath>().path());
}

QVariant AutomationLink::Invoke(const QString &path, int id, unsigned flags, const QVariantList &args, int timeoutMs) {
  if (!isConnected()) throw AutomationFailure(QStringLiteral("There is no session bus to reach Quirvel on"));
  QDBusMessage m = QDBusMessage::createMethodCall(m_service, path, QString::fromLatin1(dbusauto::kDispatchInterface),
                                                  QStringLiteral("Invoke"));
  // Only the creation may start the program: a later call to a program that has gone fails.
  m.setAutoStartService(false);
  // The arguments travel as one array, empty for a read, so Invoke gets three arguments whatever
  // the member.
  m << id << flags << QVariant::fromValue(args);
  const QDBusMessage reply = m_connection.call(m, QDBus::Block, timeoutMs);
  // Qt reports a timeout as an error message as well, so a late answer ends here like a refused
  // call.
  if (reply.type() != QDBusMessage::ReplyMessage)
    throw AutomationFailure(QStringLiteral("Member %1 of %2 failed: %3").arg(id).arg(path, reply.errorMessage()));
  const QVariant result = reply.arguments().value(0);
  // The answer is normally wrapped in a D-Bus variant: one holding 42 is handed on as plain 42.
  const QVariant value = result.metaType() == QMetaType::fromType<QDBusVariant>() ? result.value<QDBusVariant>().variant() : result;
  // Empty comes as an empty array.
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) return QVariant();
  return value;
}
