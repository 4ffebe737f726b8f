// Quirvel Screen Saver as the user's screen saver: the desktop starts its watch with every session
// (an autostart entry in $XDG_CONFIG_HOME/autostart) and lists its settings among the desktop's
// settings (a desktop entry in $XDG_DATA_HOME/applications). An installed saver has both from the
// install; "--install" writes the user's own and starts the watch at once.
#pragma once

#include <QtCore/QString>

inline constexpr const char *kSaverEntryName = "quirvel-screensaver.desktop";
// The bus name the watch holds, one watch a session.
inline constexpr const char *kSaverWatchName = "com.corvantis.QuirvelScreenSaver";

QString SaverDesktopEntryText(const QString &programPath);
QString SaverAutostartEntryText(const QString &programPath);
// Where the desktop looks for the user's autostart entries.
QString UserAutostartFolder();

// Writes the autostart entry (replacing one the user switched off) and the desktop entry (unless
// one names a program that is there); false with the reason when one could not be written.
bool InstallSaverEntries(const QString &programPath, QString *error = nullptr);
// Whether a watch runs in this session.
bool SaverWatchRunning();
