// Context help mode.
#include "windows/contexthelp.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "windows/commandactions.h"

// Between Enter and Leave this object filters the events of the whole application, so a click
// reaches eventFilter before the widget under it. The click is turned into a topic number for
// Finish, which ends the mode and then shows that topic. m_active keeps the filter and the
// override cursor paired.
ContextHelpMode::ContextHelpMode(std::function<int(QWidget *)> topicOf, std::function<void(int)> showTopic,
                                 QObject *parent)
    : QObject(parent), m_topicOf(std::move(topicOf)), m_showTopic(std::move(showTopic)) {}

ContextHelpMode::~ContextHelpMode() { Leave(); }

void ContextHelpMode::Enter() {
  if (m_active) return;
  m_active = true;
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  qApp->installEventFilter(this);
}

void ContextHelpMode::Leave() {
  // Override cursors form a stack, so a second restore, say from the destructor after Esc, could
  // remove a cursor set elsewhere.
  if (!m_active) return;
  m_active = false;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
}

void ContextHelpMode::Finish(int topic) {
  Leave();
  // The help opens once the click that chose it is over.
  if (topic > 0 && m_showTopic) QTimer::singleShot(0, this, [this, topic] { m_showTopic(topic); });
}

bool ContextHelpMode::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        Leave();
        return true;
      }
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      auto *widget = qobject_cast<QWidget *>(watched);
      // Qt delivers a mouse event to the QWindow first; passed on, it comes back here with the
      // widget as target.
      if (!widget) return false;
      // Menus open as usual; choosing an item of one asks for its help instead of running it.
      if (qobject_cast<QMenuBar *>(widget)) return false;
      if (auto *menu = qobject_cast<QMenu *>(widget)) {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        QAction *action = menu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // A submenu entry, a separator or empty space chooses nothing, so the mode stays on.
        if (!action || action->menu() || action->isSeparator()) return false;
        while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
        Finish(std::max(0, CommandActions::CommandIdOf(action)));
        return true;
      }
      // Topic 0 still ends the mode, just without help.
      if (event->type() == QEvent::MouseButtonPress) Finish(m_topicOf ? m_topicOf(widget) : 0);
      return true;
    }
    default:
      return false;
  }
}
