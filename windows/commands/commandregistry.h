// The program's commands by number: one entry per command id (or run of ids) with what the rest of
// the program needs to know of a command besides its handler. A menu item, a tool button, a key, a
// script, a plug-in or another program triggers a command by its id (resources/ids); the router
// lets the active context run it. An id that is not listed here is no command of the program.
//
// What an entry tells, besides the command's id and name:
// - whether the application object runs the command or decides its state (it ends the chain);
// - whether an automation client (a script, a plug-in, another program through the automation
//   server) may run it. Every command a user can give may be, as menus, keys and posted commands
//   give it; not the notices windows send each other, menu entries that stand for no command, nor
//   picture sharing, which opens the program to other computers and is for the user to start;
// - what running it means for a caller that is not a person at the keyboard: a file or folder
//   chooser, or another modal dialog or question, that waits for the user; the end of the program.
#pragma once

#include <span>
#include <string_view>

namespace CommandFlag {
constexpr unsigned Application = 0x1;   // the application object runs it, or decides its state
constexpr unsigned Automation = 0x2;    // an automation client may run it
constexpr unsigned AsksForFile = 0x4;   // shows a file or folder chooser (some only when they need a name)
constexpr unsigned OpensDialog = 0x8;   // opens a modal dialog or asks a question (some only in some cases)
constexpr unsigned EndsProgram = 0x10;  // ends the program
}  // namespace CommandFlag

struct CommandInfo {
  int first;
  int last;  // the last id of a run of ids (custom tools, recent files); first for one command
  // The command's name, as its id is named in resources/ids ("ID_ADD_FILES"); a run's name stands
  // for the whole run ("ID_CUSTOM_TOOL"). Logs and scripts may name a command by it.
  const char *name;
  unsigned flags;
};

// Every entry, in ascending order of ids; no two entries share an id.
std::span<const CommandInfo> AllCommands();
// The entry of an id, or null when the id is no command of the program.
const CommandInfo *FindCommand(int id);
// The entry of a name, or null when no command has it.
const CommandInfo *FindCommandNamed(std::string_view name);
// Whether the id is a command with that flag.
bool CommandHasFlag(int id, unsigned flag);
// Whether an automation client may run the command: one of the program's own, marked for it.
inline bool AutomationMayRun(int id) { return CommandHasFlag(id, CommandFlag::Automation); }
