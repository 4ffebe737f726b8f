// The hooks the main program and the album viewer install alike: the standard dialogs, colour
// matching, the display-string builder, the album information sheet and picture information, the
// codec and drawing reports, the slideshow's transitions, full-screen window and media, the
// automation objects, the stereo display client, the script host and its window, the network
// proxy. Each program adds its own around them (app/programhooks.h, viewer/viewerhooks.h).
#pragma once

void InstallCommonHooks();
