// The names a picture's file may be given by a rename (the rename itself is RenameNoReplace of
// core/fileops.h).
#pragma once

#include <QtCore/QString>

// Whether a new name given for a file is a plain file name: not empty, not "." or "..", without a
// separator ("/" or "\") or a NUL, so that the file stays in its folder.
bool IsPlainFileName(const QString &name);
