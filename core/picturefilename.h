// Renaming files without ever replacing another: the rename the picture record's renameFile uses.
#pragma once

#include <QtCore/QString>

// Renames `from` to `to` only when nothing is named `to`, in one step (the kernel's no-replace
// rename, or a hard link and an unlink where that is not offered); false with the system's error
// number in *error otherwise (EEXIST when the name is taken).
bool RenameFileNoReplace(const QString &from, const QString &to, int *error = nullptr);

// Whether a new name given for a file is a plain file name: not empty, not "." or "..", without a
// separator ("/" or "\") or a NUL, so that the file stays in its folder.
bool IsPlainFileName(const QString &name);
