// The application as the last command target.
#include "windows/appcommandtarget.h"

#include <algorithm>

#include "core/app.h"
#include "resources/ids.h"

namespace {

// The commands the application object runs (CQuirvelApp::OnCommand) and those whose state it
// decides. Any other command is not the application's: when nobody earlier in the chain has a
// handler for it, it is disabled.
constexpr int kApplicationCommands[] = {
    ids::ID_APP_ABOUT,  ids::ID_HELP_ABOUT,         ids::ID_FILE_NEW,      ids::ID_FILE_NEW_WIZARD,
    ids::ID_FILE_OPEN,  ids::ID_FILE_PRINT_SETUP,   ids::ID_APP_EXIT,      ids::ID_FAVORITE_ALBUMS,
    ids::ID_FILE_MRU_FILE1,
};

bool IsApplicationCommand(int id) {
  return std::find(std::begin(kApplicationCommands), std::end(kApplicationCommands), id) != std::end(kApplicationCommands);
}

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
