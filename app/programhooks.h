// Everything the program puts in place of the interfaces the lower layers declare: the main
// window's services, the album windows, the standard dialogs, the codecs' and drawing surfaces'
// reports going to the log.
// The program calls InstallProgramHooks once at start-up, before anything else runs; tests install
// the pieces they need through the scoped installers (platform/scopedhook.h) instead.
#pragma once

void InstallProgramHooks();
