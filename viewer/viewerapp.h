// The album viewer's start-up and exit, its command line, the opening of a package and of the files
// it is given. The viewer is the shared application object (theApp) set to the viewer: these take
// the place of the main program's InitInstance and OpenDocumentFile.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class CDocument;

namespace viewer {

// Start-up; arguments as the program received them. False ends the program.
bool InitInstance(const QStringList &arguments);
// The exit after the message loop: the shared exit (plug-ins released), then the package, which
// deletes what it extracted.
int ExitInstance();

// Opens a package (empty path: the program's own executable) and what it holds: its album, its
// flagged files, plug-ins and autorun script. hide keeps the window hidden while the album is read;
// noStart keeps the album's slideshow from starting by itself. A package the user named is only
// allowed to run its plug-ins and scripts once the user said yes.
void OpenPackage(bool hide, bool noStart, const QString &path);
// A file given to the viewer: a self-running album package, else an album (a file of any other
// kind is refused by the album reader). The document shown, or null.
CDocument *OpenDocumentFile(const QString &path);

// Whether start-up keeps the window hidden (the album's slideshow shows it).
bool StartHidden();

}  // namespace viewer
