// The screen saver's command line. The first argument picks the mode, as the desktop of the
// program's origin starts a screen saver ("/s" show, "/c" settings, "/p <window>" preview, "/a
// <window>" password); two switches of this system's own follow the desktop's idle state
// ("--watch", what the autostart entry runs) and make the saver the user's screen saver
// ("--install").
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

struct SaverCommand {
  enum class Kind {
    Configure,  // the settings dialog, owned by `window` when one is given
    Preview,    // the logo drawn inside `window`
    Show,       // the slideshow over the whole screen
    Watch,      // the show each time the desktop goes idle, ended when it is used again
    Install,    // the autostart entry written, the watcher started, then the settings dialog
  };
  Kind kind = Kind::Configure;
  std::optional<quint64> window;  // a window of the desktop, by its number
};

// True when the argument is the switch: a leading "-" or "/" taken off, its first letter compared
// without regard to case ("S", "-s", "/s" and "/screensaver" all count as "s").
bool IsSaverSwitch(const QString &argument, QChar letter);

// The mode the arguments ask for (the program's name not among them). The password switch is for
// an older desktop only: here, as anything else unknown, it opens the settings.
SaverCommand ParseSaverCommand(const QStringList &arguments);
