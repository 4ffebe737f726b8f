// Free functions that many parts of the program share: opening files and links with the desktop's
// programs, starting programs, folder paths, file names and links for exported web pages, the
// screen-saver path and date conversion. (The folder chooser, file-type lists and list reordering
// are widgets: windows/widgethelpers.h.)
//
// Paths use "/"; a path that came from elsewhere (an album written on another system) may use
// "\", and the path functions here accept both as separators.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <functional>

class QUrl;

// --- opening and starting ---

// Opens a file or a link with the desktop's program for it. With useShell the desktop decides
// (any link: a file, "mailto:", "http:"); without it the path's extension must name a file type
// with a default program, whose command is started with the path as one argument.
bool ShellOpenFile(const QString &pathOrLink, bool useShell);
// The command that opens files of a type (a MIME type such as "image/jpeg"): the Exec line of the
// type's default program, with a trailing switch after the last blank dropped.
bool GetShellOpenCommand(const QString &typeName, QString *command);
// Starts a command line (program and arguments, quoted as a shell would quote them, but never
// through a shell) without waiting. 32 when the program started, else 0. The show state is a wish
// that the desktop decides.
int RunProgram(const QString &commandLine, int showState = 1);
// Starts a program with its arguments without waiting; false when it could not start.
bool StartDetached(const QString &program, const QStringList &arguments);
// Starts a short helper program that stays the program's child: the exit waits for it
// (WaitForChildPrograms), so that nothing it writes is left half done.
bool StartChildProgram(const QString &program, const QStringList &arguments);
void WaitForChildPrograms(int timeoutMs);
// Splits a desktop Exec command into program and arguments and puts the path in place of "%1"
// and of the field codes %f %F %u %U (as one argument each); other field codes are dropped. The
// path is appended when the command names no place for it.
QStringList BuildOpenArguments(const QString &command, const QString &path);

// Opens a link through the desktop (or through the opener a test installed).
bool OpenUrl(const QUrl &url);
// What opens links and files through the desktop: tests install one that records.
using UrlOpener = std::function<bool(const QUrl &)>;
UrlOpener SetUrlOpener(UrlOpener opener);
// What starts programs without waiting: tests install one that records.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
ProgramStarter SetProgramStarter(ProgramStarter starter);

// Asks the desktop's file manager to show a file's properties (the freedesktop FileManager1
// service on the session bus). The answer comes later through done: false when no file manager
// took the request.
void ShowFileProperties(const QString &path, std::function<void(bool shown)> done);
// What shows file properties: tests install one that records.
using FilePropertiesShower = std::function<bool(const QString &path)>;
FilePropertiesShower SetFilePropertiesShower(FilePropertiesShower shower);

// --- paths and links ---

// Creates a folder and every missing folder above it. With isFilePath the path's folder is meant
// (a path without a separator then fails). Paths shorter than 3 characters or longer than the
// system allows fail.
bool CreateDirectoryPath(const QString &path, bool isFilePath);
// The text after the last "/" or "\", or the whole text.
QString ExtractFileName(const QString &path);
// Turns a file path into a link relative to the base folder ("../" as needed) with "/" between
// names; a path on another drive, or outside every folder of the base, becomes a "file:///" link
// and counts as an absolute link. Escapes the result (see EscapeURL).
QString &MakeRelativeURL(QString &path, const QString &baseFolder, bool escape);
// The same link without counting it, for any thread: *absolute (when given) tells whether it is
// a "file:///" link.
QString RelativeURL(const QString &path, const QString &baseFolder, bool escape, bool *absolute = nullptr);
// The number of absolute links MakeRelativeURL made (the HTML export reads and resets it).
int &AbsoluteLinkCount();
// Replaces each character of the escape set from the start index on by "%" and two lower-case hex
// digits: blank ; ? : @ & = + $ , % " < > # { } | \ ^ [ ] `. The flag does not change the set.
void EscapeURL(QString &text, bool flag, int start);

// The screen saver's program beside this program, quoted when asked.
QString GetScreenSaverPath(bool quote);
// Whether the screen-saver program is installed beside the main program.
bool ScreenSaverAvailable();

// --- conversions ---

// Each character's low 8 bits, in order (no code-page conversion).
QByteArray WideToByteString(const QString &text);
// An automation date (days since 30 December 1899, the fraction the time of day) as a time value
// in seconds since 1970 (local time). Dates outside the years 100 to 9999 give 0; dates before 1900
// give 1 January 1970 with their time of day.
std::int64_t OleDateToTime(double date);
