// What every album export shares: the pictures of its scope, where it reports (a status line, a
// progress bar, Esc), and the base of the writers, which read the settings, the album and the
// scope and write files. A writer keeps its pictures by id: a script or another window may take a
// picture out of the album while the export lets the windows paint, and the export then passes
// over it instead of reaching into a freed record.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

#include "core/picturehandle.h"

class CQuirvelDoc;
class CView;
class MyPicture;
struct ExportSettings;

// Where an export reports. The dialogs show the texts in their status line and drive a progress
// bar and Esc through it; tests record; the base does nothing and never stops.
class ExportReporter {
 public:
  virtual ~ExportReporter() = default;
  virtual void Status(const QString &text) { (void)text; }
  // An export of many files: `total` steps follow, each before one file or picture.
  virtual void BeginProgress(int total) { (void)total; }
  // False once the user asked to stop: the writer ends after what it has done.
  virtual bool Step() { return true; }
  virtual void EndProgress() {}
};

// The pictures of a scope (0 all, 1 visible, 2 selected) in the order the window shows them; without
// a window, in the album's order, the visible ones being those not hidden.
QList<PictureId> PicturesInScope(CQuirvelDoc &album, CView *view, int scope);

// A job over the pictures of a scope: the album, its window, where it reports, the pictures it
// takes and the threads it may use. The exports and the conversion build on it.
class AlbumPictureJob {
 public:
  AlbumPictureJob(CQuirvelDoc &album, CView *view, ExportReporter &reporter, int scope);
  virtual ~AlbumPictureJob() = default;

  // The pictures the job takes: its settings' scope unless given.
  void SetPictures(const QList<PictureId> &pictures) { m_pictures = pictures; }
  const QList<PictureId> &Pictures() const { return m_pictures; }
  // The threads of a writer of many files: 0 as many as the machine has cores, 1 the calling one.
  void SetThreads(int threads) { m_threads = threads; }

 protected:
  // The picture of an id, or null when it left the album.
  MyPicture *Picture(PictureId id) const;
  // The first picture of the scope still in the album, or null.
  MyPicture *FirstPicture() const;
  // Visits the pictures of the scope still in the album in order, with a progress step before
  // each (index in the scope, the picture, its number among those visited from 1); a visit that
  // returns false ends the walk. False when the user stopped it.
  bool ForEachPicture(const std::function<bool(qsizetype index, MyPicture &picture, int number)> &visit);
  // Whether a picture of the scope after the index is still in the album.
  bool MoreAfter(qsizetype index) const;
  // A display string expanded for the window, the album and a picture (or none).
  QString Expand(const QString &templ, MyPicture *picture) const;
  QString Text(int id) const;

  CQuirvelDoc &m_album;
  CView *m_view;
  ExportReporter &m_reporter;
  QList<PictureId> m_pictures;
  int m_threads = 0;
};

class ExportJob : public AlbumPictureJob {
 public:
  ExportJob(const ExportSettings &settings, CQuirvelDoc &album, CView *view, ExportReporter &reporter);

 protected:
  // A page text of the settings (title, ...) expanded.
  QString ExpandText(int text, MyPicture *picture) const;

  const ExportSettings &m_settings;
};
