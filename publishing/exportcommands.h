// What the program installs so that the album windows' Export album and Convert and resize
// commands open this layer's dialogs.
#pragma once

void InstallExportDialogs();
