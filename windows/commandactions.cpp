// Command actions: texts from the string tables, triggering through the router, state updates.
#include "windows/commandactions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

namespace {

constexpr const char *kCommandIdProperty = "commandId";
constexpr const char *kOwnTextProperty = "commandOwnText";

// "&Add files...\tCtrl+A" without the mnemonic marks and the key: "Add files...".
QString PlainText(const QString &menuText) {
  QString t = menuText.section(QLatin1Char('\t'), 0, 0);
  t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  t.remove(QLatin1Char('&'));
  t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return t;
}

}  // namespace

CommandActions::CommandActions(CommandRouter &router, QObject *parent) : QObject(parent), m_router(router) {
  connect(&m_router, &CommandRouter::commandExecuted, this, &CommandActions::RequestIdleUpdate);
  if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

CommandActions::~CommandActions() {
  if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

int CommandActions::CommandIdOf(const QAction *action) {
  if (!action) return -1;
  bool ok = false;
  const int id = action->property(kCommandIdProperty).toInt(&ok);
  return ok ? id : -1;
}

void CommandActions::ApplyTexts(QAction *action, int id, const QString &menuText) const {
  const QString prompt = CommandPrompt(id);
  QString tip = CommandToolTip(id);
  QString text = menuText;
  if (text.isEmpty()) text = tip.isEmpty() ? prompt : tip;
  if (tip.isEmpty()) tip = PlainText(text);
  // A menu shows what follows the tab as the key; a tool button shows the plain text.
  action->setText(text);
  action->setIconText(PlainText(text));
  action->setToolTip(tip);
  action->setStatusTip(prompt);
}

QAction *CommandActions::NewAction(int id, const QString &text, QObject *parent) {
  auto *action = new QAction(parent);
  action->setProperty(kCommandIdProperty, id);
  ApplyTexts(action, id, text);
  connect(action, &QAction::triggered, this, [this, id, action] {
    m_router.Execute(id);
    // Qt flips a checkable action by itself: show the command's real state again.
    UpdateAction(action);
  });
  return action;
}

QAction *CommandActions::MakeAction(int id, const QString &text) {
  QAction *action = NewAction(id, text, this);
  m_actions.insert(id, action);
  return action;
}

QAction *CommandActions::Action(int id) {
  if (QAction *a = m_actions.value(id)) return a;
  return MakeAction(id, CommandMenuText(id));
}

QAction *CommandActions::Action(int id, const QString &text) {
  QAction *a = m_actions.value(id);
  if (a) ApplyTexts(a, id, text);
  else a = MakeAction(id, text);
  // A text given by the caller is not a string-table text: retranslating leaves it alone.
  a->setProperty(kOwnTextProperty, true);
  return a;
}

void CommandActions::UpdateAction(QAction *action) const {
  const int id = CommandIdOf(action);
  if (id < 0) return;
  CmdUI ui(id);
  m_router.UpdateCommandUI(ui);
  action->setEnabled(ui.enabled);
  if (ui.radio && !action->actionGroup()) {
    // A radio mark is drawn for actions of an exclusive group; one group per action keeps the
    // choice itself with the command's owner.
    auto *group = new QActionGroup(action);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    group->addAction(action);
  }
  action->setCheckable(ui.checked || ui.radio);
  action->setChecked(ui.checked);
  if (ui.textChanged) action->setText(ui.text);
}

void CommandActions::UpdateActions(const QList<QAction *> &actions) const {
  for (QAction *a : actions) UpdateAction(a);
}

void CommandActions::WatchMenu(QMenu *menu) {
  if (!menu) return;
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    UpdateActions(menu->actions());
    // Submenus are refreshed when they open, through their own aboutToShow.
    for (QAction *a : menu->actions()) {
      if (QMenu *sub = a->menu(); sub && !sub->property("commandMenuWatched").toBool()) {
        sub->setProperty("commandMenuWatched", true);
        WatchMenu(sub);
      }
    }
  });
}

void CommandActions::WatchToolBar(QWidget *bar) {
  if (!bar) return;
  m_bars.append(bar);
  UpdateActions(bar->actions());
}

void CommandActions::RequestIdleUpdate() {
  if (m_idlePending) return;
  m_idlePending = true;
  QTimer::singleShot(0, this, &CommandActions::IdleUpdate);
}

void CommandActions::IdleUpdate() {
  m_idlePending = false;
  m_bars.removeAll(nullptr);
  for (const QPointer<QWidget> &bar : m_bars) UpdateActions(bar->actions());
}

void CommandActions::RetranslateActions() {
  for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
    if (!it.value()->property(kOwnTextProperty).toBool()) ApplyTexts(it.value(), it.key(), CommandMenuText(it.key()));
  }
}

bool CommandActions::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
      if (!m_bars.isEmpty()) RequestIdleUpdate();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void MapBarToggleCommand(CommandMap &map, int id, QWidget *bar) {
  map.On(
      id, [bar] { bar->setVisible(bar->isHidden()); },
      [bar](CmdUI &ui) {
        ui.Enable(true);
        ui.SetCheck(!bar->isHidden());
      });
}
