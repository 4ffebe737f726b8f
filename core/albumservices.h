// What the album core asks of the layers above it, as small interfaces: an album window (the
// thumbnail view and the list window implement AlbumViewAccess), the folder watcher of an album,
// and the catalogue of transitions. The program installs the factories at start-up; without them
// the features are off (no watcher, no transition engine).
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <functional>

#include "core/guid.h"

class CQuirvelDoc;
class MyPicture;

// An album window as the core uses it: its visible pictures and its keyword tab.
class AlbumViewAccess {
 public:
  virtual ~AlbumViewAccess() = default;
  virtual int GetVisiblePictureCount() const = 0;
  virtual MyPicture *GetVisiblePicture(int index) const = 0;
  // The active keyword tab: a keyword id, 0 = all pictures.
  virtual int GetActiveTab() const = 0;
  virtual void SetActiveTab(int keywordId) = 0;
};

// The watcher of an album's folder; stopped and freed by the album.
class AlbumFolderWatcher {
 public:
  virtual ~AlbumFolderWatcher() = default;
  // Stops the watching threads and waits for them.
  virtual void Stop() = 0;
};

// The transitions that a slideshow may pick at random.
class TransitionCatalog {
 public:
  virtual ~TransitionCatalog() = default;
  virtual bool IsAvailable() const = 0;
  // Lists the installed transitions when that has not been done; false when it fails.
  virtual bool EnsureEnumerated() = 0;
  virtual int EnabledCount() const = 0;
  // The identifier of the n-th enabled transition; false when there is none.
  virtual bool EnabledTransition(int n, GUID *id) const = 0;
};

struct AlbumServices {
  std::function<AlbumFolderWatcher *(CQuirvelDoc &)> createFolderWatcher;
  TransitionCatalog *transitions = nullptr;
};

AlbumServices &TheAlbumServices();
