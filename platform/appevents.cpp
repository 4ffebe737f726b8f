// Posted application messages as Qt events.
#include "platform/appevents.h"

#include <QtCore/QCoreApplication>

// Carries a message id, two parameters and a payload to an object as a queued Qt event, whose type
// is registered once, on first use.
QEvent::Type AppMessageEvent::eventType() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

bool PostAppMessage(QObject *receiver, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                    QVariant payload) {
  if (!receiver) return false;
  QCoreApplication::postEvent(receiver, new AppMessageEvent(message, wParam, lParam, std::move(payload)));
  return true;
}
