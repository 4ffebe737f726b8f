// The application as the last command target.
#include "windows/appcommandtarget.h"

#include "core/app.h"

bool ApplicationCommandTarget::OnCommand(int id) { return theApp.OnCommand(id); }

bool ApplicationCommandTarget::OnUpdateCommandUI(CmdUI &ui) {
  if (!theApp.IsCommandEnabled(ui.id)) return false;
  ui.Enable(true);
  return true;
}

bool ApplicationCommandTarget::HasCommandHandler(int id) const { return theApp.IsCommandEnabled(id); }
