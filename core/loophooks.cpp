// The message loop's hooks: every event the user or the program sends through the queue passes
// the plug-ins' message filters first, and when the queue runs empty the idle step runs (menus
// bring their states up to date, then each plug-in's idle entry).
#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>

#include "core/albumdoc.h"
#include "core/app.h"
#include "platform/appevents.h"

namespace {

// The events that come through the queue the way window messages did: input from the system,
// posted application messages and events of the program's own kinds posted to the application. Input from the system reaches a window first and is then handed on
// to the widget under it and up through the widget's parents; only that first delivery is the
// message, so that a filter sees each key or click once. Input a widget is sent directly, painting,
// layout and timers are the toolkit's own and pass untouched.
bool isQueuedMessage(const QObject *receiver, const QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return receiver->isWindowType();
    default:
      // Posted application messages, and the events a plug-in's thread posts to the application
      // object to reach the loop (the thread messages of this program).
      return event->type() == AppMessageEvent::eventType() ||
             (event->type() >= QEvent::User && receiver == QCoreApplication::instance());
  }
}

class LoopFilter : public QObject {
 public:
  explicit LoopFilter(CQuirvelApp &app) : m_app(app) {}
  bool eventFilter(QObject *receiver, QEvent *event) override {
    return receiver && isQueuedMessage(receiver, event) && m_app.PreTranslateMessage(receiver, event);
  }

 private:
  CQuirvelApp &m_app;
};

}  // namespace

bool CQuirvelApp::PreTranslateMessage(QObject *receiver, QEvent *event) {
  // The toolkit does its own pre-translation (shortcuts, dialog keys); then the plug-ins in order,
  // the first that consumes the message ending the walk.
  const QList<QuirvelXtension *> plugins = m_plugins;
  for (QuirvelXtension *x : plugins)
    if (x && x->FilterMessage(receiver, event)) return true;
  return false;
}

bool CQuirvelApp::OnIdle(long count) {
  // The framework's step: the first idle call updates the commands' states and asks for more.
  if (count <= 0) {
    emit idleUpdateCommandUi();
    return true;
  }
  const QList<QuirvelXtension *> plugins = m_plugins;
  // Plug-ins see whole albums, never one whose rest is still being read.
  if (!plugins.isEmpty()) CQuirvelDoc::FinishAllReadingRest();
  for (QuirvelXtension *x : plugins)
    if (x) x->ProcessIdle();
  return false;
}

void CQuirvelApp::InstallLoopHooks() {
  RemoveLoopHooks();
  QCoreApplication *qapp = QCoreApplication::instance();
  if (!qapp) return;
  m_pLoopFilter = new LoopFilter(*this);
  qapp->installEventFilter(m_pLoopFilter);
  if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
    m_idleConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (m_bInIdle) return;  // an idle entry that runs the loop itself must not recurse
      m_bInIdle = true;
      long count = 0;
      while (OnIdle(count++)) {
      }
      m_bInIdle = false;
    });
  }
  // The sign that start-up is over and the loop is running.
  QTimer::singleShot(0, this, [this] { WriteLog(QStringLiteral("Message loop running"), QStringLiteral("APP")); });
}

void CQuirvelApp::RemoveLoopHooks() {
  if (m_idleConnection) disconnect(m_idleConnection);
  m_idleConnection = {};
  if (m_pLoopFilter) {
    if (QCoreApplication *qapp = QCoreApplication::instance()) qapp->removeEventFilter(m_pLoopFilter);
    delete m_pLoopFilter;
    m_pLoopFilter = nullptr;
  }
}
