// The album-folder watcher: an album that asks for it (album flag WatchFolder) has the folder its
// pictures were last added from watched, with all its sub-folders, for files and folders being
// created, deleted or renamed (writes into existing files do not count). A burst of changes becomes
// one rescan: a few seconds after the last change the main window is told (WM_FOLDERCHANGED) and
// has the album's window add what lies in the folder. While an album is being read or written the
// rescan waits. Names beginning with "." (hidden files, the temporary files of copies and saves)
// and the album's own file do not count.
//
// One thread per watched album waits on the kernel's notifications (inotify) at idle priority and
// costs nothing between changes; it only counts, and the settling, the album-busy check and the
// message happen on the user-interface thread. Stop (also the destructor) wakes the thread and
// waits for it, so no thread outlives the album.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <atomic>
#include <thread>

#include "core/albumservices.h"
#include "windows/folderchange.h"

class CQuirvelDoc;

class CAlbumFolderWatcher : public QObject, public AlbumFolderWatcher, public FolderChangeSource {
  Q_OBJECT
 public:
  // The quiet time after the last change before the rescan, and the longest a stream of changes
  // may hold the rescan back.
  static constexpr int kSettleMs = 4000;
  static constexpr int kLongestHoldMs = 60000;
  // Deeper folders than this are not watched (the folder walk stops there too).
  static constexpr int kMaxDepth = 64;

  // Starts watching `folder` (nothing for an empty or missing folder: the album works unwatched).
  CAlbumFolderWatcher(CQuirvelDoc &album, const QString &folder);
  ~CAlbumFolderWatcher() override;

  // --- AlbumFolderWatcher ---
  void Stop() override;
  // --- FolderChangeSource ---
  CQuirvelDoc *WatchedAlbum() const override;
  // The folder watched (also when the thread could not watch it), or empty.
  QString WatchedFolder() const { return m_folder; }
  void ResetChangeCount() override;

  // Changes seen since the last rescan.
  int ChangeCount() const { return m_count; }
  // Whether the thread runs (it ends at once when the folder cannot be watched).
  bool IsWatching() const { return m_running.load(); }
  // Folders under watch (the thread adds new ones as they appear); whether the system's limit on
  // watches left some out.
  int WatchedFolderCount() const { return m_watches.load(); }
  bool WatchLimitReached() const { return m_limitReached.load(); }

  // The quiet time used from now on (tests shorten it); returns the previous one.
  static int SetSettleTime(int ms);

 signals:
  // The thread has put every folder under watch (emitted on the user-interface thread).
  void ready();
  // The changes have settled and the rescan is due (emitted just before WM_FOLDERCHANGED goes).
  void settled();
  // WM_FOLDERCHANGED was posted for this watcher.
  void rescanPosted();
  // The changes had settled, but an album file was being read or written: the rescan waits.
  void rescanHeld();

 private:
  void Run(const QString &folder, const QString &albumFile);
  void OnChanges();
  void OnSettled();
  void StartSettling();

  CQuirvelDoc *m_album;
  QString m_folder;
  std::thread m_thread;
  int m_stopFd = -1;
  std::atomic<bool> m_running{false};
  std::atomic<int> m_pending{0};
  std::atomic<int> m_watches{0};
  std::atomic<bool> m_limitReached{false};
  // User-interface thread only.
  bool m_stopped = false;
  int m_count = 0;
  bool m_posted = false;          // WM_FOLDERCHANGED posted, not yet answered by a reset
  bool m_changedSincePost = false;
  QTimer m_settle;
  QElapsedTimer m_sinceFirst;
};

// The factory the album calls when it opens (installed by the program).
void InstallAlbumFolderWatcher();
