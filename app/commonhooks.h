// The hooks the main program and the album viewer install alike: the standard dialogs, colour
// matching, the display-string builder, the album information sheet and picture information, the
// codec and drawing reports, the slideshow's transitions, full-screen window and media, the
// automation objects, the stereo display client, the script host and its window (the network
// module takes up the desktop's proxy itself when it loads). Each program adds its own around them
// (app/programhooks.h, viewer/viewerhooks.h).
#pragma once

#include <QtCore/QStringList>
#include <future>

void InstallCommonHooks();

// Connecting to the session bus and reading the system's fonts wait on another process and on
// files, and the toolbar's images and the program's icon take a while to draw and to read: both
// programs start them on workers, once the toolkit is up, beside the building of the main window,
// which finds them ready. The fonts' worker first waits for fontSetup when it is given (the
// system's font set-up, read while the toolkit started).
void PrepareStartInBackground(const std::shared_future<void> &fontSetup = {});

// The whole run of either program, from main: the toolkit, the program's hooks (installHooks),
// the start-up (initInstance, false when the program cannot start), the message loop and the exit
// (exitInstance, which gives the exit code). `name` begins the program's messages on the error output.
int RunProgram(int &argc, char **argv, const char *name, void (*installHooks)(),
               bool (*initInstance)(const QStringList &arguments), int (*exitInstance)());
