// The application as the last command target.
#include "windows/commands/appcommandtarget.h"

#include "core/app.h"
#include "windows/commands/commandregistry.h"

namespace {

// The commands the application object runs (CQuirvelApp::OnCommand) and those whose state it
// decides, as the registry marks them. Any other command is not the application's: when nobody
// earlier in the chain has a handler for it, it is disabled.
bool IsApplicationCommand(int id) { return CommandHasFlag(id, CommandFlag::Application); }

}  // namespace

bool ApplicationCommandTarget::OnCommand(int id) { return IsApplicationCommand(id) && theApp.OnCommand(id); }

bool ApplicationCommandTarget::OnUpdateCommandUI(CmdUI &ui) {
  if (!IsApplicationCommand(ui.id)) return false;
  ui.Enable(theApp.IsCommandEnabled(ui.id));
  return true;
}

bool ApplicationCommandTarget::HasCommandHandler(int id) const {
  return IsApplicationCommand(id) && theApp.IsCommandEnabled(id);
}
