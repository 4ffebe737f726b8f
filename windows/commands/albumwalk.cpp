// The album walk over a set of visible pictures.
#include "windows/commands/albumwalk.h"

#include "core/albumdoc.h"
#include "core/docview.h"
#include "windows/commands/visiblepictures.h"

// Steps through an album's pictures by position, looking each one up afresh instead of keeping a
// cursor. Count, lookup and index each go to the window's own order when one is set and to the
// visible set otherwise, and the stepping and selection methods build on those three. A loop
// therefore follows changes made to the set or its order while it runs.
CQuirvelDoc *AlbumWalk::Album() const { return m_visible.Album(); }

int AlbumWalk::GetPictureCount() const { return m_order ? m_order->OrderCount() : m_visible.Count(); }
MyPicture *AlbumWalk::GetPictureAt(int position) const {
  return m_order ? m_order->OrderAt(position) : m_visible.At(position);
}
int AlbumWalk::GetPictureIndex(const MyPicture *picture) const {
  return m_order ? m_order->OrderIndexOf(picture) : m_visible.IndexOf(picture);
}
MyPicture *AlbumWalk::GetFirstPicture() const { return GetPictureAt(0); }
// With no pictures this asks for position -1, which gives null.
MyPicture *AlbumWalk::GetLastPicture() const { return GetPictureAt(GetPictureCount() - 1); }

MyPicture *AlbumWalk::GetNextPicture(MyPicture *picture) const {
  const int position = GetPictureIndex(picture);
  // Without the test, a picture that is not shown (-1) would step to position 0 and restart the
  // walk.
  return position < 0 ? nullptr : GetPictureAt(position + 1);
}

MyPicture *AlbumWalk::GetPrevPicture(MyPicture *picture) const {
  const int position = GetPictureIndex(picture);
  // Covers both the first picture and one that is not shown.
  return position <= 0 ? nullptr : GetPictureAt(position - 1);
}

MyPicture *AlbumWalk::GetFirstSelected() const {
  for (int i = 0, n = GetPictureCount(); i < n; ++i)
    if (MyPicture *p = GetPictureAt(i); p->IsSelected()) return p;
  return nullptr;
}

MyPicture *AlbumWalk::GetLastSelected() const {
  for (int i = GetPictureCount() - 1; i >= 0; --i)
    if (MyPicture *p = GetPictureAt(i); p->IsSelected()) return p;
  return nullptr;
}

int AlbumWalk::GetSelectedCount() const {
  int count = 0;
  for (int i = 0, n = GetPictureCount(); i < n; ++i)
    if (GetPictureAt(i)->IsSelected()) ++count;
  return count;
}

MyPicture *AlbumWalk::GetNextSelected(MyPicture *picture) const {
  const int position = GetPictureIndex(picture);
  // An index of -1 would otherwise start the search at position 0. With positions 1 and 4
  // selected, starting from 2 gives 4.
  if (position < 0) return nullptr;
  for (int i = position + 1, n = GetPictureCount(); i < n; ++i)
    if (MyPicture *p = GetPictureAt(i); p->IsSelected()) return p;
  return nullptr;
}

MyPicture *AlbumWalk::GetPrevSelected(MyPicture *picture) const {
  // No test for -1 is needed here: the loop would begin at -2 and end at once.
  for (int i = GetPictureIndex(picture) - 1; i >= 0; --i)
    if (MyPicture *p = GetPictureAt(i); p->IsSelected()) return p;
  return nullptr;
}

MyPicture *AlbumWalk::GetFirstInScope(int scope) const {
  switch (scope) {
    // The album's own list bypasses both the visible set and any window order.
    case kAlbumList: return Album() ? Album()->pFirstPicture : nullptr;
    case kVisible: return GetFirstPicture();
    case kSelected: return GetFirstSelected();
    default: return nullptr;
  }
}

MyPicture *AlbumWalk::GetNextInScope(int scope, MyPicture *picture) const {
  if (!picture) return nullptr;
  switch (scope) {
    case kAlbumList: return picture->pNext;
    case kVisible: return GetNextPicture(picture);
    case kSelected: return GetNextSelected(picture);
    default: return nullptr;
  }
}

const AlbumWalk *AlbumWalkOf(CView *view) {
  // The cast goes sideways from the view to an interface it may also implement; a null view gives
  // null.
  const auto *source = dynamic_cast<const AlbumWalkSource *>(view);
  return source ? &source->Walk() : nullptr;
}
