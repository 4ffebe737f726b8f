// The album walk: the pictures of an album in the order a window shows them, as the full-screen
// window, the picture dialogs and scripts step through them. It walks a set of visible pictures
// (VisiblePictures: the album, its keyword tab, its hidden pictures and the find filter), so that
// a window, a show or a script each keep their own set, or share a window's.
//
// Positions count visible pictures only, in the set's order; every operation takes null or an
// out-of-range value quietly (null, or -1 for a position). The walk owns no picture.
//
//   VisiblePictures visible;
//   visible.SetAlbum(album);
//   AlbumWalk walk(visible);
//   for (MyPicture *p = walk.GetFirstInScope(AlbumWalk::kSelected); p; p = walk.GetNextInScope(AlbumWalk::kSelected, p))
//     ...
#pragma once

class CQuirvelDoc;
class CView;
class MyPicture;
class VisiblePictures;

// An order of its own that a window shows the visible pictures in (the list window's sorted rows):
// when a walk is given one, positions count in that order instead of the set's.
class PictureOrder {
 public:
  virtual ~PictureOrder() = default;
  virtual int OrderCount() const = 0;
  virtual MyPicture *OrderAt(int position) const = 0;
  virtual int OrderIndexOf(const MyPicture *picture) const = 0;
};

class AlbumWalk {
 public:
  // The scopes of GetFirstInScope and GetNextInScope, by the numbers scripts and dialogs use.
  enum Scope : int {
    kAlbumList = 0,  // the album's list, hidden and filtered pictures included
    kVisible = 1,    // the visible pictures
    kSelected = 2,   // the visible selected pictures
  };

  explicit AlbumWalk(VisiblePictures &visible) : m_visible(visible) {}

  VisiblePictures &Visible() const { return m_visible; }
  // Walks in that order from now on (null: the set's order again); the walk does not own it.
  void SetOrder(const PictureOrder *order) { m_order = order; }
  CQuirvelDoc *Album() const;

  int GetPictureCount() const;
  MyPicture *GetPictureAt(int position) const;
  int GetPictureIndex(const MyPicture *picture) const;
  MyPicture *GetFirstPicture() const;
  MyPicture *GetLastPicture() const;
  MyPicture *GetNextPicture(MyPicture *picture) const;
  MyPicture *GetPrevPicture(MyPicture *picture) const;
  MyPicture *GetFirstSelected() const;
  MyPicture *GetLastSelected() const;
  int GetSelectedCount() const;
  // The next or previous visible selected picture after the given one (which may be unselected).
  MyPicture *GetNextSelected(MyPicture *picture) const;
  MyPicture *GetPrevSelected(MyPicture *picture) const;
  // Any other scope gives null.
  MyPicture *GetFirstInScope(int scope) const;
  MyPicture *GetNextInScope(int scope, MyPicture *picture) const;

 private:
  VisiblePictures &m_visible;
  const PictureOrder *m_order = nullptr;
};

// A window that shows an album in its own order (the thumbnail view): others walk its pictures as
// it shows them.
class AlbumWalkSource {
 public:
  virtual ~AlbumWalkSource() = default;
  virtual const AlbumWalk &Walk() const = 0;
};

// The walk of a view that shows its album in its own order, or null.
const AlbumWalk *AlbumWalkOf(CView *view);
