// The album viewer's open package: the one self-running album package of the run (its own
// executable's, or one the user opened), through which the pictures, pages, videos and sounds of
// the album read from it are found (ResolvePackageEntryPath), and which deletes what it extracted
// when the viewer ends.
#pragma once

#include <QtCore/QString>
#include <cstdint>

class CAlbumPackage;
class CQuirvelDoc;
class MyPicture;

namespace viewer {

CAlbumPackage &OpenPackageReader();
// Deletes what was extracted and forgets the package (the end of the run, after the plug-ins went).
void ReleasePackage();

// Where an album entry's file is read: for an album read from the open package, a picture that
// the readers take in place is read from the package at its entry's offset (the package's path and
// that offset are returned), any other file from its copy extracted on first use (offset 0); a
// file that is not in the package, and an album that does not come from it, keep their paths.
std::int64_t ResolvePackageEntryPath(CQuirvelDoc *album, MyPicture *picture, QString &out, const QString &storedPath,
                                     bool resolve);
// Puts ResolvePackageEntryPath in place for every file the shared code opens.
void InstallPackageResolver();

}  // namespace viewer
