// The full-screen window's context menu (popup "FullScreen" of menu 132): its entries as data, the
// rules that grey and check them in the window's state, and the QMenu built from both. The window
// answers the menu's state updates with UpdateFullScreenMenuCommand (so that the command router
// gives the same state) and shows the menu that BuildFullScreenMenu returns.
#pragma once

#include <functional>
#include <initializer_list>

#include "windows/menudefs.h"

class QMenu;
class QWidget;
struct CmdUI;

// What the menu's state depends on.
struct FullScreenMenuState {
  int showOrder = 0;       // the low byte of the slideshow mode word
  bool automatic = false;  // automatic advance on
  bool multiple = false;   // a multiple show
  bool historyEmpty = true;
  int displayMode = 0;  // the low 16 bits of the display mode word
  int smartMode = 0;    // nSmartMode
  bool commentShown = false;
  int cropMode = 0;
};

// The popup's entries; "Fit window to picture" is not among them (see BuildFullScreenMenu).
std::initializer_list<MenuEntry> FullScreenMenuDefinition();

// The state of one of the menu's commands; false for a command the menu does not grey or check.
bool UpdateFullScreenMenuCommand(const FullScreenMenuState &state, CmdUI &ui);

// Builds the popup with parent as its parent. Each command entry takes its state from update (the
// router's, or UpdateFullScreenMenuCommand) and, when chosen, is handed to run. withFitWindow adds
// "Fit window to picture" (windowed view in the debug mode). Localised from the language file when
// one is loaded.
QMenu *BuildFullScreenMenu(const std::function<void(CmdUI &)> &update, const std::function<void(int)> &run,
                           bool withFitWindow, QWidget *parent);
