// The application at the end of the command chain: commands nobody else handled go to theApp.
// The program installs one with CommandRouter::SetApplicationTarget at start-up.
#pragma once

#include "windows/commands/cmdui.h"

class ApplicationCommandTarget : public CommandTarget {
 public:
  bool OnCommand(int id) override;
  // The application tells only whether a command is enabled; a command it does not know counts as
  // not handled, so that the handlers earlier in the chain still decide.
  bool OnUpdateCommandUI(CmdUI &ui) override;
  bool HasCommandHandler(int id) const override;
};
