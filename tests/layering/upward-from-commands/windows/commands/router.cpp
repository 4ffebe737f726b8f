// A planted fault for the layering check: the commands below the windows reaching up into the main
// window, from a folder that lies inside the windows' own.
#include "core/docview.h"
#include "windows/commands/cmdui.h"
#include "windows/mainframe.h"
