// The desktop's idle state, as the screen saver's watch follows it.
#include "screensaver/idlewatcher.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <unistd.h>

namespace {

// Turns two D-Bus sources into idle() and active(). Start() subscribes to the screen saver signals
// on the session bus and to the property changes of one login session on the system bus; either is
// enough. Screen saver reports are passed straight on, while idle hints go through TakeIdleHint(),
// which drops those that change nothing. The sources are not merged, so one idle spell can give
// idle() twice and receivers must bear that.
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIdleHint = QStringLiteral("IdleHint");
// A desktop that does not answer at once is not waited for: the other source may still serve.
constexpr int kAskTimeoutMs = 3000;

}  // namespace

IdleWatcher::IdleWatcher(QObject *parent) : QObject(parent) {}

bool IdleWatcher::Start() {
  // Both results are taken before they are combined: || on the calls themselves would skip the
  // login session once the first succeeded.
  const bool screenSaver = FollowScreenSaver();
  const bool session = FollowLoginSession();
  return screenSaver || session;
}

bool IdleWatcher::FollowScreenSaver() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // From any sender and path: desktops send it from paths of their own.
  bool followed = false;
  for (const QString &service : {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
    followed |= bus.connect(QString(), QString(), service, QStringLiteral("ActiveChanged"), this, SLOT(OnScreenSaverActive(bool)));
  return followed;
}

bool IdleWatcher::FollowLoginSession() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  // The session the program runs in: by the id the session gives its programs, else by the
  // program's process.
  const QByteArray id = qgetenv("XDG_SESSION_ID");
  QDBusMessage ask = id.isEmpty()
                         ? QDBusMessage::createMethodCall(kLogin, kLoginManagerPath, kLoginManager, QStringLiteral("GetSessionByPID"))
                         : QDBusMessage::createMethodCall(kLogin, kLoginManagerPath, kLoginManager, QStringLiteral("GetSession"));
  // The argument must fit the method chosen above: GetSessionByPID takes an unsigned number,
  // GetSession a string.
  if (id.isEmpty()) ask << uint(::getpid());
  else ask << QString::fromUtf8(id);
  ask.setAutoStartService(false);
  const QDBusMessage reply = bus.call(ask, QDBus::Block, kAskTimeoutMs);
  const QVariant path = reply.arguments().value(0);
  // An error reply can carry arguments too, so both the message type and the type of the path are
  // checked.
  if (reply.type() != QDBusMessage::ReplyMessage || path.metaType() != QMetaType::fromType<QDBusObjectPath>()) return false;
  m_sessionPath = path.value<QDBusObjectPath>().path();
  // Subscribing comes before reading the hint, so that a change between the two steps is not lost.
  if (!bus.connect(kLogin, m_sessionPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                   SLOT(OnSessionPropertiesChanged(QString, QVariantMap, QStringList)))) {
    // SessionPath() must be empty when no session is followed.
    m_sessionPath.clear();
    return false;
  }
  m_idleHint = ReadIdleHint();
  return true;
}

// Gives no value when the call fails or the answer is not a bool, so that "unknown" is not taken
// for "not idle".
std::optional<bool> IdleWatcher::ReadIdleHint() const {
  QDBusMessage get = QDBusMessage::createMethodCall(kLogin, m_sessionPath, kProperties, QStringLiteral("Get"));
  get << kLoginSession << kIdleHint;
  get.setAutoStartService(false);
  const QDBusMessage reply = QDBusConnection::systemBus().call(get, QDBus::Block, kAskTimeoutMs);
  const QVariant value = reply.arguments().value(0);
  if (reply.type() != QDBusMessage::ReplyMessage || value.metaType() != QMetaType::fromType<QDBusVariant>()) return std::nullopt;
  const QVariant hint = value.value<QDBusVariant>().variant();
  if (hint.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
  return hint.toBool();
}

void IdleWatcher::OnScreenSaverActive(bool active) {
  if (active) emit idle();
  else emit this->active();
}

void IdleWatcher::OnSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                             const QStringList &invalidated) {
  // The signal names the interface whose properties changed, and one object can have several.
  if (interface != kLoginSession) return;
  if (const auto it = changed.constFind(kIdleHint); it != changed.constEnd()) {
    TakeIdleHint(it->toBool());
  } else if (invalidated.contains(kIdleHint)) {
    // An invalidated property comes without its value and has to be fetched; if that fails, the
    // last known state stays.
    if (const std::optional<bool> hint = ReadIdleHint()) TakeIdleHint(*hint);
  }
}

void IdleWatcher::TakeIdleHint(bool idle) {
  // An unknown state differs from both values, so after a failed first read even a hint of false
  // emits active().
  const bool turned = m_idleHint != idle;
  m_idleHint = idle;
  if (!turned) return;
  if (idle) emit this->idle();
  else emit active();
}
