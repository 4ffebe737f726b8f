// Moving files to the desktop's trash as the freedesktop.org trash specification describes, so
// that a deleted picture can be had back from the file manager. A file on the home trash's file
// system goes to $XDG_DATA_HOME/Trash; a file on another file system goes to the trash at the top
// of its own mount ($topdir/.Trash/$uid when the administrator provides one, else
// $topdir/.Trash-$uid). A file is only ever renamed into a trash, never copied across file systems
// and never deleted: when no trash can take it, the failure says so and the file stays.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <cstdint>
#include <functional>

#include "core/fileops.h"

// Where a trashed file went.
struct TrashedFile {
  QString trashDirectory;  // the trash folder (holding files/ and info/)
  QString filePath;        // the file inside files/
  QString infoPath;        // its .trashinfo file inside info/
};

// Moves a file (or a symbolic link, never what it points to) into the trash. On failure the
// result's sentence says why and the file is where it was.
FileOpResult MoveToTrash(const QString &path, TrashedFile *where = nullptr);

// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when XDG_DATA_HOME is unset
// or not an absolute path.
QString HomeTrashDirectory();

// The top folder of the mount that holds a path: walking up from the path's folder while the
// device stays the same. Empty when the path cannot be looked at.
QString TopDirectoryOf(const QString &path);

// The value of a .trashinfo file's Path key: the path's bytes with every character outside the
// unreserved set of URIs and "/" percent-encoded.
QByteArray TrashInfoPathValue(const QString &path);

// What tests replace: the device a path lies on (st_dev of lstat; false when it cannot be read),
// so that a file can seem to lie on another mount, and the clock of the deletion date. Empty
// functions restore the real ones. Returns the previous hooks.
struct TrashHooks {
  std::function<bool(const QString &path, std::uint64_t *device)> deviceOf;
  std::function<QDateTime()> now;
};
TrashHooks SetTrashHooks(TrashHooks hooks);
