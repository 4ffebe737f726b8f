// Opening a file named from outside for reading: a picture, an album, a part embedded in picture
// XML, a colour profile, a sound. Such paths come from albums, command lines, scripts and peers:
// one that names a pipe, a device or a folder would block for good or never end, so only regular
// files are opened, and the open itself never waits. Every such open goes through here.
//
// The files the program writes under a bare name in whatever folder it was started in (its logs)
// are opened here too: such a folder may be shared, and a link planted there under the log's name
// would have the program write into the file it points at.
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
// Reads a whole file of at most maxBytes into *bytes; false with *error set (a longer file is
// refused, not cut).
bool ReadWholeFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error);

// Opens a log for writing into a closed QFile: created when missing, appended to or emptied
// (truncate), never through a symbolic link and only when it is a regular file. False with
// *error set.
bool OpenLogFile(QFile &file, const QString &path, bool truncate, QString *error);
