// The command router: every command has one numeric id, and whatever triggers it (a menu item, a
// tool button, a key, a script, a plug-in, another program) hands the id to the router, which lets
// the active context run it. The context is a chain asked in this order: the active view, its
// document, its child frame, the main frame, the application. The first target with a handler runs
// the command. The same chain answers the state updates of menus and tool bars.
//
// Scripts, plug-ins and other programs run only the commands the registry (commandregistry.h) lets
// them run, through ExecuteForAutomation.
//
// Commands can also be posted: WM_COMMAND runs a command later on the user-interface thread, and
// WM_POSTCOMMAND (lParam = the command id) posts that WM_COMMAND in turn; both are safe to post from
// any thread, and carry nothing but numbers.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <functional>

#include "windows/commands/cmdui.h"

class CDocument;
class CView;
class QEvent;

class CommandRouter : public QObject {
  Q_OBJECT
 public:
  CommandRouter();
  ~CommandRouter() override;
  // The program's router (made on first use, living on the user-interface thread).
  static CommandRouter &Instance();

  // Where the active view comes from; by default the main frame's active view.
  void SetActiveViewSource(std::function<CView *()> source);
  // The main frame's target; by default the installed main frame (g_pMainFrame or its window)
  // when it is a command target.
  void SetMainFrameTarget(CommandTarget *target);
  // The application's target, the last of the chain (the program installs one that asks theApp).
  void SetApplicationTarget(CommandTarget *target);

  // The chain of the active view, or of the given view.
  QList<CommandTarget *> Chain() const;
  QList<CommandTarget *> ChainFor(CView *view) const;
  // The target of a document: the document itself when it is a target, else the first of its
  // child objects that is one (the windows layer attaches the command handlers of a document that
  // the core defines as such a child).
  static CommandTarget *DocumentTarget(CDocument *doc);

  // Runs a command through the chain. False when it is disabled or nobody handled it.
  bool Execute(int id);
  bool ExecuteFrom(CView *view, int id);
  // What became of a command an automation client (a script, a plug-in, another program) gave.
  enum class AutomationResult {
    Ran,
    NotAllowed,  // no command of the program, or one the registry keeps for the user
    Disabled,    // disabled in the present state, or nobody could run it
  };
  // Runs a command for an automation client, through the same chain, when the registry lets
  // automation run it; the chain is the active view's if there is one, else the frame's and the
  // application's, so that no album window needs to be open.
  AutomationResult ExecuteForAutomation(int id);
  // Fills the state of a command: the first update handler of the chain decides; without one the
  // command is enabled when some target has a handler for it, else disabled.
  void UpdateCommandUI(CmdUI &ui) const;
  void UpdateCommandUIFrom(CView *view, CmdUI &ui) const;
  bool IsEnabled(int id) const;

  // Posts WM_COMMAND with the id to the router; it runs once the event loop gets to it.
  bool PostCommand(int id);
  // Posts WM_POSTCOMMAND (wParam 0, lParam = id), which posts the command in turn.
  bool PostPostCommand(int id);
  // Handles a WM_COMMAND or WM_POSTCOMMAND event that a frame received; false for other events.
  bool HandleMessage(QEvent *event);
  // Takes the WM_COMMAND and WM_POSTCOMMAND messages posted to another object (the main frame's
  // message target, which the core posts commands to) and runs them here.
  void ForwardMessagesOf(QObject *target);

 signals:
  // A command ran (menus and tool bars refresh their state after it).
  void commandExecuted(int id);

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  CommandTarget *MainFrameTarget() const;
  bool Run(const QList<CommandTarget *> &chain, int id);
  static void Update(const QList<CommandTarget *> &chain, CmdUI &ui);

  std::function<CView *()> m_activeView;
  CommandTarget *m_mainFrame = nullptr;
  CommandTarget *m_application = nullptr;
};

// Sends WM_COMMAND (id, notification code) to an object now; true when the object handled it.
bool SendCommandMessage(QObject *receiver, int id, int notifyCode = 0);
// For a window that is a command target: runs a WM_COMMAND event it received. True when the event
// was a WM_COMMAND the target handled.
bool DispatchCommandMessage(CommandTarget *target, QEvent *event);
