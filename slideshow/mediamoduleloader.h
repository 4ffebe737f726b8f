// Loading the media module (slideshow/media/mediamodule.h) from beside the program, or from the
// installed library folder, the first time a sound, music or a video is played or read; it stays
// loaded until the program ends.
#pragma once

#include <QtCore/QString>

class MediaModule;
struct MediaHost;

// The module, or null with *error saying why it cannot be loaded (said once to the log).
MediaModule *TheMediaModule(QString *error = nullptr);
// What the program hands the media code: its texts, its log and its opener of outside files.
const MediaHost &ProgramMediaHost();
