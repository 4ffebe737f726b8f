// Menu items and tool buttons of commands: one QAction per command id, triggered through the
// command router, with its text, status-bar prompt and tool tip from the string tables
// (commandtexts.h). A menu's items are brought up to date just before it shows; a tool bar's
// whenever the program has handled user input and is idle again.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "windows/commands/commandrouter.h"
#include "windows/commands/commandtexts.h"

class CommandMap;
class QAction;
class QMenu;
class QWidget;

// The View menu's command that shows or hides a bar (the tool bar, the status bar); its check mark
// says which.
void MapBarToggleCommand(CommandMap &map, int id, QWidget *bar);

class CommandActions : public QObject {
  Q_OBJECT
 public:
  explicit CommandActions(CommandRouter &router = CommandRouter::Instance(), QObject *parent = nullptr);
  ~CommandActions() override;

  // The action of a command, made on first use with the command's texts.
  QAction *Action(int id);
  // The action of a command whose text is given by the caller (custom tools, recent files).
  QAction *Action(int id, const QString &text);
  // An action of the caller's own for a command, not shared with the menus and tool bars: the
  // parent owns it. For entries whose text differs from menu to menu (the custom tools, which show
  // their hot key in some menus and not in others).
  QAction *NewAction(int id, const QString &text, QObject *parent);
  // The command id of an action made here, or -1.
  static int CommandIdOf(const QAction *action);

  // Brings the menu's command items (and those of its submenus) up to date before it shows.
  void WatchMenu(QMenu *menu);
  // Brings the tool bar's command buttons up to date when the program is idle.
  void WatchToolBar(QWidget *bar);

  void UpdateAction(QAction *action) const;
  void UpdateActions(const QList<QAction *> &actions) const;
  // Asks for one update of the watched tool bars once the pending events are handled.
  void RequestIdleUpdate();
  // Reloads every action's texts (after the language changed).
  void RetranslateActions();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QAction *MakeAction(int id, const QString &text);
  void ApplyTexts(QAction *action, int id, const QString &menuText) const;
  void IdleUpdate();

  CommandRouter &m_router;
  QHash<int, QAction *> m_actions;
  QList<QPointer<QWidget>> m_bars;
  bool m_idlePending = false;
};
