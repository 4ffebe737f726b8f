// Opening a file named from outside for reading: a picture, an album, a part embedded in picture
// XML, a colour profile, a sound. Such paths come from albums, command lines, scripts and peers:
// one that names a pipe, a device or a folder would block for good or never end, so only regular
// files are opened, and the open itself never waits. Every such open goes through here.
#pragma once

#include <QtCore/QString>
#include <cstdio>

class QFile;

// A descriptor open for reading, or -1 with a sentence naming the file in *error.
int OpenPictureFile(const QString &path, QString *error);
// The same as a C stream ("rb"), or NULL.
std::FILE *OpenPictureStream(const QString &path, QString *error);
// The same into a closed QFile, read-only; the descriptor closes with it. False with *error set.
bool OpenPictureFile(QFile &file, const QString &path, QString *error);
