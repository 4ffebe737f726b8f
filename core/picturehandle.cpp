// Guarded picture handles: an album and a picture id, looked up again on every use.
#include "core/picturehandle.h"

#include "core/albumdoc.h"

PictureHandle::PictureHandle(const MyPicture *picture) {
  if (!picture) return;
  m_id = picture->Id();
  m_album = picture->pAlbum;
}

MyPicture *PictureHandle::get() const {
  CQuirvelDoc *owner = album();
  return owner ? owner->PictureById(m_id) : nullptr;
}

CQuirvelDoc *PictureHandle::album() const {
  CQuirvelDoc *owner = m_album.data();
  return owner && !owner->IsClosed() ? owner : nullptr;
}
