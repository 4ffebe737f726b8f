// The long-loop helper: progress, painting, Esc and the gate that keeps commands out while a loop
// runs.
#include "windows/commands/longloop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <memory>
#include <utility>

#include "core/app.h"
#include "platform/appevents.h"
#include "platform/progress.h"

namespace {

bool isEscape(const QEvent *event) {
  return static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

// Installed on the application while the outermost loop runs: every event of every window passes
// here first.
class LoopGate : public QObject {
 public:
  // The modal window open when the loop started belongs to the command running the loop: it is
  // held off like every other window. Only a modal window opened by the loop itself gets input.
  explicit LoopGate(QWidget *modalAtStart) : m_modalAtStart(modalAtStart) {}

  ~LoopGate() override {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The messages that waited reach their receivers now, in the order they came.
    for (auto &[receiver, message] : m_held)
      if (receiver) QCoreApplication::postEvent(receiver, message.release());
  }

  bool eventFilter(QObject *receiver, QEvent *event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
        if (inLoopsOwnDialog(receiver)) return false;
        if (isEscape(event)) theApp.busy().bAbort = true;
        // An accepted override ends the key's search for a shortcut: no menu command runs.
        event->accept();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (letThrough(receiver, static_cast<const QMouseEvent *>(event))) return false;
        return !inLoopsOwnDialog(receiver);
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return !inLoopsOwnDialog(receiver);
      case QEvent::Close:
        if (inLoopsOwnDialog(receiver)) return false;
        // The album behind the window is still being worked on: closing it stops the loop first.
        theApp.busy().bAbort = true;
        event->ignore();
        return true;
      default:
        break;
    }
    if (event->type() == AppMessageEvent::eventType()) {
      const auto *message = static_cast<const AppMessageEvent *>(event);
      m_held.push_back({QPointer<QObject>(receiver),
                        std::make_unique<AppMessageEvent>(message->message(), message->wParam(), message->lParam(),
                                                          message->payload())});
      return true;
    }
    return false;
  }

 void letThrough(QWidget *control) { m_letThrough.push_back(control); }

 private:
  bool inLoopsOwnDialog(QObject *receiver) const {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_modalAtStart) return false;
    if (auto *widget = qobject_cast<QWidget *>(receiver)) return widget == modal || modal->isAncestorOf(widget);
    if (auto *window = qobject_cast<QWindow *>(receiver)) return window == modal->windowHandle();
    return false;
  }

  // A click on a control let through (LetThrough) or on a stop control (kStopControl): at the
  // control itself, or, at a window, on the widget under the pointer.
  bool letThrough(QObject *receiver, const QMouseEvent *event) const {
    QWidget *target = qobject_cast<QWidget *>(receiver);
    if (!target) {
      auto *window = qobject_cast<QWindow *>(receiver);
      if (!window) return false;
      for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        QWidget *under = top->childAt(top->mapFromGlobal(event->globalPosition().toPoint()));
        target = under ? under : top;
        break;
      }
      if (!target) return false;
    }
    for (QWidget *w = target; w; w = w->parentWidget())
      if (w->property(LongLoop::kStopControl).toBool()) return true;
    for (const QPointer<QWidget> &control : m_letThrough)
      if (control && (control == target || control->isAncestorOf(target))) return true;
    return false;
  }

  QPointer<QWidget> m_modalAtStart;
  std::vector<QPointer<QWidget>> m_letThrough;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<AppMessageEvent>>> m_held;
};

int g_depth = 0;
LoopGate *g_gate = nullptr;

}  // namespace

LongLoop::LongLoop(int range, const QString &text, unsigned flags) {
  if (g_depth++ == 0) {
    theApp.busy().bAbort = false;
    if (QCoreApplication *app = QCoreApplication::instance()) {
      g_gate = new LoopGate(qobject_cast<QApplication *>(app) ? QApplication::activeModalWidget() : nullptr);
      app->installEventFilter(g_gate);
    }
  }
  if (range > 0) {
    BeginStatusProgress(range);
    m_hasProgress = true;
  }
  if (!text.isEmpty()) SetStatusMessageText(text);
  if ((flags & WaitCursor) && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
  }
}

LongLoop::~LongLoop() {
  if (m_waitCursor) QGuiApplication::restoreOverrideCursor();
  if (m_hasProgress) EndStatusProgress();
  if (--g_depth == 0) {
    delete g_gate;
    g_gate = nullptr;
    theApp.busy().bAbort = false;
  }
}

bool LongLoop::step(int progressDelta) {
  if (m_hasProgress && progressDelta != 0) StepStatusProgress(progressDelta);
  ++m_steps;
  pump();
  if (theApp.busy().bAbort) m_aborted = true;
  return !m_aborted;
}

void LongLoop::pump() {
  if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventIntervalMs) processEventsNow();
}

void LongLoop::processEventsNow() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  m_sinceEvents.start();
}

bool LongLoop::aborted() const { return m_aborted || theApp.busy().bAbort; }

bool LongLoop::IsRunning() { return g_depth > 0; }

void LongLoop::LetThrough(QWidget *control) {
  if (g_gate && control) g_gate->letThrough(control);
}
