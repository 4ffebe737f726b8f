// What a command target is: something that runs commands by numeric id and tells, for the menus and
// tool bars, whether a command is enabled, checked, shown as a radio choice or has another text.
// CommandMap gives a target a table of handlers by id, in the way a window declares which commands
// and state updates it answers.
#pragma once

#include <QtCore/QString>
#include <functional>
#include <vector>

// The state of one command's menu items and buttons, filled by an update handler.
struct CmdUI {
  explicit CmdUI(int commandId) : id(commandId) {}

  void Enable(bool on = true) {
    enabled = on;
    enableChanged = true;
  }
  void SetCheck(bool on = true) { checked = on; }
  // A radio choice shows a dot rather than a check mark.
  void SetRadio(bool on = true) {
    radio = true;
    checked = on;
  }
  void SetText(const QString &newText) {
    text = newText;
    textChanged = true;
  }

  int id;
  bool enabled = true;
  bool checked = false;
  bool radio = false;
  QString text;
  bool enableChanged = false;
  bool textChanged = false;
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // Runs the command; false when this target has no handler for it (the router goes on).
  virtual bool OnCommand(int id) = 0;
  // Fills the state of the command and returns true when this target has an update handler for
  // it; false lets the router ask the next target.
  virtual bool OnUpdateCommandUI(CmdUI &ui) { return false; }
  // Whether OnCommand would handle the id. A command with a handler and no update handler anywhere
  // is enabled; one without any handler is disabled.
  virtual bool HasCommandHandler(int id) const { return false; }
};

// A table of command and update handlers by id or id range, searched in the order they were added.
class CommandMap {
 public:
  using Handler = std::function<void(int id)>;
  using Updater = std::function<void(CmdUI &ui)>;

  // A command handler (and optionally its update handler) for one id.
  void On(int id, std::function<void()> handler, Updater update = {});
  // A handler for the ids first..last; it gets the id.
  void OnRange(int first, int last, Handler handler, Updater update = {});
  // An update handler without a command handler (the command is run elsewhere).
  void OnUpdate(int id, Updater update);
  void OnUpdateRange(int first, int last, Updater update);

  bool Dispatch(int id) const;
  bool Update(CmdUI &ui) const;
  bool Handles(int id) const;
  // Keeps only the commands the predicate allows: the others are neither run nor handled, and
  // their items show disabled (the album viewer's windows keep the commands that change nothing).
  void Restrict(std::function<bool(int id)> allowed) { m_allowed = std::move(allowed); }

 private:
  struct Entry {
    int first;
    int last;
    Handler handler;
    Updater update;
  };
  bool Allowed(int id) const { return !m_allowed || m_allowed(id); }
  std::vector<Entry> m_entries;
  std::function<bool(int id)> m_allowed;
};

// A command target whose handlers are the entries of its map.
class CommandMapTarget : public CommandTarget {
 public:
  bool OnCommand(int id) override { return m_commands.Dispatch(id); }
  bool OnUpdateCommandUI(CmdUI &ui) override { return m_commands.Update(ui); }
  bool HasCommandHandler(int id) const override { return m_commands.Handles(id); }

 protected:
  CommandMap m_commands;
};
