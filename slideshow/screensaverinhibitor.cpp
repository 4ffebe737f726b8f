// The screen-saver inhibition of a running show over the session bus.
#include "slideshow/screensaverinhibitor.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

namespace {

// The constructor asks the service to inhibit and stores the cookie it returns; the destructor
// sends that same cookie back. The active flag links the two, so a request that failed leaves
// nothing to undo.
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
  call << QStringLiteral("Quirvel") << QStringLiteral("Slideshow");
  // Blocks the calling thread for up to two seconds; an error or a timeout gives an invalid reply
  // and leaves the object inactive.
  const QDBusReply<std::uint32_t> reply = bus.call(call, QDBus::Block, 2000);
  if (!reply.isValid()) return;
  m_cookie = reply.value();
  m_active = true;
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
  if (!m_active) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
  call << m_cookie;
  QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}
