// The album-folder watcher tells the main window that an album's folder changed by posting
// WM_FOLDERCHANGED with itself as a guarded reference: the main window has the album's window add
// what lies in the folder and refresh the pictures whose files changed, then resets the watcher's
// change count. A message whose watcher is gone by then is dropped.
#pragma once

#include <QtCore/QString>

class CQuirvelDoc;
class QObject;

// What the main window asks of the watcher that posted the message (a QObject that also derives
// from this).
class FolderChangeSource {
 public:
  virtual ~FolderChangeSource() = default;
  // The album whose folder is watched, or null.
  virtual CQuirvelDoc *WatchedAlbum() const = 0;
  virtual void ResetChangeCount() = 0;
};

// What the main window asks of the album's window (the thumbnail view and the list window).
class FolderRefreshTarget {
 public:
  virtual ~FolderRefreshTarget() = default;
  // Adds the pictures of a folder and its sub-folders (kinds by extension, or by contents).
  virtual void AddFolder(const QString &folder, bool detectKind, int flags) = 0;
  // Rebuilds the thumbnails of pictures whose files changed (of every picture when forced).
  virtual void UpdateThumbnails(bool force) = 0;
};

// Posts WM_FOLDERCHANGED for the watcher to the main window; false when there is none. Safe from
// the watcher's own threads.
bool PostFolderChanged(QObject *watcher);
