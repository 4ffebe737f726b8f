// Everything the album viewer puts in place of the interfaces the lower layers declare: the same
// services as the main program's where the viewer shows what the program shows (album windows,
// the full-screen window, scripts, plug-ins, the automation server under the viewer's own bus
// name), its own main window and openers, and nothing of what only changes albums (no folder
// watcher, sheet layouts, publishing or setup sheet).
#pragma once

// Without the automation server (tests that run beside other programs on one bus) when asked.
void InstallViewerHooks(bool automationServer = true);
