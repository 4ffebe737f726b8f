// The hooks the main program and the album viewer install alike: the standard dialogs, colour
// matching, the display-string builder, the album information sheet and picture information, the
// codec and drawing reports, the slideshow's transitions, full-screen window and media, the
// automation objects, the stereo display client, the script host and its window (the network
// module takes up the desktop's proxy itself when it loads). Each program adds its own around them
// (app/programhooks.h, viewer/viewerhooks.h).
#pragma once

#include <QtCore/QStringList>

void InstallCommonHooks();

// The whole run of either program, from main: the toolkit, the program's hooks (installHooks),
// the start-up (initInstance, false when the program cannot start), the message loop and the exit
// (exitInstance, which gives the exit code). `name` begins the program's messages on the error output.
int ProgramMain(int &argc, char **argv, const char *name, void (*installHooks)(),
                bool (*initInstance)(const QStringList &arguments), int (*exitInstance)());
