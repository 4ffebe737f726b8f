// The wait cursor for the length of a scope, shown only where there is a screen to show it on and
// only from the user-interface thread.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

class WaitCursor {
 public:
  explicit WaitCursor(bool show = true)
      : m_on(show && qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr &&
             QThread::currentThread() == QCoreApplication::instance()->thread()) {
    if (m_on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (m_on) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;

 private:
  bool m_on;
};
