// What the desktop needs to know of the program: a desktop entry that opens album files with it,
// the program's icon (hicolor theme) and the album file type (application/x-quirvel-album, known
// by the *.alb name and by the header "QVRN"). An installed program has them from the install; a
// program run from anywhere else writes them into the user's data folder ($XDG_DATA_HOME,
// ~/.local/share) at start-up when they are missing (the entry also when it names a program that
// no longer exists, the type when it differs from the program's), and has the desktop's caches
// brought up to date.
#pragma once

#include <QtCore/QString>

inline constexpr const char *kDesktopEntryName = "quirvel.desktop";
inline constexpr const char *kMimePackageName = "quirvel.xml";
inline constexpr const char *kAlbumMimeType = "application/x-quirvel-album";
inline constexpr const char *kIconName = "quirvel";

// The desktop entry for the program at that path, and the file type description.
QString DesktopEntryText(const QString &programPath);
// A desktop entry as installed (its Exec line holding @QUIRVEL_EXEC@) for the program at that path.
QString DesktopEntryFromTemplate(const QByteArray &entryTemplate, const QString &programPath);
QString AlbumMimeInfoText();
// The program path as one argument of a desktop Exec line (quoted when it needs to be, "%" doubled).
// Without field codes (the Exec line of a D-Bus service file) "%" stays as it is.
QString QuoteExecArgument(const QString &argument, bool fieldCodes = true);
// The user's data folder of the desktop.
QString DesktopDataHome();

// Writes the entry, the icon and the type into the data folder where needed; false with the reason
// when a file could not be written.
bool RegisterDesktopIntegration(const QString &programPath, QString *error = nullptr);
// Writes a file that starts the program through its Exec line (a desktop entry, a D-Bus service
// file) when it is missing or names a program that is gone; *written tells whether it was. False
// with the reason when it could not be written.
bool RefreshProgramFile(const QString &path, const QByteArray &data, bool *written, QString *error = nullptr);
