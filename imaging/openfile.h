// Opening a picture file for reading. Paths come from albums and other outside sources: a path that
// names a pipe, a device or a folder would block or never end, so only regular files are opened.
#pragma once

#include <QtCore/QString>
#include <cstdio>

// A descriptor open for reading, or -1 with a sentence naming the file in *error.
int OpenPictureFile(const QString &path, QString *error);
// The same as a C stream ("rb"), or NULL.
std::FILE *OpenPictureStream(const QString &path, QString *error);
